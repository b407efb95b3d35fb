/*
 * Checks where the per-user and portable folders are placed and how a file is replaced on disk.
 * The folder tests steer the code through HOME and the XDG variables, which belong to the whole
 * process, so every change sits in a scoped guard that puts the old value back. The write tests
 * provoke failures at different steps and tell them apart by the start of the message.
 */
#include "update/paths.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <optional>
#include <string>

#include "update/tests/files.h"

namespace vt::update {
namespace {

namespace fs = std::filesystem;
using test_files::read_file;
using test_files::TempDir;
using test_files::write_file;

/// Sets (or, with none, unsets) a variable for one scope.
struct EnvVar {
  EnvVar(const char* n, std::optional<std::string> value) : name(n) {
    // Copied before the change, since setenv and unsetenv may invalidate the pointer that getenv
    // returned.
    if (const char* old = ::getenv(n)) saved = old;
    if (value) ::setenv(n, value->c_str(), 1);
    else ::unsetenv(n);
  }
  // A variable that was unset before is unset again, not left empty.
  ~EnvVar() {
    if (saved) ::setenv(name, saved->c_str(), 1);
    else ::unsetenv(name);
  }
  // A bare pointer, so the name must outlive the guard; the tests pass string literals.
  const char* name;
  std::optional<std::string> saved;
};

TEST(Paths, PerUserFoldersFollowXdgAndTheHomeFolder) {
  struct Case {
    std::optional<std::string> home, data_home, cache_home;
    std::expected<Paths, std::string> want;
  };
  // Data and cache are resolved separately: with only XDG_CACHE_HOME set, data still falls back to
  // the home folder. An empty XDG value is ignored like a relative one. An empty HOME counts as
  // none, and the error names the folder that couldn't be placed, data first when both fail.
  const Case cases[] = {
      {"/home/u", std::nullopt, std::nullopt,
       Paths{"/home/u/.local/share/Vellumtrove", "/home/u/.cache/Vellumtrove"}},
      {"/home/u", "/x/data", "/x/cache", Paths{"/x/data/Vellumtrove", "/x/cache/Vellumtrove"}},
      // Relative values are ignored, as the rest of the program ignores them.
      {"/home/u", "rel/data", "", Paths{"/home/u/.local/share/Vellumtrove", "/home/u/.cache/Vellumtrove"}},
      {"/home/u", std::nullopt, "/x/cache", Paths{"/home/u/.local/share/Vellumtrove", "/x/cache/Vellumtrove"}},
      {"", std::nullopt, std::nullopt, std::unexpected(std::string("no per-user data folder on this system"))},
      {"", "/x/data", std::nullopt, std::unexpected(std::string("no per-user cache folder on this system"))},
  };
  for (const Case& c : cases) {
    // All three are set or cleared on each pass, so values from the machine running the test can't
    // leak in.
    const EnvVar home("HOME", c.home), data("XDG_DATA_HOME", c.data_home), cache("XDG_CACHE_HOME", c.cache_home);
    EXPECT_EQ(Paths::per_user("Vellumtrove"), c.want) << c.home.value_or("-") << " " << c.data_home.value_or("-");
  }
  const EnvVar home("HOME", "/home/u"), data("XDG_DATA_HOME", std::nullopt), cache("XDG_CACHE_HOME", std::nullopt);
  // The space in the name is kept here, while the portable folder name drops it.
  EXPECT_EQ(Paths::per_user("My App")->data, fs::path("/home/u/.local/share/My App"));
  EXPECT_EQ(Paths::per_user("Vellumtrove")->downloads(), fs::path("/home/u/.cache/Vellumtrove/downloads"));
}

TEST(Paths, APortableMarkerBesideTheExecutableKeepsTheFoldersThere) {
  const EnvVar home("HOME", "/home/u"), data("XDG_DATA_HOME", std::nullopt), cache("XDG_CACHE_HOME", std::nullopt);
  TempDir d;
  const fs::path exe = d.path / "bin" / "vellumtrove";
  // Just the folder is created, not the executable: the lookup works from the path alone.
  fs::create_directories(exe.parent_path());
  const Paths per_user{"/home/u/.local/share/Vellumtrove", "/home/u/.cache/Vellumtrove"};
  EXPECT_EQ(Paths::for_exe(this_app(), exe), per_user);
  // A folder of that name is no marker, nor is a marker one folder up.
  fs::create_directories(exe.parent_path() / "portable.txt");
  write_file(d.path / "portable.txt", "");
  EXPECT_EQ(Paths::for_exe(this_app(), exe), per_user);
  // The folder must go first, as a file can't be created under a name that a folder holds.
  fs::remove(exe.parent_path() / "portable.txt");
  // An empty file is enough: its presence counts, not its content.
  write_file(exe.parent_path() / "portable.txt", "");
  EXPECT_EQ(Paths::for_exe(this_app(), exe),
            (Paths{exe.parent_path() / "VellumtroveData" / "data", exe.parent_path() / "VellumtroveData" / "cache"}));
  App spaced = this_app();
  spaced.name = "Vellum Trove";
  EXPECT_EQ(Paths::for_exe(spaced, exe)->data, exe.parent_path() / "VellumTroveData" / "data");
  // A bare name has no parent folder in which to look for a marker, so the per-user folders apply.
  EXPECT_EQ(Paths::for_exe(this_app(), "vellumtrove"), per_user);
}

TEST(WriteAtomic, ReplacesWithAnOwnerOnlyFileOrLeavesNothingBehind) {
  TempDir d;
  // The folder "new" doesn't exist yet, so the write has to create it.
  const fs::path dest = d.path / "new" / "self-update.txt";
  const std::string text = "v1.0.0\n1700000000\n";
  // Views the text as bytes without copying, so the string must outlive the span.
  const auto bytes = [](std::string_view s) {
    return std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
  };
  write_file(d.path / "old.txt", "old");
  ::chmod((d.path / "old.txt").c_str(), 0644);
  // One destination is new and the other replaces a file with mode 0644. Both must end as 0600, so
  // the old file's mode isn't carried over.
  for (const fs::path& p : {dest, d.path / "old.txt"}) {
    ASSERT_TRUE(write_atomic(p, bytes(text)));
    EXPECT_EQ(read_file(p), text);
    EXPECT_EQ(fs::status(p).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  }
  // A destination that cannot be replaced (a folder with something in it) keeps no temporary file.
  fs::create_directories(d.path / "taken" / "inner");
  const auto refused = write_atomic(d.path / "taken", bytes(text));
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().starts_with("couldn't replace " + (d.path / "taken").string() +
                                          " (failed to persist temporary file: "))
      << refused.error();
  // The temporary file is made beside its destination, so a leftover would show up in this folder.
  for (const auto& entry : fs::directory_iterator(d.path))
    EXPECT_FALSE(entry.path().filename().string().starts_with(".tmp")) << entry.path();
  // A folder where nothing can be created.
  EXPECT_TRUE(write_atomic("/proc/self/vt-test", bytes(text)).error().starts_with(
      "couldn't create a temporary file in /proc/self ("));
  write_file(d.path / "file", "");
  // The parent is a plain file here, so the write fails while preparing the folder, before any
  // temporary file.
  EXPECT_TRUE(write_atomic(d.path / "file" / "x", bytes(text)).error().starts_with("couldn't create "));
  // A bare name is refused, not written to the working directory.
  EXPECT_EQ(write_atomic("relative-name", bytes(text)).error(), "no parent folder");
}

TEST(AppRecord, NamesThisProgram) {
  const App& app = this_app();
  EXPECT_EQ(app.stems(), std::vector<std::string_view>{"vellumtrove"});
  EXPECT_EQ(app.bundle_id(), "com.gessovar.vellumtrove");
  // The clock moves between runs, so just a lower bound can be checked; a clock that returned zero
  // would fail.
  EXPECT_GT(now(), 1'700'000'000u);
}

}  // namespace
}  // namespace vt::update
