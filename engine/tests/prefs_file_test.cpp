// prefs.json on disk: unusable files are kept aside before anything can replace them, the writer's
// files read back equal, and the reader's work is bounded by the bytes it reads.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "engine/prefs_file.h"

namespace vt::engine {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes exact for comparing. A file that cannot be opened gives an empty
// string, the same as an empty file, so a check for existence has to be made separately.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces earlier content. The stream closes when the function returns, so a load right after it
// sees all the bytes.
void put(const fs::path& p, std::string_view bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Each test gets its own empty folder, so it can count entries and fill up names without touching
// other tests or real preferences.
class PrefsFile : public ::testing::Test {
 protected:
  PrefsFile() {
    // The process number and the test name together keep tests that run at the same time in
    // separate folders. A folder left by an earlier process with the same number is cleared first.
    dir_ = fs::temp_directory_path() /
           ("vt-prefs-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  ~PrefsFile() override { fs::remove_all(dir_); }
  fs::path file() const { return dir_ / "prefs.json"; }
  fs::path aside() const { return dir_ / "prefs.json.unreadable"; }

  // Sets fields of many shapes away from their defaults: an optional, lists, pairs, a nested
  // struct, an enum and a fraction, plus a name outside ASCII. Its two recent files matter below,
  // where a bad third one is reported as index 2.
  static Prefs customised() {
    Prefs p;
    p.cjk_features = false;
    p.favorite_fonts = {"Inter", "Söurce Serif"};
    p.recent_files = {"/home/me/b.vtd", "/home/me/a.vtd"};
    p.autocorrect_list = {{"hte", "the"}};
    p.document_presets.emplace_back();
    p.document_presets.back().title = "Leaflet";
    p.document_presets.back().pages = 4;
    p.default_units.horizontal_units = geom::Unit::millimeters;
    p.recovery_minutes = 2.5;
    return p;
  }

  fs::path dir_;
};

TEST_F(PrefsFile, AFileTheWriterWroteReadsBackEqual) {
  const Prefs p = customised();
  ASSERT_TRUE(save_prefs_file(file(), p));
  const std::string text = slurp(file());
  // `rfind` with position 0 can only match at the start, so this is a prefix test. It pins the key
  // order and the two-space indent.
  EXPECT_EQ(text.rfind("{\n  \"showHiddenCharacters\": false,\n  \"typographersQuotes\": true,", 0), 0u) << text;
  EXPECT_NE(text.find("\n  \"defaultUnits\": {\n    \"horizontalUnits\": \"millimeters\","), std::string::npos);
  const PrefsLoad load = load_prefs_file(file());
  EXPECT_EQ(load.problem, std::nullopt);
  EXPECT_EQ(load.prefs, p);
  EXPECT_TRUE(load.may_save);
  // The count is of bytes taken from the disk, and for a good file that is all of it.
  EXPECT_EQ(load.bytes_read, text.size());
  EXPECT_FALSE(fs::exists(aside()));
}

TEST_F(PrefsFile, AMissingFileGivesTheDefaults) {
  const PrefsLoad load = load_prefs_file(file());
  EXPECT_EQ(load.prefs, Prefs{});
  EXPECT_EQ(load.problem, std::nullopt);
  EXPECT_TRUE(load.may_save);
  // Loading alone must not create the file; a missing one is no problem to report, and saving
  // stays allowed.
  EXPECT_FALSE(fs::exists(file()));
}

TEST_F(PrefsFile, UnusableFilesAreKeptAsideAndTheDefaultsLoad) {
  // Half of a valid file is the first case, as an interrupted write would leave it. The
  // dereference relies on `customised` being storable.
  const std::string whole = *prefs_text(customised());
  const struct {
    const char* what;
    std::string bytes;
    const char* message_part;
  } cases[] = {
      {"truncated by a crash during the exit write", whole.substr(0, whole.size() / 2), ""},
      {"one wrong-typed key", R"({"recentFiles": ["/a.vtd"], "polygonSides": "six"})",
       "the key `polygonSides` was refused: invalid type: string \"six\", expected u32"},
      {"a wrong type deep in a list", R"({"documentPresets": [{"title": "A"}, {"pages": true}]})",
       "the key `documentPresets` was refused: invalid type"},
      {"a key given twice", R"({"polygonSides": 5, "polygonSides": 6})", "duplicate field `polygonSides`"},
      {"a number no double holds", R"({"starInset": 1e400})", "overflow"},
      {"text that is not UTF-8", "{\"recentFiles\": [\"/a\xff\"]}", ""},
      {"not an object", "[true]", "invalid type"},
      {"an increment prefs.set would refuse", R"({"defaultUnits": {"keyboardIncrement": 0}})",
       "`defaultUnits.keyboardIncrement` must be more than 0 and at most 1000"},
      {"nesting past the depth limit", std::string(200, '[') + std::string(200, ']'), ""},
      {"empty", "", ""},
  };
  // An empty `message_part` is found in any text, so those cases only require that some problem is
  // reported.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Frees the plain name. With the previous copy still there, this one would be kept as
    // "prefs.json.unreadable-2" and the comparison with `aside()` would fail.
    fs::remove(aside());
    put(file(), c.bytes);
    const PrefsLoad load = load_prefs_file(file());
    EXPECT_EQ(load.prefs, Prefs{});
    ASSERT_TRUE(load.problem);
    EXPECT_NE(load.problem->find(c.message_part), std::string::npos) << *load.problem;
    EXPECT_EQ(load.kept_aside, aside());
    // Saving is allowed because the damaged file has been moved, not copied: its old path is empty
    // and its bytes are whole under the new name.
    EXPECT_TRUE(load.may_save);
    EXPECT_FALSE(fs::exists(file()));
    EXPECT_EQ(slurp(aside()), c.bytes);
  }
  // The exit write then leaves the kept copy alone.
  ASSERT_TRUE(save_prefs_file(file(), Prefs{}));
  // The last case was the empty file, so empty is the right content for the kept copy here.
  EXPECT_EQ(slurp(aside()), "");
  EXPECT_EQ(load_prefs_file(file()).prefs, Prefs{});
}

// A second damaged file must not cost the user the first kept copy, which may be their only record.
TEST_F(PrefsFile, EachDamagedFileIsKeptUnderANewName) {
  const std::string names[] = {"prefs.json.unreadable", "prefs.json.unreadable-2", "prefs.json.unreadable-3"};
  for (int n = 0; n < 3; ++n) {
    // The doubled brace is fmt's escape for a single one, so the files hold "{broken 0", "{broken
    // 1" and "{broken 2".
    const std::string bytes = fmt::format("{{broken {}", n);
    put(file(), bytes);
    const PrefsLoad load = load_prefs_file(file());
    EXPECT_EQ(load.kept_aside, dir_ / names[n]);
    EXPECT_TRUE(load.may_save);
  }
  for (int n = 0; n < 3; ++n) EXPECT_EQ(slurp(dir_ / names[n]), fmt::format("{{broken {}", n));
  // A gap is filled before a later number is taken.
  fs::remove(dir_ / names[1]);
  // With "-2" removed, the search from the lowest name stops there, and "-3" keeps the bytes of
  // the third file.
  put(file(), "{again");
  EXPECT_EQ(load_prefs_file(file()).kept_aside, dir_ / names[1]);
  EXPECT_EQ(slurp(dir_ / names[2]), "{broken 2");
}

TEST_F(PrefsFile, AFileThatCannotBeKeptAsideMustNotBeOverwritten) {
  put(file(), "{broken");
  // Every kept name taken, the plain one by a folder.
  fs::create_directories(aside() / "occupied");
  // The numbered names start at 2 and the last number is included, so after this loop no name is
  // left.
  for (int n = 2; n <= k_last_unreadable_prefs_copy; ++n)
    put(dir_ / fmt::format("prefs.json.unreadable-{}", n), "kept");
  const PrefsLoad load = load_prefs_file(file());
  ASSERT_TRUE(load.problem);
  // The file could not be moved, so it is still the only copy. `may_save` is how the loader tells
  // its caller not to write over it.
  EXPECT_FALSE(load.may_save);
  EXPECT_EQ(load.kept_aside, std::nullopt);
  EXPECT_EQ(slurp(file()), "{broken");
  EXPECT_EQ(slurp(dir_ / fmt::format("prefs.json.unreadable-{}", k_last_unreadable_prefs_copy)), "kept");
  // With the last number free, it is taken.
  fs::remove(dir_ / fmt::format("prefs.json.unreadable-{}", k_last_unreadable_prefs_copy));
  EXPECT_EQ(load_prefs_file(file()).kept_aside,
            dir_ / fmt::format("prefs.json.unreadable-{}", k_last_unreadable_prefs_copy));
  // The search ends at the last number and does not go on past it.
  EXPECT_FALSE(fs::exists(dir_ / fmt::format("prefs.json.unreadable-{}", k_last_unreadable_prefs_copy + 1)));
  // The load above used up the one free name, so another damaged file is stuck again.
  put(file(), "{broken");
  EXPECT_FALSE(load_prefs_file(file()).may_save);

  // A folder at the path of the preferences is reported as a problem, unlike a missing file. The
  // writer must fail as well and leave the folder where it is.
  fs::remove(file());
  fs::create_directories(file());
  const PrefsLoad folder = load_prefs_file(file());
  ASSERT_TRUE(folder.problem);
  EXPECT_FALSE(folder.may_save);
  EXPECT_FALSE(save_prefs_file(file(), Prefs{}));
  EXPECT_TRUE(fs::is_directory(file()));
}

TEST_F(PrefsFile, TheReaderReadsAtMostOneByteMoreThanItsLimit) {
  // Exactly at the limit (a written file padded with blanks) reads; one byte more does not.
  const std::string text = *prefs_text(customised());
  std::string at_limit = text;
  // JSON allows blanks after the value, so the padding changes the length but not the preferences
  // that are read.
  at_limit.resize(k_max_prefs_file_bytes, ' ');
  put(file(), at_limit);
  const PrefsLoad fits = load_prefs_file(file());
  EXPECT_EQ(fits.problem, std::nullopt);
  EXPECT_EQ(fits.prefs, customised());
  EXPECT_EQ(fits.bytes_read, k_max_prefs_file_bytes);

  put(file(), at_limit + " ");
  const PrefsLoad over = load_prefs_file(file());
  ASSERT_TRUE(over.problem);
  // One byte past the limit is enough to know that the file is too long, so the reader stops there
  // whatever the real size is.
  EXPECT_EQ(over.bytes_read, k_max_prefs_file_bytes + 1);
  EXPECT_TRUE(over.kept_aside);

  // A huge sparse file costs no more.
  fs::remove(aside());
  put(file(), "{");
  // Grows the one-byte file to 1 GiB of zeros. The count below must be the same as for the file
  // that was one byte too long.
  fs::resize_file(file(), std::uint64_t{1} << 30);
  const PrefsLoad huge = load_prefs_file(file());
  ASSERT_TRUE(huge.problem);
  EXPECT_EQ(huge.bytes_read, k_max_prefs_file_bytes + 1);
}

TEST_F(PrefsFile, TheWriterRefusesWhatTheReaderWouldAndLeavesTheOldFile) {
  ASSERT_TRUE(save_prefs_file(file(), customised()));
  const std::string before = slurp(file());
  Prefs bad = customised();
  // The byte FE cannot occur in UTF-8. The list already has two entries, so the bad one is named
  // as `recentFiles[2]`.
  bad.recent_files.push_back("/home/me/\xfe.vtd");
  const auto refused = save_prefs_file(file(), bad);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "`recentFiles[2]` is not UTF-8");
  bad = customised();
  bad.default_units.kerning_increment = 5000.0;
  EXPECT_EQ(save_prefs_file(file(), bad).error(), "`defaultUnits.kerningIncrement` must be more than 0 and at most 1000");
  bad = customised();
  // Each "Inter" takes at least 8 bytes in the text: five letters, two quotes and a comma. An
  // eighth of the limit in entries therefore fills it, and the indents and other keys push the
  // text over.
  bad.favorite_fonts.assign(k_max_prefs_file_bytes / 8, "Inter");
  const auto too_long = save_prefs_file(file(), bad);
  ASSERT_FALSE(too_long);
  EXPECT_NE(too_long.error().find("longer than"), std::string::npos) << too_long.error();
  // Three refused saves must leave the earlier file byte for byte as it was. The folder holding a
  // single entry shows that no partial or temporary file stays behind either.
  EXPECT_EQ(slurp(file()), before);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator{}), 1);
}

TEST_F(PrefsFile, RecentFilesPastTheMostAreTrimmedOnReading) {
  // A maximum of 250 is lowered to 100, not refused.
  put(file(), R"({"recentFilesMax": 250, "recentFiles": ["/a", "/b", "/c"]})");
  const PrefsLoad load = load_prefs_file(file());
  EXPECT_EQ(load.prefs.recent_files_max, 100u);
  // The list is cut from the end, so the entries at the front survive.
  put(file(), R"({"recentFilesMax": 2, "recentFiles": ["/a", "/b", "/c"]})");
  EXPECT_EQ(load_prefs_file(file()).prefs.recent_files, (std::vector<std::string>{"/a", "/b"}));
}

}  // namespace
}  // namespace vt::engine
