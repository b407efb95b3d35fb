#include <gtest/gtest.h>

#include <cmath>

#include "geom/shapes.h"
#include "render/color.h"
#include "render/renderer.h"
#include "render/tests/render_fixtures.h"

namespace vt::render {
namespace {

using namespace test;

void expect_near(const Pixel& got, const Pixel& want, int tolerance = 1) {
  for (int c = 0; c < 4; ++c) EXPECT_NEAR(got[c], want[c], tolerance) << "channel " << c;
}

struct DrawTest : ::testing::Test {
  FakeComposer composer;
  compose::cache::Cache cache{composer.seams()};
  Renderer renderer;
  void SetUp() override { renderer.set_threads(0); }

  /// The spread at 1 px/pt, its origin at device (50, 25), in a 200 × 150 pixmap.
  Rendered draw(const doc::Document& d, const RenderOptions& o = {}, doc::SpreadRef ref = doc::SpreadRef::doc_spread(0)) {
    const Placed placed{ref, {}};
    auto out = renderer.render(d, cache, std::span(&placed, 1), 200, 150, geom::Affine::translate({50, 25}), o);
    EXPECT_TRUE(out);
    return out ? std::move(*out) : Rendered{};
  }
  /// The pixel at spread point (x, y).
  static Pixel spread_px(const Rendered& r, double x, double y) {
    return at(r, static_cast<std::uint32_t>(x + 50), static_cast<std::uint32_t>(y + 25));
  }
};

TEST_F(DrawTest, FillsStrokesPaperPasteboardHiddenLayersAndFrameClips) {
  doc::Item stroked = rect_item(11, {50, 10, 90, 40}, "[None]");
  stroked.stroke = doc::Stroke{};
  doc::Stroke& stroke = stroked.stroke.make_mut();
  stroke.swatch = "Blue";
  stroke.weight = 4;
  doc::Item hidden_layer = rect_item(12, {10, 50, 40, 90}, "Green", kBottom);
  // A frame holding a red bar twice its width: only the part inside the frame shows.
  doc::Item frame = rect_item(13, {50, 50, 90, 90}, "[None]");
  frame.content.kind = doc::Content::Group{{base::Shared<doc::Item>(rect_item(14, {30, 60, 130, 80}, "Red"))}};
  doc::Document d = document({spread(1, {page(0, 100, 100)}, {rect_item(10, {10, 10, 40, 40}, "Red"), stroked,
                                                                hidden_layer, frame})});
  d.layer_mut(kBottom)->visible = false;

  const Rendered r = draw(d);
  EXPECT_EQ(spread_px(r, 25, 25), kRed);    // fill
  EXPECT_EQ(spread_px(r, 50, 25), kBlue);   // centred stroke on the left edge
  EXPECT_EQ(spread_px(r, 51, 25), kBlue);
  EXPECT_EQ(spread_px(r, 53, 25), kWhite);  // beyond half the weight inside
  EXPECT_EQ(spread_px(r, 70, 25), kWhite);  // no fill
  EXPECT_EQ(spread_px(r, 25, 70), kWhite);  // hidden layer
  EXPECT_EQ(spread_px(r, 70, 70), kRed);    // nested item inside its frame
  EXPECT_EQ(spread_px(r, 45, 70), kWhite);  // clipped left of the frame
  EXPECT_EQ(spread_px(r, 95, 70), kWhite);  // clipped right of it, still on paper
  EXPECT_EQ(spread_px(r, 120, 70), kClear); // pasteboard, and clipped
  EXPECT_EQ(spread_px(r, -20, 50), kClear);
  EXPECT_EQ(spread_px(r, 5, 95), kWhite);   // page

  // The same with a background and the layer shown.
  d.layer_mut(kBottom)->visible = true;
  RenderOptions o;
  o.background = std::array<std::uint8_t, 4>{0, 0, 0, 255};
  const Rendered b = draw(d, o);
  EXPECT_EQ(spread_px(b, 25, 70), kGreen);
  EXPECT_EQ(spread_px(b, -20, 50), (Pixel{0, 0, 0, 255}));
  EXPECT_EQ(spread_px(b, 120, 70), (Pixel{0, 0, 0, 255}));
  EXPECT_EQ(renderer.stats().items, 5u);
}

TEST_F(DrawTest, EachPlacedSpreadGoesThroughItsPlacementThenTheView) {
  const doc::Document d = document({spread(1, {page(0, 40, 40)}, {rect_item(10, {10, 10, 30, 30}, "Red")}),
                                    spread(2, {page(0, 40, 40)}, {rect_item(11, {10, 10, 30, 30}, "Blue")})});
  const Placed placed[] = {{doc::SpreadRef::doc_spread(0), {}},
                           {doc::SpreadRef::doc_spread(1), geom::Affine::translate({50, 0})}};
  auto r = renderer.render(d, cache, placed, 200, 100, geom::Affine::scale(2), {});
  ASSERT_TRUE(r);
  EXPECT_EQ(at(*r, 40, 40), kRed);
  EXPECT_EQ(at(*r, 140, 40), kBlue);  // (50 + 20) × 2
  EXPECT_EQ(at(*r, 90, 40), kClear);  // between the spreads
  EXPECT_EQ(at(*r, 105, 10), kWhite); // the second spread's paper
}

TEST_F(DrawTest, LayersDrawBottomFirstAndPreviewDropsWhatDoesNotPrint) {
  // The bottom layer's item is later in the list, yet the top layer covers it.
  doc::Item nonprinting = rect_item(12, {60, 10, 90, 40}, "Blue");
  nonprinting.nonprinting = true;
  doc::Item field = rect_item(13, {10, 60, 40, 90}, "[None]");
  field.extras.make_mut().form_field = doc::FormField{};
  doc::Document d = document({spread(1, {page(0, 100, 100)}, {rect_item(10, {10, 10, 40, 40}, "Red"),
                                                                rect_item(11, {20, 20, 50, 50}, "Green", kBottom),
                                                                nonprinting, field})});
  const Rendered r = draw(d);
  EXPECT_EQ(spread_px(r, 30, 30), kRed);
  EXPECT_EQ(spread_px(r, 45, 45), kGreen);
  EXPECT_EQ(spread_px(r, 75, 25), kBlue);
  // The indicator: 0xFF8C50 at 40/255 over white.
  const Pixel tint = spread_px(r, 25, 75);
  EXPECT_NEAR(tint[0], 255 - (255 - 0x50) * 40 / 255, 1);
  EXPECT_NEAR(tint[1], 255 - (255 - 0x8C) * 40 / 255, 1);
  EXPECT_EQ(tint[2], 255);

  RenderOptions preview;
  preview.preview = true;
  d.layer_mut(kBottom)->printable = false;
  const Rendered p = draw(d, preview);
  EXPECT_EQ(spread_px(p, 30, 30), kRed);
  EXPECT_EQ(spread_px(p, 45, 45), kWhite);
  EXPECT_EQ(spread_px(p, 75, 25), kWhite);
  EXPECT_EQ(spread_px(p, 25, 75), kWhite);

  RenderOptions hide;
  hide.hidden_items = {doc::ItemId{10}};
  EXPECT_EQ(spread_px(draw(d, hide), 30, 30), kGreen);
}

TEST_F(DrawTest, PaperIsOneRectangleUnlessNeighbouringPagesDifferInHeight) {
  struct Case {
    double second_height;
    Pixel below_second;
  };
  for (const Case& c : {Case{100, kWhite}, Case{60, kClear}}) {
    const doc::Document d = document({spread(1, {page(0, 60, 100), page(60, 60, c.second_height)}, {})});
    const Rendered r = draw(d);
    EXPECT_EQ(spread_px(r, 90, 80), c.below_second) << c.second_height;
    EXPECT_EQ(spread_px(r, 30, 80), kWhite);
  }
  RenderOptions none;
  none.paper = false;
  EXPECT_EQ(spread_px(draw(document({spread(1, {page(0, 60, 100)}, {})}), none), 30, 80), kClear);
  RenderOptions shadows;
  shadows.page_shadows = true;
  const Rendered s = draw(document({spread(1, {page(0, 60, 100)}, {})}), shadows);
  EXPECT_EQ(spread_px(s, 61, 50), (Pixel{0, 0, 0, 90}));  // 3 device pixels right
  EXPECT_EQ(spread_px(s, 64, 50), kClear);
}

TEST_F(DrawTest, ParentItemsFollowTheirPageSideAndOverrides) {
  // A two-page parent: item 20 on its left page, item 21 on its right page.
  doc::Spread parent = spread(50, {page(0, 100, 100, doc::PageSide::left), page(100, 100, 100, doc::PageSide::right)},
                              {rect_item(20, {10, 10, 40, 40}, "Red"), rect_item(21, {110, 10, 140, 40}, "Blue")});
  parent.parent = doc::ParentInfo{"A", "Parent", std::nullopt};
  doc::Spread one_page = spread(51, {page(0, 100, 100)}, {rect_item(22, {10, 60, 40, 90}, "Green")});
  one_page.parent = doc::ParentInfo{"B", "Parent", std::nullopt};
  struct Case {
    doc::PageSide side;
    std::uint64_t parent;
    std::vector<doc::ItemId> overridden;
    Pixel at_item;  // spread (25, 25)
  };
  const Case cases[] = {
      {doc::PageSide::left, 50, {}, kRed},
      {doc::PageSide::right, 50, {}, kBlue},  // moved left by the right parent page's x
      {doc::PageSide::left, 50, {doc::ItemId{20}}, kWhite},
  };
  for (const auto& c : cases) {
    doc::Page p = page(0, 100, 100, c.side);
    p.parent = doc::SpreadId{c.parent};
    p.overridden = c.overridden;
    const doc::Document d = document({spread(1, {p}, {})}, {parent, one_page});
    const Rendered r = draw(d);
    EXPECT_EQ(spread_px(r, 25, 25), c.at_item) << static_cast<int>(c.side);
  }
  // A one-page parent shows on every page whatever its side, unless the page hides parent items.
  for (bool second_shows : {true, false})
    for (auto side : {doc::PageSide::left, doc::PageSide::right}) {
      doc::Page a = page(0, 100, 100, side);
      a.parent = doc::SpreadId{51};
      doc::Page b = page(100, 100, 100, side);
      b.parent = doc::SpreadId{51};
      b.show_parent_items = second_shows;
      const doc::Document d = document({spread(1, {a, b}, {})}, {parent, one_page});
      const Placed placed{doc::SpreadRef::doc_spread(0), {}};
      auto r = renderer.render(d, cache, std::span(&placed, 1), 200, 100, {}, {});
      ASSERT_TRUE(r);
      EXPECT_EQ(at(*r, 25, 75), kGreen);
      EXPECT_EQ(at(*r, 125, 75), second_shows ? kGreen : kWhite);
    }
}

TEST_F(DrawTest, ItemStackStopsAtSixtyFourLevelsAndAtCycles) {
  // 65 nested groups, each holding the next; a red square at every depth, smaller each level.
  auto nest = [](int levels) {
    doc::Item inner = rect_item(1000 + levels, {0, 0, 1, 1}, "Red");
    for (int depth = levels - 1; depth >= 1; --depth) {
      doc::Item marker = rect_item(2000 + depth, {double(depth), 0, double(depth) + 1, 1}, "Red");
      inner = group_item(1000 + depth, {marker, inner});
    }
    return inner;
  };
  const doc::Document d = document({spread(1, {page(0, 100, 100)}, {nest(65)})});
  const Rendered r = draw(d);
  // Depth 1 is the outer group; the marker of depth k sits at x = k and is drawn at level k + 1.
  EXPECT_EQ(spread_px(r, 62.5, 0.5), kRed);
  EXPECT_EQ(spread_px(r, 63.5, 0.5), kRed);   // level 64
  EXPECT_EQ(spread_px(r, 64.5, 0.5), kWhite); // the marker of depth 64 and the innermost square sit at level 65
  EXPECT_EQ(spread_px(r, 0.5, 0.5), kWhite);
  EXPECT_EQ(renderer.stats().items, 63u);     // markers of depths 1 to 63

  // A frame holding itself is drawn once (its nested copy is skipped).
  doc::Item outer = rect_item(30, {0, 0, 50, 50}, "[None]");
  doc::Item copy = rect_item(30, {0, 0, 50, 50}, "Red");
  outer.content.kind = doc::Content::Group{{base::Shared<doc::Item>(copy)}};
  draw(document({spread(1, {page(0, 100, 100)}, {outer})}));
  EXPECT_EQ(renderer.stats().items, 1u);
}

TEST_F(DrawTest, GroupsCompositeKnockOutAndMix) {
  auto half = [](doc::Item it) {
    it.opacity = 0.5f;
    return it;
  };
  const doc::Item lower = half(rect_item(41, {10, 10, 50, 50}, "Red"));
  const doc::Item upper = half(rect_item(42, {30, 30, 70, 70}, "Blue"));
  doc::Item group = group_item(40, {lower, upper});
  const Rendered plain = draw(document({spread(1, {page(0, 100, 100)}, {group})}));
  group.knockout = true;
  const Rendered knocked = draw(document({spread(1, {page(0, 100, 100)}, {group})}));
  // Only the lower shows where the upper does not cover it; in the overlap only the upper.
  EXPECT_EQ(spread_px(knocked, 20, 20), spread_px(plain, 20, 20));
  expect_near(spread_px(knocked, 20, 20), {255, 128, 128, 255});
  expect_near(spread_px(knocked, 40, 40), {128, 128, 255, 255});
  expect_near(spread_px(plain, 40, 40), {128, 64, 191, 255}, 2);

  // A multiplying item blends with the paper inside the spread's layer.
  doc::Item grey = rect_item(43, {10, 10, 50, 50}, "Half");
  grey.blend = color::BlendMode::multiply;
  const Rendered m = draw(document({spread(1, {page(0, 100, 100)}, {rect_item(44, {30, 30, 70, 70}, "Red"), grey})}));
  expect_near(spread_px(m, 40, 40), {128, 0, 0, 255});
  expect_near(spread_px(m, 20, 20), {128, 128, 128, 255});
}

TEST_F(DrawTest, GradientFillsFollowTheirStops) {
  doc::Document d = document({spread(1, {page(0, 100, 100)}, {rect_item(10, {0, 0, 100, 20}, "Ramp")})});
  color::Gradient g;
  g.stops = {color::GradientStop::make(0, color::Color::rgb(1, 0, 0)), color::GradientStop::make(0.5f, color::Color::rgb(0, 1, 0)),
             color::GradientStop::make(1, color::Color::rgb(0, 0, 1))};
  d.swatches_mut().push_back(color::Swatch{"Ramp", color::SwatchGradient{g}});
  const Rendered r = draw(d);
  EXPECT_NEAR(spread_px(r, 0.5, 10)[0], 255, 4);
  EXPECT_NEAR(spread_px(r, 50, 10)[1], 255, 4);  // the middle stop
  EXPECT_LE(spread_px(r, 50, 10)[0], 4);
  EXPECT_NEAR(spread_px(r, 99.5, 10)[2], 255, 4);
}

TEST_F(DrawTest, GraphicsDrawInsideTheFrameWithItsHiddenPdfLayers) {
  doc::Item frame = rect_item(90, {20, 20, 60, 60}, "[None]");
  frame.content.kind = doc::Graphic{};
  frame.extras.make_mut().pdf_hidden_layers = {"Notes"};
  std::optional<std::vector<std::string>> seen;
  renderer.handoffs.graphic = [&](Renderer&, RasterContext& rc, const DrawCx& cx, const doc::Item&, const doc::Graphic&,
                                  const geom::Affine& xf) {
    seen = cells::hidden_layers();
    rc.set_transform(cx.xf * xf);
    rc.set_paint(SolidPaint{{1, 0, 0, 1}});
    rc.fill_rect({-1000, -1000, 1000, 1000});
  };
  const Rendered r = draw(document({spread(1, {page(0, 100, 100)}, {frame})}));
  EXPECT_EQ(spread_px(r, 40, 40), kRed);
  EXPECT_EQ(spread_px(r, 10, 40), kWhite);
  EXPECT_EQ(spread_px(r, 70, 70), kWhite);
  EXPECT_EQ(spread_px(r, -20, 40), kClear);
  EXPECT_EQ(seen, std::optional(std::vector<std::string>{"Notes"}));
  EXPECT_FALSE(cells::hidden_layers());  // put back after the graphic
}

TEST_F(DrawTest, TextFramesFetchOneCompositionPerStoryAndPlace) {
  auto text_frame = [](std::uint64_t id, double x) {
    doc::Item it = rect_item(id, {x, 10, x + 20, 30}, "[None]");
    it.content.kind = doc::TextFrame{doc::StoryId{7}, {}};
    return it;
  };
  doc::Document d = document({spread(1, {page(0, 100, 100)}, {text_frame(60, 10), text_frame(61, 40)})});
  std::vector<std::pair<std::uint64_t, geom::Affine>> seen;
  renderer.handoffs.text = [&](Renderer&, RasterContext&, const DrawCx&, const doc::Item& item,
                               const compose::SharedComposition&, const compose::FrameText& text,
                               const geom::Affine& xf) -> std::uint64_t {
    EXPECT_EQ(text.frame, item.id);
    seen.emplace_back(item.id.value, xf);
    return 5;
  };
  d.stories.make_mut().insert_or_assign(doc::StoryId{7}, base::Shared<doc::Story>(doc::Story{}));
  draw(d);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].first, 60u);
  EXPECT_EQ(seen[1].first, 61u);
  EXPECT_EQ(renderer.stats().glyphs, 10u);
  EXPECT_EQ(*composer.calls, 1);
}

