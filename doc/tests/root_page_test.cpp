/*
 * Checks the page geometry, guide rules and JSON form of a document's pages and spreads. Tests
 * build bare pages through two small helpers, set just the fields they need and compare results
 * with exact numbers. Geometry builds up in steps: margins cut a box out of the page, columns
 * divide that box, and a spread places pages side by side and measures across them. The side of a
 * page decides at which edge its inside and outside margins fall, so many cases repeat one setup
 * with the side changed. The JSON tests compare exact text and exact error messages, so rewording
 * either one breaks them.
 */
#include <gtest/gtest.h>

#include "base/json.h"
#include "doc/page.h"

namespace vt::doc {
namespace {

namespace json = base::json;

// Leaves margins, columns and the remaining fields at their defaults, so a test that depends on
// them must set them itself.
Page page_of(PageSide side, double x = 0.0, double width = 300.0, double height = 400.0) {
  Page p;
  p.side = side;
  p.x = x;
  p.width = width;
  p.height = height;
  return p;
}

// Pages keep the x they were given; nothing is laid out until a test calls relayout().
Spread spread_of(std::vector<Page> pages) {
  Spread s;
  s.pages = std::move(pages);
  return s;
}

TEST(RootPageTest, MarginBoxTakesInsideOnTheSpineSideAndNeverTurnsInsideOut) {
  Page left = page_of(PageSide::left, 100.0);
  // The order is top, bottom, inside, outside. A left page has its spine on the right, so the box
  // starts at 100 + 40 = 140 and ends at 400 - 10 = 390.
  left.margins = {20.0, 30.0, 10.0, 40.0};
  EXPECT_EQ(left.margin_rect(), (geom::Rect{140.0, 20.0, 390.0, 370.0}));
  Page right = left;
  right.side = PageSide::right;
  EXPECT_EQ(right.margin_rect().x0, 110.0);
  // A single page has no spine and is treated like a right page, with inside at its left edge.
  Page single = left;
  single.side = PageSide::single;
  EXPECT_EQ(single.margin_rect().x0, 110.0);

  Page tight = page_of(PageSide::single, 0.0, 100.0, 100.0);
  // Insets of 80 from both edges of a 100 wide page would cross, so the box collapses to zero size
  // instead of getting a negative one.
  tight.margins = Margins::uniform(80.0);
  const geom::Rect m = tight.margin_rect();
  EXPECT_EQ(m.width(), 0.0);
  EXPECT_EQ(m.height(), 0.0);
}

TEST(RootPageTest, CustomColumnPositionsApplyOnlyWhileValid) {
  // The last edge may miss the box width by a small tolerance: 200.005 passes for 200, but is too
  // far from 201. The fallback is equal columns, (201 - 12) / 2 = 94.5 each.
  Columns c{2, 12.0, std::vector<double>{0.0, 100.0, 112.0, 200.005}};
  EXPECT_TRUE(c.valid_positions(200.0));
  EXPECT_FALSE(c.valid_positions(201.0));
  EXPECT_EQ(c.edges(201.0), (std::vector<double>{0.0, 94.5, 106.5, 201.0}));
  // Valid positions are clamped into the box.
  EXPECT_EQ(c.edges(200.0), (std::vector<double>{0.0, 100.0, 112.0, 200.0}));

  const std::vector<std::vector<double>> invalid = {
      {0.0, 100.0, 90.0, 200.0},             // decreasing
      {0.5, 100.0, 112.0, 200.0},            // not starting at 0
      {0.0, 100.0, 112.0},                   // wrong length
      {0.0, std::nan(""), 112.0, 200.0},     // not finite
  };
  for (const auto& p : invalid) EXPECT_FALSE(page::valid_column_positions(p, 2, 200.0));
  // An empty list has the two edges per column that zero columns would need, yet a count of zero
  // is still refused.
  EXPECT_FALSE(page::valid_column_positions(std::vector<double>{}, 0, 200.0));

  // The margin box runs from 60 to 260. Column positions are relative to it, so the second
  // column's 112 becomes 172 on the spread.
  Page p = page_of(PageSide::single, 50.0, 220.0);
  p.margins = {0.0, 0.0, 10.0, 10.0};
  p.columns = Columns{2, 12.0, std::vector<double>{0.0, 100.0, 112.0, 200.0}};
  const auto rects = p.column_rects();
  ASSERT_EQ(rects.size(), 2u);
  EXPECT_EQ(rects[1], (geom::Rect{172.0, 0.0, 260.0, 400.0}));
}

TEST(RootPageTest, MirroringAndMovingGutters) {
  const Columns c{2, 12.0, std::vector<double>{0.0, 100.0, 112.0, 200.0}};
  // Each edge e becomes width - e and the order is reversed, which keeps the list ascending: 112
  // turns into 88 and 100 stays 100. Positions that don't fit the given width yield none.
  EXPECT_EQ(c.mirrored(200.0).positions, (std::vector<double>{0.0, 88.0, 100.0, 200.0}));
  EXPECT_FALSE(c.mirrored(300.0).positions);

  struct Case {
    double to;
    std::vector<double> expected;
  };
  // The gutter keeps its width of 12 and stops at its neighbours: a target of 195 is held at 188
  // so that its far edge lands on 200, and -20 is held at 0.
  const Case cases[] = {
      {150.0, {0.0, 150.0, 162.0, 200.0}},
      {195.0, {0.0, 188.0, 200.0, 200.0}},
      {-20.0, {0.0, 0.0, 12.0, 200.0}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.to);
    EXPECT_EQ(c.with_gutter_moved(0, 200.0, k.to), k.expected);
  }
  EXPECT_FALSE(c.with_gutter_moved(0, 200.0, std::nan("")));
  // Two columns have one gutter, so index 1 is out of range and gives no result.
  EXPECT_FALSE(c.with_gutter_moved(1, 200.0, 50.0));
}

TEST(RootPageTest, ColumnsTakenOverToTheOtherSideAreMirrored) {
  Page left = page_of(PageSide::left, 0.0, 240.0);
  left.margins = {0.0, 0.0, 30.0, 10.0};  // margin box 200 wide
  left.columns = Columns{2, 12.0, std::vector<double>{0.0, 100.0, 112.0, 200.0}};
  Page right = left;
  right.side = PageSide::right;
  EXPECT_EQ(right.columns_from(left).positions, (std::vector<double>{0.0, 88.0, 100.0, 200.0}));
  EXPECT_EQ(left.columns_from(left), left.columns);
  // Sameness is judged after mirroring. A plain copy of the left page's columns on a right page
  // therefore differs until columns_from() has converted them.
  EXPECT_FALSE(left.same_margins(right));
  right.columns = right.columns_from(left);
  EXPECT_TRUE(left.same_margins(right));
  EXPECT_TRUE(right.same_margins(left));
  right.margins.top = 1.0;
  EXPECT_FALSE(left.same_margins(right));
  // Edges of a box whose width is not a number fall back to a box of width 0.
  EXPECT_EQ(Columns{}.edges(std::nan("")), (std::vector<double>{0.0, 0.0}));
}

TEST(RootPageTest, EqualColumnsLimitTheCountAndNeverGoNegative) {
  const geom::Rect box{0.0, 0.0, 100.0, 50.0};
  // A count of 0 is raised to one column and a huge one is cut to k_max_columns, which bounds the
  // size of the result.
  EXPECT_EQ(page::column_rects(box, 0, 10.0).size(), 1u);
  EXPECT_EQ(page::column_rects(box, 100000, 0.0).size(), k_max_columns);
  // Two gutters of 200 exceed the 100 wide box, so the columns shrink to width 0.
  for (const geom::Rect& r : page::column_rects(box, 3, 200.0)) EXPECT_EQ(r.width(), 0.0);
  // The value is clamped between 0 and the limit, with NaN counted as 0.
  EXPECT_EQ(page::inside(std::nan(""), 10.0), 0.0);
  EXPECT_EQ(page::inside(12.0, 10.0), 10.0);
}

TEST(RootPageTest, SpreadLayoutSpineAndPageLookup) {
  // The right page is listed first on purpose: relayout() goes by side, not by list order, so the
  // left page gets x 0 and the right one starts at its width, 200.
  Spread rtl = spread_of({page_of(PageSide::right, 0, 300), page_of(PageSide::left, 0, 200)});
  rtl.relayout();
  EXPECT_EQ(rtl.pages[1].x, 0.0);
  EXPECT_EQ(rtl.pages[0].x, 200.0);
  Spread ltr = spread_of({page_of(PageSide::left, 7, 200), page_of(PageSide::right, 9, 300)});
  ltr.relayout();
  EXPECT_EQ(ltr.pages[0].x, 0.0);
  EXPECT_EQ(ltr.pages[1].x, 200.0);

  // The spine lies where left and right pages meet, at the middle of a single page, and at the
  // right edge when there is only a left page.
  EXPECT_EQ(ltr.spine_x(), 200.0);
  EXPECT_EQ(spread_of({page_of(PageSide::single, 0, 300)}).spine_x(), 150.0);
  EXPECT_EQ(spread_of({page_of(PageSide::left, 0, 300)}).spine_x(), 300.0);
  EXPECT_EQ(Spread{}.spine_x(), 0.0);

  // Positions beyond the spread go to the nearest page, and a shared edge belongs to the page on
  // its right. Only an empty spread has no answer.
  EXPECT_EQ(ltr.page_at_x(-50.0), 0u);
  EXPECT_EQ(ltr.page_at_x(199.9), 0u);
  EXPECT_EQ(ltr.page_at_x(200.0), 1u);
  EXPECT_EQ(ltr.page_at_x(900.0), 1u);
  EXPECT_FALSE(Spread{}.page_at_x(0.0));

  EXPECT_EQ(ltr.parent_page_for_side(PageSide::left), 0u);
  EXPECT_EQ(ltr.parent_page_for_side(PageSide::right), 1u);
  EXPECT_EQ(ltr.parent_page_for_side(PageSide::single), 0u);
  // The pair holds the leftmost page first, then the rightmost, as list indices.
  EXPECT_EQ(rtl.outer_page_indices(), (std::pair<std::size_t, std::size_t>{1, 0}));
}

TEST(RootPageTest, OutsetGrowsByInsideOrOutsideByTheOuterPagesSides) {
  Spread s = spread_of({page_of(PageSide::left, 0, 200), page_of(PageSide::right, 200, 200)});
  EXPECT_FALSE(s.outset_rect(Margins{}));
  EXPECT_FALSE(Spread{}.outset_rect(Margins::uniform(9.0)));
  EXPECT_EQ(s.outset_rect(Margins::uniform(9.0)), (geom::Rect{-9.0, -9.0, 409.0, 409.0}));
  // Both outer edges of a facing pair are outside edges, so 4 is added left and right while the
  // inside value 3 goes unused. A lone left page has its spine edge exposed and grows by 3 there.
  EXPECT_EQ(s.outset_rect({1.0, 2.0, 3.0, 4.0}), (geom::Rect{-4.0, -1.0, 404.0, 402.0}));
  Spread lefts = spread_of({page_of(PageSide::left, 0, 200)});
  EXPECT_EQ(lefts.outset_rect({0.0, 0.0, 3.0, 4.0}), (geom::Rect{-4.0, 0.0, 203.0, 400.0}));
  EXPECT_EQ(Spread{}.bounds(), geom::Rect{});
}

TEST(RootPageTest, GuidesFollowTheirLayer) {
  const std::vector<Layer> layers = {
      {LayerId{1}, "shown", {}, true, false, true, true, false},
      {LayerId{2}, "hidden", {}, false, false, true, true, false},
      {LayerId{3}, "locked", {}, true, true, true, true, false},
  };
  struct Case {
    std::optional<LayerId> layer;
    bool locked;
    bool visible;
    bool editable;
  };
  // A guide with no layer, or with an id not in the list such as 9, depends on its own lock alone.
  // Otherwise a hidden layer also blocks editing, and a locked layer leaves the guide visible but
  // not editable.
  const Case cases[] = {
      {std::nullopt, false, true, true}, {LayerId{1}, false, true, true},  {LayerId{1}, true, true, false},
      {LayerId{2}, false, false, false}, {LayerId{3}, false, true, false}, {LayerId{9}, false, true, true},
      {LayerId{9}, true, true, false},
  };
  for (const auto& c : cases) {
    Guide g;
    g.layer = c.layer;
    g.locked = c.locked;
    EXPECT_EQ(g.visible_in(layers), c.visible);
    EXPECT_EQ(g.editable_in(layers), c.editable);
  }
}

TEST(RootPageTest, PageStoredFormOmitsDefaultsAndReadsThemBack) {
  auto read = json::read_text<Page>(
      R"({"id": 3, "width": 612, "height": 792, "x": 0, "margins": {"top": 36, "bottom": 36, "inside": 36,
          "outside": 36}, "columns": {"count": 1, "gutter": 12}})");
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_EQ(read->side, PageSide::single);
  EXPECT_TRUE(read->show_parent_items);
  EXPECT_EQ(read->liquid, LiquidRule::off);
  // Side and showParentItems are written even at their default values, while other defaults such
  // as liquid are left out. Whole numbers read as doubles come back with ".0".
  EXPECT_EQ(json::to_text(*read, json::Style::compact),
            R"({"id":3,"width":612.0,"height":792.0,"x":0.0,"margins":{"top":36.0,"bottom":36.0,"inside":36.0,)"
            R"("outside":36.0},"columns":{"count":1,"gutter":12.0},"side":"single","showParentItems":true})");

