// The file dialogs' start folder: the cloud choices offered by the folders that exist, the saved
// choice, and the folder made for the dialogs, in a home folder and settings folder of the test's
// own.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app-ui/kit/pellam_brand/cloud.h"
#include "shell/tests/temp_env.h"

namespace vt::app_ui::pellam_brand {
namespace {

namespace fs = std::filesystem;
using shell::testing::ScopedEnv;
using shell::testing::TempDir;

struct CloudHome {
  TempDir tmp;
  fs::path h = tmp.path() / "home";
  fs::path config = tmp.path() / "config";
  ScopedEnv env{{"HOME", h.string()}, {"XDG_CONFIG_HOME", config.string()}};
  fs::path file = config / "Corvalis" / "speicherort.txt";

  CloudHome() { fs::create_directories(h); }
  void mkdir(const fs::path& rel) { fs::create_directories(h / rel); }
  void write_choice(const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
  }
  [[nodiscard]] std::vector<std::string> labels() const {
    std::vector<std::string> out;
    for (const cloud::Choice& c : cloud::choices()) out.push_back(c.label);
    return out;
  }
};

}  // namespace

TEST(Cloud, EachChoiceOfferedOnlyWhenItsFolderExists) {
  CloudHome c;
  EXPECT_EQ(c.labels(), std::vector<std::string>{"Lokal"}) << "Lokal is offered even without Documents";
  EXPECT_EQ(cloud::choices().back().folder, c.h / "Documents");

  c.mkdir("Dropbox");
  c.mkdir("Library/Mobile Documents/com~apple~CloudDocs");
  c.mkdir("pCloud Drive");
  c.mkdir("MEGA");
  // No fallback in H for these three.
  c.mkdir("GoogleDrive");
  c.mkdir("OneDrive");
  c.mkdir("Box");
  EXPECT_EQ(c.labels(), (std::vector<std::string>{"Dropbox", "iCloud Drive", "pCloud", "MEGA", "Lokal"}));
  EXPECT_EQ(cloud::choices()[0].folder, c.h / "Dropbox");

  // The scans of the cloud-storage folder: case-sensitive prefixes, the first path in order, and
  // a plain file that matches is not a folder to offer.
  const fs::path storage = c.h / "Library/CloudStorage";
  c.mkdir("Library/CloudStorage/Dropbox-Work");
  c.mkdir("Library/CloudStorage/Dropbox-Home");
  c.mkdir("Library/CloudStorage/dropbox-lower");
  c.mkdir("Library/CloudStorage/GoogleDrive-me@example.org");
  c.mkdir("Library/CloudStorage/OneDrive-Personal");
  std::ofstream(storage / "Box-file") << "not a folder";
  const std::vector<cloud::Choice> all = cloud::choices();
  EXPECT_EQ(c.labels(),
            (std::vector<std::string>{"Dropbox", "iCloud Drive", "Google Drive", "OneDrive", "pCloud", "MEGA", "Lokal"}));
  EXPECT_EQ(all[0].folder, storage / "Dropbox-Home");
  EXPECT_EQ(all[2].folder, storage / "GoogleDrive-me@example.org");
  EXPECT_EQ(cloud::first_match(storage, "dropbox"), storage / "dropbox-lower");
  EXPECT_EQ(cloud::first_match(storage, "Nothing"), std::nullopt);
  EXPECT_EQ(cloud::first_match(c.h / "missing", "Dropbox"), std::nullopt);
}

TEST(Cloud, SavedChoice) {
  CloudHome c;
  struct Case {
    const char* what;
    std::optional<std::string> file;
    std::string label;
  };
  const Case cases[] = {
      {"no file", std::nullopt, "Lokal"},
      {"white space only", " \t\r\n ", "Lokal"},
      {"surrounded by blanks and a line end", "  Dropbox \n", "Dropbox"},
      {"an unknown label is kept", "Somewhere", "Somewhere"},
      {"invalid UTF-8 is replaced", "Box\xff", "Box\xef\xbf\xbd"},
      {"at the 4 KiB limit", std::string(4096, 'a'), std::string(4096, 'a')},
      {"past the limit", std::string(4097, 'a'), "Lokal"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    std::error_code ec;
    fs::remove(c.file, ec);
    if (k.file) c.write_choice(*k.file);
    EXPECT_EQ(cloud::current(), k.label);
  }

  cloud::set("Dropbox");
  EXPECT_EQ(shell::testing::read_file(c.file), "Dropbox") << "the label alone, no line end";
  EXPECT_EQ(cloud::current(), "Dropbox");
}

TEST(Cloud, StartFolderIsMadeInTheChosenFolder) {
  CloudHome c;
  // "Lokal" by default: Documents, Corvalis and the subfolder are made.
  const std::optional<fs::path> local = cloud::dir("Pellam Layout");
  ASSERT_TRUE(local);
  EXPECT_EQ(*local, c.h / "Documents" / "Corvalis" / "Pellam Layout");
  EXPECT_TRUE(fs::is_directory(*local));

  c.mkdir("Dropbox");
  cloud::set("Dropbox");
  EXPECT_EQ(cloud::dir("Pellam Layout"), c.h / "Dropbox" / "Corvalis" / "Pellam Layout");
  // The provider's folder went away: not offered any more, still the saved label, no start folder.
  fs::remove_all(c.h / "Dropbox");
  EXPECT_EQ(cloud::current(), "Dropbox");
  EXPECT_EQ(cloud::dir("Pellam Layout"), std::nullopt);
  EXPECT_FALSE(fs::exists(c.h / "Dropbox")) << "nothing made for a choice no longer offered";

  // A start folder that cannot be made: a plain file stands where Corvalis would be.
  cloud::set("Lokal");
  fs::remove_all(c.h / "Documents");
  fs::create_directories(c.h / "Documents");
  std::ofstream(c.h / "Documents" / "Corvalis") << "in the way";
  EXPECT_EQ(cloud::dir("Pellam Layout"), std::nullopt);
}

TEST(Cloud, NothingRelativeWithoutAHome) {
  TempDir tmp;
  const fs::path config = tmp.path() / "config";
  const fs::path before = fs::current_path();
  fs::current_path(tmp.path());
  for (const char* home : {"", "relative/home"}) {
    SCOPED_TRACE(home);
    {
      ScopedEnv env{{"HOME", std::string(home)}, {"XDG_CONFIG_HOME", config.string()}};
      EXPECT_EQ(cloud::dir("Pellam Layout"), std::nullopt);
      cloud::set("Dropbox");
      EXPECT_EQ(cloud::current(), "Lokal") << "nothing was written";
      ASSERT_EQ(cloud::choices().size(), 1u);
      EXPECT_EQ(cloud::choices()[0], (cloud::Choice{"Lokal", {}}));
    }
    {
      ScopedEnv env{{"HOME", std::nullopt}, {"XDG_CONFIG_HOME", std::nullopt}};
      EXPECT_EQ(cloud::choice_file(), std::nullopt);
      EXPECT_EQ(cloud::dir("Pellam Layout"), std::nullopt);
      cloud::set("Dropbox");
    }
  }
  // Nothing was made in the folder the program runs in.
  EXPECT_FALSE(fs::exists(tmp.path() / "Documents"));
  EXPECT_FALSE(fs::exists(config));
  fs::current_path(before);
}

}  // namespace vt::app_ui::pellam_brand
