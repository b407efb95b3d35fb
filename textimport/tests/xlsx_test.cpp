// The spreadsheet importer and the data-merge rows: cell references, values and the number rule
// (against Python's own rounding and shortest repr), hand-written sheets for the positions and the
// limits on both sides, and workbooks written by python3-openpyxl read as openpyxl and xlsx2csv
// read them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "base/tests/alloc_counts.h"
#include "base/tests/tool_run.h"
#include "doc/table_grid.h"
#include "format/zip_writer.h"
#include "textimport/import.h"
#include "textimport/xlsx/import.h"
#include "textimport/xlsx/records.h"

namespace vt::textimport::xlsx {
namespace {

namespace fs = std::filesystem;
using Grid = std::vector<std::vector<std::string>>;

// A view, not a copy: the string has to outlive the span. Passing a temporary, as in
// import(bytes_of(book(...))), works because the temporary lives until the end of that full
// expression.
std::span<const std::uint8_t> bytes_of(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Two sheets, tied to their files by the relationship ids rId1 and rId2. The prefix r is bound to
// a made-up namespace, so finding the id can't depend on the namespace's full name.
constexpr std::string_view k_workbook =
    R"(<workbook><sheets><sheet name="First" r:id="rId1" xmlns:r="r"/><sheet name="Second" r:id="rId2" xmlns:r="r"/></sheets></workbook>)";
// The two targets are written in the two forms a relationship allows: the first relative to the
// folder xl, the second absolute with a leading slash. Tests that read "First" and "Second"
// therefore cover both ways of resolving a path.
constexpr std::string_view k_rels =
    R"(<Relationships><Relationship Id="rId1" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Target="/xl/worksheets/b.xml"/></Relationships>)";

/// A workbook of the sheet's rows ("<row>…</row>…") and shared strings ("<si>…</si>…").
std::string book(std::string_view rows, std::string_view sst = {}, std::string_view second = {}) {
  format::ZipWriter z(1 << 16);
  std::vector<std::string> keep;
  const auto put = [&](const std::string& name, std::string text) {
    keep.push_back(std::move(text));
    EXPECT_TRUE(z.add(name, bytes_of(keep.back()), true));
  };
  put("xl/workbook.xml", std::string(k_workbook));
  put("xl/_rels/workbook.xml.rels", std::string(k_rels));
  // Rows go in as given, without escaping or checking. That lets a test pass broken XML such as
  // "<row><c>", which leaves its elements open inside an otherwise complete package.
  put("xl/worksheets/sheet1.xml", "<worksheet><sheetData>" + std::string(rows) + "</sheetData></worksheet>");
  put("xl/worksheets/b.xml", "<worksheet><sheetData>" + std::string(second) + "</sheetData></worksheet>");
  // With no shared strings the part is left out of the archive altogether, so tests of plain
  // values also show that a workbook reads without it.
  if (!sst.empty()) put("xl/sharedStrings.xml", "<sst>" + std::string(sst) + "</sst>");
  auto out = z.finish();
  EXPECT_TRUE(out) << out.error();
  return std::string(out->begin(), out->end());
}

/// The placed table's texts.
Grid grid_of(const Imported& im) {
  // Rebuilds rows and cells from the first table's plain text, where a line end closes a row and a
  // tab parts two cells. A cell whose own text held either character would be split here. A story
  // without a table gives an empty grid.
  Grid g;
  for (std::size_t i = 0; i < im.story.para_formats().size(); ++i)
    if (const doc::Table* t = im.story.para_table(i)) {
      const std::string text = t->plain_text();
      std::size_t from = 0;
      // Counts rows by the table and not by the line ends found, so empty rows at the end stay in
      // the grid and the size checks see them.
      for (std::size_t r = 0; r < t->nrows(); ++r) {
        // The last row may have no line end after it; find then gives npos, and the minimum turns
        // that into the end of the text.
        const std::size_t end = std::min(text.find('\n', from), text.size());
        const std::string line = text.substr(from, end - from);
        from = end + 1;
        std::vector<std::string> row;
        std::size_t start = 0;
        // Each tab closes one cell and the rest of the line is the last one, so n tabs give n + 1
        // cells: "a\t\tb" becomes "a", "", "b", and an empty line becomes one empty cell.
        for (std::size_t at; (at = line.find('\t', start)) != std::string::npos; start = at + 1)
          row.push_back(line.substr(start, at - start));
        row.push_back(line.substr(start));
        g.push_back(std::move(row));
      }
      break;
    }
  return g;
}

// Uses EXPECT because ASSERT can't be used in a function that returns a value. On failure the
// caller gets a default Imported and runs on with the failure already recorded.
Imported imported(const std::string& bytes) {
  auto im = import(bytes_of(bytes));
  EXPECT_TRUE(im) << im.error().text();
  return im ? std::move(*im) : Imported{};
}

TEST(XlsxCells, ReferencesReadAndRefused) {
  // Results are row first, both counted from zero. Letters count in base 26 with A as 1: AA is 1 *
  // 26 + 1 = 27, so column 26, and XFD is 24 * 676 + 6 * 26 + 4 = 16384, so column 16383. XFE
  // shows that the reader sets no sheet limit of its own. The long cases sit on both sides of
  // 64-bit overflow: the largest row or column number still reads, and one more is refused instead
  // of wrapping round.
  for (const auto& [text, want] : std::vector<std::pair<std::string_view, std::optional<CellRef>>>{
           {"A1", CellRef{0, 0}}, {"b3", CellRef{2, 1}}, {"Z1", CellRef{0, 25}}, {"AA10", CellRef{9, 26}},
           {"XFD1048576", CellRef{1048575, 16383}}, {"XFE1", CellRef{0, 16384}}, {"A+5", CellRef{4, 0}},
           {"A0", std::nullopt}, {"7", std::nullopt}, {"", std::nullopt}, {"A", std::nullopt}, {"A1x", std::nullopt},
           {"A-1", std::nullopt}, {"A18446744073709551615", CellRef{18446744073709551614ULL, 0}},
           {"A18446744073709551616", std::nullopt}, {"GKGWBYLWRXTLPO1", CellRef{0, 18446744073709551614ULL}},
           {"GKGWBYLWRXTLPP1", std::nullopt}}) {
    EXPECT_EQ(cell_ref(text), want) << text;
  }
}

TEST(XlsxCells, ValuesByType) {
  // Three entries make index 2 the last valid one and index 3 the first past the end, which reads
  // as empty text.
  const std::vector<std::string> sst = {"zero", "one", "two"};
  struct Case {
    std::string type, v;
    std::optional<std::string> inline_str;
    std::string_view want;
  };
  // The rules the cases pin down: a shared string index may have spaces or a plus sign around it,
  // but a minus sign, even in "-0", gives empty text. Type str keeps its spaces. An inlineStr cell
  // takes its inline text and ignores v. A boolean is TRUE for 1 alone, so the word "true" is
  // FALSE. What isn't a finite decimal number, such as "1e400" or "0x10", stays as written.
  for (const Case& c : std::vector<Case>{
           {"s", " 2 ", {}, "two"}, {"s", "+1", {}, "one"}, {"s", "3", {}, ""}, {"s", "7", {}, ""}, {"s", "x", {}, ""},
           {"s", "-0", {}, ""}, {"s", "99999999999999999999999", {}, ""},
           {"str", " as is ", {}, " as is "}, {"inlineStr", "ignored", std::string("in"), "in"}, {"inlineStr", "v", {}, ""},
           {"b", " 1 ", {}, "TRUE"}, {"b", "0", {}, "FALSE"}, {"b", "true", {}, "FALSE"},
           {"e", "#DIV/0!", {}, "#DIV/0!"}, {"", "", {}, ""}, {"n", " 12 ", {}, "12"}, {"", "inf", {}, "inf"},
           {"", "nan", {}, "nan"}, {"", "1e400", {}, "1e400"}, {"", "0x10", {}, "0x10"}}) {
    EXPECT_EQ(value({c.type, c.v, c.inline_str}, sst), c.want) << c.type << " " << c.v;
  }
}

TEST(XlsxCells, NumberRuleOnBothSidesOfItsBounds) {
  // A number is first rounded to 15 significant digits, then written plainly from 1e-9 up to but
  // not including 1e15 and with an exponent outside that. The order matters: 999999999999999.9
  // lies below 1e15 but rounds up to it, so it is written "1E+15". Zero loses its sign.
  for (const auto& [v, want] : std::vector<std::pair<std::string_view, std::string_view>>{
           {"0.30000000000000004", "0.3"}, {"1234.5", "1234.5"}, {"-2", "-2"}, {"0.000000001", "0.000000001"},
           {"0.0000000009999999", "9.999999E-10"}, {"1E-10", "1E-10"}, {"999999999999999", "999999999999999"},
           {"1e15", "1E+15"}, {"1.5e20", "1.5E+20"}, {"-2.5e-10", "-2.5E-10"}, {"-0", "0"}, {"0.0", "0"},
           {"+3", "3"}, {"123456789012345678", "1.23456789012346E+17"}, {"1e21", "1E+21"}, {"1e-7", "0.0000001"},
           {"999999999999999.9", "1E+15"}, {"4.9e-324", "5E-324"}}) {
    EXPECT_EQ(number_text(v), want) << v;
  }
}

// Python rounds with "%.14e" and writes the shortest repr; the doubles are random bit patterns and
// random magnitudes around both bounds.
TEST(XlsxCells, NumberRuleAgreesWithPython) {
  // A fixed seed gives the same random bits on each run, so a reported mismatch can be reproduced.
  std::mt19937_64 rng(20261219);
  std::vector<std::string> inputs;
  char buf[64];
  for (int i = 0; i < 100'000; ++i) {
    double d = 0;
    // Even turns take raw bit patterns, which spread over the whole exponent range and include
    // subnormal numbers. Infinities and NaN have no number text to compare, so a small fraction
    // takes their place.
    if (i % 2 == 0) {
      const std::uint64_t bits = rng();
      std::memcpy(&d, &bits, sizeof d);
      if (!std::isfinite(d)) d = 1.0 / static_cast<double>(i + 1);
    } else {
      std::uniform_real_distribution<double> mant(1.0, 10.0);
      // Powers from -20 to 25 put many values on each side of 1e-9 and 1e15, where the choice
      // between plain and exponent form changes; raw bit patterns seldom fall there.
      std::uniform_int_distribution<int> exp(-20, 25);
      d = mant(rng) * std::pow(10.0, exp(rng)) * (rng() % 2 ? 1 : -1);
    }
    // to_chars without a precision writes the shortest text that reads back as the same double, so
    // Python and number_text start from the same value.
    const auto r = std::to_chars(buf, buf + sizeof buf, d);
    inputs.emplace_back(buf, r.ptr);
  }
  const fs::path file = fs::temp_directory_path() / ("vt-xlsx-numbers-" + std::to_string(::getpid()));
  {
    // The inner block closes the stream, which flushes the file before Python opens it.
    std::ofstream out(file);
    for (const std::string& s : inputs) out << s << '\n';
  }
  // "%.14e" has one digit before the point and 14 after, hence 15 significant digits. normalize()
  // drops trailing zeros, turning "2.0" into "2". The bounds are tested on r, the rounded value,
  // and zero is printed on its own so that "-0" can't appear.
  const auto want = test_tools::python_lines(R"(
from decimal import Decimal
for line in open(')" + file.string() + R"('):
    r = float('%.14e' % float(line))
    if r == 0: print('0'); continue
    d = Decimal(repr(r)).normalize()
    print(format(d, 'f') if 1e-9 <= abs(r) < 1e15 else format(d, 'E'))
)");
  // Removed before the assertion below, since a failed ASSERT leaves the test at once.
  fs::remove(file);
  // The loop below indexes want by the position of the input, so the sizes must match first.
  ASSERT_EQ(want.size(), inputs.size()) << "Python wrote one text per number";
  std::size_t wrong = 0;
  // The && lets ++wrong run on mismatches alone: each one is counted, but only the first five are
  // printed.
  for (std::size_t i = 0; i < inputs.size(); ++i)
    if (number_text(inputs[i]) != want[i] && ++wrong <= 5) ADD_FAILURE() << inputs[i] << ": " << number_text(inputs[i]) << " vs " << want[i];
  EXPECT_EQ(wrong, 0U);
}

TEST(XlsxImport, PositionsReplacementsAndStrings) {
  // The second B3 replaces the first, so 2 is placed. In D2 the plain text and the run join as
  // "in" + "line", while the phonetic text in rPh is left out.
  const std::string b = book(
      R"(<row r="2"><c r="B2" t="s"><v>0</v></c><c r="D2" t="inlineStr"><is><t>in</t><r><t>line</t></r><rPh><t>x</t></rPh></is></c></row>)"
      R"(<row r="3"><c r="B3"><v>1</v></c><c r="B3"><v>2</v></c><c t="s"><v>9</v></c><c r="C3" t="b"><v>1</v></c></row>)",
      R"(<si><t>sh&amp;red</t></si><si><r><t>ri</t></r><r><t>ch</t></r></si>)");
  const Imported im = imported(b);
  // The used range runs from B2 to D3; "9" is past the table and gives an empty, skipped cell.
  EXPECT_EQ(grid_of(im), (Grid{{"sh&red", "", "inline"}, {"2", "TRUE", ""}}));
  // A shared string index past the table is dropped without a warning.
  EXPECT_TRUE(im.warnings.empty());
  // Without references, the row's and cell's places; a reference wins over a place.
  const Imported places = imported(book(R"(<row><c><v>1</v></c><c/><c><v>3</v></c></row><row><c r="A5"/><c><v>x</v></c></row>)"));
  // In the second row the empty A5 doesn't stretch the table down to row 5, as it has no value. It
  // still takes up the first place in its row, so "x" lands in the second column.
  EXPECT_EQ(grid_of(places), (Grid{{"1", "", "3"}, {"", "x", ""}}));
}

// Unlike book(), this writes just the entries given, so a test can leave out or break any one part
// of the package.
std::string package(const std::vector<std::pair<std::string, std::string>>& entries) {
  format::ZipWriter z(1 << 12);
  for (const auto& [name, text] : entries) EXPECT_TRUE(z.add(name, bytes_of(text), true));
  auto out = z.finish();
  return out ? std::string(out->begin(), out->end()) : std::string();
}

TEST(XlsxImport, FirstSheetThroughTheWorkbookElseSheetOne) {
  // The two sheets differ in their single cell, so the text that comes back tells which file was
  // read.
  const std::string one = R"(<worksheet><sheetData><row><c t="str"><v>one</v></c></row></sheetData></worksheet>)";
  const std::string two = R"(<worksheet><sheetData><row><c t="str"><v>two</v></c></row></sheetData></worksheet>)";
  const std::string wb = R"(<workbook><sheets><sheet name="B" r:id="r2" xmlns:r="r"/></sheets></workbook>)";
  const std::string rels = R"(<Relationships><Relationship Id="r2" Target="/xl/worksheets/two.xml"/></Relationships>)";
  const std::string s1 = "xl/worksheets/sheet1.xml", s2 = "xl/worksheets/two.xml";
  // The importer falls back to sheet1.xml when the workbook part is absent or malformed, or when
  // the sheet's id has no relationship. Once a target is resolved there is no fallback: if that
  // file isn't in the archive, the import fails and names it, even though sheet1.xml is there.
  for (const auto& [entries, want] : std::vector<std::pair<std::vector<std::pair<std::string, std::string>>, std::string>>{
           {{{"xl/workbook.xml", wb}, {"xl/_rels/workbook.xml.rels", rels}, {s1, one}, {s2, two}}, "two"},
           {{{"xl/_rels/workbook.xml.rels", rels}, {s1, one}, {s2, two}}, "one"},
           {{{"xl/workbook.xml", "<workbook><sheets>"}, {"xl/_rels/workbook.xml.rels", rels}, {s1, one}, {s2, two}}, "one"},
           {{{"xl/workbook.xml", wb}, {"xl/_rels/workbook.xml.rels", "<Relationships/>"}, {s1, one}, {s2, two}}, "one"},
           {{{"xl/workbook.xml", wb}, {"xl/_rels/workbook.xml.rels", rels}, {s1, one}}, "no xl/worksheets/two.xml (not an Excel workbook)"},
       }) {
    auto got = import(bytes_of(package(entries)));
    // One expected text serves both outcomes: the first cell when the import succeeds, the reason
    // when it doesn't.
    EXPECT_EQ(got ? grid_of(*got).at(0).at(0) : got.error().reason, want);
  }
  // The records reader takes no fallback: each missing piece is its own refusal.
  for (const auto& [entries, want] : std::vector<std::pair<std::vector<std::pair<std::string, std::string>>, std::string>>{
           {{{"xl/_rels/workbook.xml.rels", rels}, {s1, one}}, "no xl/workbook.xml (not an Excel workbook)"},
           {{{"xl/workbook.xml", wb}, {s2, two}}, "no workbook relationships"},
           {{{"xl/workbook.xml", wb}, {"xl/_rels/workbook.xml.rels", "<Relationships/>"}, {s1, one}}, "worksheet \"B\" has no file"},
       }) {
    auto got = xlsx_records(bytes_of(package(entries)), std::nullopt);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().reason, want);
  }
}

TEST(XlsxImport, EmptySheetsAndUnreadableWorkbooks) {
  const Imported empty = imported(book("<row><c><v></v></c></row>"));
  // An empty sheet still imports, as a table of one empty cell with a warning. xlsx_records
  // refuses such a sheet with the same words as its error.
  EXPECT_EQ(grid_of(empty), (Grid{{""}}));
  EXPECT_EQ(empty.warnings, (std::vector<std::string>{"the worksheet is empty"}));
  // The first input has a zip signature and nothing after it; the second is a sound archive with
  // unclosed XML inside. Only the start of the message is compared, because the XML error goes on
  // with a position.
  for (const auto& [bytes, want] : std::vector<std::pair<std::string, std::string>>{
           {"PK\x03\x04", "can't read the file: Not a zip archive"},
           {book("<row><c>"), "can't read the file: XML error at "},
       }) {
    auto got = import(bytes_of(bytes));
    ASSERT_FALSE(got);
    EXPECT_TRUE(got.error().text().starts_with(want)) << got.error().text();
  }
  // The dispatch reaches the importer by name.
  auto placed = textimport::import("Sheet.XLSX", bytes_of(book(R"(<row><c t="str"><v>hi</v></c></row>)")));
  // The extension is in capitals, so this also shows that the dispatch ignores its case.
  ASSERT_TRUE(placed) << placed.error().text();
  EXPECT_EQ(grid_of(*placed), (Grid{{"hi"}}));
}

/// `count` cells of `v` (of type `t` when given), placed by their order.
std::string cells_row(std::size_t count, std::string_view v = "1", std::string_view t = {}) {
  // Neither rows nor cells carry a reference, so strings from this function can be joined and each
  // row follows the one before. A count of 0 gives an empty row element.
  std::string s = "<row>";
  const std::string cell = (t.empty() ? std::string("<c>") : "<c t=\"" + std::string(t) + "\">") + "<v>" + std::string(v) + "</v></c>";
  for (std::size_t i = 0; i < count; ++i) s += cell;
  return s + "</row>";
}
std::string rows_of(std::size_t rows, std::size_t cols, std::string_view v = "1", std::string_view t = {}) {
  std::string s;
  const std::string one = cells_row(cols, v, t);
  for (std::size_t i = 0; i < rows; ++i) s += one;
  return s;
}

TEST(XlsxImport, PlacingLimitsWarnOnlyPastThem) {
  struct Case {
    std::size_t rows, cols;
    std::size_t placed_rows, placed_cols;
    std::vector<std::string> warnings;
  };
  // Three limits meet here: 1000 columns, 100,000 cells and 10,000 rows. At 1000 columns the cell
  // limit allows 100,000 / 1000 = 100 rows, so the 101st is cut. At one column the row limit is
  // reached long before the cell limit.
  for (const Case& c : std::vector<Case>{
           {1, 1000, 1, 1000, {}},
           {1, 1001, 1, 1000, {"only the first 1000 columns were placed"}},
           {100, 1000, 100, 1000, {}},
           {101, 1000, 100, 1000, {"only the first 100 rows were placed"}},
           // The table's own 10,000 rows cut before 100,000 cells do, and say so.
           {10'000, 1, 10'000, 1, {}},
           {10'001, 1, 10'000, 1, {"only the first 10000 rows were placed"}},
           {10'001, 10, 10'000, 10, {"only the first 10000 rows were placed"}},
       }) {
    SCOPED_TRACE(testing::Message() << c.rows << " x " << c.cols);
    const Imported im = imported(book(rows_of(c.rows, c.cols)));
    const Grid g = grid_of(im);
    EXPECT_EQ(g.size(), c.placed_rows);
    EXPECT_EQ(g.front().size(), c.placed_cols);
    EXPECT_EQ(im.warnings, c.warnings);
  }
}

TEST(XlsxImport, CollectingStopsAtItsCellAndTextLimits) {
  const std::string warning = "the worksheet holds more than 400000 cells or 64 MB of text: the rest was not read";
  // Empty cells are not collected, so they never count.
  for (const std::size_t cells : {k_max_cells, k_max_cells + 1}) {
    // Full rows of 1000, then a row with the remainder, then five cells without a value. At the
    // limit the remainder is 0 and that row is empty; one past it, the row holds the single cell
    // too many.
    const Imported im = imported(book(rows_of(cells / 1000, 1000) + cells_row(cells % 1000) + cells_row(5, "")));
    // Counts this one warning instead of comparing the whole list, because both sizes are also cut
    // when placed and so bring a warning about rows.
    EXPECT_EQ(std::ranges::count(im.warnings, warning), cells > k_max_cells ? 1 : 0) << cells;
    EXPECT_EQ(grid_of(im).size(), 100U) << "cut to 100,000 cells";
  }
  // 1 MiB shared strings: 64 of them fill the text limit exactly.
  const std::string mib = "<si><t>" + std::string(std::size_t{1} << 20, 'x') + "</t></si>";
  // Each cell points at the same shared string, yet its full length counts every time: 64 cells
  // use 64 MiB from a small file. The 65th cell is dropped whole, so the table stays at 64 rows.
  for (const std::size_t cells : {std::size_t{64}, std::size_t{65}}) {
    const Imported im = imported(book(rows_of(cells, 1, "0", "s"), mib));
    const Grid g = grid_of(im);
    EXPECT_EQ(im.warnings, cells > 64 ? std::vector<std::string>{warning} : std::vector<std::string>{}) << cells;
    EXPECT_EQ(g.size(), 64U) << cells;
  }
}

TEST(XlsxRecords, HeaderPlacementExtrasAndBlankRows) {
  // The header in row 2 spans B to D, three columns, and the empty C2 keeps its place between the
  // names. Row 3 fills B, C and D as "", "c", "", and then A3 and E3 follow as extras. Row 6 has a
  // value in D alone, so two empty fields come before its 7.
  const std::string b = book(
      R"(<row r="3"><c r="A3"><v>left</v></c><c r="C3" t="str"><v>c</v></c><c r="E3" t="str"><v>right</v></c><c r="D3"/></row>)"
      R"(<row r="2"><c r="B2" t="str"><v>Name</v></c><c r="C2"/><c r="D2" t="str"><v>#Code</v></c></row>)"
      R"(<row r="4"><c r="B4" t="str"><v>x</v></c><c r="B4" t="str"><v></v></c></row>)"
      R"(<row r="5"><c r="C5"/></row><row r="6"><c r="D6"><v>7</v></c></row>)",
      {}, R"(<row><c t="str"><v>Other</v></c></row><row><c t="str"><v>o</v></c></row>)");
  // Without a sheet name the workbook's first sheet is read.
  auto rows = xlsx_records(bytes_of(b), std::nullopt);
  ASSERT_TRUE(rows) << rows.error().reason;
  // The header is the smallest row even when it comes second; row 4's later empty cell blanks it,
  // row 5 is blank, and the cells left and right go after the header's columns.
  EXPECT_EQ(*rows, (Rows{{"Name", "", "#Code"}, {"", "c", "", "left", "right"}, {"", "", "7"}}));
  auto second = xlsx_records(bytes_of(b), std::string("Second"));
  ASSERT_TRUE(second) << second.error().reason;
  EXPECT_EQ(*second, (Rows{{"Other"}, {"o"}}));
  // Header columns are 1 and 2 here. Column 1 takes "b", the later of its two cells, and column 2
  // has none and stays empty. Columns 0 and 3 lie outside and are appended, while the empty cell
  // in column 9 adds nothing.
  EXPECT_EQ(place_row(std::vector<RowCell>{{1, "a"}, {0, "l"}, {9, ""}, {3, "r"}, {1, "b"}}, 1, 2),
            (std::vector<std::string>{"b", "", "l", "r"}));
}

TEST(XlsxRecords, SheetsAndPartsRefusedWithTheirReasons) {
  format::ZipWriter z(1 << 12);
  // The sheet has a name but no relationship id. Such an entry doesn't count as a sheet, so it
  // can't be found by its name either.
  const std::string no_sheets = "<workbook><sheets><sheet name=\"n\"/></sheets></workbook>";
  ASSERT_TRUE(z.add("xl/workbook.xml", bytes_of(no_sheets), true));
  auto bare = z.finish();
  ASSERT_TRUE(bare);
  const std::string bare_bytes(bare->begin(), bare->end());
  const std::string ok = book("<row><c><v>1</v></c></row>");
  // Success is turned into the word "read", so each case below is a single text comparison.
  const auto reason = [](const std::string& bytes, std::optional<std::string> sheet) {
    auto r = xlsx_records(bytes_of(bytes), sheet);
    return r ? std::string("read") : r.error().reason;
  };
  EXPECT_EQ(reason(bare_bytes, std::nullopt), "the workbook has no sheets");
  EXPECT_EQ(reason(bare_bytes, "n"), "no worksheet \"n\"");
  // Sheet names are matched with their case: the workbook has "First".
  EXPECT_EQ(reason(ok, "first"), "no worksheet \"first\"");
  EXPECT_EQ(reason(ok, "First"), "read");
  EXPECT_EQ(reason(book(""), std::nullopt), "the worksheet is empty");
  EXPECT_EQ(reason("PK\x03\x04", std::nullopt), "Not a zip archive");
}

TEST(XlsxRecords, ColumnAndRowLimitsOnBothSides) {
  for (const std::size_t width : {std::size_t{200}, std::size_t{201}}) {
    auto r = xlsx_records(bytes_of(book(cells_row(width) + cells_row(1))), std::nullopt);
    if (width == 200) {
      ASSERT_TRUE(r) << r.error().reason;
      EXPECT_EQ(r->front().size(), 200U);
    } else {
      ASSERT_FALSE(r);
      // Compares the whole error: the kind, an empty reason and the width found, 201.
      EXPECT_EQ(r.error(), (RecordsError{RecordsError::Kind::too_many_columns, {}, 201}));
    }
  }
  // Blank rows between them do not count.
  for (const std::size_t data : {std::size_t{100'000}, std::size_t{100'001}}) {
    // A header, one blank row, then the data. The limit covers data rows alone, so 100,000 of them
    // pass and the result has 100,001 rows with the header; the blank row is in neither count.
    auto r = xlsx_records(bytes_of(book(cells_row(1) + cells_row(1, "") + rows_of(data, 1))), std::nullopt);
    if (data == 100'000) {
      ASSERT_TRUE(r) << r.error().reason;
      EXPECT_EQ(r->size(), 100'001U);
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().kind, RecordsError::Kind::too_many_rows);
    }
  }
  // Past the row limit the header's width still decides first.
  auto wide = xlsx_records(bytes_of(book(cells_row(201) + rows_of(5, 1))), std::nullopt, {.records = 3});
  // This sheet breaks both limits, with five data rows against three and a header of 201 columns,
  // and the error must be the one about columns.
  ASSERT_FALSE(wide);
  EXPECT_EQ(wide.error().kind, RecordsError::Kind::too_many_columns);
  // The held budget, in cells and in text.
  for (const auto& [limits, fails] : std::vector<std::pair<RecordLimits, bool>>{
           {{.held_cells = 6}, false}, {{.held_cells = 5}, true}, {{.held_text = 6}, false}, {{.held_text = 5}, true}}) {
    // Three rows of two cells, each holding "1", make 6 cells and 6 bytes of text. A budget of 6
    // is therefore just enough, and 5 fails by one.
    auto r = xlsx_records(bytes_of(book(rows_of(3, 2))), std::nullopt, limits);
    EXPECT_EQ(!r, fails);
    if (!r) {
      // The first 29 characters end at "than", before the figures, which depend on the limits
      // passed in.
      EXPECT_EQ(r.error().reason.substr(0, 29), "the worksheet holds more than");
    }
  }
}

// Past the row limit nothing more is held: a sheet whose later rows would hold 500 MB of shared
// text is refused for its rows within a peak far below that.
TEST(XlsxRecords, PastTheRowLimitNothingMoreIsHeld) {
  const std::string kib = "<si><t>" + std::string(1024, 'x') + "</t></si>";
  // The first 12 rows, a header and 11 data rows, already pass the limit of 10 records. The 50,000
  // rows after them refer ten times each to the 1 KiB string, which would come to about 500 MB if
  // it were held.
  const std::string b = book(rows_of(12, 1) + rows_of(50'000, 10, "0", "s"), kib);
  // Set up after the workbook is built and before the read, so that the peak compared below is
  // that of xlsx_records.
  const test_tools::AllocPeak peak;
  auto r = xlsx_records(bytes_of(b), std::nullopt, {.records = 10});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, RecordsError::Kind::too_many_rows);
  EXPECT_LT(peak.peak(), std::size_t{48} << 20);
  // Within the row limit the same text is refused by the held budget.
  auto held = xlsx_records(bytes_of(b), std::nullopt, {.records = 100'000});
  // The text half of the budget gives way here: at 1 KiB a cell, 64 MB is used up after some
  // 65,000 cells, and the whole sheet has just 500,012.
  ASSERT_FALSE(held);
  EXPECT_EQ(held.error().reason, "the worksheet holds more than 20100201 cells or 64 MB of text");
}

// Workbooks written by openpyxl: values as openpyxl and xlsx2csv read the strings, the number rule
// on the floats it stores, sparse ranges, the row and column cuts and an empty sheet.
TEST(XlsxOracle, OpenpyxlWorkbooks) {
  const fs::path dir = fs::temp_directory_path() / ("vt-xlsx-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string d = dir.string();
  // The script writes the four workbooks and then prints types.xlsx twice, as openpyxl and as
  // xlsx2csv read it. Each line starts with the tag "py" or "csv" and parts its cells with tabs.
  // The lone value in F7 stretches the used range to seven rows by six columns.
  const auto lines = test_tools::python_lines(R"(
import openpyxl, subprocess, csv, io
d = ')" + d + R"('
wb = openpyxl.Workbook(); ws = wb.active; ws.title = 'Data'
ws.append(['name', 'note', 'x&y <z>', ' padded '])
ws.append(['alpha', True, False, '#DIV/0!'])
ws.append([0.1 + 0.2, 1e-7, 1e21, 123456789012345678])
ws['F7'] = 'far'
wb.save(d + '/types.xlsx')
wb = openpyxl.Workbook(); ws = wb.active
for i in range(20000): ws.append(['r%d' % i])
wb.save(d + '/rows.xlsx')
wb = openpyxl.Workbook(); ws = wb.active
ws.append(['c%d' % i for i in range(1001)])
wb.save(d + '/cols.xlsx')
openpyxl.Workbook().save(d + '/empty.xlsx')
wb = openpyxl.load_workbook(d + '/types.xlsx')
for row in wb.active.iter_rows(values_only=True):
    print('py\t' + '\t'.join('' if v is None else str(v) for v in row))
out = subprocess.run(['xlsx2csv', d + '/types.xlsx'], capture_output=True, text=True).stdout
for row in csv.reader(io.StringIO(out)):
    print('csv\t' + '\t'.join(row))
)");
  ASSERT_GE(lines.size(), 2U) << "openpyxl wrote and read the workbooks";
  const auto read = [&](std::string_view name) {
    std::ifstream in(d + "/" + std::string(name), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  const Imported types = imported(read("types.xlsx"));
  const Grid g = grid_of(types);
  // The table is a full rectangle: rows 4 to 6 and columns E and F appear as empty cells because
  // F7 lies beyond them. The third row shows the number rule on stored doubles, with 0.1 + 0.2
  // coming out as 0.3.
  EXPECT_EQ(g, (Grid{{"name", "note", "x&y <z>", " padded ", "", ""},
                     {"alpha", "TRUE", "FALSE", "#DIV/0!", "", ""},
                     {"0.3", "0.0000001", "1E+21", "1.23456789012346E+17", "", ""},
                     {"", "", "", "", "", ""}, {"", "", "", "", "", ""}, {"", "", "", "", "", ""},
                     {"", "", "", "", "", "far"}}));
  // The string cells as openpyxl and xlsx2csv read them (their numbers follow number formats).
  std::size_t py = 0, csv = 0;
  for (const std::string& line : lines) {
    std::vector<std::string> cells;
    std::size_t start = 0;
    for (std::size_t at; (at = line.find('\t', start)) != std::string::npos; start = at + 1)
      cells.push_back(line.substr(start, at - start));
    cells.push_back(line.substr(start));
    // The tag picks the counter, so the rows of the two tools are numbered apart though they pass
    // through one loop.
    std::size_t& row = cells.front() == "py" ? py : csv;
    if (row == 0) {
      // Cell 0 of the line is the tag, hence the shift by one against the grid.
      for (std::size_t c = 0; c < 4; ++c) EXPECT_EQ(cells.at(c + 1), g[0][c]) << cells.front() << " column " << c;
    } else if (row == 1) {
      // Only "alpha" is compared in this row, as the tools write booleans in their own way: Python
      // prints True where the importer gives TRUE.
      EXPECT_EQ(cells.at(1), g[1][0]) << cells.front();
    }
    ++row;
  }
  EXPECT_EQ(py, 7U);
  // No exact count for xlsx2csv. The script doesn't check its exit status, so a failed run shows
  // up here as too few lines.
  EXPECT_GE(csv, 3U) << "xlsx2csv read the workbook";

  const Imported rows = imported(read("rows.xlsx"));
  EXPECT_EQ(grid_of(rows).size(), 10'000U);
  // The names count from r0, so r9999 as the last row proves that the first 10,000 rows were kept,
  // in order.
  EXPECT_EQ(grid_of(rows).back(), (std::vector<std::string>{"r9999"}));
  EXPECT_EQ(rows.warnings, (std::vector<std::string>{"only the first 10000 rows were placed"}));
  const Imported cols = imported(read("cols.xlsx"));
  EXPECT_EQ(grid_of(cols).front().size(), 1000U);
  EXPECT_EQ(cols.warnings, (std::vector<std::string>{"only the first 1000 columns were placed"}));
  const Imported empty = imported(read("empty.xlsx"));
  EXPECT_EQ(empty.warnings, (std::vector<std::string>{"the worksheet is empty"}));

  auto records = xlsx_records(bytes_of(read("types.xlsx")), std::string("Data"));
  ASSERT_TRUE(records) << records.error().reason;
  // Rows 1, 2, 3 and 7 remain; the blank rows 4 to 6 are dropped, where the placed table above
  // kept them.
  EXPECT_EQ(records->size(), 4U);
  // The header ends at column D, so F7 goes straight after its four fields as an extra. The gap at
  // column E isn't kept.
  EXPECT_EQ(records->back(), (std::vector<std::string>{"", "", "", "", "far"}));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vt::textimport::xlsx