  // Fields are moved away from their defaults, since a field lost in writing or reading would
  // otherwise return as its default and go unnoticed.
  Page full = *read;
  full.local_margins = true;
  full.parent = SpreadId{8};
  full.side = PageSide::left;
  full.overridden = {ItemId{4}};
  full.guides = {Guide{Orientation::vertical, 10.5, true, true, LayerId{2}, true}};
  full.show_parent_items = false;
  full.liquid = LiquidRule::re_center;
  full.show_parent_overlay = true;
  full.transition = PageTransition{TransitionKind::zoom_out, 2.5, true};
  full.view_rotation = 3;
  full.columns.positions = std::vector<double>{0.0, 540.0};
  const std::string text = json::to_text(full);
  auto back = json::read_text<Page>(text);
  ASSERT_TRUE(back) << back.error().message;
  EXPECT_EQ(*back, full);

  Spread s;
  s.id = SpreadId{5};
  s.pages = {full};
  s.parent = ParentInfo{"A", "Parent", SpreadId{6}};
  s.allow_shuffle = false;
  auto spread_back = json::read_text<Spread>(json::to_text(s));
  ASSERT_TRUE(spread_back) << spread_back.error().message;
  EXPECT_EQ(*spread_back, s);
  EXPECT_EQ(s.parent->label(), "A-Parent");
}

