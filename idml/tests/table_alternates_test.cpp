// Alternating row fills and strokes of an imported table: the table style's pattern with the
// table element's own settings laid over it.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "idml/import/importer.h"

namespace vt::idml::import {
namespace {

using xml::El;

// Checks that alternating row fills and strokes survive import when a table style sets the pattern
// and the table overrides part of it. The style list goes through the importer first, then a table
// naming that style by its `Self` is read with the same importer. The resulting options are
// checked field by field, and the fills row by row as well.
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

El grid_table(std::size_t rows) {
  // The tint of 60 here competes with the style's 10; every other alternating setting is left to
  // the style.
  El t = El::make("Table").attr("Self", "tb").attr("AppliedTableStyle", "TableStyle/Grid").attr("EndRowFillTint", "60");
  for (std::size_t r = 0; r < rows; ++r) t.push(El::make("Row").attr("Name", fmt::format("{}", r)));
  for (int c = 0; c < 2; ++c) t.push(El::make("Column").attr("Name", fmt::format("{}", c)));
  return t;
}

TEST(IdmlTableAlternates, RowFillsAndStrokesEveryTwoAndThreeRowsFromTheStyleAndTheTable) {
  std::vector<El> styles = grid_style();
  Importer im({}, {});
  // Must precede `im.table`, since the table only refers to the style by id.
  ASSERT_TRUE(im.run(styles));
  const auto t = im.table(grid_table(12), "story st");
  ASSERT_TRUE(t);
  ASSERT_TRUE(t->options.alt_rows);
  const doc::AltFills& fills = *t->options.alt_rows;
  EXPECT_EQ(fills.first, 2u);
  EXPECT_EQ(fills.first_color, "[Black]");
  // Tints are percentages in the source and fractions in the model: 30 becomes 0.3.
  EXPECT_FLOAT_EQ(fills.first_tint, 0.3f);
  EXPECT_EQ(fills.next, 3u);
  EXPECT_EQ(fills.next_color, "[Paper]");
  EXPECT_FLOAT_EQ(fills.next_tint, 0.6f) << "the table's own tint over the style's";
  EXPECT_EQ(fills.skip_first, 1u);
  // Body rows after the skipped first one: two dark, three light, two dark, …
  std::string pattern;
  for (std::uint64_t r = 0; r < 12; ++r) {
    const auto f = fills.fill_for(r, 12);
    // `P` stands for any fill that isn't black, so the `[Paper]` name rests on the `next_color`
    // check above.
    pattern += !f ? '-' : f->color == "[Black]" ? 'B' : 'P';
  }
  // Row 0 is skipped, then the cycle of five starts at row 1: rows 1-2 dark, 3-5 light, 6-7 dark,
  // 8-10 light, and row 11 begins a third cycle cut off by the table's end.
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

}  // namespace
}  // namespace vt::idml::import
