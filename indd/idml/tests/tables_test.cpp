// Tables in stories: the Table element's counts, names and version gates, cell edges that agree
// along the cell or are left out, cell styles, and tables read back by the program's own import.
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>

#include "doc/document.h"
#include "idml/import/entry.h"
#include "idml/xml/write.h"
#include "indd/document.h"
#include "indd/idml/state.h"
#include "indd/idml/story/tables.h"
#include "indd/idml/tests/package_files.h"
#include "indd/idml/write.h"

namespace vt::indd::idml {
namespace {

using model::attrs::Value;
using model::document::Document;
using model::story::Story;
using model::story::TextRun;
using model::table::Cell;
using model::table::CellFormat;
using model::table::Table;
namespace v = model::attrs::v;

TextRun run(std::string text, std::size_t start) {
  TextRun r;
  r.text = std::move(text);
  r.start = start;
  r.para_attrs = r.char_attrs = std::make_shared<const model::attrs::Attrs>();
  return r;
}

model::attrs::Attrs list(std::vector<std::pair<std::uint32_t, Value>> records) {
  model::attrs::Attrs a;
  a.records = std::move(records);
  return a;
}

/// A grid of one cell per slot, each holding "r:c" from `start` on (five units a cell).
Table grid(std::size_t rows, std::size_t columns, std::uint32_t uid, std::size_t start = 100) {
  Table t;
  t.uid = uid;
  t.rows.resize(rows);
  t.column_widths.assign(columns, 50);
  t.grid.assign(rows, std::vector<std::optional<std::size_t>>(columns));
  for (std::size_t r = 0; r < rows; ++r)
    for (std::size_t c = 0; c < columns; ++c) {
      Cell& cell = t.cells.emplace_back();
      cell.row = r;
      cell.column = c;
      cell.uid = static_cast<std::uint32_t>(0x10 + r * columns + c);
      cell.runs = {run(fmt::format("{}:{}\r", r, c), start)};
      start += cell.runs.back().units();
    }
  return t;
}

std::string written(const Writer& w, const Table& t, const Story& s, std::string_view base) {
  vt::idml::xml::Xml x;
  x.start("R");
  story::table(w, x, t, s, base);
  return x.finish();
}

/// The value of `name` on the start tag of the element whose Self is `self`.
std::optional<std::string> attr_of(const std::string& xml, std::string_view self, std::string_view name) {
  const std::size_t at = xml.find(fmt::format("Self=\"{}\"", self));
  if (at == std::string::npos) return "<no element>";
  const std::size_t open = xml.rfind('<', at), close = xml.find('>', at);
  const std::string tag = xml.substr(open, close - open);
  const std::size_t found = tag.find(fmt::format(" {}=\"", name));
  if (found == std::string::npos) return std::nullopt;
  const std::size_t from = found + name.size() + 3;
  return tag.substr(from, tag.find('"', from) - from);
}

Document document(std::uint32_t major) {
  Document d;
  d.major = major;
  d.swatch_refs = {{6, "Swatch/None"}, {7, "Color/Black"}};
  return d;
}

// The counts with a body count that never wraps, the names of rows, columns and cells under the
// table's, and the text-cell values and cell types only from format version 11.
TEST(StoryTables, CountsNamesAndVersionGates) {
  struct Case {
    std::uint32_t major, header, footer;
    std::size_t rows;
    const char* body;
  };
  for (const Case& c : {Case{16, 2, 4, 5, "0"}, Case{16, 0xFFFFFFFF, 2, 5, "0"}, Case{16, 1, 1, 11, "9"}, Case{10, 0, 0, 11, "11"},
                        Case{11, 0, 0, 1, "1"}}) {
    SCOPED_TRACE(fmt::format("version {}, {} rows", c.major, c.rows));
    const Document d = document(c.major);
    const Writer w(d, "a.indd");
    Table t = grid(c.rows, 2, 0x2a);
    t.header_rows = c.header;
    t.footer_rows = c.footer;
    t.attrs = list({{0xB62C, Value{v::F64{4.5}}}});
    t.rows[0].height = 20.25;
    const std::string xml = written(w, t, Story{}, "u1f3");
    EXPECT_EQ(attr_of(xml, "u1f3i2a", "BodyRowCount"), c.body);
    EXPECT_EQ(attr_of(xml, "u1f3i2a", "HeaderRowCount"), std::to_string(c.header));
    EXPECT_EQ(attr_of(xml, "u1f3i2a", "ColumnCount"), "2");
    EXPECT_EQ(attr_of(xml, "u1f3i2a", "TableDirection"), "LeftToRightDirection");
    EXPECT_EQ(attr_of(xml, "u1f3i2aRow0", "SingleRowHeight"), "20.25");
    EXPECT_EQ(attr_of(xml, "u1f3i2aColumn1", "SingleColumnWidth"), "50");
    EXPECT_EQ(attr_of(xml, "u1f3i2ai11", "Name"), "1:0");
    const bool gated = c.major >= 11;
    // The table's inset reaches every cell and line through the effective value.
    for (const std::string_view self : {"u1f3i2a", "u1f3i2aRow0", "u1f3i2aColumn1", "u1f3i2ai10"})
      EXPECT_EQ(attr_of(xml, self, "TextTopInset"), gated ? std::optional<std::string>("4.5") : std::nullopt) << self;
    EXPECT_EQ(attr_of(xml, "u1f3i2ai10", "CellType"), gated ? std::optional<std::string>("TextTypeCell") : std::nullopt);
    if (c.rows == 11) {
      EXPECT_EQ(attr_of(xml, "u1f3i2aRowa", "Name"), "10");
      EXPECT_EQ(xml.find("u1f3i2aRow10"), std::string::npos) << "row numbers in hexadecimal";
    }
  }
}

// Edges written only where every slot along them agrees; a priority of a spanning cell's far edge
// taken as one; a weight under no swatch written as 0; row values outside their tables left out.
TEST(StoryTables, EdgesAgreeAlongTheCellOrAreLeftOut) {
  const Document d = document(16);
  const Writer w(d, "a.indd");
  Table t = grid(2, 2, 0x5);
  // The first cell spans both rows; its two slots hold formats 0 and 1.
  t.cells.erase(t.cells.begin() + 2);
  t.cells[0].row_span = 2;
  t.grid[0][0] = 0;
  t.grid[1][0] = 1;
  t.cells[0].format = 0;
  constexpr std::uint32_t left_weight = 46661, right_weight = 46662, top_weight = 46663, left_color = 46665, top_color = 46666,
                          left_priority = 46841, right_priority = 46842, bottom_priority = 46844;
  t.cell_formats = {
      CellFormat{list({{left_weight, Value{v::F64{1}}}, {left_color, Value{v::U32{7}}}, {right_weight, Value{v::F64{1}}},
                       {top_weight, Value{v::F64{3}}}, {top_color, Value{v::U32{6}}}, {left_priority, Value{v::I32{3}}}}),
                 2, 0},
      CellFormat{list({{left_weight, Value{v::F64{1}}}, {left_color, Value{v::U32{7}}}, {right_weight, Value{v::F64{2}}},
                       {bottom_priority, Value{v::I32{5}}}, {right_priority, Value{v::I32{5}}}}),
                 0, 0},
  };
  t.rows[0].attrs = list({{66567, Value{v::U32{2}}}, {46753, Value{v::U32{0}}}});
  t.rows[1].attrs = list({{66567, Value{v::U32{1}}}, {46753, Value{v::U32{1}}}});
  const std::string xml = written(w, t, Story{}, "u1");
  const std::string cell = "u1i5i10";
  EXPECT_EQ(attr_of(xml, cell, "RowSpan"), "2");
  EXPECT_EQ(attr_of(xml, cell, "LeftEdgeStrokeWeight"), "1") << "equal along both slots";
  EXPECT_EQ(attr_of(xml, cell, "LeftEdgeStrokeColor"), "Color/Black");
  EXPECT_EQ(attr_of(xml, cell, "RightEdgeStrokeWeight"), std::nullopt) << "1 and 2 along the edge";
  EXPECT_EQ(attr_of(xml, cell, "TopEdgeStrokeColor"), "Swatch/None");
  EXPECT_EQ(attr_of(xml, cell, "TopEdgeStrokeWeight"), "0") << "no swatch, no weight";
  EXPECT_EQ(attr_of(xml, cell, "LeftEdgeStrokePriority"), "3") << "its own";
  EXPECT_EQ(attr_of(xml, cell, "BottomEdgeStrokePriority"), "1") << "spanning two rows, a priority along it";
  EXPECT_EQ(attr_of(xml, cell, "RightEdgeStrokePriority"), std::nullopt) << "one column wide";
  EXPECT_EQ(attr_of(xml, cell, "AppliedCellStyle"), "CellStyle/$ID/[None]");
  EXPECT_EQ(attr_of(xml, cell, "AppliedCellStylePriority"), "2");
  EXPECT_EQ(attr_of(xml, "u1i5i11", "AppliedCellStylePriority"), "0") << "no format";
  EXPECT_EQ(attr_of(xml, "u1i5Row0", "StartRow"), "NextColumn");
  EXPECT_EQ(attr_of(xml, "u1i5Row0", "KeepWithNextRow"), "false");
  EXPECT_EQ(attr_of(xml, "u1i5Row1", "StartRow"), std::nullopt);
  EXPECT_EQ(attr_of(xml, "u1i5Row1", "KeepWithNextRow"), std::nullopt);
}

// A cell style the document holds is named; one it lacks gives neither the style nor its priority.
TEST(StoryTables, CellStylesNamedOnlyWhenTheDocumentHasThem) {
  Document d = document(16);
  d.cell_styles[0x40] = model::table::TableStyle{0x40, "Boxed", false};
  d.table_styles[0x41] = model::table::TableStyle{0x41, "Grid", false};
  const Writer w(d, "a.indd");
  Table t = grid(1, 2, 0x5);
  t.style = 0x41;
  t.cell_formats = {CellFormat{{}, 4, 0x40}, CellFormat{{}, 4, 0x99}};
  t.cells[0].format = 0;
  t.cells[1].format = 1;
  std::string xml = written(w, t, Story{}, "u1");
  EXPECT_EQ(attr_of(xml, "u1i5", "AppliedTableStyle"), "TableStyle/Grid");
  EXPECT_EQ(attr_of(xml, "u1i5i10", "AppliedCellStyle"), "CellStyle/Boxed");
  EXPECT_EQ(attr_of(xml, "u1i5i10", "AppliedCellStylePriority"), "4");
  EXPECT_EQ(attr_of(xml, "u1i5i11", "AppliedCellStyle"), std::nullopt);
  EXPECT_EQ(attr_of(xml, "u1i5i11", "AppliedCellStylePriority"), std::nullopt);
  t.style = 0x99;
  xml = written(w, t, Story{}, "u1");
  EXPECT_EQ(attr_of(xml, "u1i5", "AppliedTableStyle"), std::nullopt);
}

/// A story "Before<table>After" whose table has a header row, a cell spanning two columns, a cell
/// spanning two rows and a nested table in its first cell.
Document tabled() {
  Document d = document(16);
  d.spreads.emplace_back().uid = 0x20;
  Story& s = d.stories.emplace_back();
  s.uid = 0x100;
  s.runs = {run("Before\x16" "After\r", 0)};
  Table t = grid(3, 3, 0x30);
  t.header_rows = 1;
  t.column_widths = {40, 60.5, 80};
  t.rows[2].height = 30;
  t.rows[2].attrs = list({{46751, Value{v::U32{0}}}});
  // Row 1: (1,0) spans two columns, (1,2) spans rows 1 and 2; row 2 keeps (2,0) and (2,1).
  std::erase_if(t.cells, [](const Cell& c) { return (c.row == 1 && c.column == 1) || (c.row == 2 && c.column == 2); });
  for (Cell& c : t.cells) {
    if (c.row == 1 && c.column == 0) c.column_span = 2;
    if (c.row == 1 && c.column == 2) c.row_span = 2;
  }
  // The first cell holds "in" and a nested table of one cell.
  Cell& first = t.cells[0];
  first.runs = {run("in\x16\r", 200)};
  Table inner = grid(1, 1, 0x31, 300);
  inner.cells[0].runs = {run("inner\r", 300)};
  s.tables[202] = std::move(inner);
  s.tables[6] = std::move(t);
  return d;
}

// Through the writer, the package checker and the program's own import: the table comes back with
// its rows, columns, widths, heights, header, spans, cell texts and the nested table.
TEST(StoryTables, TablesComeBackFromTheImport) {
  const Document d = tabled();
  std::vector<std::uint8_t> bytes;
  auto warnings = write(d, "Tables.indd", bytes);
  ASSERT_TRUE(warnings) << warnings.error();
  EXPECT_TRUE(warnings->empty()) << (*warnings)[0];
  files::expect_checker_clean(bytes, "tables.idml");
  auto imported = vt::idml::import::import_idml(bytes);
  ASSERT_TRUE(imported) << imported.error().reason;
  ASSERT_EQ(imported->stories->size(), 1u);
  const doc::Story& s = *imported->stories->begin()->second;
  ASSERT_EQ(s.tables.size(), 1u);
  const doc::Table& t = *s.tables.begin()->second;
  ASSERT_EQ(t.nrows(), 3u);
  ASSERT_EQ(t.ncols(), 3u);
  EXPECT_EQ(t.header_rows(), 1u);
  EXPECT_EQ(t.columns[1].width, 60.5);
  EXPECT_EQ(t.rows[2].mode, doc::RowHeightMode::exactly);
  EXPECT_EQ(t.rows[2].height, 30);
  EXPECT_EQ(t.cell(1, 0)->col_span, 2u);
  EXPECT_EQ(t.cell(1, 2)->row_span, 2u);
  EXPECT_EQ(t.cell(0, 2)->text.text(), "0:2");
  EXPECT_EQ(t.cell(2, 1)->text.text(), "2:1");
  const doc::Story& first = t.cell(0, 0)->text;
  ASSERT_EQ(first.tables.size(), 1u);
  EXPECT_EQ(first.tables.begin()->second->cell(0, 0)->text.text(), "inner");
}

// A file giving two cells one id: the later one is named by its place too, so the package stays
// valid and the import finds both cells with their texts.
TEST(StoryTables, CellsSharingAnIdKeepUniqueNames) {
  Document d = tabled();
  Story& s = d.stories[0];
  s.tables.erase(202);
  Table& t = s.tables.at(6);
  t.cells[0].runs = {run("0:0\r", 200)};
  t.cells[1].uid = t.cells[0].uid;
  std::vector<std::uint8_t> bytes;
  auto warnings = write(d, "Shared.indd", bytes);
  ASSERT_TRUE(warnings) << warnings.error();
  EXPECT_EQ(*warnings, (std::vector<std::string>{"story 256: table 48: 1 cells share an id with an earlier cell; named by their place"}));
  const std::string part = files::entry(bytes, "Stories/Story_u100.xml");
  EXPECT_NE(part.find("Self=\"u100i30i10\""), std::string::npos);
  EXPECT_NE(part.find("Self=\"u100i30i10Slot0_1\""), std::string::npos);
  files::expect_checker_clean(bytes, "shared.idml");
  auto imported = vt::idml::import::import_idml(bytes);
  ASSERT_TRUE(imported) << imported.error().reason;
  const doc::Table& back = *imported->stories->begin()->second->tables.begin()->second;
  EXPECT_EQ(back.cell(0, 0)->text.text(), "0:0");
  EXPECT_EQ(back.cell(0, 1)->text.text(), "0:1");
}

// Any grid of cells with random spans writes a package the checker finds clean and the import
// reads as a table of the model's size with each anchor cell's span.
RC_GTEST_PROP(StoryTables, AnyTableWritesACleanPackage, ()) {
  Document d = document(*rc::gen::element(10u, 16u));
  d.spreads.emplace_back().uid = 0x20;
  Story& s = d.stories.emplace_back();
  s.uid = 0x100;
  s.runs = {run("\x16\r", 0)};
  const auto rows = static_cast<std::size_t>(*rc::gen::inRange(1, 6));
  const auto columns = static_cast<std::size_t>(*rc::gen::inRange(1, 6));
  Table t = grid(rows, columns, 0x30);
  t.header_rows = static_cast<std::uint32_t>(*rc::gen::inRange(0, 3));
  // Spans claimed greedily, row by row: a slot another cell covers holds no cell.
  std::vector<std::vector<bool>> taken(rows, std::vector<bool>(columns));
  std::vector<Cell> kept;
  for (Cell& c : t.cells) {
    if (taken[c.row][c.column]) continue;
    std::size_t across = 1;
    const auto want_across = static_cast<std::size_t>(*rc::gen::inRange(1, 3));
    while (across < want_across && c.column + across < columns && !taken[c.row][c.column + across]) ++across;
    std::size_t down = 1;
    const auto want_down = static_cast<std::size_t>(*rc::gen::inRange(1, 3));
    while (down < want_down && c.row + down < rows &&
           std::none_of(taken[c.row + down].begin() + static_cast<std::ptrdiff_t>(c.column),
                        taken[c.row + down].begin() + static_cast<std::ptrdiff_t>(c.column + across), [](bool b) { return b; }))
      ++down;
    for (std::size_t r = 0; r < down; ++r)
      for (std::size_t k = 0; k < across; ++k) taken[c.row + r][c.column + k] = true;
    c.column_span = across;
    c.row_span = down;
    kept.push_back(std::move(c));
  }
  t.cells = kept;
  s.tables[0] = t;
  std::vector<std::uint8_t> bytes;
  RC_ASSERT(write(d, "Random.indd", bytes).has_value());
  const std::filesystem::path at = files::save(bytes, "random-tables.idml");
  const std::string report = files::checked(at);
  std::filesystem::remove(at);
  RC_ASSERT(files::unexpected_problems(report).empty());
  auto imported = vt::idml::import::import_idml(bytes);
  RC_ASSERT(imported.has_value());
  const doc::Story& back = *imported->stories->begin()->second;
  RC_ASSERT(back.tables.size() == 1u);
  const doc::Table& got = *back.tables.begin()->second;
  RC_ASSERT(got.nrows() == rows);
  RC_ASSERT(got.ncols() == columns);
  for (const Cell& c : kept) {
    const doc::Cell* cell = got.cell(c.row, c.column);
    RC_ASSERT(cell != nullptr);
    RC_ASSERT(cell->row_span == c.row_span);
    RC_ASSERT(cell->col_span == c.column_span);
    RC_ASSERT(cell->text.text() == fmt::format("{}:{}", c.row, c.column));
  }
}

}  // namespace
}  // namespace vt::indd::idml
