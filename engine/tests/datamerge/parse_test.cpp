// The data-source readers: quoting, line ends, blank rows and their line numbers, byte-order marks,
// the separator choice, the size limits on both sides, header kinds, JSON rows, the workbook seam,
// and the file state and capped read of a source file.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <tuple>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/json.h"
#include "base/tests/tool_run.h"
#include "engine/cmd/datamerge/parse.h"

namespace vt::engine::cmd::datamerge::parse {
namespace {

using base::json::Value;
using doc::DataFieldKind;
using doc::Delimiter;
using Records = std::vector<std::vector<std::string>>;

// Gives a view and copies nothing, so the string behind it must outlive the span. A temporary
// passed straight into a call is fine, since it lives until the full expression ends.
std::span<const std::uint8_t> bytes_of(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// The default is a fixed comma, so a test of quoting or line ends does not depend on the separator
// choice. A test that wants the reader to choose passes std::nullopt, and then the name matters
// through its extension. The name also stands in the UTF-8 error.
Result<Table> read(std::string_view text, std::optional<Delimiter> d = Delimiter::comma,
                   std::string_view name = "t.txt") {
  return table_from_bytes(bytes_of(text), name, d);
}

std::vector<std::string> names(const Table& t) {
  std::vector<std::string> out;
  for (const auto& f : t.fields) out.push_back(f.name);
  return out;
}

// Builds the expected warning. The number counts from 1 and is the line on which the row starts,
// or the row's place in the grid when there are no lines.
std::string cells_past(std::size_t line) {
  return "Row " + std::to_string(line) + " has cells past the header. Those cells were ignored.";
}

TEST(DataMergeRead, QuotingEdgesEachGiveTheirCells) {
  struct Row {
    const char* what;
    std::string text;
    Records records;
    std::vector<std::string> warnings;
  };
  const std::vector<Row> rows{
      {"doubled quotes inside a quoted cell", "h,i\n\"x\"\"y\",z", {{"x\"y", "z"}}, {}},
      {"a quote not at field start is text", "h,i\nx\"y\",z", {{"x\"y\"", "z"}}, {}},
      {"a space before a quote keeps both", "h,i\n \"a\",b", {{" \"a\"", "b"}}, {}},
      {"text after the closing quote joins the cell", "h,i\n\"ab\"c,d", {{"abc", "d"}}, {}},
      {"a space after the closing quote stays", "h,i\n\"ab\" ,d", {{"ab ", "d"}}, {}},
      {"CR LF and a lone CR end records", "h,i\r\n1,2\r3,4\r\n", {{"1", "2"}, {"3", "4"}}, {}},
      {"line breaks inside quotes stay as written", "h,i\n\"a\nb\",\"c\r\nd\re\"", {{"a\nb", "c\r\nd\re"}}, {}},
      {"a quote open at the end keeps what was read", "h,i\n\"abc,d\ne", {{"abc,d\ne", ""}}, {}},
      {"empty cells between separators", "h,i,j\n1,,3\n,,x", {{"1", "", "3"}, {"", "", "x"}}, {}},
      {"a trailing separator is one more cell", "h,i\n1,2,", {{"1", "2"}}, {cells_past(2)}},
      {"a wide row is cut with a warning", "h,i\n1,2,3,4,5", {{"1", "2"}}, {cells_past(2)}},
      {"a short row is padded without one", "h,i\n1", {{"1", ""}}, {}},
      // The cells past the one kept after the header are not collected, yet their text keeps the
      // row: blank kept cells alone do not make it a blank line.
      {"text only in dropped cells keeps the row", "h,i\n , ,,x\n,,,\"\"\"\"", {{" ", " "}, {"", ""}},
       {cells_past(2), cells_past(3)}},
      {"dropped white space does not", "h,i\n , ,,\"\n\t\",\" \"\n,", {}, {}},
      {"cells are not trimmed", "h,i\n 1 , 2 ", {{" 1 ", " 2 "}}, {}},
      {"a separator inside quotes is text", "h,i\n\"1,2\",3", {{"1,2", "3"}}, {}},
  };
  for (const Row& r : rows) {
    // Names the table row in a failure message, since the assertions below are shared by the whole
    // table.
    SCOPED_TRACE(r.what);
    auto t = read(r.text);
    // Must be an ASSERT: the lines below dereference the result, which is undefined when it holds
    // an error. It leaves the whole test, so later rows are not tried after a failure.
    ASSERT_TRUE(t) << t.error();
    EXPECT_EQ(t->records, r.records);
    EXPECT_EQ(t->warnings, r.warnings);
  }
}

// A line end closes a row and does not open a new one, so the texts with a final line end give one
// record, not one more blank or padded one.
TEST(DataMergeRead, LineEndsAndAFinalLineEndGiveTheSameTable) {
  for (const char* text : {"a,b\n1,2", "a,b\n1,2\n", "a,b\r\n1,2", "a,b\r\n1,2\r\n", "a,b\r1,2", "a,b\r1,2\r"}) {
    auto t = read(text);
    ASSERT_TRUE(t) << t.error();
    EXPECT_EQ(names(*t), (std::vector<std::string>{"a", "b"})) << text;
    EXPECT_EQ(t->records, (Records{{"1", "2"}})) << text;
  }
}

TEST(DataMergeRead, BlankRowsAreSkippedButAdvanceTheLineNamedInWarnings) {
  // Lines: 1 and 2 blank, 3 the header, 4 blank (white space and separators), 5 a wide row, 6 and 7
  // one quoted cell across a line end, 8 blank, 9 another wide row.
  auto t = read("\n\r\na,b\n \t, ,\n1,2,3\n\"x\ny\",2,3\n\n4,5,6");
  ASSERT_TRUE(t) << t.error();
  EXPECT_EQ(t->records, (Records{{"1", "2"}, {"x\ny", "2"}, {"4", "5"}}));
  EXPECT_EQ(t->warnings, (std::vector<std::string>{cells_past(5), cells_past(6), cells_past(9)}));
  // Four ways to have no header: no bytes, line ends only, rows of blank cells, and a byte-order
  // mark with nothing after it.
  for (const char* empty : {"", "\n\n", " , ,\n\t\n", "\xEF\xBB\xBF"}) {
    auto none = read(empty);
    ASSERT_FALSE(none) << empty;
    EXPECT_EQ(none.error(), "the file has no header");
  }
  // Dropped cells of white space leave a blank row blank, a quoted tab under the tab separator too.
  auto tabs = read("h\ti\n\t\t\t\"\t\"\n \t\t\t\"\tx\"", Delimiter::tab);
  ASSERT_TRUE(tabs);
  EXPECT_EQ(tabs->records, (Records{{" ", ""}}));
  EXPECT_EQ(tabs->warnings, (std::vector<std::string>{cells_past(3)}));
  auto header_only = read("a,b\n\n");
  ASSERT_TRUE(header_only);
  EXPECT_EQ(names(*header_only), (std::vector<std::string>{"a", "b"}));
  // A header without data rows is a valid, empty table here. An empty array of JSON rows is an
  // error instead, as the object tests show.
  EXPECT_TRUE(header_only->records.empty());
}

TEST(DataMergeRead, ByteOrderMarksAtTheStartAreDroppedAndLaterOnesAreText) {
  const std::string plain = "a,b\n1,2";
  const auto expected = read(plain);
  ASSERT_TRUE(expected);
  const std::string bom = "\xEF\xBB\xBF";
  // Compares the whole results, so a mark that left a trace in the fields, records or warnings
  // would show up.
  EXPECT_EQ(read(bom + plain), expected);
  EXPECT_EQ(read(bom + bom + plain), expected);
  // A third mark is the first field name's first character.
  auto third = read(bom + bom + bom + plain);
  ASSERT_TRUE(third);
  EXPECT_EQ(names(*third).front(), bom + "a");
  auto later = read("a,b\n" + bom + "1,2");
  ASSERT_TRUE(later);
  // A mark at the start of a later line is ordinary cell text and stays in front of the 1.
  EXPECT_EQ(later->records, (Records{{bom + "1", "2"}}));
}

TEST(DataMergeRead, OnlyUtf8IsRead) {
  // The first text has its bad bytes only in a data row, so checking the header alone would not be
  // enough. The second has them behind a byte-order mark, and the third is an overlong two-byte
  // form, which UTF-8 forbids.
  for (const std::string& text : {std::string("a,b\n\xE9t\xE9,2"), std::string("\xEF\xBB\xBF\xFF"),
                                 std::string("a\xC0\x80")}) {
    auto t = read(text, std::nullopt, "Liste.CSV");
    ASSERT_FALSE(t);
    // The name appears as it was given, capitals included, although the extension is compared in
    // lower case elsewhere.
    EXPECT_EQ(t.error(), "Liste.CSV is not UTF-8");
  }
}

// A given delimiter wins over the extension, a known extension wins over the content, and only
// then is the header line tried with each candidate. With one of each in the line, tab is taken
// before comma and comma before semicolon, so "a\tb,c;d" splits at the tab into "a" and "b,c;d".
TEST(DataMergeRead, SeparatorByDelimiterExtensionOrHeaderLine) {
  struct Row {
    std::string name;
    std::string text;
    std::optional<Delimiter> given;
    Delimiter used;
    std::vector<std::string> fields;
  };
  // In the quoted "Last, First" row the comma lies inside quotes and does not count as found, so
  // the semicolon is taken. In the csv and tsv rows the extension decides even where another
  // separator would split the header better: "a;b" in a.csv stays one field.
  const std::vector<Row> rows{
      {"a.txt", "Name;City", std::nullopt, Delimiter::semicolon, {"Name", "City"}},
      {"a.txt", "Name,City;Zip", std::nullopt, Delimiter::comma, {"Name", "City;Zip"}},
      {"a.txt", "\"Last, First\";City", std::nullopt, Delimiter::semicolon, {"Last, First", "City"}},
      {"a.txt", "Name\tCity", std::nullopt, Delimiter::tab, {"Name", "City"}},
      {"a.txt", "a\tb,c;d", std::nullopt, Delimiter::tab, {"a", "b,c;d"}},
      {"noext", "a;b", std::nullopt, Delimiter::semicolon, {"a", "b"}},
      {"noext", "single", std::nullopt, Delimiter::comma, {"single"}},
      // Blank lines, even of separators, are passed over to find the header line.
      {"a.dat", " ; \n\na;b", std::nullopt, Delimiter::semicolon, {"a", "b"}},
      // For the other candidates that line has content, so their test ends there: nothing is
      // found and comma is taken.
      {"a.dat", " ; \na,b", std::nullopt, Delimiter::comma, {";"}},
      // The comma after a closing quote is unclean; a clean semicolon wins over it.
      {"a.txt", "a,\"b\"c;d", std::nullopt, Delimiter::semicolon, {"a,\"b\"c", "d"}},
      // With no clean candidate, a found one still counts.
      {"a.txt", "\"x\"y,b", std::nullopt, Delimiter::comma, {"xy", "b"}},
      {"a.csv", "a;b\n1;2", std::nullopt, Delimiter::comma, {"a;b"}},
      {"A.CSV", "a\tb", std::nullopt, Delimiter::comma, {"a\tb"}},
      {"a.TSV", "a,b\tc", std::nullopt, Delimiter::tab, {"a,b", "c"}},
      {"dir.csv/a.tab", "a,b\tc", std::nullopt, Delimiter::tab, {"a,b", "c"}},
      {"a.csv", "a;b", Delimiter::semicolon, Delimiter::semicolon, {"a", "b"}},
  };
  for (const Row& r : rows) {
    // The rows carry no label of their own, so the file name and the text identify the failing
    // one.
    SCOPED_TRACE(r.name + " " + r.text);
    auto t = read(r.text, r.given, r.name);
    ASSERT_TRUE(t) << t.error();
    EXPECT_EQ(t->delimiter, r.used);
    EXPECT_EQ(names(*t), r.fields);
  }
}

// The first flag says that the separator occurs outside quotes in the first line with content. The
// second says that each quoted cell in it closes properly, with at most white space before the
// separator or the line end. The choice above needs both, since a wrong separator often shows
// itself by text after a closing quote.
TEST(DataMergeRead, HeaderCandidateFoundAndClean) {
  struct Row {
    std::string text;
    char separator;
    Candidate expected;
  };
  // For "\"a,b\";c" tried with a comma, the only comma is inside quotes, so it is not found, and
  // the semicolon after the closing quote is stray text, so it is not clean. In " \"a\"x,b" the
  // quote is not at the cell's start and is plain text, so nothing is unclean. An empty text finds
  // nothing but is clean.
  const std::vector<Row> rows{
      {"a,b", ',', {true, true}},
      {"a;b", ',', {false, true}},
      {"\"a,b\";c", ',', {false, false}},
      {"\"a,b\" ;c", ';', {true, true}},
      {"\"a\" ,b", ',', {true, true}},
      {"\"a\"x,b", ',', {true, false}},
      {"\"a\"\"b\",c", ',', {true, true}},
      {"\"open,b", ',', {false, false}},
      // Only the first line with content is read.
      {"a\nb,c", ',', {false, true}},
      {" , \na", ',', {false, true}},
      {" , \na,b", ',', {true, true}},
      {" \"a\"x,b", ',', {true, true}},
      {"", ',', {false, true}},
  };
  // EXPECT lets the remaining rows run after a mismatch.
  for (const Row& r : rows) EXPECT_EQ(header_delimiter_candidate(r.text, r.separator), r.expected) << r.text;
}

// Only the last path component counts, so "dir.csv/" has no extension. A leading dot has no name
// before it and a final dot has nothing after it; both give an empty string, as does an extension
// that is not valid text.
TEST(DataMergeRead, ExtensionIsLowerCasedAndNeedsAName) {
  const std::vector<std::pair<std::string, std::string>> rows{
      {"a.CSV", "csv"}, {"/x/y.z/Data.TsV", "tsv"}, {"a.b.xlsx", "xlsx"}, {"noext", ""},
      {".csv", ""},     {"a.", ""},                 {"dir.csv/", ""},     {"a.\xFF", ""},
  };
  for (const auto& [path, ext] : rows) EXPECT_EQ(extension(path), ext) << path;
}

// The order of steps matters: trim, drop one apostrophe, take one marker, trim again. "  '@ Logo"
// becomes "'@ Logo", then "@ Logo", then an image field "Logo". Only one apostrophe and one marker
// are taken, so "@#Both" is an image field named "#Both".
TEST(DataMergeRead, HeaderKindsAndNames) {
  struct Row {
    std::string cell;
    std::optional<std::pair<std::string, DataFieldKind>> expected;
  };
  // Trimming covers Unicode white space as well: the ideographic space and the no-break space
  // around "Wide" go, and a cell of just a line separator counts as empty. White space inside a
  // name stays.
  const std::vector<Row> rows{
      {"Name", std::pair{"Name", DataFieldKind::text}},
      {"  '@ Logo", std::pair{"Logo", DataFieldKind::image}},
      {"#Link", std::pair{"Link", DataFieldKind::qr}},
      {"@#Both", std::pair{"#Both", DataFieldKind::image}},
      {"#@Both", std::pair{"@Both", DataFieldKind::qr}},
      {"''Quoted", std::pair{"'Quoted", DataFieldKind::text}},
      {"\xE3\x80\x80" "Wide\xC2\xA0", std::pair{"Wide", DataFieldKind::text}},
      {"a b", std::pair{"a b", DataFieldKind::text}},
      // A stray continuation byte (a grid is not checked for UTF-8) is kept, not trimmed away.
      {"\r\r\xAB\r", std::pair{"\xAB", DataFieldKind::text}},
      {"#", std::nullopt},
      {" ' @ ", std::nullopt},
      {"'", std::nullopt},
      {"\xE2\x80\xA8", std::nullopt},
  };
  for (const Row& r : rows) {
    auto got = classify_header(r.cell);
    if (!r.expected) {
      ASSERT_FALSE(got) << r.cell;
      EXPECT_EQ(got.error(), "a field name is empty");
    } else {
      ASSERT_TRUE(got) << r.cell;
      EXPECT_EQ(*got, *r.expected) << r.cell;
    }
  }
}

// Names are compared after the markers and outer white space are gone, so "@Photo" collides with
// "Photo" and " a" with "a". An empty cell is fine in a data row but an error in the header,
// because a field needs a name.
TEST(DataMergeRead, HeaderFailures) {
  const std::vector<std::pair<std::string, std::string>> rows{
      {"@Photo,Photo\n1,2", "duplicate field name \"Photo\""},
      {"a, a\n", "duplicate field name \"a\""},
      {"a,,b\n", "a field name is empty"},
      {"a,#\n", "a field name is empty"},
  };
  for (const auto& [text, message] : rows) {
    auto t = read(text);
    ASSERT_FALSE(t) << text;
    EXPECT_EQ(t.error(), message);
  }
  auto kinds = read("Name,@Photo,#Site");
  ASSERT_TRUE(kinds);
  EXPECT_EQ(kinds->fields, (std::vector<doc::DataField>{{"Name", DataFieldKind::text},
                                                        {"Photo", DataFieldKind::image},
                                                        {"Site", DataFieldKind::qr}}));
}

// The index keeps the cells distinct: three of "f" with a comma give "f0,f1,f2". Equal names would
// fail as duplicates and hide the column limit under test.
std::string joined(std::size_t n, std::string_view cell, char sep) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    if (i) out.push_back(sep);
    out += cell;
    out += std::to_string(i);
  }
  return out;
}

// The limit applies to rows read until the header is found; after that, width is handled by
// cutting and a warning.
TEST(DataMergeLimits, TwoHundredFieldsAreReadAndOneMoreFails) {
  for (const char sep : {',', ';', '\t'}) {
    const Delimiter d = sep == ',' ? Delimiter::comma : sep == ';' ? Delimiter::semicolon : Delimiter::tab;
    // Both rows sit exactly on the limit, so neither the header nor the data may lose a cell.
    auto at = read(joined(200, "f", sep) + "\n" + joined(200, "v", sep), d);
    ASSERT_TRUE(at) << at.error();
    EXPECT_EQ(at->fields.size(), 200u);
    EXPECT_EQ(at->records.front().size(), 200u);
    auto past = read(joined(201, "f", sep) + "\n1", d);
    ASSERT_FALSE(past);
    EXPECT_EQ(past.error(), "the file has 201 columns; the limit is 200");
  }
  // Before the header, a row fails as soon as it reaches 201 cells, even one that would be blank.
  auto blank_past = read(std::string(200, ',') + "\na,b");
  ASSERT_FALSE(blank_past);
  EXPECT_EQ(blank_past.error(), "the file has 201 columns; the limit is 200");
  auto blank_at = read(std::string(199, ',') + "\na,b");
  ASSERT_TRUE(blank_at) << blank_at.error();
  // 199 commas make 200 blank cells, which is within the limit, so the row is skipped as blank and
  // the next line becomes the header with two fields.
  EXPECT_EQ(blank_at->fields.size(), 2u);
  // A wide data row is no failure: it is cut.
  auto wide = read("a\n" + joined(5000, "v", ','));
  ASSERT_TRUE(wide);
  EXPECT_EQ(wide->records, (Records{{"v0"}}));
}

// One cell beyond the header is enough to know that a row is too wide. Holding no more keeps
// memory bounded by the header width, however long the row is.
TEST(DataMergeLimits, ADataRowIsHeldAtMostOneCellPastTheHeader) {
  for (const std::size_t cells : {1u, 2u, 3u, 4u, 50u}) {
    auto rows = parse_delimited("a,b\n" + joined(cells, "v", ','), ',');
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 2u);
    // With a two-name header, one cell stays one, three stay three, and 50 are held as three.
    // Short rows are not padded at this step; that happens when the table is built.
    EXPECT_EQ(rows->back().cells.size(), std::min<std::size_t>(cells, 3)) << cells;
    EXPECT_EQ(rows->back().line, 2u);
  }
  // The cells past W + 1 are not collected, even inside quotes across lines.
  auto quoted = parse_delimited("a\n1,2,\"3\n4\",5\n6", ',');
  ASSERT_TRUE(quoted);
  EXPECT_EQ((*quoted)[1].cells, (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ((*quoted)[2], (RawRow{{"6"}, 4}));
}

// Makes a header and the given number of records, so the count passed in is the number of data
// rows. The second argument is put after each record and lets a caller mix in blank rows.
std::string rows_text(std::size_t records, std::string_view between = "") {
  std::string text = "n,m\n";
  text.reserve(records * 8);
  for (std::size_t i = 0; i < records; ++i) {
    text += std::to_string(i);
    text += ",x\n";
    text += between;
  }
  return text;
}

TEST(DataMergeLimits, AHundredThousandRowsAreReadAndOneMoreFails) {
  auto at = read(rows_text(100'000));
  ASSERT_TRUE(at) << at.error();
  EXPECT_EQ(at->records.size(), 100'000u);
  // The numbers start at 0, so the last of 100,000 records is 99999. This shows that the final row
  // was not dropped at the limit.
  EXPECT_EQ(at->records.back(), (std::vector<std::string>{"99999", "x"}));
  // Blank rows are no records.
  auto blanks = read(rows_text(100'000, " ,\n"));
  ASSERT_TRUE(blanks) << blanks.error();
  // The text has 200,000 lines after the header, but half of them are blank, so the total is still
  // on the limit.
  EXPECT_EQ(blanks->records.size(), 100'000u);
  auto past = read(rows_text(100'001));
  ASSERT_FALSE(past);
  EXPECT_EQ(past.error(), "the file has more than 100000 data rows");
  // The split counts as it reads: a file of many more rows fails without building them.
  auto split = parse_delimited(rows_text(100'001), ',');
  ASSERT_FALSE(split);
  EXPECT_EQ(split.error(), "the file has more than 100000 data rows");
}

// The row count includes the header, so a caller asks for one more than the data rows it wants.
// The header names differ because equal ones would fail as duplicates.
Grid grid_of(std::size_t rows, std::size_t width = 2) {
  Grid g;
  g.reserve(rows);
  std::vector<std::string> header;
  for (std::size_t c = 0; c < width; ++c) header.push_back("h" + std::to_string(c));
  g.push_back(header);
  for (std::size_t r = 1; r < rows; ++r) g.push_back(std::vector<std::string>(width, "v"));
  return g;
}

TEST(DataMergeLimits, GridsAndRawRowsHaveTheSameLimits) {
  // 100,001 grid rows are the header plus 100,000 records, the most that is accepted; the next
  // call goes one past it.
  auto at = table_from_grid(grid_of(100'001), Delimiter::semicolon);
  ASSERT_TRUE(at) << at.error();
  EXPECT_EQ(at->records.size(), 100'000u);
  // A grid has no separator of its own, so the table reports the one the caller passed.
  EXPECT_EQ(at->delimiter, Delimiter::semicolon);
  auto past = table_from_grid(grid_of(100'002), Delimiter::comma);
  ASSERT_FALSE(past);
  EXPECT_EQ(past.error(), "the file has more than 100000 data rows");
  EXPECT_TRUE(table_from_grid(grid_of(2, 200), Delimiter::comma));
  auto wide = table_from_grid(grid_of(2, 201), Delimiter::comma);
  ASSERT_FALSE(wide);
  EXPECT_EQ(wide.error(), "the file has 201 columns; the limit is 200");
  // Raw rows from elsewhere: the records are counted too.
  std::vector<RawRow> raw{{{"h"}, 1}};
  for (std::size_t i = 0; i < 100'001; ++i) raw.push_back(RawRow{{"v"}, i + 2});
  auto counted = table_from_raw(raw);
  ASSERT_FALSE(counted);
  EXPECT_EQ(counted.error(), "the file has more than 100000 data rows");
  raw.pop_back();
  EXPECT_TRUE(table_from_raw(std::move(raw)));
}

// Row 2 is padded, row 3 is blank and skipped, and row 4 is cut. The warning says 4 because the
// skipped row still counts, as blank lines do in text.
TEST(DataMergeGrid, RowsArePaddedCutAndNamedByTheirGridRow) {
  Grid g{{"'Name", "@Pic"}, {"a"}, {"", " "}, {"b", "c", "d"}};
  auto t = table_from_grid(g, Delimiter::comma);
  ASSERT_TRUE(t) << t.error();
  EXPECT_EQ(t->fields, (std::vector<doc::DataField>{{"Name", DataFieldKind::text}, {"Pic", DataFieldKind::image}}));
  EXPECT_EQ(t->records, (Records{{"a", ""}, {"b", "c"}}));
  EXPECT_EQ(t->warnings, (std::vector<std::string>{cells_past(4)}));
  // No rows at all means no header. A first row without cells is still taken as the header and
  // fails for its empty name; it is not skipped in search of a later one.
  for (const auto& [grid, message] : std::vector<std::pair<Grid, std::string>>{
           {{}, "the file has no header"}, {{{}}, "a field name is empty"}, {{{"", "a"}}, "a field name is empty"}}) {
    auto bad = table_from_grid(grid, Delimiter::comma);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error(), message);
  }
}

// A workbook openpyxl writes, read through the seam as openpyxl reads it: strings and the first
// row as the header, blank rows dropped, the sheet chosen by name; the limits in this reader's words.
TEST(DataMergeWorkbook, RecordsAgreeWithOpenpyxl) {
  // The process id keeps test processes that run at the same time out of each other's files.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("vt-dm-xlsx-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string file = (dir / "people.xlsx").string(), wide = (dir / "wide.xlsx").string(),
                    many = (dir / "many.xlsx").string();
  // The script both writes the workbooks and prints the reference rows, one per line with tabs
  // between cells. Its filter drops the row of None values, so the printed lines follow the same
  // blank-row rule as the reader. The large workbook has 100,002 rows, which is a header and one
  // data row too many.
  const auto lines = test_tools::python_lines(R"(
import openpyxl
wb = openpyxl.Workbook(); ws = wb.active; ws.title = 'Cover'; ws['A1'] = 'not this one'
ws = wb.create_sheet('People')
ws.append(['Name', '@Photo', '#Code'])
ws.append(['Ada', 'ada.png', 'A-1'])
ws.append([None, None, None])
ws.append(['Grace', '', 'G & 2'])
ws.append(['Linus', 'l.png', 'L<3>'])
wb.save(')" + file + R"(')
w = openpyxl.Workbook(); w.active.append(['c%d' % i for i in range(201)]); w.active.append(['x']); w.save(')" + wide + R"(')
w = openpyxl.Workbook(write_only=True); s = w.create_sheet()
for i in range(100002): s.append(['r%d' % i])
w.save(')" + many + R"(')
for row in openpyxl.load_workbook(')" + file + R"(')['People'].iter_rows(min_row=2, values_only=True):
    if any(v not in (None, '') for v in row): print('\t'.join('' if v is None else str(v) for v in row))
)");
  // Four rows are appended after the header and one is blank, which leaves three. This also stops
  // the test when the script printed nothing.
  ASSERT_EQ(lines.size(), 3U) << "openpyxl wrote and read the workbook";
  const auto read = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  const std::string people = read(file);
  auto t = table_from_workbook(bytes_of(people), std::string("People"), xlsx_records());
  ASSERT_TRUE(t) << t.error();
  EXPECT_EQ(t->fields, (std::vector<doc::DataField>{
                           {"Name", DataFieldKind::text}, {"Photo", DataFieldKind::image}, {"Code", DataFieldKind::qr}}));
  Records want;
  for (const std::string& line : lines) {
    std::vector<std::string> cells;
    std::size_t start = 0;
    // Splits at each tab and keeps empty cells, so the line for Grace gives "Grace", "" and "G &
    // 2". The text after the last tab is added once the loop ends.
    for (std::size_t at; (at = line.find('\t', start)) != std::string::npos; start = at + 1)
      cells.push_back(line.substr(start, at - start));
    cells.push_back(line.substr(start));
    want.push_back(std::move(cells));
  }
  EXPECT_EQ(t->records, want);
  auto first = table_from_workbook(bytes_of(people), std::nullopt, xlsx_records());
  ASSERT_TRUE(first) << first.error();
  // Without a sheet name the first worksheet is read, which is the cover sheet and not People.
  EXPECT_EQ(first->fields.front().name, "not this one");
  // The limit errors have the same words as for text files. Errors from opening the workbook or
  // finding the sheet carry the "can't read the file" prefix instead.
  for (const auto& [bytes, sheet, error] : std::vector<std::tuple<std::string, std::optional<std::string>, std::string>>{
           {read(wide), std::nullopt, "the file has 201 columns; the limit is 200"},
           {read(many), std::nullopt, "the file has more than 100000 data rows"},
           {people, std::string("Nobody"), "can't read the file: no worksheet \"Nobody\""},
           {"PK\x03\x04 a workbook", std::nullopt, "can't read the file: Not a zip archive"}}) {
    auto bad = table_from_workbook(bytes_of(bytes), sheet, xlsx_records());
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error(), error);
  }
  std::filesystem::remove_all(dir);
}

TEST(DataMergeWorkbook, TheSeamPassesTheSheetAndKeepsTheReadersError) {
  const std::string workbook = "PK\x03\x04 a workbook";
  // A reader behind the seam: its grid becomes the table, its sheet is passed and its error kept.
  std::optional<std::string> asked;
  const WorkbookReader fake = [&](std::span<const std::uint8_t> bytes, const std::optional<std::string>& sheet) -> Result<Grid> {
    // Stored before the empty check, so the test sees the sheet that was passed whichever way the
    // call ends.
    asked = sheet;
    if (bytes.empty()) return std::unexpected(std::string("the worksheet is empty"));
    return Grid{{"A", "#B"}, {"1", "2", "3"}};
  };
  auto read = table_from_workbook(bytes_of(workbook), std::string("Sheet2"), fake);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(asked, "Sheet2");
  // A workbook has no separator, and its table reports comma.
  EXPECT_EQ(read->delimiter, Delimiter::comma);
  EXPECT_EQ(read->fields.back(), (doc::DataField{"B", DataFieldKind::qr}));
  EXPECT_EQ(read->records, (Records{{"1", "2"}}));
  EXPECT_EQ(read->warnings, (std::vector<std::string>{cells_past(2)}));
  auto empty = table_from_workbook({}, std::nullopt, fake);
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error(), "the worksheet is empty");
}

// Copies the elements of the parsed array into the row list that the function takes. The text must
// be a JSON array.
Result<Table> objects(std::string_view json) {
  const Value v = Value::parse(json);
  const std::vector<Value> rows(v.begin(), v.end());
  return table_from_objects(rows);
}

// The first object's keys fix the fields; later objects are matched against them. In the second
// object "a" is null and "b" is absent, so the row is blank and dropped, yet its unknown key "c"
// is still reported as row 2.
TEST(DataMergeObjects, KeysInByteOrderAndCellTexts) {
  auto t = objects(R"([{"b": 1, "a": true}, {"a": null, "c": "x"}])");
  ASSERT_TRUE(t) << t.error();
  EXPECT_EQ(names(*t), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(t->records, (Records{{"true", "1"}}));
  EXPECT_EQ(t->warnings, (std::vector<std::string>{"Row 2 has an extra field \"c\". It was ignored."}));
  EXPECT_EQ(t->delimiter, Delimiter::comma);
  // Byte order, not the order written nor a locale's: capitals and UTF-8 sort by their bytes.
  auto order = objects(R"([{"b": "", "\u00e9": "", "B": "", "a": "", "@z": ""}])");
  ASSERT_TRUE(order);
  // Sorting uses the key with its marker: "@z" comes first because "@" has a lower byte than any
  // letter, though its field is named "z". The accented letter starts with byte C3 and so comes
  // last.
  EXPECT_EQ(names(*order), (std::vector<std::string>{"z", "B", "a", "b", "\xC3\xA9"}));
  EXPECT_EQ(order->fields.front().kind, DataFieldKind::image);
  // A cell of white space keeps its row; the key with its marker picks the cell.
  auto kept = objects(R"([{"@p": " ", "q": false}, {"@p": "x.png"}, {"q": ""}])");
  ASSERT_TRUE(kept);
  // In the second object "q" is missing and becomes an empty cell without a warning. The third has
  // only an empty "q", so it is blank and gives no record.
  EXPECT_EQ(kept->records, (Records{{" ", "false"}, {"x.png", ""}}));
  EXPECT_TRUE(kept->warnings.empty());
}

// Integers that fit 64 bits, signed or unsigned, keep their exact digits. Others are written as
// the shortest text of the double: "1e2" becomes "100.0", with a fraction to mark it as no
// integer, and the 30-digit number loses its last digits. Very large and very small values switch
// to an exponent.
TEST(DataMergeObjects, NumberTextsAreSettledHere) {
  const std::vector<std::pair<std::string, std::string>> rows{
      {"42", "42"},
      {"-7", "-7"},
      {"0", "0"},
      {"18446744073709551615", "18446744073709551615"},
      {"-9223372036854775808", "-9223372036854775808"},
      {"2.5", "2.5"},
      {"3.0", "3.0"},
      {"1e2", "100.0"},
      {"0.1", "0.1"},
      {"1e300", "1e+300"},
      {"1e-7", "1e-7"},
      {"0.00001", "0.00001"},
      {"1e16", "1e+16"},
      {"123456789012345678901234567890", "1.2345678901234568e+29"},
      {"-0.0", "-0.0"},
  };
  for (const auto& [json, text] : rows) {
    auto t = objects("[{\"n\": " + json + "}]");
    ASSERT_TRUE(t) << json;
    EXPECT_EQ(t->records, (Records{{text}})) << json;
  }
}

TEST(DataMergeObjects, Failures) {
  // Rows after the first are checked too, both for being objects and for the kind of their cells.
  // Keys follow the header rules, so " a" and "@a" each collide with "a", and an object without
  // keys fails like an empty name.
  const std::vector<std::pair<std::string, std::string>> rows{
      {"[]", "no records"},
      {"[1]", "each row must be an object"},
      {"[{\"a\": 1}, [2]]", "each row must be an object"},
      {"[{}]", "a field name is empty"},
      {"[{\" \": 1}]", "a field name is empty"},
      {"[{\"a\": [1]}]", "a cell must be a string, number, bool, or null"},
      {"[{\"a\": 1}, {\"a\": {\"b\": 1}}]", "a cell must be a string, number, bool, or null"},
      {"[{\"a\": 1, \" a\": 2}]", "duplicate field name \"a\""},
      {"[{\"@a\": 1, \"a\": 2}]", "duplicate field name \"a\""},
  };
  for (const auto& [json, message] : rows) {
    auto t = objects(json);
    ASSERT_FALSE(t) << json;
    EXPECT_EQ(t.error(), message) << json;
  }
}

TEST(DataMergeLimits, ObjectRowsAndKeysOnBothSides) {
  Value row = Value::object();
  // Adding 1000 gives keys of equal length, "k1000" to "k1199", so byte order is also number
  // order. The key added below is the 201st.
  for (int k = 0; k < 200; ++k) row["k" + std::to_string(1000 + k)] = k;
  std::vector<Value> rows{row};
  auto at = table_from_objects(rows);
  ASSERT_TRUE(at) << at.error();
  EXPECT_EQ(at->fields.size(), 200u);
  rows.front()["k9999"] = 1;
  auto wide = table_from_objects(rows);
  ASSERT_FALSE(wide);
  EXPECT_EQ(wide.error(), "the file has 201 columns; the limit is 200");
  std::vector<Value> many(100'000, Value{{"a", 1}});
  auto most = table_from_objects(many);
  ASSERT_TRUE(most);
  EXPECT_EQ(most->records.size(), 100'000u);
  many.push_back(Value{{"a", 1}});
  auto past = table_from_objects(many);
  ASSERT_FALSE(past);
  EXPECT_EQ(past.error(), "the file has more than 100000 data rows");
}

// Gives each test a fresh directory. The tests of one process share its path, which works because
// they run one after another and each removes it at the end.
class DataMergeFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("vt-datamerge-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  // GoogleTest calls this after a failed ASSERT in the test body as well, so the files do not stay
  // behind.
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Replaces a file of the same name. The stream is a temporary that closes at the end of its
  // statement, so the full size is visible to a fingerprint taken right after. It also renews the
  // modification time, which is why callers set the time afterwards.
  std::filesystem::path write(const std::string& name, std::string_view content) {
    const auto p = dir_ / name;
    std::ofstream(p, std::ios::binary) << content;
    return p;
  }
  /// A file of `size` bytes that holds none on disk.
  std::filesystem::path sparse(const std::string& name, std::uint64_t size) {
    // Creating the file empties an old one of the same name, and the resize then extends it with
    // bytes that read as zero.
    const auto p = dir_ / name;
    std::ofstream(p, std::ios::binary).close();
    std::filesystem::resize_file(p, size);
    return p;
  }
  // Sets access and modification time to whole seconds, with no fraction. The ASSERT inside leaves
  // only this helper, not the test that called it.
  static void set_mtime(const std::filesystem::path& p, std::int64_t seconds) {
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
  }
  std::filesystem::path dir_;
};

TEST_F(DataMergeFile, FingerprintAndStatus) {
  const auto p = write("a.csv", "a,b\n1,2\n");
  set_mtime(p, 1'700'000'000);
  const auto f = fingerprint_from_path(p);
  ASSERT_TRUE(f);
  // Two lines of four bytes each give the size 8.
  EXPECT_EQ(*f, (doc::Fingerprint{8, 1'700'000'000}));
  // With nothing stored to compare with, being there is enough for ok.
  EXPECT_EQ(status_of(p, std::nullopt), doc::SourceStatus::ok);
  EXPECT_EQ(status_of(p, f), doc::SourceStatus::ok);
  // One byte more at the same modification time.
  write("a.csv", "a,b\n1,2\n\n");
  set_mtime(p, 1'700'000'000);
  EXPECT_EQ(status_of(p, f), doc::SourceStatus::modified);
  write("a.csv", "a,b\n1,2\n");
  set_mtime(p, 1'700'000'001);
  // The size is back to 8 and only the time differs by one second, so either part alone marks the
  // file as modified.
  EXPECT_EQ(status_of(p, f), doc::SourceStatus::modified);
  set_mtime(p, -5);
  // A time before 1970 is stored as 0, not as a negative number.
  EXPECT_EQ(fingerprint_from_path(p)->mtime, 0);
  // What can't be opened as a file is there all the same: the status reads metadata only.
  EXPECT_FALSE(fingerprint_from_path(dir_));
  EXPECT_EQ(status_of(dir_, std::nullopt), doc::SourceStatus::ok);
  EXPECT_EQ(status_of(dir_, f), doc::SourceStatus::modified);
  std::filesystem::remove(p);
  EXPECT_EQ(status_of(p, f), doc::SourceStatus::missing);
  EXPECT_EQ(status_of(p, std::nullopt), doc::SourceStatus::missing);
  EXPECT_FALSE(fingerprint_from_path(p));
}

TEST_F(DataMergeFile, ReadSourceTakesTheFingerprintOfTheFileItRead) {
  const auto p = write("s.csv", "a\n1\n");
  set_mtime(p, 1'234'567'890);
  auto s = read_source(p);
  ASSERT_TRUE(s) << s.error();
  EXPECT_EQ(std::string(s->bytes.begin(), s->bytes.end()), "a\n1\n");
  EXPECT_EQ(s->fingerprint, (doc::Fingerprint{4, 1'234'567'890}));
  auto missing = read_source(dir_ / "gone.csv");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), (dir_ / "gone.csv").string() + ": the file is missing");
  auto folder = read_source(dir_);
  ASSERT_FALSE(folder);
  // Only the path in front is checked, because the rest of the message is not pinned down by this
  // test.
  EXPECT_TRUE(folder.error().starts_with(dir_.string() + ": ")) << folder.error();
}

// The cap is 256 times 1,048,576, or 268,435,456 bytes. A file of exactly that size is read whole,
// and one byte more is refused.
TEST_F(DataMergeFile, ReadSourceCapIs256MiBOnBothSides) {
  // Sparse files: the one past the cap is refused by its size before a byte is read, so even a
  // gigabyte of one open quoted cell never reaches the reader.
  for (const std::uint64_t size : {268'435'457ull, 1ull << 30}) {
    const auto p = sparse("big.csv", size);
    auto past = read_source(p);
    ASSERT_FALSE(past);
    EXPECT_EQ(past.error(), p.string() + ": the file is larger than 256 MiB");
  }
  const auto p = sparse("big.csv", 268'435'456);
  auto at = read_source(p);
  ASSERT_TRUE(at) << at.error();
  EXPECT_EQ(at->bytes.size(), 268'435'456u);
  // The fingerprint's size agrees with the bytes that were read, so a later status check compares
  // against the same content.
  EXPECT_EQ(at->fingerprint.size, 268'435'456u);
}

}  // namespace
}  // namespace vt::engine::cmd::datamerge::parse
