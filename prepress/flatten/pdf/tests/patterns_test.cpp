/*
 * Reads pages filled with tiling patterns and checks whether a pattern is copied as vector tiles,
 * drawn into one image, or left out and counted as failed. tiled builds such a page, and several
 * tests place the cell, the steps or the filled area on either side of a limit. The counters of
 * the read tell which way was taken, count_images confirms it in the items, and
 * expect_drawn_like_mutool checks the look. tile_range, tested on its own, gives the columns and
 * rows that meet an area.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cmath>
#include <string>
#include <vector>

#include "prepress/flatten/pdf/patterns.h"
#include "prepress/flatten/pdf/tests/reader_kit.h"

namespace vt::prepress::flatten::pdf {
namespace {

using namespace test_kit;

std::string stream(const std::string& dict, const std::string& content) {
  return fmt::format("<< {} /Length {} >>\nstream\n{}\nendstream", dict, content.size(), content);
}

// A page filling `area` (content drawing the shape) with tiling pattern /P, object 5.
std::string tiled(const std::string& fill, const std::string& pattern, const std::string& cell,
                  const std::string& before = "") {
  // `before` runs ahead of the pattern's colour operators, so a caller can save a graphics state
  // there that `fill` restores. /GS is on hand for shapes that `fill` draws over the pattern.
  return page(before + "/Pattern cs /P scn " + fill, "<< /Pattern << /P 5 0 R >> /ExtGState << /GS << /ca 0.5 >> >> >>",
              {stream("/PatternType 1 /TilingType 1 /Resources << >> " + pattern, cell)});
}

std::size_t count_images(const std::vector<Item>& items) {
  std::size_t n = 0;
  for (const auto& it : items) {
    if (std::holds_alternative<ImageItem>(it)) ++n;
    else if (const auto* g = std::get_if<GroupItem>(&it)) n += count_images(g->items);
  }
  return n;
}

TEST(Patterns, TileRangesCoverTheAreaAndRefuseWhatCannotBeCounted) {
  struct Case {
    const char* name;
    ::vt::geom::Rect area, cell;
    double xstep, ystep;
    std::optional<TileRange> want;
  };
  // Column k is the cell moved by k × xstep, and a shared edge counts as touching: column -1 spans
  // -10 to 0 and column 5 spans 50 to 60, so both meet the area 0 to 50. Both ends of a range are
  // included. The last case therefore has 999,999,997 + 2 = 999,999,999 columns, one below the
  // limit.
  const Case cases[] = {
      {"cells touching the area count", {0, 0, 50, 30}, {0, 0, 10, 10}, 10, 10, TileRange{-1, 5, -1, 3}},
      {"a cell away from the origin", {0, 0, 50, 30}, {20, 20, 30, 30}, 10, 10, TileRange{-3, 3, -3, 1}},
      {"negative steps swap the bounds", {0, 0, 50, 30}, {0, 0, 10, 10}, -10, -10, TileRange{-5, 1, -3, 1}},
      {"a zero step", {0, 0, 50, 30}, {0, 0, 10, 10}, 0, 10, std::nullopt},
      {"an infinite area", {0, 0, INFINITY, 30}, {0, 0, 10, 10}, 10, 10, std::nullopt},
      {"1e9 columns or more", {0, 0, 1e9, 30}, {0, 0, 1, 1}, 1, 10, std::nullopt},
      {"just under 1e9 columns", {0, 0, 1e9 - 3, 30}, {0, 0, 1, 1}, 1, 10, TileRange{-1, 999'999'997, 0, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = tile_range(c.area, c.cell, c.xstep, c.ystep);
    ASSERT_EQ(r.has_value(), c.want.has_value());
    if (!r) continue;
    EXPECT_EQ(r->col0, c.want->col0);
    EXPECT_EQ(r->col1, c.want->col1);
    EXPECT_EQ(r->row0, c.want->row0);
    EXPECT_EQ(r->row1, c.want->row1);
  }
}

TEST(Patterns, TilingPatternsRepeatTheirCellAsVectorsDrawnLikeMutool) {
  struct Case {
    const char* name;
    std::string pdf;
    int tolerance = 2;
    /// The interpreter draws a pattern whose area lies in one cell as that cell, clipped, and
    /// repeats nothing.
    bool repeated = true;
  };
  // The cell that reaches past its box paints from -5 to 15, and the box cuts it at 0. The
  // uncoloured cell sets yellow itself, yet the magenta given with scn must win. The area from 22
  // to 32 lies inside the single cell from 20 to 40, so nothing is repeated there.
  const Case cases[] = {
      {"a coloured cell",
       tiled("20 10 150 80 re f", "/PaintType 1 /BBox [0 0 20 20] /XStep 20 /YStep 20",
             "0 0 0 1 k 0 0 10 10 re f 1 0 0 0 k 10 10 10 10 re f")},
      // The interpreter draws a turned cell on a raster of its own and places that: edges inside
      // the cell come out a few levels apart.
      {"a turned and moved cell",
       tiled("20 10 150 80 re f",
             "/PaintType 1 /BBox [0 0 20 20] /XStep 25 /YStep 30 /Matrix [0.8 0.6 -0.6 0.8 7 3]",
             "0 1 0 0 k 0 0 10 10 re f"),
       12},
      {"a cell reaching past its box",
       tiled("20 10 150 80 re f",
             "/PaintType 1 /BBox [0 0 20 20] /XStep 25 /YStep 30",
             "0 1 0 0 k -5 -5 20 20 re f")},
      {"an uncoloured cell in the fill colour",
       page("/PCS cs 0 1 0 0 /P scn 20 10 150 80 re f",
            "<< /Pattern << /P 5 0 R >> /ColorSpace << /PCS [/Pattern /DeviceCMYK] >> >>",
            {stream("/PatternType 1 /PaintType 2 /TilingType 1 /Resources << >> /BBox [0 0 16 16] /XStep 16 "
                    "/YStep 16",
                    "0 0 1 0 k 2 2 8 8 re f")})},
      {"an area inside one cell",
       tiled("22 22 10 10 re f", "/PaintType 1 /BBox [0 0 20 20] /XStep 20 /YStep 20",
             "0 0 0 1 k 0 0 10 10 re f 1 0 0 0 k 10 10 10 10 re f"),
       2, false},
      {"a cell filled with a pattern of its own",
       page("/Pattern cs /P scn 20 10 150 80 re f", "<< /Pattern << /P 5 0 R >> >>",
            {stream("/PatternType 1 /PaintType 1 /TilingType 1 /Resources << /Pattern << /Q 6 0 R >> >> "
                    "/BBox [0 0 40 40] /XStep 40 /YStep 40",
                    "/Pattern cs /Q scn 0 0 30 30 re f"),
             stream("/PatternType 1 /PaintType 1 /TilingType 1 /Resources << >> /BBox [0 0 6 6] /XStep 6 "
                    "/YStep 6",
                    "0 0 0 1 k 0 0 3 3 re f")})},
      {"under a transparent shape",
       tiled("20 10 150 80 re f /GS gs 0 1 0 0 k 40 20 60 60 re f",
             "/PaintType 1 /BBox [0 0 20 20] /XStep 20 /YStep 20", "0 0 0 1 k 0 0 10 10 re f")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = read_pdf(c.pdf);
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(r->second.replicated_tiles > 0, c.repeated);
    // The drawing comparison alone would not do: an image of the pattern could look right and
    // still have lost the vectors.
    EXPECT_EQ(r->second.rasterised_patterns, 0u);
    EXPECT_EQ(count_images(r->first.items), 0u);
    expect_drawn_like_mutool(c.pdf, c.tolerance);
  }
}

// A cell of 20 points holding a disc drawn as one polygon of `corners` corners.
std::string disc_cell(int corners) {
  std::string c = "0 0 0 1 k 18 10 m\n";
  // The move to (18, 10) is corner 0, so the loop starts at 1. A radius of 8 around (10, 10) keeps
  // the disc inside the 20-point box. At 22,220 corners neighbours are about 0.0023 points apart,
  // which four decimals still tell apart.
  for (int i = 1; i < corners; ++i) {
    const double a = 2 * M_PI * i / corners;
    c += fmt::format("{:.4f} {:.4f} l\n", 10 + 8 * std::cos(a), 10 + 8 * std::sin(a));
  }
  return c + "h f";
}

// The budget counts path elements, not items: 45 tiles of a one-item cell of n + 2 elements are
// copied while 45 × (n + 2) stays within 1,000,000, else drawn as an image; both like mutool.
TEST(Patterns, CellsOfManyPathElementsRasteriseBeyondTheVectorBudget) {
  struct Case {
    int corners;
    bool vectors;
  };
  // The fill spans 20 to 170 by 10 to 90 and meets 9 columns and 5 rows, hence 45 tiles. 45 ×
  // 22,222 = 999,990 fits the budget; 45 × 22,223 = 1,000,035 does not.
  for (const auto& c : {Case{22'220, true}, Case{22'221, false}}) {
    SCOPED_TRACE(c.corners);
    const auto pdf = tiled("20 10 150 80 re f", "/PaintType 1 /BBox [0 0 20 20] /XStep 20 /YStep 20",
                           disc_cell(c.corners));
    const auto r = read_pdf(pdf);
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(r->second.replicated_tiles, c.vectors ? 45u : 0u);
    EXPECT_EQ(r->second.rasterised_patterns, c.vectors ? 0u : 1u);
    EXPECT_EQ(count_images(r->first.items), c.vectors ? 0u : 1u);
    expect_drawn_like_mutool(pdf);
  }
}

// Cells that only touch the edge count too: 0 to 98 meets columns -1 to 98, which is 100. A height
// of 99 gives 101 rows and 10,100 tiles; none is copied then, and the expected 0 also selects the
// rasterised outcome.
TEST(Patterns, AtMost10000TilesAreCopiedMoreAreRasterised) {
  // Cells of a point: 100 columns and 100 rows, then one row more.
  for (const auto& [fill, tiles] : {std::pair{"0 0 98 98 re f", 10'000u}, std::pair{"0 0 98 99 re f", 0u}}) {
    SCOPED_TRACE(fill);
    const auto r = read_pdf(tiled(fill, "/PaintType 1 /BBox [0 0 1 1] /XStep 1 /YStep 1", "0 0 0 1 k 0 0 1 1 re f"));
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(r->second.replicated_tiles, tiles);
    EXPECT_EQ(r->second.rasterised_patterns, tiles ? 0u : 1u);
  }
}

// 20,604 cells of a point under a half-opaque shape: one image, drawn like mutool.
TEST(Patterns, APatternOfTwentyThousandTilesUnderAShadowIsOneImage) {
  // The q in `before` and the Q after the first fill drop the pattern colour before the shape is
  // drawn. Touching cells make columns -1 to 200 and rows -1 to 100: 202 × 102 = 20,604.
  const auto pdf = tiled("0 0 200 100 re f Q q /GS gs 0 0 0 1 k 30 20 80 50 re f",
                         "/PaintType 1 /BBox [0 0 1 1] /XStep 1 /YStep 1", "0.2 0.6 0 0 k 0 0 1 1 re f", "q ");
  const auto r = read_pdf(pdf);
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(r->second.rasterised_patterns, 1u);
  EXPECT_EQ(r->second.replicated_tiles, 0u);
  EXPECT_EQ(count_images(r->first.items), 1u);
  expect_drawn_like_mutool(pdf);
}

// Cells of 99.5 steps wide overlap 100 × 100 deep and rasterise; of 100, 101 × 101 and are left out.
TEST(Patterns, RasterisedPatternsOverlapAtMost10000CellsAPoint) {
  // The matrix shrinks a step to 0.01 point, so the filled point is 100 steps across. Cells this
  // wide meet it in 200 or more columns and as many rows, far beyond the 10,000 tiles that may be
  // copied.
  for (const auto& [box, failed] : {std::pair{"99.5", false}, std::pair{"100", true}}) {
    SCOPED_TRACE(box);
    const auto r = read_pdf(tiled("0 0 1 1 re f",
                                  fmt::format("/PaintType 1 /BBox [0 0 {0} {0}] /XStep 1 /YStep 1 "
                                              "/Matrix [0.01 0 0 0.01 0 0]",
                                              box),
                                  "0 0 0 1 k 0 0 0.5 0.5 re f"));
    ASSERT_TRUE(r) << r.error().text();
    // A pattern that overlaps too deeply does not fail the read: it is counted and leaves no image
    // behind.
    EXPECT_EQ(r->second.failed_patterns, failed ? 1u : 0u);
    EXPECT_EQ(r->second.rasterised_patterns, failed ? 0u : 1u);
    EXPECT_EQ(count_images(r->first.items), failed ? 0u : 1u);
  }
}

std::optional<ImageItem> first_image(const std::vector<Item>& items) {
  for (const auto& it : items) {
    if (const auto* im = std::get_if<ImageItem>(&it)) return *im;
    if (const auto* g = std::get_if<GroupItem>(&it))
      if (auto found = first_image(g->items)) return found;
  }
  return std::nullopt;
}

// A point of the area sampled 10,000 cells deep: the area holds at most 2^26 / 10,000 = 6,710
// pixels. At 81 pixels a point it is 81 × 81 = 6,561 pixels as asked; at 100 it is lowered to fit.
TEST(Patterns, ARasterisedAreaKeepsWithinItsPixelBudget) {
  const auto pdf = tiled("0 0 1 1 re f", "/PaintType 1 /BBox [0 0 99.5 99.5] /XStep 1 /YStep 1 /Matrix [0.01 0 0 0.01 0 0]",
                         "0 0 0 1 k 0 0 0.5 0.5 re f");
  for (const auto& [per_point, lowered] : {std::pair{81, false}, std::pair{100, true}}) {
    SCOPED_TRACE(per_point);
    ReadOptions options;
    // At 72 points to the inch, 81 pixels a point is a resolution of 5,832, and 100 is 7,200,
    // which would ask for 10,000 pixels.
    options.resolution = float(72 * per_point);
    const auto r = read_pdf(pdf, options);
    ASSERT_TRUE(r) << r.error().text();
    ASSERT_EQ(r->second.rasterised_patterns, 1u);
    const auto image = first_image(r->first.items);
    ASSERT_TRUE(image);
    const std::size_t pixels = std::size_t(image->width) * image->height;
    EXPECT_LE(pixels, 6'710u);
    // The lower bound limits the reduction: the size may drop to fit the budget, but not to
    // something much coarser.
    if (lowered) EXPECT_GT(pixels, 6'000u);
    else EXPECT_EQ(pixels, 6'561u);
  }
}

}  // namespace
}  // namespace vt::prepress::flatten::pdf
