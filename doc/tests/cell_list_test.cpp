// Cells shared between copies of a table: random structure edits and cell writes on a table and
// its copies, each copy compared after every step with a deep copy (no cell shared) made before the
// step, and the edited copy with the same edit made on its own deep copy. Seeds come from
// RC_PARAMS, which the test run fixes.

#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "base/json.h"
#include "doc/table_grid.h"

namespace vt::doc {
namespace {

namespace json = base::json;

/// The same table holding no cell of the original.
Table deep_copy(const Table& t) {
  Table d = t;
  d.cells = CellList(std::vector<Cell>(t.cells.begin(), t.cells.end()));
  return d;
}

struct Step {
  int kind = 0;
  std::size_t a = 0;
  std::size_t b = 0;
  std::size_t c = 0;
  std::size_t d = 0;
  std::size_t copy = 0;
};

void showValue(const Step& s, std::ostream& os) {
  os << "{kind " << s.kind << ", " << s.a << " " << s.b << " " << s.c << " " << s.d << ", copy " << s.copy << "}";
}

constexpr int k_kinds = 16;

rc::Gen<Step> gen_step() {
  return rc::gen::exec([] {
    Step s;
    s.kind = *rc::gen::inRange(0, k_kinds);
    s.a = *rc::gen::inRange<std::size_t>(0, 8);
    s.b = *rc::gen::inRange<std::size_t>(0, 8);
    s.c = *rc::gen::inRange<std::size_t>(0, 8);
    s.d = *rc::gen::inRange<std::size_t>(0, 8);
    s.copy = *rc::gen::inRange<std::size_t>(0, 4);
    return s;
  });
}

/// One edit: the grid's structure edits, then writes to one cell through `mut`, `cell_mut` and
/// `for_each_mut`, and a whole cell put in place.
void apply(const Step& s, Table& t) {
  const std::size_t r = s.a % t.nrows();
  const std::size_t c = s.b % t.ncols();
  const CellRange range = CellRange::make(r, c, s.c % t.nrows(), s.d % t.ncols());
  const std::size_t i = (s.a * 8 + s.b) % t.cells.size();
  switch (s.kind) {
    case 0: t.insert_rows(s.a % (t.nrows() + 1), 1 + s.c % 2); break;
    case 1: t.insert_cols(s.b % (t.ncols() + 1), 1 + s.d % 2, 20.0); break;
    case 2: t.delete_rows(r, 1 + s.c % 2); break;
    case 3: t.delete_cols(c, 1 + s.d % 2); break;
    case 4: (void)t.merge(range); break;
    case 5: t.unmerge(r, c); break;
    case 6: t.split_cell(r, c, s.c % 2 == 0); break;
    case 7: (void)t.split_cells(range, s.d % 2 == 0); break;
    case 8: (void)t.move_row(r, s.c % t.nrows()); break;
    case 9: (void)t.move_col(c, s.d % t.ncols()); break;
    case 10: t.set_header_footer(s.c % 3, s.d % 3); break;
    case 11: t.cells.mut(i).fill = "Fill " + std::to_string(s.c); break;
    case 12: t.cells.mut(i).text.insert(0, "w" + std::to_string(s.d)); break;
    case 13:
      if (Cell* cell = t.cell_mut(r, c)) cell->strokes[s.c % 4].weight = static_cast<double>(s.d);
      break;
    case 14: t.cells.for_each_mut([&](Cell& cell) { cell.insets[s.c % 4] += 1.0; }); break;
    case 15: t.cells.set(i, Cell::with_text("set", ParaFormat{})); break;
  }
}

RC_GTEST_PROP(CellList, EditsOnOneCopyNeverShowInAnother, ()) {
  const auto steps = *rc::gen::container<std::vector<Step>>(gen_step());
  // Lettered cells and the default cells `make` gives, which start as one shared cell.
  std::vector<Table> copies{Table::from_strings(1, {{"a", "b", "c"}, {"d", "", "f"}}, ParaFormat{}, CharFormat{}, 90.0)};
  copies[0].insert_rows(1, 2);
  copies.push_back(Table::make(2, 3, 4, 1, 1, 80.0));
  for (const Step& s : steps) {
    // A copy of one table joins the pool now and then, sharing every cell with it.
    if (s.copy == 0 && copies.size() < 6) copies.push_back(copies[s.a % copies.size()]);
    std::vector<Table> before;
    for (const Table& t : copies) before.push_back(deep_copy(t));
    const std::size_t k = (s.b + s.c) % copies.size();
    // The same edit on a table sharing nothing, as a vector of cells would hold it.
    Table alone = deep_copy(copies[k]);
    apply(s, copies[k]);
    apply(s, alone);
    for (std::size_t j = 0; j < copies.size(); ++j) {
      if (j != k) RC_ASSERT(copies[j] == before[j]);
    }
    RC_ASSERT(copies[k] == alone);
    RC_ASSERT(json::to_text(copies[k]) == json::to_text(alone));
    RC_ASSERT(copies[k].check().value_or("") == std::string());
  }
}

TEST(CellList, CopiesShareCellsAndWritesPartOnlyTheCellWritten) {
  Table t = Table::make(1, 100, 50, 0, 0, 500.0);
  // One default cell stands for all 5,000.
  EXPECT_EQ(t.cells.size(), 5000u);
  EXPECT_EQ(t.cells.distinct(), 1u);
  const Table copy = t;
  t.cell_mut(3, 4)->fill = "Red";
  EXPECT_EQ(t.cells.distinct(), 2u);
  EXPECT_EQ(copy.cells.distinct(), 1u);
  EXPECT_EQ(copy.cell(3, 4)->fill, "[None]");
  EXPECT_TRUE(t.cells.handle(0).same_object(copy.cells.handle(0)));
  EXPECT_FALSE(t.cells.handle(3 * 50 + 4).same_object(copy.cells.handle(3 * 50 + 4)));
  // A merge writes its owner and the cells it blanks, a row inserted one blank cell per column.
  ASSERT_TRUE(t.merge(CellRange{10, 10, 11, 12}));
  EXPECT_EQ(t.cells.distinct(), 2u + 6u);
  EXPECT_EQ(t.insert_rows(50, 3), 3u);
  EXPECT_EQ(t.cells.distinct(), 8u + 50u);
  EXPECT_EQ(t.check(), std::nullopt);
  // A change that depends on the cell alone keeps shared cells shared.
  t.cells.for_each_mut([](Cell& c) { c.fill_tint = 0.5f; });
  EXPECT_EQ(t.cells.distinct(), 58u);
  EXPECT_EQ(t.cell(0, 0)->fill_tint, 0.5f);
  EXPECT_EQ(copy.cell(0, 0)->fill_tint, 1.0f);
}

TEST(CellList, StoredFormIsTheArrayOfCells) {
  Table t = Table::from_strings(4, {{"x", "y"}}, ParaFormat{}, CharFormat{}, 40.0);
  t.insert_rows(1, 2);
  const std::string text = json::to_text(t);
  auto read = json::read_text<Table>(text);
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_EQ(*read, t);
  EXPECT_EQ(json::to_text(*read), text);
  // Read back, no two positions share a cell; the text is what a list of cells writes.
  EXPECT_EQ(read->cells.distinct(), read->cells.size());
  EXPECT_EQ(json::to_text(read->cells), json::to_text(std::vector<Cell>(t.cells.begin(), t.cells.end())));
  // Refusals read as a vector of cells words them.
  for (const char* bad : {R"(5)", R"([{"text": 1}])", R"([{"text": {"text": ""}}, {"rowSpan": -1}])"}) {
    SCOPED_TRACE(bad);
    const json::Value v = *json::parse(bad);
    const auto as_list = json::from_value<CellList>(v);
    const auto as_vector = json::from_value<std::vector<Cell>>(v);
    ASSERT_FALSE(as_list);
    ASSERT_FALSE(as_vector);
    EXPECT_EQ(as_list.error().message, as_vector.error().message);
  }
}

}  // namespace
}  // namespace vt::doc