TEST(RootPageTest, PageRecordsRefuseMissingKeysAndUnknownMembers) {
  // Margins and columns are also accepted as arrays in field order, which keeps each row short and
  // leaves one mistake per row to cause the message.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"({"width": 1, "height": 1, "x": 0, "margins": [0, 0, 0, 0], "columns": [1, 12]})", "missing field `id`"},
      {R"({"id": 1, "height": 1, "x": 0, "margins": [0, 0, 0, 0], "columns": [1, 12]})", "missing field `width`"},
      {R"({"id": 1, "width": 1, "height": 1, "x": 0, "columns": [1, 12]})", "missing field `margins`"},
      {R"({"id": 1, "width": 1, "height": 1, "x": 0, "margins": {"top": 0, "bottom": 0, "inside": 0},
           "columns": [1, 12]})", "missing field `outside`"},
      {R"({"id": 1, "width": 1, "height": 1, "x": 0, "margins": [0, 0, 0, 0], "columns": [1, 12], "side": "middle"})",
       "unknown variant `middle`, expected one of `single`, `left`, `right`"},
      {R"({"id": 1, "width": 1, "height": 1, "x": 0, "margins": [0, 0, 0, 0], "columns": [1, 12],
           "liquid": "on"})",
       "unknown variant `on`, expected one of `off`, `scale`, `reCenter`, `guideBased`, `objectBased`, "
       "`controlledByParent`"},
      {R"({"id": 1, "width": 1, "height": 1, "x": 0, "margins": [0, 0, 0, 0], "columns": [1, 12],
           "viewRotation": 256})", "invalid value: integer `256`, expected u8"},
      {R"({"id": 1, "width": null, "height": 1, "x": 0, "margins": [0, 0, 0, 0], "columns": [1, 12]})",
       "invalid type: null, expected f64"},
  };
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(text);
    auto r = json::read_text<Page>(text);
    // Stops the test here on an unexpected success, because there would be no error to read below.
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, message);
  }
  auto g = json::read_text<Guide>(R"({"orientation": "diagonal", "position": 1})");
  ASSERT_FALSE(g);
  // With just two variants the message says "expected a or b" rather than "expected one of".
  EXPECT_EQ(g.error().message, "unknown variant `diagonal`, expected `horizontal` or `vertical`");
  auto t = json::read_text<PageTransition>(R"({"duration": 2})");
  ASSERT_FALSE(t);
  EXPECT_EQ(t.error().message, "missing field `kind`");
  auto sp = json::read_text<Spread>(R"({"id": 1})");
  ASSERT_FALSE(sp);
  EXPECT_EQ(sp.error().message, "missing field `pages`");
}

TEST(RootPageTest, LabelsAndNames) {
  EXPECT_EQ(transition_label(TransitionKind::zoom_in), "Zoom In");
  EXPECT_EQ(transition_label(TransitionKind::blinds), "Blinds");
  EXPECT_EQ(debug_text(Orientation::vertical), "Vertical");
  EXPECT_EQ(json::to_text(TransitionKind::zoom_out), "\"zoomOut\"");
}

}  // namespace
}  // namespace vt::doc
