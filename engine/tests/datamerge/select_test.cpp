// Record selection, tiling records on pages, image candidates and relative paths (the last against
// Python's posixpath.relpath on normalised absolute paths).

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/tests/tool_run.h"
#include "engine/cmd/datamerge/select.h"

namespace vt::engine::cmd::datamerge::parse {
namespace {

using Indexes = std::vector<std::size_t>;

// Checks the pure helpers of a data merge, mostly with tables of input and expected output: which
// records are chosen, how their boxes are tiled on pages, where an image may lie and how a path is
// written relative to a folder. Record numbers are 1-based in the input and 0-based in the result.
// The tiling tests build a TileSpec, run tile() and reduce its hits to page, column and row, while
// next_slot is tested alone with made-up fit rules. The last test needs Python and a temporary
// file, as it compares against posixpath.
TEST(DataMergeSelect, RecordsAllOneAndRange) {
  // The fields after the total are the arguments of select_records in order. Rows for "all" pass a
  // range of "" and still succeed, so a value that belongs to another mode is ignored.
  struct Row {
    std::size_t total;
    std::string records;
    std::uint32_t one;
    std::string range;
    std::optional<std::uint32_t> limit;
    Result<Indexes> expected;
  };
  // Wraps a message as the error side of the Result, so rows can hold successes and refusals in
  // the same column.
  const auto fail = [](std::string m) { return Result<Indexes>(std::unexpected(std::move(m))); };
  // In "4-6,2-5, 7 - 8,1" the first range gives 3, 4, 5, the second adds only 1 and 2, then come
  // 6, 7 and 0. The limit cuts after that order is made, so 3 keeps just 3, 4, 5. A part is split
  // at its first dash: "1-2-3" leaves "2-3" as the bad number, and "-5" leaves an empty one. Empty
  // parts are skipped, but a list with nothing else has no records.
  const std::vector<Row> rows{
      {3, "all", 1, "", std::nullopt, Indexes{0, 1, 2}},
      {0, "all", 1, "", std::nullopt, fail("no records")},
      {5, "all", 1, "", 2, Indexes{0, 1}},
      {5, "all", 1, "", 9, Indexes{0, 1, 2, 3, 4}},
      {5, "all", 1, "", 0, fail("limit must be at least 1")},
      {5, "one", 5, "", std::nullopt, Indexes{4}},
      {5, "one", 0, "", std::nullopt, fail("record 0 is out of range")},
      {5, "one", 6, "", std::nullopt, fail("record 6 is out of range")},
      {10, "range", 1, "3, 1-2, 2", std::nullopt, Indexes{2, 0, 1}},
      // Overlapping ranges keep the order of first mention.
      {10, "range", 1, "4-6,2-5, 7 - 8,1", std::nullopt, Indexes{3, 4, 5, 1, 2, 6, 7, 0}},
      {10, "range", 1, "4-6,2-5", 3, Indexes{3, 4, 5}},
      {10, "range", 1, "2-1", std::nullopt, fail("range 2-1 is reversed")},
      {10, "range", 1, "3-1", std::nullopt, fail("range 3-1 is reversed")},
      {10, "range", 1, "0-3", std::nullopt, fail("record 0 is out of range")},
      {10, "range", 1, "9-12", std::nullopt, fail("record 11 is out of range")},
      {10, "range", 1, "1, 11", std::nullopt, fail("record 11 is out of range")},
      {10, "range", 1, "+5", std::nullopt, Indexes{4}},
      {10, "range", 1, "-5", std::nullopt, fail("bad record \"\"")},
      {10, "range", 1, "5-", std::nullopt, fail("bad record \"\"")},
      {10, "range", 1, "2-x", std::nullopt, fail("bad record \"x\"")},
      {10, "range", 1, "1-2-3", std::nullopt, fail("bad record \"2-3\"")},
      {10, "range", 1, ",, ,", std::nullopt, fail("no records")},
      {10, "range", 1, " \u3000", std::nullopt, fail("no records")},
      {10, "range", 1, "1,,2,", std::nullopt, Indexes{0, 1}},
      {10, "range", 1, "1", 0, fail("limit must be at least 1")},
      // A range far past the table fails at the first number past it, without walking the rest.
      {3, "range", 1, "1-4294967295", std::nullopt, fail("record 4 is out of range")},
      {3, "some", 1, "", std::nullopt, fail("unknown records value \"some\"")},
      {3, "All", 1, "", std::nullopt, fail("unknown records value \"All\"")},
  };
  for (const Row& r : rows) {
    // Compares the whole Result, so the wording of a refusal is checked as well as the fact of it.
    EXPECT_EQ(select_records(r.total, r.records, r.one, r.range, r.limit), r.expected)
        << r.records << " " << r.range << " of " << r.total;
  }
}

TEST(DataMergeSelect, RecordNumbers) {
  // The parser takes digits with at most one leading plus and does not trim, so select_records has
  // to strip blanks itself before calling it. 4294967295 is the largest 32-bit value; one more is
  // refused and must not wrap to 0. Zero parses here, and it is the selection that calls it out of
  // range.
  const std::vector<std::pair<std::string, std::optional<std::uint32_t>>> rows{
      {"0", 0u},          {"7", 7u},           {"+7", 7u},          {"007", 7u},
      {"4294967295", 4294967295u},             {"4294967296", std::nullopt},
      {"99999999999999999999", std::nullopt},  {"", std::nullopt},  {"+", std::nullopt},
      {"-1", std::nullopt}, {" 1", std::nullopt}, {"1 ", std::nullopt}, {"1.0", std::nullopt},
      {"++1", std::nullopt}, {"\xD9\xA1", std::nullopt},
  };
  for (const auto& [text, expected] : rows) {
    auto got = parse_record_no(text);
    if (expected) {
      EXPECT_EQ(got, *expected) << text;
    } else {
      // Must stop on an unexpected success, since reading error() from a Result that holds a value
      // is undefined.
      ASSERT_FALSE(got) << text;
      EXPECT_EQ(got.error(), "bad record \"" + text + "\"");
    }
  }
}

/// A template box of that size at (36, 36) on a 612 × 792 page with insets of 36.
TileSpec letter_page(double width, double height, std::size_t count, bool across) {
  TileSpec s;
  // Left, top, right and bottom edges, not a size. With the insets, a box may reach 576 to the
  // right and 756 down.
  s.bounds = {36, 36, 36 + width, 36 + height};
  s.page = {612, 792};
  s.insets = {36, 36, 36, 36};
  s.count = count;
  s.across = across;
  return s;
}

// Keeps page, column and row of each hit in record order and drops the offsets, so the expected
// layouts stay readable.
std::vector<std::array<std::size_t, 3>> places(const Tiling& t) {
  std::vector<std::array<std::size_t, 3>> out;
  for (const TileHit& h : t.hits) out.push_back({h.page, std::size_t(h.col), std::size_t(h.row)});
  return out;
}

TEST(DataMergeTile, RowsFirstAndColumnsFirst) {
  // Usable 540 × 720 from the template's corner: a box of 250 × 350 fits twice each way.
  const Tiling across = tile(letter_page(250, 350, 5, true));
  // The second column ends at 36 + 2 × 250 = 536, within 576, and the second row at 36 + 2 × 350 =
  // 736, within 756. A third of either would not fit, so a page holds four and the fifth record
  // opens page 1.
  EXPECT_EQ(places(across), (std::vector<std::array<std::size_t, 3>>{{0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 1, 1}, {1, 0, 0}}));
  EXPECT_EQ(across.pages, 2u);
  EXPECT_FALSE(across.one_per_page);
  // Record 3 on page 0. The offsets 250 and 350 are measured from the template's own position, not
  // from the page corner.
  EXPECT_EQ(across.hits[3], (TileHit{3, 0, 250, 350, 1, 1}));
  // The same four slots, filled down a column before moving to the next one.
  const Tiling down = tile(letter_page(250, 350, 5, false));
  EXPECT_EQ(places(down), (std::vector<std::array<std::size_t, 3>>{{0, 0, 0}, {0, 0, 1}, {0, 1, 0}, {0, 1, 1}, {1, 0, 0}}));
  EXPECT_EQ(down.pages, 2u);
  // Wider than half the usable width, shorter than half its height: one column of rows.
  const Tiling column = tile(letter_page(300, 200, 4, true));
  // A second column would end at 636, past 576. Rows end at 236, 436 and 636, and a fourth at 836
  // would pass 756, so three records share a page.
  EXPECT_EQ(places(column), (std::vector<std::array<std::size_t, 3>>{{0, 0, 0}, {0, 0, 1}, {0, 0, 2}, {1, 0, 0}}));
  EXPECT_FALSE(column.one_per_page);
}

TEST(DataMergeTile, OnePerPageAndEmpty) {
  const Tiling big = tile(letter_page(400, 500, 3, true));
  // A second column would end at 836 and a second row at 1036, so neither fits and each record
  // gets its own page.
  EXPECT_TRUE(big.one_per_page);
  EXPECT_EQ(big.pages, 3u);
  EXPECT_EQ(places(big), (std::vector<std::array<std::size_t, 3>>{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}));
  const Tiling one = tile(letter_page(400, 500, 1, true));
  // The flag needs more than one record: a single one on its page is not reported, although the
  // box is just as large.
  EXPECT_FALSE(one.one_per_page);
  EXPECT_EQ(one.pages, 1u);
  const Tiling none = tile(letter_page(100, 100, 0, true));
  EXPECT_TRUE(none.hits.empty());
  EXPECT_EQ(none.pages, 0u);
  EXPECT_FALSE(none.one_per_page);
  // No width and no spacing: a step of at most the tolerance never fits a second column.
  const Tiling flat = tile(letter_page(0, 700, 2, true));
  // Without that rule a step of 0 would let column after column fit at the same place, and both
  // records would land on top of each other.
  EXPECT_TRUE(flat.one_per_page);
  TileSpec tiny = letter_page(0, 700, 2, true);
  // A step equal to the tolerance still counts as none; only the 0.02 below is enough for a second
  // column.
  tiny.column_spacing = 0.01;
  EXPECT_TRUE(tile(tiny).one_per_page);
  tiny.column_spacing = 0.02;
  EXPECT_EQ(places(tile(tiny)), (std::vector<std::array<std::size_t, 3>>{{0, 0, 0}, {0, 1, 0}}));
}

TEST(DataMergeTile, FitAtTheLimitWithinTheTolerance) {
  // A box 200 wide at x 0, right inset 36 on a 612 page, spacing 12: step 212, so
  // column 1 ends at 412 and column 2 at 624 against the limit 576.
  TileSpec s;
  // At 800 the box is taller than the page, yet it still gets its first slot: the limits decide
  // about further columns and rows, not about the template's own place.
  s.bounds = {0, 0, 200, 800};
  s.page = {612, 792};
  s.insets = {36, 36, 36, 36};
  s.column_spacing = 12;
  s.count = 3;
  EXPECT_EQ(places(tile(s)), (std::vector<std::array<std::size_t, 3>>{{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}));
  // Column 1 ending exactly at the limit, and 0.01 past it, fits; 0.02 past it does not. The same
  // for rows against the bottom limit.
  struct Row {
    // How far, in page units, the second column or row ends past its limit; negative means short
    // of it.
    double over;
    bool fits;
  };
  // Builds a spec for two records with only one direction open. The second record then either fits
  // beside the first or goes to a new page, so one_per_page is exactly the opposite of "fits".
  const auto two = [](std::array<double, 4> bounds, std::array<double, 4> insets, double column_spacing,
                       double row_spacing) {
    TileSpec t;
    t.bounds = bounds;
    t.page = {612, 792};
    t.insets = insets;
    t.column_spacing = column_spacing;
    t.row_spacing = row_spacing;
    t.count = 2;
    return t;
  };
  // The values 0.0099 and 0.011 sit on either side of the 0.01 tolerance, not on it, where
  // rounding in the sums could tip the result. For columns, the right edge 100 plus the step 100 +
  // 376 gives 576.
  for (const Row& r : {Row{-0.01, true}, Row{0, true}, Row{0.0099, true}, Row{0.02, false}, Row{0.011, false}}) {
    // Column 1 ends at right + step = 576 + over against the limit 612 - 36; rows never fit.
    const TileSpec w = two({0, 0, 100, 700}, {0, 36, 36, 0}, 376 + r.over, 0);
    EXPECT_EQ(tile(w).one_per_page, !r.fits) << "column over by " << r.over;
    // Row 1 ends at 756 + over against 792 - 36; columns never fit.
    const TileSpec h = two({0, 0, 600, 100}, {36, 0, 36, 0}, 0, 556 + r.over);
    // The bottom edge 100 plus the step 100 + 556 gives 756, the row limit.
    EXPECT_EQ(tile(h).one_per_page, !r.fits) << "row over by " << r.over;
  }
}

TEST(DataMergeTile, NextSlotAlongThenAcrossThenANewPage) {
  const auto two = [](std::int32_t i) { return i < 2; };
  const auto one = [](std::int32_t i) { return i < 1; };
  EXPECT_EQ(next_slot(0, 0, true, two, two), (Slot{1, 0, false}));
  EXPECT_EQ(next_slot(1, 0, true, two, two), (Slot{0, 1, false}));
  // With the last column and the last row both used, the position returns to the first slot and
  // the third member asks for a new page.
  EXPECT_EQ(next_slot(1, 1, true, two, two), (Slot{0, 0, true}));
  EXPECT_EQ(next_slot(0, 0, false, two, two), (Slot{0, 1, false}));
  EXPECT_EQ(next_slot(0, 1, false, two, two), (Slot{1, 0, false}));
  // With one column allowed, filling across moves straight to the next row; the line below is the
  // mirror case for filling down.
  EXPECT_EQ(next_slot(0, 0, true, one, two), (Slot{0, 1, false}));
  EXPECT_EQ(next_slot(0, 0, false, two, one), (Slot{1, 0, false}));
  // The largest index does not wrap into a negative one.
  const auto any = [](std::int32_t i) { return i >= 0; };
  const std::int32_t max = std::numeric_limits<std::int32_t>::max();
  // These rules accept any index from 0 up, so only a check before adding 1 can stop the column at
  // the largest value. Adding first would overflow a signed integer.
  EXPECT_EQ(next_slot(max, 3, true, any, any), (Slot{0, 4, false}));
  // Neither index can grow here, so the answer is a new page.
  EXPECT_EQ(next_slot(max, max, true, any, any), (Slot{0, 0, true}));
}

TEST(DataMergeImages, CandidatesInOrderWithoutRefusalsOrRepeats) {
  using std::filesystem::path;
  // The data file's folder is tried before the document's. Either may be unknown, and a relative
  // value with neither folder gives no candidate.
  const std::optional<path> data = path("/data/src"), docs = path("/docs/book");
  // An absolute path stands alone, and two equal folders yield one candidate, not two. Surrounding
  // blanks are trimmed, including the wide space. A web address, a path starting with two slashes
  // and a name with a control byte give an empty list, not an error.
  const std::vector<std::tuple<std::string, std::optional<path>, std::optional<path>, std::vector<path>>> rows{
      {"  \t", data, docs, {}},
      {"/img/a.png", data, docs, {"/img/a.png"}},
      {" pics/a.png\u3000", data, docs, {"/data/src/pics/a.png", "/docs/book/pics/a.png"}},
      {"a.png", std::nullopt, docs, {"/docs/book/a.png"}},
      {"a.png", data, std::nullopt, {"/data/src/a.png"}},
      {"a.png", std::nullopt, std::nullopt, {}},
      {"a.png", data, data, {"/data/src/a.png"}},
      {"https://example.org/a.png", data, docs, {}},
      {"//server/share/a.png", data, docs, {}},
      {"a\x01.png", data, docs, {}},
  };
  for (const auto& [value, d, f, expected] : rows) EXPECT_EQ(image_candidates(value, d, f), expected) << value;
}

TEST(DataMergeRelative, LexicalPathsBetweenFolders) {
  // Paths are compared component by component, and "." and doubled slashes vanish. From "/docs/x"
  // to "/data/a.csv" the root is shared, so two steps up are enough. To the relative "data/a.csv"
  // nothing is shared and the root counts as a component too, which makes three. A path equal to
  // its folder gives its last name, and a byte that is not UTF-8 becomes the replacement
  // character.
  const std::vector<std::tuple<std::string, std::string, std::string>> rows{
      {"/docs/x", "/data/a.csv", "../../data/a.csv"},
      {"/docs", "/docs/data/a.csv", "data/a.csv"},
      {"/docs/", "/docs/./data//a.csv", "data/a.csv"},
      {"/docs/x", "/docs/x", "x"},
      {"/", "/", "/"},
      {"", "", ""},
      // Nothing is resolved: ".." is a name like any other.
      {"/a/b", "/a/../c", "../../c"},
      // No shared root: climb out of every folder component first.
      {"/docs/x", "data/a.csv", "../../../data/a.csv"},
      {"docs", "data/a.csv", "../data/a.csv"},
      {"/d", "/d/\xFF.csv", "\xEF\xBF\xBD.csv"},
  };
  for (const auto& [folder, path, expected] : rows) EXPECT_EQ(relative_between(folder, path), expected) << folder << " " << path;
}

TEST(DataMergeRelative, AgreesWithPosixpathOnNormalisedAbsolutePaths) {
  // The fixed seed makes the same cases on each run, so a mismatch can be reproduced.
  std::mt19937 rng(292);
  // Few names make shared prefixes frequent, and "a" beside "ab" catches a comparison by
  // characters where one by components is needed. None contains a blank, which the script relies
  // on when it splits a line in two.
  static constexpr const char* names[] = {"a", "b", "c", "ab", "a.csv"};
  const auto random_path = [&] {
    std::string p;
    const std::size_t depth = 1 + rng() % 5;
    for (std::size_t i = 0; i < depth; ++i) p += std::string("/") + names[rng() % 5];
    return p;
  };
  std::vector<std::pair<std::string, std::string>> cases;
  while (cases.size() < 2000) {
    std::string folder = random_path(), path = random_path();
    // relpath writes "." for the folder itself, where ours names the last component.
    if (folder != path) cases.emplace_back(std::move(folder), std::move(path));
  }
  // The process id keeps test runs at the same time from writing to one file.
  const auto file = std::filesystem::temp_directory_path() / ("vt-relpath-" + std::to_string(::getpid()));
  {
    // The inner block closes the stream, so the lines are on disk before Python opens the file.
    std::ofstream out(file);
    for (const auto& [folder, path] : cases) out << folder << ' ' << path << '\n';
  }
  const auto expected = test_tools::lines_of(test_tools::command_output(
      "/usr/bin/python3 -c " +
      test_tools::shell_quote("import posixpath, sys\n"
                              "for line in open(sys.argv[1]):\n"
                              "    f, p = line.split()\n"
                              "    print(posixpath.relpath(p, f))\n") +
      " " + test_tools::shell_quote(file.string())));
  // Removed before the checks, so a failed one leaves no file behind.
  std::filesystem::remove(file);
  // Also guards the loop below, which indexes expected by the position of the case.
  ASSERT_EQ(expected.size(), cases.size()) << "/usr/bin/python3 did not run";
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(relative_between(cases[i].first, cases[i].second), expected[i]) << cases[i].first << " " << cases[i].second;
}

}  // namespace
}  // namespace vt::engine::cmd::datamerge::parse
