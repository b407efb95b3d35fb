// Strokes and fills of imported tables: alternating row fills and strokes as the table style's
// pattern with the table element's own settings laid over it, and which of two cells' edge strokes
// draws on the edge they share.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "compose/table.h"
#include "idml/import/importer.h"

namespace vt::idml::import {
namespace {

using xml::El;

// One RootTableStyleGroup holding the style that grid_table applies by its Self name. The Start
// values end up as the first run of the pattern and the End values as the next, and tints are
// percentages, so 30 is read as 0.3.
std::vector<El> grid_style() {
  std::vector<El> out;
  out.push_back(El::make("RootTableStyleGroup").attr("Self", "tg").child(
      El::make("TableStyle").attr("Self", "TableStyle/Grid").attr("Name", "Grid")
          .attr("StartRowFillCount", "2").attr("StartRowFillColor", "Color/Black").attr("StartRowFillTint", "30")
          .attr("EndRowFillCount", "3").attr("EndRowFillColor", "Color/Paper").attr("EndRowFillTint", "10")
          .attr("SkipFirstAlternatingFillRows", "1")
          .attr("StartRowStrokeCount", "2").attr("StartRowStrokeWeight", "2").attr("StartRowStrokeColor", "Color/Black")
          .attr("EndRowStrokeCount", "3").attr("EndRowStrokeWeight", "0.5").attr("EndRowStrokeTint", "50")));
  return out;
}

// Rows and two columns without cells, as the row pattern needs none. The element states one fill
// setting of its own, EndRowFillTint 60, so the expected 0.6 can only come from the table, while
// the counts and colours have to come through AppliedTableStyle.
El grid_table(std::size_t rows) {
  El t = El::make("Table").attr("Self", "tb").attr("AppliedTableStyle", "TableStyle/Grid").attr("EndRowFillTint", "60");
  for (std::size_t r = 0; r < rows; ++r) t.push(El::make("Row").attr("Name", fmt::format("{}", r)));
  for (int c = 0; c < 2; ++c) t.push(El::make("Column").attr("Name", fmt::format("{}", c)));
  return t;
}

TEST(IdmlTableStrokes, AlternatingRowFillsAndStrokesEveryTwoAndThreeRowsFromTheStyleAndTheTable) {
  std::vector<El> styles = grid_style();
  Importer im({}, {});
  // The styles go in before the table, because the table finds TableStyle/Grid among what this run
  // has read.
  ASSERT_TRUE(im.run(styles));
  const auto t = im.table(grid_table(12), "story st");
  ASSERT_TRUE(t);
  ASSERT_TRUE(t->options.alt_rows);
  const doc::AltFills& fills = *t->options.alt_rows;
  EXPECT_EQ(fills.first, 2u);
  EXPECT_EQ(fills.first_color, "[Black]");
  EXPECT_FLOAT_EQ(fills.first_tint, 0.3f);
  EXPECT_EQ(fills.next, 3u);
  EXPECT_EQ(fills.next_color, "[Paper]");
  EXPECT_FLOAT_EQ(fills.next_tint, 0.6f) << "the table's own tint over the style's";
  EXPECT_EQ(fills.skip_first, 1u);
  // Body rows after the skipped first one: two dark, three light, two dark, …
  std::string pattern;
  // The cycle is 2 + 3 = 5 rows long and starts after the skipped row, so row r takes the first
  // fill when (r - 1) % 5 is below 2. Row 5 gives 4 and is light, row 6 gives 0 and is dark again,
  // and row 11 gives 0 as well.
  for (std::uint64_t r = 0; r < 12; ++r) {
    const auto f = fills.fill_for(r, 12);
    // Any colour but [Black] shows as P, so the string proves the run lengths, and the colour
    // names rest on the checks above.
    pattern += !f ? '-' : f->color == "[Black]" ? 'B' : 'P';
  }
  EXPECT_EQ(pattern, "-BBPPPBBPPPB");
  ASSERT_TRUE(t->options.row_strokes);
  const doc::AltStrokes& strokes = *t->options.row_strokes;
  EXPECT_EQ(strokes.first, 2u);
  EXPECT_EQ(strokes.next, 3u);
  EXPECT_EQ(strokes.first_stroke.weight, 2.0);
  EXPECT_EQ(strokes.first_stroke.color, "[Black]");
  EXPECT_EQ(strokes.next_stroke.weight, 0.5);
  EXPECT_FLOAT_EQ(strokes.next_stroke.tint, 0.5f);
  EXPECT_FALSE(strokes.uniform_stroke()) << "two strokes that draw differently";
  EXPECT_TRUE(im.warnings.entries().empty());
}

El cell(std::string_view name, std::vector<std::pair<std::string_view, std::string_view>> attrs) {
  El c = El::make("Cell").attr("Name", name);
  for (const auto& [k, v] : attrs) c.set(k, v);
  return c;
}

TEST(IdmlTableStrokes, ASharedEdgeDrawsTheStrokeItsPrioritiesAndSettingsPick) {
  // Two rows of three cells; sides are 0 top, 1 left, 2 bottom, 3 right.
  El t = El::make("Table").attr("Self", "tb");
  for (int r = 0; r < 2; ++r) t.push(El::make("Row").attr("Name", fmt::format("{}", r)));
  for (int c = 0; c < 3; ++c) t.push(El::make("Column").attr("Name", fmt::format("{}", c)));
  // Cells are named column first. Without priorities a tie goes to the right or lower cell, so the
  // first and last edges show the priorities were read.
  t.push(cell("0:0", {{"RightEdgeStrokeWeight", "1"}, {"RightEdgeStrokePriority", "3"}}));
  // The right edge has a weight but no priority, and 2:0 says nothing of its left edge, so this
  // cell wins that edge by stating a stroke at all.
  t.push(cell("1:0", {{"LeftEdgeStrokeWeight", "4"}, {"LeftEdgeStrokePriority", "1"}, {"RightEdgeStrokeWeight", "2"}}));
  t.push(cell("2:0", {{"BottomEdgeStrokeWeight", "0.5"}, {"BottomEdgeStrokePriority", "4"}}));
  // A weight of 0 is still a stated stroke. Its priority 2 equals that of 1:1, which leaves
  // visibility to settle the edge.
  t.push(cell("0:1", {{"RightEdgeStrokeWeight", "0"}, {"RightEdgeStrokePriority", "2"}}));
  t.push(cell("1:1", {{"LeftEdgeStrokeWeight", "3"}, {"LeftEdgeStrokePriority", "2"}}));
  t.push(cell("2:1", {{"TopEdgeStrokeWeight", "6"}}));
  Importer im({}, {});
  const auto table = im.table(t, "story st");
  ASSERT_TRUE(table);
  // Takes the row before the column, the reverse of the cell names: the cell named 2:0 is ref(0,
  // 2).
  const auto ref = [&](std::size_t r, std::size_t c) { return compose::table::CellRef{r, c, table->cell(r, c)}; };
  struct Case {
    const char* edge;
    compose::table::CellRef a, b;
    std::size_t side_a, side_b;
    std::size_t owner_row, owner_col;
    double weight;
  };
  const std::vector<Case> cases = {
      {"the higher priority, though thinner", ref(0, 0), ref(0, 1), 3, 1, 0, 0, 1.0},
      {"the side that states a stroke over one that does not", ref(0, 1), ref(0, 2), 3, 1, 0, 1, 2.0},
      {"equal priorities: the visible stroke", ref(1, 0), ref(1, 1), 3, 1, 1, 1, 3.0},
      {"across rows: the priority over the heavier stroke", ref(0, 2), ref(1, 2), 2, 0, 0, 2, 0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    const compose::table::BoundaryStroke drawn = compose::table::boundary_stroke(*table, c.a, c.b, c.side_a, c.side_b, std::nullopt);
    // The owner's row and column are compared only once the stroke is known to come from a cell.
    ASSERT_EQ(drawn.from, compose::table::BoundaryStroke::From::cell);
    EXPECT_EQ(drawn.row, c.owner_row);
    EXPECT_EQ(drawn.col, c.owner_col);
    EXPECT_EQ(drawn.stroke.weight, c.weight);
  }
}

}  // namespace
}  // namespace vt::idml::import
