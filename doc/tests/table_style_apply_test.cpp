/*
 * Asserts how cell and table styles are flattened along their based_on chains and how a style is
 * then laid over cells and tables. Resolving folds a chain from its root down to the named style,
 * turning whole insets, strokes and borders into per-side overrides; apply_to copies what the
 * style sets and leaves the rest. A table style names cell styles for its regions and looks them
 * up in the list passed to apply_to. A closing property test ties both steps together: applying
 * the flattened style must equal applying the chain in turn.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include "doc/styles.h"
#include "doc/table_grid.h"
#include "doc/table_styles.h"

namespace vt::doc {
namespace {

CellStyle cell_style(std::string name, std::optional<std::string> based_on = std::nullopt) {
  CellStyle s;
  s.name = std::move(name);
  s.based_on = std::move(based_on);
  return s;
}

CellStyle filled(std::string name, std::string fill, std::optional<std::string> based_on = std::nullopt) {
  CellStyle s = cell_style(std::move(name), std::move(based_on));
  s.fill = std::move(fill);
  return s;
}

CellStroke stroke(double weight, std::string color) {
  CellStroke s;
  s.weight = weight;
  s.color = std::move(color);
  return s;
}

TEST(CellStyleFlattening, ChainsStopAtCyclesRepeatedNamesMissingParentsAndThirtyTwoStyles) {
  std::vector<CellStyle> list = {filled("A", "A", "B"), filled("B", "B", "A"), filled("Dup", "first"),
                                 filled("Dup", "second"), cell_style("Child", "Dup"), filled("Orphan", "O", "Gone")};
  // B gives the tint, A the baseline minimum, and both give a justification, so the results show
  // what was inherited and which of two competing values won.
  list[1].fill_tint = 0.5f;
  list[0].first_baseline_min = 7.0;
  list[1].vj = VerticalJustification::bottom;
  list[0].vj = VerticalJustification::center;

  struct Case {
    std::string name;
    CellStyle expected;
  };
  // Flattened styles carry the requested name and no based_on, even when the chain was cut short.
  std::vector<Case> cases;
  {
    // A folds B, then A.
    CellStyle a = filled("A", "A");
    a.fill_tint = 0.5f;
    a.first_baseline_min = 7.0;
    a.vj = VerticalJustification::center;
    cases.push_back({"A", a});
    // From B the chain is B, A, then B again, where it stops. B is folded last, so its fill and
    // bottom justification win while the 7.0 comes from A.
    CellStyle b = filled("B", "B");
    b.fill_tint = 0.5f;
    b.first_baseline_min = 7.0;
    b.vj = VerticalJustification::bottom;
    cases.push_back({"B", b});
  }
  // With a repeated name the first entry counts, both when asked for directly and as Child's
  // parent.
  cases.push_back({"Dup", filled("Dup", "first")});
  cases.push_back({"Child", filled("Child", "first")});
  cases.push_back({"Orphan", filled("Orphan", "O")});
  // An unknown name gives an otherwise empty style under that name rather than a failure.
  cases.push_back({"Nothing", cell_style("Nothing")});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(resolve_cell_style(list, c.name), c.expected);
  }

  // Style i is based on style i + 1: only S0 and its 31 nearest ancestors count.
  std::vector<CellStyle> chain;
  for (int i = 0; i < 40; ++i) chain.push_back(filled("S" + std::to_string(i), "S" + std::to_string(i), "S" + std::to_string(i + 1)));
  // S0 to S31 are 32 styles, so S31's tint still counts and S32's justification doesn't.
  chain[31].fill_tint = 0.5f;
  chain[32].vj = VerticalJustification::bottom;
  CellStyle expected = filled("S0", "S0");
  expected.fill_tint = 0.5f;
  EXPECT_EQ(resolve_cell_style(chain, "S0"), expected);
}

TEST(CellStyleFlattening, InsetsAndTheAllSidesStrokeComeOutAsSideOverrides) {
  CellStyle base = cell_style("Base");
  base.insets = std::array<double, 4>{2, 4, 6, 8};
  base.strokes[0].weight = 3.0;
  CellStyle mid = cell_style("Mid", "Base");
  mid.inset_overrides[1] = 1.0;
  mid.stroke = stroke(0.5, "Blue");
  CellStyle top = cell_style("Top", "Mid");
  top.strokes[2].color = "Red";
  const std::vector<CellStyle> list = {base, mid, top};

  const CellStyle flat_mid = resolve_cell_style(list, "Mid");
  EXPECT_EQ(flat_mid.inset_overrides, (InsetAttrs{2.0, 1.0, 6.0, 8.0}));
  EXPECT_FALSE(flat_mid.insets);
  EXPECT_FALSE(flat_mid.stroke);
  const auto full = CellStrokeAttrs::from_stroke(stroke(0.5, "Blue"));
  // Mid's complete stroke comes later in the chain than Base's weight of 3.0 on the first side and
  // overwrites it, so the four sides end up equal.
  EXPECT_EQ(flat_mid.strokes, (EdgeAttrs{full, full, full, full}));

  // A side override laid over the whole stroke changes only its own field.
  auto red = full;
  red.color = "Red";
  EXPECT_EQ(resolve_cell_style(list, "Top").strokes, (EdgeAttrs{full, full, red, full}));

  // Insets set later replace sides an ancestor set one by one.
  CellStyle sides = cell_style("Sides");
  sides.inset_overrides = {9.0, 9.0, std::nullopt, 9.0};
  CellStyle whole = cell_style("Whole", "Sides");
  whole.insets = std::array<double, 4>{1, 1, 1, 1};
  EXPECT_EQ(resolve_cell_style(std::vector{sides, whole}, "Whole").inset_overrides, (InsetAttrs{1.0, 1.0, 1.0, 1.0}));
}

TEST(TableStyleFlattening, BorderAndCompleteRowFillsComeOutAsOverridesTheNearerWinning) {
  TableStyle base;
  base.name = "Base";
  base.border = stroke(2.0, "Blue");
  AltFills rows;
  rows.first = 2;
  rows.first_color = "Green";
  rows.skip_first = 1;
  base.alt_rows = rows;
  base.row_strokes.first = 3;
  base.column_fills.first_color = "Grey";
  base.header = "Head";
  base.header_same_as_body = true;
  base.space_before = 6.0;

  TableStyle child;
  child.name = "Child";
  child.based_on = "Base";
  child.borders[2].weight = 5.0;
  child.row_fills.next_tint = 0.5f;
  child.row_strokes.first_stroke.color = "Red";
  child.header = "Head 2";
  child.header_same_as_body = false;
  child.space_after = 1.0;

  Styles styles;
  // The child stands before its parent, so the result can't depend on parents being listed first.
  styles.table = {child, base};
  const TableStyle flat = styles.resolve_table_style("Child");

  TableStyle expected;
  expected.name = "Child";
  const auto side = CellStrokeAttrs::from_stroke(stroke(2.0, "Blue"));
  // The base border covers four sides; the child's weight of 5.0 then changes the third and keeps
  // its blue.
  auto bottom = side;
  bottom.weight = 5.0;
  expected.borders = {side, side, bottom, side};
  // A complete AltFills sets even the fields nobody wrote, here 0.2, 1, "[None]" and 0, so its
  // defaults turn into overrides. The child's 0.5 is then laid on top.
  expected.row_fills = {2u, "Green", 0.2f, 1u, "[None]", 0.5f, 1u, 0u};
  // column_fills was an override to start with, so the fields it left unset stay unset.
  expected.column_fills.first_color = "Grey";
  expected.row_strokes.first = 3;
  expected.row_strokes.first_stroke.color = "Red";
  expected.header = "Head 2";
  expected.header_same_as_body = false;
  expected.space_before = 6.0;
  expected.space_after = 1.0;
  EXPECT_EQ(flat, expected);
}

TEST(CellStyleApply, SetValuesReplaceTheCellsOwnAndSilentOnesKeepThem) {
  Cell cell;
  // Local values on the cell let silent style fields be told apart from fields reset to defaults.
  cell.fill = "Local";
  cell.insets = {1, 1, 1, 1};
  cell.vj = VerticalJustification::bottom;
  cell.strokes[2] = stroke(0.25, "Local");
  ParaFormat para;
  para.style = "Own";
  // A direct indent beside the style name: applying a paragraph style must change the name and
  // leave the direct formatting.
  para.para.set_left_indent(12.0);
  cell.text = Story::with_text(StoryId{0}, "one\ntwo", para);
  const auto rev = cell.text.rev;

  CellStyle s = cell_style("Grid");
  s.fill_tint = 0.5f;
  s.inset_overrides[1] = 9.0;
  s.strokes[2].weight = 4.0;
  s.paragraph_style = "Cell Text";
  s.apply_to(cell);

  EXPECT_EQ(cell.fill, "Local");
  EXPECT_EQ(cell.fill_tint, 0.5f);
  EXPECT_EQ(cell.insets, (std::array<double, 4>{1, 9, 1, 1}));
  EXPECT_EQ(cell.vj, VerticalJustification::bottom);
  EXPECT_EQ(cell.strokes[2], stroke(4.0, "Local"));
  EXPECT_EQ(cell.strokes[0], CellStroke{});
  // Only the side the style wrote is flagged as overridden and defined; the untouched sides keep
  // false flags.
  EXPECT_EQ(cell.border_overrides, (std::array<bool, 4>{false, false, true, false}));
  EXPECT_EQ(cell.stroke_defined, (std::array<bool, 4>{false, false, true, false}));
  ASSERT_EQ(cell.text.para_count(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(cell.text.para_format(i).style, "Cell Text");
    EXPECT_EQ(cell.text.para_format(i).para, para.para);
  }
  EXPECT_EQ(cell.text.text(), "one\ntwo");
  // Two paragraphs change style, but the revision moves by one for the whole change.
  EXPECT_EQ(cell.text.rev, rev + 1);
  EXPECT_EQ(cell.style, "Grid");

  CellStyle whole = cell_style("Whole");
  whole.stroke = stroke(2.0, "Blue");
  whole.apply_to(cell);
  EXPECT_EQ(cell.strokes, (std::array<CellStroke, 4>{stroke(2.0, "Blue"), stroke(2.0, "Blue"), stroke(2.0, "Blue"),
                                                     stroke(2.0, "Blue")}));
  EXPECT_EQ(cell.border_overrides, (std::array<bool, 4>{true, true, true, true}));
  EXPECT_EQ(cell.stroke_defined, (std::array<bool, 4>{true, true, true, true}));
  EXPECT_EQ(cell.text.rev, rev + 1);

  // A name no style has changes nothing but the cell's style name; "[None]" clears it.
  Cell before = cell;
  resolve_cell_style(std::vector<CellStyle>{}, "Nothing").apply_to(cell);
  before.style = "Nothing";
  EXPECT_EQ(cell, before);
  resolve_cell_style(std::vector{cell_style("[None]")}, "[None]").apply_to(cell);
  // The stored name for no style is the empty string, not "[None]".
  EXPECT_EQ(cell.style, "");
}

// Every region styled, each style with its own fill; "Left" also sets the vertical justification
// and "Body" the tint, which later styles leave alone.
struct RegionFixture {
  std::vector<CellStyle> cells;
  TableStyle style;

  RegionFixture() {
    cells = {filled("Body", "B"), filled("Left", "L"), filled("Right", "R"), filled("Head", "H"), filled("Foot", "F")};
    cells[0].fill_tint = 0.5f;
    cells[1].vj = VerticalJustification::center;
    style.name = "Regions";
    style.body = "Body";
    style.left_column = "Left";
    style.right_column = "Right";
    style.header = "Head";
    style.footer = "Foot";
  }
};

using Grid = std::vector<std::vector<std::string>>;

Grid style_names(const Table& t) {
  Grid g(t.nrows());
  for (std::size_t r = 0; r < t.nrows(); ++r)
    for (std::size_t c = 0; c < t.ncols(); ++c) g[r].push_back(t.cell(r, c)->style);
  return g;
}

Grid fills(const Table& t) {
  Grid g(t.nrows());
  for (std::size_t r = 0; r < t.nrows(); ++r)
    for (std::size_t c = 0; c < t.ncols(); ++c) g[r].push_back(t.cell(r, c)->fill);
  return g;
}

TEST(TableStyleApply, RegionsLayerBodyThenColumnAsSeenThenRow) {
  const RegionFixture f;
  struct Case {
    TextDirection direction;
    Grid names;
    Grid fills;
    std::size_t left_column;
  };
  const Case cases[] = {
      {TextDirection::left_to_right,
       {{"Head", "Head", "Head"}, {"Left", "Body", "Right"}, {"Left", "Body", "Right"}, {"Foot", "Foot", "Foot"}},
       {{"H", "H", "H"}, {"L", "B", "R"}, {"L", "B", "R"}, {"F", "F", "F"}},
       0},
      {TextDirection::right_to_left,
       {{"Head", "Head", "Head"}, {"Right", "Body", "Left"}, {"Right", "Body", "Left"}, {"Foot", "Foot", "Foot"}},
       {{"H", "H", "H"}, {"R", "B", "L"}, {"R", "B", "L"}, {"F", "F", "F"}},
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.direction));
    Table t = Table::make(1, 2, 3, 1, 1, 300.0);
    // Left and right mean the sides as seen: in a right-to-left table the left column is index 2.
    t.options.direction = c.direction;
    resolve_table_style(std::vector{f.style}, "Regions").apply_to(t, f.cells);
    EXPECT_EQ(style_names(t), c.names);
    EXPECT_EQ(fills(t), c.fills);
    for (std::size_t r = 0; r < t.nrows(); ++r) {
      SCOPED_TRACE(r);
      for (std::size_t col = 0; col < t.ncols(); ++col) {
        // The tint is set by Body and by no other style, so finding it in header and footer cells
        // too proves that Body was applied there first and left to show through.
        EXPECT_EQ(t.cell(r, col)->fill_tint, 0.5f);
        // Justification from Left survives in the corner cells as well, which shows the column
        // styles went on before the header and footer.
        EXPECT_EQ(t.cell(r, col)->vj,
                  col == c.left_column ? VerticalJustification::center : VerticalJustification::top);
      }
    }
    EXPECT_EQ(t.style, "Regions");
  }
}

TEST(TableStyleApply, SameAsBodyFlagsNoneRegionsAndOneColumn) {
  const RegionFixture f;
  struct Case {
    std::string label;
    std::function<void(TableStyle&)> edit;
    std::size_t cols;
    Grid names;
  };
  // Row 0 is the header and row 1 the body. A header marked same as body takes Body across its
  // whole width, side columns included, whereas an unset header is treated as a plain row with
  // left and right columns. In a one-column table the left style claims the column, and the right
  // one applies when left is unset. "[None]" in left counts as set: it styles nothing but still
  // keeps right out, leaving Body.
  const Case cases[] = {
      {"header same as body", [](TableStyle& s) { s.header_same_as_body = true; }, 3,
       {{"Body", "Body", "Body"}, {"Left", "Body", "Right"}}},
      {"header unset, flag false",
       [](TableStyle& s) {
         s.header.reset();
         s.header_same_as_body = false;
       },
       3, {{"Left", "Body", "Right"}, {"Left", "Body", "Right"}}},
      {"header unset, flag unset", [](TableStyle& s) { s.header.reset(); }, 3,
       {{"Left", "Body", "Right"}, {"Left", "Body", "Right"}}},
      {"side columns same as body",
       [](TableStyle& s) {
         s.left_column_same_as_body = true;
         s.right_column_same_as_body = true;
         s.header.reset();
       },
       3, {{"Body", "Body", "Body"}, {"Body", "Body", "Body"}}},
      {"[None] regions skipped",
       [](TableStyle& s) {
         s.body.reset();
         s.left_column = "[None]";
         s.header = "[None]";
       },
       3, {{"Old", "Old", "Right"}, {"Old", "Old", "Right"}}},
      {"one column: left wins", [](TableStyle& s) { s.header.reset(); }, 1, {{"Left"}, {"Left"}}},
      {"one column: right when left unset",
       [](TableStyle& s) {
         s.header.reset();
         s.left_column.reset();
       },
       1, {{"Right"}, {"Right"}}},
      {"one column: left [None] claims it",
       [](TableStyle& s) {
         s.header.reset();
         s.left_column = "[None]";
       },
       1, {{"Body"}, {"Body"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Table t = Table::make(1, 1, c.cols, 1, 0, 300.0);
    for (std::size_t i = 0; i < t.cells.size(); ++i) {
      Cell& cell = t.cells.mut(i);
      // A marker that survives where no region style reaches.
      cell.style = "Old";
    }
    TableStyle s = f.style;
    c.edit(s);
    s.apply_to(t, f.cells);
    EXPECT_EQ(style_names(t), c.names);
  }
}

TEST(TableStyleApply, OuterBordersBecomeExplicitFromTheStrokesInEffect) {
  const CellStroke red = stroke(0.5, "Red");
  Table t = Table::make(1, 1, 1, 0, 0, 100.0);
  // A side set on the table itself, to show that a style setting another side doesn't disturb it.
  t.options.borders[2] = red;

  TableStyle top_only;
  top_only.name = "Top";
  top_only.borders[0].weight = 3.0;
  top_only.apply_to(t, {});
  // The style gives just a weight, so the color comes from the stroke already in effect, the
  // default black.
  const CellStroke heavy = stroke(3.0, "[Black]");
  // The general border takes the first side's new stroke. The second and fourth sides had no
  // stroke of their own, so the one in effect before is written out for them; otherwise they would
  // pick up the new 3.0 weight. The third keeps its red.
  EXPECT_EQ(t.options.border, heavy);
  EXPECT_EQ(t.options.borders,
            (std::array<std::optional<CellStroke>, 4>{heavy, CellStroke{}, red, CellStroke{}}));

  // Set whole and unflattened, a border clears the sides; flattened it gives four explicit copies.
  TableStyle whole;
  whole.name = "Whole";
  whole.border = stroke(1.5, "Blue");
  // Copied before either route is applied, so both start from the same explicit sides.
  Table direct = t;
  whole.apply_to(direct, {});
  EXPECT_EQ(direct.options.border, stroke(1.5, "Blue"));
  EXPECT_EQ(direct.options.borders, (std::array<std::optional<CellStroke>, 4>{}));
  resolve_table_style(std::vector{whole}, "Whole").apply_to(t, {});
  EXPECT_EQ(t.options.border, stroke(1.5, "Blue"));
  for (const auto& side : t.options.borders) EXPECT_EQ(side, stroke(1.5, "Blue"));
}

TEST(TableStyleApply, OptionsTakeWhatTheStyleSetsAndKeepTheRest) {
  Table t = Table::make(1, 2, 2, 0, 0, 100.0);
  t.options.alt_rows = AltFills{};
  t.options.space_before = 10.0;
  t.style = "Old";
  TableStyle s;
  s.name = "[Basic Table]";
  // A count of 0 switches row fills off altogether, while for row strokes it is kept as a stored
  // 0.
  s.row_fills.first = 0;
  s.row_strokes.first = 0;
  s.column_fills.first_color = "Blue";
  s.space_after = 2.0;
  s.apply_to(t, {});
  EXPECT_FALSE(t.options.alt_rows);
  ASSERT_TRUE(t.options.row_strokes);
  EXPECT_EQ(t.options.row_strokes->first, 0u);
  // The table had no column fills, so the override is laid over defaults: Blue is taken from the
  // style and the count of 1 is the default.
  ASSERT_TRUE(t.options.alt_cols);
  EXPECT_EQ(t.options.alt_cols->first_color, "Blue");
  EXPECT_EQ(t.options.alt_cols->first, 1u);
  EXPECT_EQ(t.options.space_before, 10.0);
  EXPECT_EQ(t.options.space_after, 2.0);
  // "[Basic Table]" is stored as an empty style name.
  EXPECT_EQ(t.style, "");

  // Complete row fills replace the table's, then the row-fill override goes over them.
  AltFills three;
  three.first = 3;
  TableStyle complete;
  complete.name = "Striped";
  complete.alt_rows = three;
  complete.row_fills.next_color = "Green";
  complete.apply_to(t, {});
  ASSERT_TRUE(t.options.alt_rows);
  EXPECT_EQ(t.options.alt_rows->first, 3u);
  EXPECT_EQ(t.options.alt_rows->next_color, "Green");
  EXPECT_EQ(t.style, "Striped");
}

TEST(TableStyleApply, TablesWithoutCellsForTheirGridGetOnlyTheirOptions) {
  const RegionFixture f;
  // Rows without columns and columns without rows both make a grid of zero cells, so the region
  // styles have nothing to visit, but the options must still be set.
  Table no_cols;
  no_cols.rows = {Row{}, Row{}};
  Table no_rows;
  no_rows.columns = {Column{10.0}};
  TableStyle s = f.style;
  s.space_before = 1.0;
  for (Table* t : {&no_cols, &no_rows}) {
    s.apply_to(*t, f.cells);
    EXPECT_EQ(t->options.space_before, 1.0);
    EXPECT_TRUE(t->cells.empty());
  }

  // A cell list shorter than the grid: the cells there are styled, the missing ones skipped.
  Table short_list = Table::make(1, 2, 2, 0, 0, 100.0);
  // Three cells for a 2 by 2 grid: (1,1) is missing and must neither be read nor added.
  short_list.cells.resize(3);
  f.style.apply_to(short_list, f.cells);
  ASSERT_EQ(short_list.cells.size(), 3u);
  EXPECT_EQ(short_list.cells[0].style, "Left");
  EXPECT_EQ(short_list.cells[1].style, "Right");
  EXPECT_EQ(short_list.cells[2].style, "Left");
}

// Applying the flattened style of a chain leaves a cell as applying each style of the chain in
// turn, root first, would (the text's revision aside, which moves once per paragraph-style change).
RC_GTEST_PROP(CellStyleFlatteningProperty, FlattenedStyleActsAsTheChainAppliedInTurn, ()) {
  const auto maybe = [](auto value) { return *rc::gen::arbitrary<bool>() ? std::optional(value) : std::nullopt; };
  const auto pick = [](std::initializer_list<std::string> names) {
    return *rc::gen::elementOf(std::vector<std::string>(names));
  };
  const auto stroke_attrs = [&] {
    CellStrokeAttrs a;
    a.weight = maybe(static_cast<double>(*rc::gen::inRange(0, 8)));
    a.color = maybe(pick({"Red", "Blue"}));
    a.tint = maybe(*rc::gen::elementOf(std::vector<float>{0.25f, 1.0f}));
    a.gap_color = maybe(pick({"Paper", "Gold"}));
    return a;
  };

  // The upper bound is exclusive: one to five styles, well below the 32 at which flattening stops.
  const int length = *rc::gen::inRange(1, 6);
  std::vector<CellStyle> list;
  for (int i = 0; i < length; ++i) {
    // S0 is the style that gets resolved, and the last in the list is the root, without a parent.
    CellStyle s = cell_style("S" + std::to_string(i), i + 1 < length ? std::optional("S" + std::to_string(i + 1))
                                                                       : std::nullopt);
    s.fill = maybe(pick({"Red", "Blue", "Green"}));
    s.fill_tint = maybe(*rc::gen::elementOf(std::vector<float>{0.5f, 1.0f}));
    if (*rc::gen::arbitrary<bool>())
      s.insets = std::array<double, 4>{double(*rc::gen::inRange(0, 9)), 1.0, 2.0, double(*rc::gen::inRange(0, 9))};
    // Whole insets and side overrides may both be set in one style, so their order within a style
    // is tested too.
    for (auto& side : s.inset_overrides) side = maybe(static_cast<double>(*rc::gen::inRange(0, 9)));
    s.vj = maybe(*rc::gen::elementOf(std::vector{VerticalJustification::center, VerticalJustification::justify}));
    s.first_baseline = maybe(*rc::gen::elementOf(std::vector{FirstBaseline::leading, FirstBaseline::fixed}));
    s.first_baseline_min = maybe(static_cast<double>(*rc::gen::inRange(0, 5)));
    if (*rc::gen::arbitrary<bool>()) s.stroke = stroke(static_cast<double>(*rc::gen::inRange(0, 4)), pick({"Red", "Gold"}));
    for (auto& side : s.strokes) side = *rc::gen::arbitrary<bool>() ? stroke_attrs() : CellStrokeAttrs{};
    s.paragraph_style = maybe(pick({"P1", "P2"}));
    list.push_back(std::move(s));
  }

  Cell start;
  // Local fill and stroke expose a flattened style that writes a field the chain left unset.
  start.fill = "Local";
  start.strokes[1] = stroke(0.5, "Local");
  start.text = Story::with_text(StoryId{0}, "a\nb", ParaFormat{});

  Cell flat = start;
  resolve_cell_style(list, "S0").apply_to(flat);
  Cell stepwise = start;
  // Reverse order runs from the root to S0, so the nearer style overwrites the farther one and the
  // final style name is S0, as on the flattened side.
  for (auto it = list.rbegin(); it != list.rend(); ++it) it->apply_to(stepwise);
  // Several paragraph styles in the chain can raise the stepwise revision more than once, the
  // flattened style at most once; the equality below would fail on that alone.
  stepwise.text.rev = flat.text.rev;
  RC_ASSERT(flat == stepwise);
}

}  // namespace
}  // namespace vt::doc
