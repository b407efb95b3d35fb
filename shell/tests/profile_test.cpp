/*
 * Checks how the settings folder, the portable data folder and the recovery folder are picked from
 * environment variables, a portable.txt marker and the place of the program. A table drives most
 * of it: each row builds a temporary tree, sets the variables, then compares the answers with
 * paths worked out in the test. The tree and variables must be in place before the first lookup,
 * which may itself create the data folder. Later tests take portable folders that cannot be
 * written, other systems' names, and the log record that recovery_dir leaves.
 */
#include "shell/profile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "base/log.h"
#include "shell/tests/temp_env.h"

namespace vt::shell::profile {
namespace {

using testing::ScopedEnv;
using testing::TempDir;

// What stands under the name portable.txt. A folder of that name does not count as a marker, so
// its row falls through to XDG.
enum class Marker { none, file, folder };
// Where the program sits under apps: plain is apps itself, bundle is X.app/Contents/MacOS, and the
// last is X.app/Other/MacOS, which ends in MacOS but is not taken for a bundle.
enum class Layout { plain, bundle, macos_without_contents };
enum class Expect { none, override_dir, portable_in_program_dir, portable_beside_bundle, xdg, home_config };

// nullopt: unset; "@" stands for an absolute folder of the test's own.
struct PathCase {
  std::string_view name;
  std::optional<std::string_view> override_dir;
  Marker marker;
  Layout layout;
  std::optional<std::string_view> xdg;
  std::optional<std::string_view> home;
  Expect expect;
};

constexpr std::nullopt_t unset = std::nullopt;

// Two rows traced: xdg "rel/cfg" is passed over and home "@" then gives home/.config/vellumtrove;
// with xdg empty and home "rel/home" neither can be used, so the result is nullopt.
constexpr PathCase k_cases[] = {
    {"override wins over portable and XDG", "@", Marker::file, Layout::plain, "@", "@", Expect::override_dir},
    {"empty override means none", "", Marker::file, Layout::plain, "@", "@", Expect::none},
    {"portable marker file", unset, Marker::file, Layout::plain, "@", "@", Expect::portable_in_program_dir},
    {"portable marker that is a folder", unset, Marker::folder, Layout::plain, "@", "@", Expect::xdg},
    {"marker beside the bundle", unset, Marker::file, Layout::bundle, "@", "@", Expect::portable_beside_bundle},
    {"MacOS without Contents looks in itself", unset, Marker::file, Layout::macos_without_contents, unset, "@",
     Expect::portable_in_program_dir},
    {"XDG absolute", unset, Marker::none, Layout::plain, "@", "@", Expect::xdg},
    {"XDG unset", unset, Marker::none, Layout::plain, unset, "@", Expect::home_config},
    {"XDG empty counts as unset", unset, Marker::none, Layout::plain, "", "@", Expect::home_config},
    {"XDG relative counts as unset", unset, Marker::none, Layout::plain, "rel/cfg", "@", Expect::home_config},
    {"HOME unset", unset, Marker::none, Layout::plain, unset, unset, Expect::none},
    {"HOME empty", unset, Marker::none, Layout::plain, unset, "", Expect::none},
    {"HOME relative", unset, Marker::none, Layout::plain, "", "rel/home", Expect::none},
    {"XDG still applies without HOME", unset, Marker::none, Layout::plain, "@", unset, Expect::xdg},
};

// platformdirs' reading of the same environment, for the rows both rules agree on.
std::string platformdirs_config_dir() {
  // The child process inherits this process's variables, so the call has to come while the row's
  // ScopedEnv is alive.
  FILE* pipe = ::popen(
      "/usr/bin/python3 -c 'import platformdirs; print(platformdirs.user_config_dir(\"vellumtrove\"))'", "r");
  if (pipe == nullptr) return "(popen failed)";
  std::array<char, 4096> buffer{};
  std::string out;
  while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) out += buffer.data();
  ::pclose(pipe);
  // print ends its line with a newline that is not part of the path. With no output at all the
  // test is false, so an empty string is not popped.
  if (out.ends_with('\n')) out.pop_back();
  return out;
}

TEST(ProfileTest, SettingsFolderRules) {
  for (const PathCase& c : k_cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each row, so a marker or data folder made for one cannot sway the next.
    TempDir tmp;
    const Path override_dir = tmp.path() / "override";
    const Path xdg_dir = tmp.path() / "xdg";
    const Path home_dir = tmp.path() / "home";
    Path beside = tmp.path() / "apps";
    Path program = beside;
    if (c.layout == Layout::bundle) program = beside / "X.app" / "Contents" / "MacOS";
    if (c.layout == Layout::macos_without_contents) program = beside / "X.app" / "Other" / "MacOS";
    std::filesystem::create_directories(program);
    // For a bundle the marker belongs next to X.app, three levels above the program; otherwise it
    // goes in the program's own folder.
    const Path marker_base = c.layout == Layout::bundle ? beside : program;
    // Opening the stream is what makes the file. It stays empty, since its presence is enough.
    if (c.marker == Marker::file) std::ofstream(marker_base / "portable.txt") << "";
    if (c.marker == Marker::folder) std::filesystem::create_directory(marker_base / "portable.txt");

    // Keeps unset and empty apart: nullopt stays nullopt, "@" becomes the given folder, and other
    // text, the empty string too, goes through unchanged.
    auto value = [](std::optional<std::string_view> v, const Path& own) -> std::optional<std::string> {
      if (!v) return std::nullopt;
      return *v == "@" ? own.string() : std::string(*v);
    };
    ScopedEnv env({{"VELLUMTROVE_CONFIG_DIR", value(c.override_dir, override_dir)},
                   {"XDG_CONFIG_HOME", value(c.xdg, xdg_dir)},
                   {"HOME", value(c.home, home_dir)}});

    std::optional<Path> expected;
    // Set just for an override or a portable folder. The XDG and home rows leave it empty, because
    // root_with does not report the usual place.
    std::optional<Path> expected_root;
    switch (c.expect) {
      case Expect::none: break;
      case Expect::override_dir: expected = expected_root = override_dir; break;
      case Expect::portable_in_program_dir: expected = expected_root = program / "VellumtroveData"; break;
      case Expect::portable_beside_bundle: expected = expected_root = beside / "VellumtroveData"; break;
      case Expect::xdg: expected = xdg_dir / "vellumtrove"; break;
      case Expect::home_config: expected = home_dir / ".config" / "vellumtrove"; break;
    }
    EXPECT_EQ(config_dir_with("linux", program), expected);
    // The portable check created the data folder as its side effect, and left no test file in it.
    if (c.expect == Expect::portable_in_program_dir || c.expect == Expect::portable_beside_bundle) {
      EXPECT_TRUE(std::filesystem::is_directory(*expected));
      EXPECT_TRUE(std::filesystem::is_empty(*expected));
    }
    // No row has a marked folder that fails the write test, so there is none to name.
    EXPECT_EQ(unwritable_portable_dir_with(program), std::nullopt);

    // Recovery: the override's or portable folder's "Recovery", else the usual folder's; an empty
    // override gives none at all.
    const std::optional<Path> root = root_with(program);
    // An empty path differs from nullopt here: it says there is no base at all, while nullopt lets
    // recovery go on to the usual folder.
    if (c.override_dir && c.override_dir->empty()) {
      EXPECT_EQ(root, Path());
    } else {
      EXPECT_EQ(root, expected_root);
    }
    const std::optional<Path> usual = config_dir_with("linux", std::nullopt);
    std::optional<Path> recovery;
    // In the row "XDG absolute" there is no root and the usual folder is xdg/vellumtrove, so
    // recovery is xdg/vellumtrove/Recovery. With HOME unset as well as XDG, both are missing and
    // recovery stays nullopt.
    if (expected_root)
      recovery = *expected_root / "Recovery";
    else if (!(c.override_dir && c.override_dir->empty()) && usual)
      recovery = *usual / "Recovery";
    EXPECT_EQ(recovery_dir_with(root), recovery);

    // platformdirs takes a relative XDG_CONFIG_HOME as it is, which the XDG rule forbids.
    const bool relative_xdg = c.xdg && !c.xdg->empty() && *c.xdg != "@";
    if ((c.expect == Expect::xdg || c.expect == Expect::home_config) && !relative_xdg) {
      EXPECT_EQ(platformdirs_config_dir(), expected->string());
    }
  }
}

TEST(ProfileTest, OtherSystemsUseTheirOwnRow) {
  TempDir tmp;
  // XDG_CONFIG_HOME is set as well, so a macos or windows lookup that strayed into the XDG row
  // would show.
  ScopedEnv env({{"VELLUMTROVE_CONFIG_DIR", std::nullopt},
                 {"HOME", tmp.path().string()},
                 {"APPDATA", "C:\\Users\\a\\AppData\\Roaming"},
                 {"XDG_CONFIG_HOME", (tmp.path() / "xdg").string()}});
  EXPECT_EQ(config_dir_with("macos", std::nullopt), tmp.path() / "Library/Application Support/Pellam Layout");
  EXPECT_EQ(config_dir_with("windows", std::nullopt), Path("C:\\Users\\a\\AppData\\Roaming") / "Pellam Layout");
  // Names are compared exactly: anything else is the XDG row.
  EXPECT_EQ(config_dir_with("MacOS", std::nullopt), tmp.path() / "xdg" / "vellumtrove");
  // Laid over env, which is still alive. Empty values count as unset, and neither system falls
  // back to XDG_CONFIG_HOME.
  ScopedEnv empty({{"HOME", ""}, {"APPDATA", ""}});
  EXPECT_EQ(config_dir_with("macos", std::nullopt), std::nullopt);
  EXPECT_EQ(config_dir_with("windows", std::nullopt), std::nullopt);
}

// The portable folder cannot be made: settings fall back to the usual place and the folder is named
// for the warning; the override silences the check.
void expect_unwritable(const Path& program, const Path& data, const Path& home) {
  ScopedEnv env({{"VELLUMTROVE_CONFIG_DIR", std::nullopt}, {"XDG_CONFIG_HOME", std::nullopt}, {"HOME", home.string()}});
  // marked_data_dir names the folder from the marker alone; portable_dir also needs it to be
  // writable, hence nullopt two lines on.
  EXPECT_EQ(marked_data_dir(program), data);
  EXPECT_FALSE(writable(data));
  EXPECT_EQ(portable_dir(program), std::nullopt);
  EXPECT_EQ(config_dir_with("linux", program), home / ".config" / "vellumtrove");
  EXPECT_EQ(unwritable_portable_dir_with(program), data);
  EXPECT_EQ(root_with(program), std::nullopt);
  ScopedEnv with_override({{"VELLUMTROVE_CONFIG_DIR", (home / "o").string()}});
  EXPECT_EQ(unwritable_portable_dir_with(program), std::nullopt);
}

TEST(ProfileTest, UnwritablePortableFolderInAReadOnlyParent) {
  // Root is not held back by permission bits, so the folder would turn out writable and the checks
  // would fail.
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  TempDir tmp;
  const Path program = tmp.path() / "ro";
  std::filesystem::create_directory(program);
  // The marker has to be written before the mode becomes 0555; after that no file can be made
  // here.
  std::ofstream(program / "portable.txt") << "";
  ::chmod(program.c_str(), 0555);
  // The helper uses EXPECT checks, which do not return early, so the mode is put back even after a
  // failure and the folder's contents can be deleted.
  expect_unwritable(program, program / "VellumtroveData", tmp.path() / "home");
  ::chmod(program.c_str(), 0755);
}

TEST(ProfileTest, UnwritablePortableFolderBlockedByAFile) {
  TempDir tmp;
  const Path program = tmp.path() / "app";
  std::filesystem::create_directory(program);
  std::ofstream(program / "portable.txt") << "";
  // A file already holds the data folder's name, so the folder cannot be created. This does not
  // hang on permissions and so needs no skip for root.
  std::ofstream(program / "VellumtroveData") << "not a folder";
  expect_unwritable(program, program / "VellumtroveData", tmp.path() / "home");
}

TEST(ProfileTest, WriteTestCreatesTheFolderAndLeavesNothing) {
  TempDir tmp;
  // Neither level exists yet, so the write test has to create the parent too.
  const Path dir = tmp.path() / "a" / "b";
  EXPECT_TRUE(writable(dir));
  EXPECT_TRUE(std::filesystem::is_directory(dir));
  EXPECT_TRUE(std::filesystem::is_empty(dir));
  // Nothing is cached: a marker added later is seen by the next call.
  EXPECT_EQ(marked_data_dir(tmp.path()), std::nullopt);
  std::ofstream(tmp.path() / "portable.txt") << "";
  EXPECT_EQ(marked_data_dir(tmp.path()), tmp.path() / "VellumtroveData");
}

TEST(ProfileTest, ExecutableDirIsTheTestProgramsFolder) {
  const std::optional<Path> dir = executable_dir();
  ASSERT_TRUE(dir);
  EXPECT_TRUE(dir->is_absolute());
  // Ties the test to the name of its own binary: renaming vt_shell_tests breaks this line.
  EXPECT_TRUE(std::filesystem::exists(*dir / "vt_shell_tests"));
}

TEST(ProfileTest, RecoveryDirWarnsWhenTheRunCannotBeIsolated) {
  TempDir tmp;
  {
    // There is a base to use here, yet the result is nullopt, and so a warning has to say why.
    ScopedEnv env({{"VELLUMTROVE_CONFIG_DIR", tmp.path().string()}});
    base::ScopedLogCapture capture;
    EXPECT_EQ(recovery_dir(), std::nullopt);
    // ASSERT, since the next line reads the first record.
    ASSERT_EQ(capture.records().size(), 1u);
    const base::LogRecord r = capture.records()[0];
    EXPECT_EQ(r.level, base::LogLevel::warn);
    EXPECT_EQ(r.target, "vellumtrove::profile");
    EXPECT_TRUE(r.message.starts_with("recovery is unavailable because this run cannot be isolated: ")) << r.message;
  }
  {
    // No base at all: silent.
    ScopedEnv env({{"VELLUMTROVE_CONFIG_DIR", ""}});
    base::ScopedLogCapture capture;
    EXPECT_EQ(recovery_dir(), std::nullopt);
    EXPECT_TRUE(capture.records().empty());
  }
}

}  // namespace
}  // namespace vt::shell::profile