TEST_F(DrawTest, EffectStagesRunInOrderAndNotAtFastQuality) {
  doc::Item it = rect_item(70, {10, 10, 40, 40}, "Red");
  it.effects.make_mut().drop_shadow.on = true;
  it.effects.make_mut().feather = 3;
  it.effects.make_mut().gradient_feather.on = true;
  it.effects.make_mut().inner_glow.on = true;
  const doc::Document d = document({spread(1, {page(0, 100, 100)}, {it})});
  std::vector<EffectStage> stages;
  renderer.handoffs.effects = [&](const EffectCall& call) {
    stages.push_back(call.stage);
    if (call.stage == EffectStage::feathered_body) call.body();
  };
  const Rendered r = draw(d);
  EXPECT_EQ(stages, (std::vector<EffectStage>{EffectStage::under, EffectStage::feathered_body,
                                              EffectStage::gradient_mask, EffectStage::inner}));
  EXPECT_EQ(spread_px(r, 25, 25), kRed);
  stages.clear();
  RenderOptions fast;
  fast.quality = DisplayQuality::fast;
  EXPECT_EQ(spread_px(draw(d, fast), 25, 25), kRed);
  EXPECT_TRUE(stages.empty());
}

TEST_F(DrawTest, CullingGrowsByStrokeTextAndEffectMargins) {
  // An item 20 points left of the view; the view covers spread x from 0.
  struct Case {
    std::function<void(doc::Item&)> change;
    DisplayQuality quality;
    std::uint64_t items;
  };
  const Case cases[] = {
      {[](doc::Item&) {}, DisplayQuality::high, 0},
      {[](doc::Item& i) { i.stroke.make_mut().weight = 19; }, DisplayQuality::high, 0},  // no stroke paint
      // Half the weight times the mitre limit (4) reaches past 20, a round join does not.
      {[](doc::Item& i) { i.stroke.make_mut().swatch = "Blue", i.stroke.make_mut().weight = 10; }, DisplayQuality::high, 1},
      {[](doc::Item& i) { i.stroke.make_mut().swatch = "Blue", i.stroke.make_mut().weight = 10, i.stroke.make_mut().join = doc::Join::round; },
       DisplayQuality::high, 0},
      {[](doc::Item& i) { i.stroke.make_mut().swatch = "Blue", i.stroke.make_mut().weight = 10, i.stroke.make_mut().miter_limit = 3; },
       DisplayQuality::high, 0},
      // Outside a closed path the pen is twice as wide; the item's scale scales the pen.
      {[](doc::Item& i) {
         doc::Stroke& stroke = i.stroke.make_mut();
         stroke.swatch = "Blue", i.stroke.make_mut().weight = 10, i.stroke.make_mut().join = doc::Join::round;
         stroke.align = doc::StrokeAlign::outside;
       },
       DisplayQuality::high, 0},
      {[](doc::Item& i) {
         i.stroke.make_mut().swatch = "Blue", i.stroke.make_mut().weight = 10, i.stroke.make_mut().join = doc::Join::round;
         i.stroke.make_mut().align = doc::StrokeAlign::outside;
         i.stroke.make_mut().miter_limit = 20;  // not mitred: no matter
         i.path = geom::shapes::rectangle({-20, 5, 0, 20});
         i.xf = geom::Affine::translate({-20, 0}) * geom::Affine::scale(2);
       },
       DisplayQuality::high, 1},
      {[](doc::Item& i) {
         i.stroke.make_mut().swatch = "Blue", i.stroke.make_mut().weight = 10, i.stroke.make_mut().join = doc::Join::round;
         i.path = geom::shapes::rectangle({-20, 5, 0, 20});
         i.xf = geom::Affine::translate({-20, 0}) * geom::Affine::scale(4);
       },
       DisplayQuality::high, 1},
      {[](doc::Item& i) {
         i.stroke.make_mut().swatch = "Blue", i.stroke.make_mut().weight = 10, i.stroke.make_mut().join = doc::Join::round;
         i.path = geom::shapes::rectangle({-20, 5, 0, 20});
         i.xf = geom::Affine::translate({-20, 0}) * geom::Affine::scale(3);
       },
       DisplayQuality::high, 0},
  };
  for (const auto& c : cases) {
    doc::Item it = rect_item(80, {-60, 10, -20, 40}, "Red");
    it.stroke.make_mut().weight = 0;
    c.change(it);
    const doc::Document d = document({spread(1, {page(0, 100, 100)}, {it})});
    RenderOptions o;
    o.quality = c.quality;
    const Placed placed{doc::SpreadRef::doc_spread(0), {}};
    ASSERT_TRUE(renderer.render(d, cache, std::span(&placed, 1), 100, 100, {}, o));
    EXPECT_EQ(renderer.stats().items, c.items);
  }

  // A sharp corner 20 points left of the view: its mitre (3 × 1/sin 7°, under the limit of 10)
  // reaches 4.6 points into it, while its path, the weight and 2 stay out. The view draws the tip
  // as a view of the whole item does.
  geom::BezPath sharp;
  sharp.move_to({-80, 24 - 60 * std::tan(0.122)});
  sharp.line_to({-20, 24});
  sharp.line_to({-80, 24 + 60 * std::tan(0.122)});
  sharp.close_path();
  doc::Item mitred = doc::Item::make(doc::ItemId{81}, kTop, doc::Shape::polygon, geom::PathData::from_bezpath(sharp));
  doc::Stroke& stroke = mitred.stroke.make_mut();
  stroke.swatch = "Blue";
  stroke.weight = 6;
  stroke.miter_limit = 10;
  const doc::Document d = document({spread(1, {page(-100, 200, 100)}, {mitred})});
  const Placed placed{doc::SpreadRef::doc_spread(0), {}};
  const auto part = renderer.render(d, cache, std::span(&placed, 1), 100, 100, {}, {});
  const auto whole = renderer.render(d, cache, std::span(&placed, 1), 200, 100, geom::Affine::translate({100, 0}), {});
  ASSERT_TRUE(part && whole);
  int tip = 255;
  for (std::uint32_t x = 0; x < 100; ++x)
    for (std::uint32_t y = 0; y < 100; ++y) {
      EXPECT_EQ(at(*part, x, y), at(*whole, x + 100, y)) << x << "," << y;
      tip = std::min(tip, at(*part, x, y)[0]);
    }
  EXPECT_LT(tip, 200) << "the tip shows in the view";
}

}  // namespace
}  // namespace vt::render
