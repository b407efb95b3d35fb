/*
 * Checks how a grid of guides is computed, counted and placed, from the bare arithmetic up to the
 * layout.createGuides command. Direct calls to grid_positions and guide_count pin down the
 * formula. Scripts then run commands on a Stage, most lines stating the result or error they must
 * give under $expect. A document is built completely before the Stage takes it over, and after
 * that it is read back through stage.doc(). The scripted cases also reopen the document and
 * compare its spreads, so a guide lost or altered on that path fails the test.
 */
#include "base/json.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/cmd/guides/guides.h"
#include "engine/session.h"
#include "engine/tests/layout_kit.h"

namespace vt::engine {
namespace {

using base::json::Value;
using layout_kit::Stage;
namespace guides = cmd::guides;

// Keeps the stored order of page.guides, so comparing the result with a literal list also checks
// the order in which the guides were added.
std::vector<double> positions(const doc::Page& page, doc::Orientation o) {
  std::vector<double> out;
  for (const doc::Guide& g : page.guides)
    if (g.orientation == o) out.push_back(g.position);
  return out;
}

/// One spread of `pages` pages of 1000 × 1000 pt.
doc::Document square(std::size_t pages) {
  doc::Document d = layout_kit::pages(1);
  doc::Spread& s = d.spread_mut(0);
  // The added pages are copies of page 0, id included, so the loop below must give every page a
  // fresh id.
  s.pages.resize(pages, s.pages[0]);
  for (std::size_t k = 0; k < pages; ++k) {
    s.pages[k].id = doc::PageId{d.alloc()};
    s.pages[k].width = 1000;
    s.pages[k].height = 1000;
  }
  // Comes last because the number of pages and their sizes must be final before the spread is laid
  // out again.
  s.relayout();
  return d;
}

TEST(GuideGrids, PositionsAndCounts) {
  // Two gutters of 12 leave 720 - 24 = 696 for three cells of 232. The first gutter runs from 36 +
  // 232 = 268 to 280, the second from 512 to 524.
  EXPECT_EQ(guides::grid_positions(3, 36, 756, 12).value(), (std::vector<double>{268, 280, 512, 524}));
  // With no gutter the two edges of a gap coincide and give a single guide: cells of 240, so 276
  // and 516.
  EXPECT_EQ(guides::grid_positions(3, 36, 756, 0).value(), (std::vector<double>{276, 516}));
  EXPECT_TRUE(guides::grid_positions(1, 0, 10, 5).value().empty());
  EXPECT_TRUE(guides::grid_positions(0, 0, 10, 5).value().empty());
  // Gutters wider than the span are placed by the same formula.
  EXPECT_EQ(guides::grid_positions(2, 0, 10, 20).value(), (std::vector<double>{-5, 15}));
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(guides::grid_positions(2, 0, inf, 1).error(), "guide geometry must be finite and within the supported range");
  // 1001 is one past the largest cell count, and it gets the same message as a bound that is not
  // finite.
  EXPECT_EQ(guides::grid_positions(1001, 0, 10, 1).error(), "guide geometry must be finite and within the supported range");
  // Both bounds are finite, but their distance of 2e308 overflows a double, which has a message of
  // its own.
  EXPECT_EQ(guides::grid_positions(2, -1e308, 1e308, 0).error(), "guide geometry is outside the supported range");
  EXPECT_EQ(guides::guide_count(0, 12), 0u);
  EXPECT_EQ(guides::guide_count(1, 12), 0u);
  EXPECT_EQ(guides::guide_count(3, 12), 4u);
  EXPECT_EQ(guides::guide_count(3, 0), 2u);
  // 999 gaps with two guides each.
  EXPECT_EQ(guides::guide_count(1000, 12), 1998u);
}

TEST(GuideGrids, Scenarios) {
  struct Case {
    const char* name;
    std::size_t pages;
    const char* script;
  };
  // A page gets (rows - 1) plus (columns - 1) guides, each term doubled when its gutter is not
  // zero, and the sum over the target pages may not pass 10000. A 1000 by 1000 grid gives 1998 +
  // 1998 = 3996 a page: 7992 on two pages fits, 11988 on three does not. On five pages 1998 + 3 =
  // 2001 a page makes 10005 and is refused, while 1998 + 2 = 2000 makes exactly 10000.
  const Case cases[] = {
      {"defaults and small grids", 2, R"~(
layout.createGuides {"$expect": {"result": {"guides": 0}}}
layout.createGuides {"rows": 1, "columns": 1, "$expect": {"result": {"guides": 0}}}
layout.createGuides {"columns": 3, "$expect": {"result": {"guides": 8}}}
layout.createGuides {"rows": 2, "rowGutter": 0, "$expect": {"result": {"guides": 2}}})~"},
      {"the limit by pages", 2, R"~(
layout.createGuides {"rows": 1000, "columns": 1000, "$expect": {"result": {"guides": 7992}}}
layout.createGuides {"rows": 1000, "columns": 1000, "page": 1, "removeExisting": true, "$expect": {"result": {"guides": 3996}}})~"},
      {"three pages pass the limit", 3, R"~(
layout.createGuides {"rows": 1000, "columns": 1000, "$expect": {"error": "invalid parameters for `layout.createGuides`: a single command may create at most 10000 guides"}}
layout.createGuides {"rows": 1000, "columns": 1000, "columnGutter": 0, "$expect": {"result": {"guides": 8991}}})~"},
      {"exactly the limit on five pages", 5, R"~(
layout.createGuides {"rows": 1000, "columns": 4, "columnGutter": 0, "$expect": {"error": "invalid parameters for `layout.createGuides`: a single command may create at most 10000 guides"}}
layout.createGuides {"rows": 1000, "columns": 3, "columnGutter": 0, "$expect": {"result": {"guides": 10000}}})~"},
      // 73 × 137 is the one way to 10,001 guides short of 137 pages: one past the limit exactly.
      {"one past the limit on 73 pages", 73, R"~(
layout.createGuides {"rows": 138, "rowGutter": 0, "$expect": {"error": "invalid parameters for `layout.createGuides`: a single command may create at most 10000 guides"}}
layout.createGuides {"rows": 137, "rowGutter": 0, "$expect": {"result": {"guides": 9928}}})~"},
      {"refusals", 2, R"~(
layout.createGuides {"rows": 1001, "$expect": {"error": "invalid parameters for `layout.createGuides`: `rows` must not exceed 1000"}}
layout.createGuides {"rows": 2.0, "$expect": {"error": "invalid parameters for `layout.createGuides`: `rows` must be an integer"}}
layout.createGuides {"columns": -1, "$expect": {"error": "invalid parameters for `layout.createGuides`: `columns` must be an integer"}}
layout.createGuides {"rowGutter": -1, "$expect": {"error": "invalid parameters for `layout.createGuides`: `rowGutter` must be between 0 and 1000000"}}
layout.createGuides {"columnGutter": 2000000, "$expect": {"error": "invalid parameters for `layout.createGuides`: `columnGutter` must be between 0 and 1000000"}}
layout.createGuides {"columnGutter": "1", "$expect": {"error": "invalid parameters for `layout.createGuides`: `columnGutter` must be a finite number"}}
layout.createGuides {"rowGutter": 1000000, "rows": 2, "$expect": {"result": {"guides": 4}}}
layout.createGuides {"page": 2, "$expect": {"error": "invalid parameters for `layout.createGuides`: no such page"}}
layout.createGuides {"page": -2, "$expect": {"error": "invalid parameters for `layout.createGuides`: `page` must be a non-negative integer"}}
layout.createGuides {"spread": 4, "$expect": {"error": "invalid parameters for `layout.createGuides`: no such spread"}})~"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a new document, while the lines of one script share it, so their order
    // matters.
    Stage stage(square(c.pages));
    auto again = layout_kit::run_and_reopen(stage, c.script);
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ(*again->spreads, *stage.doc().spreads);
  }
}

TEST(GuideGrids, GeometryOrderMirroringAndRemoval) {
  // Pages 100 × 200 with margins top 36, bottom 24, inside 10, outside 30: spread 1 holds a left
  // page (x 0-100) and a right page (x 100-200).
  doc::Document d = layout_kit::pages(3, true);
  for (std::size_t s = 0; s < 2; ++s)
    for (doc::Page& p : d.spread_mut(s).pages) p.margins = doc::Margins{.top = 36, .bottom = 24, .inside = 10, .outside = 30};
  // No orientation is set, and the guide counts as horizontal in the checks below. Its lock
  // matters for the removal at the end.
  doc::Guide locked;
  locked.position = 1;
  locked.locked = true;
  d.spread_mut(1).pages[0].guides = {locked};
  Stage stage(std::move(d));
  ASSERT_TRUE(stage(R"(layout.createGuides {"spread": 1, "rows": 2, "columns": 2, "rowGutter": 0, "columnGutter": 10})"));
  const doc::Page& left = stage.doc().spreads->at(1)->pages[0];
  const doc::Page& right = stage.doc().spreads->at(1)->pages[1];
  ASSERT_EQ(left.side, doc::PageSide::left);
  // Left page: outside on the left, x 30 to 90; right page: x 110 to 170. Rows: 36 to 176.
  EXPECT_EQ(positions(left, doc::Orientation::vertical), (std::vector<double>{55, 65}));
  // The inside margin is on the left of this page: 110 to 170 holds two cells of 25 around the
  // gutter of 10.
  EXPECT_EQ(positions(right, doc::Orientation::vertical), (std::vector<double>{135, 145}));
  EXPECT_EQ(positions(left, doc::Orientation::horizontal), (std::vector<double>{1, 106}));
  // Horizontal guides first, after what the page had.
  ASSERT_EQ(right.guides.size(), 3u);
  EXPECT_EQ(right.guides[0].orientation, doc::Orientation::horizontal);
  EXPECT_EQ(right.guides[2].orientation, doc::Orientation::vertical);
  ASSERT_TRUE(stage(R"(layout.createGuides {"spread": 1, "columns": 2, "columnGutter": 0, "fitTo": "page", "page": 1})"));
  // Fitting to the page ignores the margins: the middle of 100 to 200.
  EXPECT_EQ(stage.doc().spreads->at(1)->pages[1].guides.back().position, 150.0);
  ASSERT_TRUE(stage(R"(layout.createGuides {"spread": 1, "columns": 2, "columnGutter": 0, "fitTo": "Page", "page": 1})"));
  // The value is matched with its case: "Page" raises no error but fits to the margins, and the
  // middle of 110 to 170 is 140.
  EXPECT_EQ(stage.doc().spreads->at(1)->pages[1].guides.back().position, 140.0);

  // removeExisting takes locked guides of the target page and its selected guides only.
  ASSERT_TRUE(stage(R"(guide.select {"guides": [{"spread": 1, "page": 0, "index": 2}, {"spread": 1, "page": 1, "index": 0}]})"));
  // With rows and columns left at their defaults the command creates nothing, so this call only
  // removes.
  ASSERT_TRUE(stage(R"(layout.createGuides {"spread": 1, "page": 0, "removeExisting": true, "$expect": {"result": {"guides": 0}}})"));
  EXPECT_TRUE(stage.doc().spreads->at(1)->pages[0].guides.empty());
  // Three guides from the first command and one from each of the two fitTo commands.
  EXPECT_EQ(stage.doc().spreads->at(1)->pages[1].guides.size(), 5u);
  ASSERT_EQ(stage.state().selection.guides.size(), 1u);
  EXPECT_EQ(stage.state().selection.guides[0].page, 1u);
  EXPECT_TRUE(layout_kit::reopen(stage.doc()));
}

}  // namespace
}  // namespace vt::engine
