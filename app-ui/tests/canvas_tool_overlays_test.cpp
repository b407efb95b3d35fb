// The tools' overlay records on a recording painter, one kind at a time: marquee, paths (open,
// closed, dashed, a lone move), labels, snap lines with measurements, handles and diamonds, handle
// boxes, tags and tips, liquid pins, the content ghost with its texture, and the power-zoom frame.

#include <algorithm>
#include <iterator>

#include <gtest/gtest.h>

#include "app-ui/kit/rtl/shown.h"
#include "app-ui/tests/canvas_overlays_kit.h"
#include "app-ui/kit/theme/tokens.h"
#include "images/codec.h"
#include "images/image.h"

namespace vt::app_ui::canvas {
namespace {

using namespace overlay_testing;
namespace ov = engine::overlay;

struct ToolOverlays : Overlays {
  ToolOverlays() { install(letter()); }
  Shapes draw(std::vector<engine::Overlay> list, ui::TextureStore* textures = nullptr) {
    return paint([&](ui::Painter& p, const Xf& x, const doc::Document& d, const engine::CanvasLayout& l) {
      const tool_overlays::OverlayContext oc{app(), f.tk, textures, tokens, &d, &l};
      tool_overlays::draw_overlays(oc, p, x, list);
    });
  }
  ui::Vec2 screen(double x, double y) { return xf().to_screen(geom::Point{x, y}); }
  theme::Tokens tokens = theme::Tokens::get(f.tk);
};

TEST(CanvasToolOverlays, MarqueeIsAFaintFillWithDashedEdges) {
  ToolOverlays x;
  const Shapes s = x.draw({ov::Marquee{{0, 0, 30, 12}}});
  const std::vector<Prim> fill = s.of(Kind::fill, straight({9, 16, 30, 30}));
  ASSERT_EQ(fill.size(), 1u);
  EXPECT_EQ(fill[0].box().min, x.screen(0, 0));
  // 84 points around at 3 on, 3 off: 14 dashes, the first from the top-left corner rightwards.
  const std::vector<Prim> dashes = s.of(Kind::line, ui::Rgba8{200, 200, 200, 255});
  EXPECT_EQ(dashes.size(), 14u);
  EXPECT_EQ(dashes[0].points.front(), x.screen(0, 0));
}

TEST(CanvasToolOverlays, PathsLinesAndSnapLines) {
  ToolOverlays x;
  const ov::Rgb red{250, 0, 0}, blue{0, 0, 250};
  geom::BezPath lone;
  lone.move_to({5, 5});
  geom::BezPath two = polygon({{0, 0}, {30, 0}, {0, 30}}, true);
  two.move_to({50, 50});
  const Shapes s = x.draw({ov::Path{two, red, false}, ov::Path{lone, red, false},
                           ov::Path{polygon({{0, 0}, {60, 0}}, false), blue, true},
                           ov::Line{{0, 100}, {10, 100}, red, false}, ov::Guide{{0, 200}, {0, 300}}});
  const std::vector<Prim> solid = s.of(Kind::line, ui::Rgba8{250, 0, 0, 255});
  // The closed triangle is one polyline of four points; the trailing and lone moves draw nothing.
  ASSERT_EQ(solid.size(), 2u);
  EXPECT_EQ(solid[0].points.size(), 4u);
  EXPECT_EQ(solid[0].points.back(), solid[0].points.front());
  EXPECT_EQ(solid[1].points, (std::vector<ui::Vec2>{x.screen(0, 100), x.screen(10, 100)}));
  // Dashed, whatever the colour: 60 points give ten dashes of 3.
  EXPECT_EQ(s.of(Kind::line, ui::Rgba8{0, 0, 250, 255}).size(), 10u);
  const std::vector<Prim> guide = s.of(Kind::line, straight(x.tokens.overlay_guide));
  ASSERT_EQ(guide.size(), 1u);
  EXPECT_EQ(guide[0].width, 1.0f);
}

TEST(CanvasToolOverlays, TextBoxesLabelsMeasuresTagsAndTips) {
  ToolOverlays x;
  const Shapes s = x.draw({ov::Label{{0, 0}, "W: 12"}, ov::Measure{{0, 100}, {40, 100}, "3p"},
                           ov::Hint{{0, 0}, "Hint"}, ov::Tip{{0, 300}, std::string(120, 'a') + " b c"}});
  const std::vector<Prim> texts = s.of(Kind::text);
  ASSERT_EQ(texts.size(), 5u);
  const ui::Vec2 p = x.screen(0, 0);
  // Label: box from p + (14, 14), text at its corner + (5, 3), 11 points.
  EXPECT_EQ(texts[0].points[0], (ui::Vec2{p.x + 19, p.y + 17}));
  EXPECT_EQ(texts[0].width, 11.0f);
  EXPECT_EQ(texts[0].color, straight(x.tokens.overlay_alt_text));
  // Measure: its box begins at the segment's midpoint.
  const ui::Vec2 m = x.screen(20, 100);
  EXPECT_EQ(texts[1].points[0], (ui::Vec2{m.x + 5, m.y + 3}));
  // Tag: 10 points, above and right of its point even at the top of the canvas.
  EXPECT_EQ(texts[2].width, 10.0f);
  EXPECT_EQ(texts[2].points[0], (ui::Vec2{p.x + 4, p.y - (10 + 4) + 2}));
  const std::vector<Prim> tag_edge = s.of(Kind::line, ui::Rgba8{79, 153, 255, 255});
  ASSERT_EQ(tag_edge.size(), 1u);
  EXPECT_LE(tag_edge[0].box().max.y, p.y);
  // Tip: wrapped at 260 points (5.5 a byte here): the long word alone, then "b c".
  EXPECT_EQ(texts[3].text, std::string(120, 'a'));
  EXPECT_EQ(texts[4].text, "b c");
}

TEST(CanvasToolOverlays, RightToLeftTextsArePaintedInDisplayFormLineByLine) {
  ToolOverlays x;
  const std::string label = "العرض: 12";
  const std::string tip = "اسحب لتغيير الحجم";
  const Shapes s = x.draw({ov::Label{{0, 0}, label}, ov::Measure{{0, 100}, {40, 100}, label},
                           ov::Hint{{0, 0}, tip}, ov::Tip{{0, 300}, tip + "\n" + label}});
  const std::vector<Prim> texts = s.of(Kind::text);
  ASSERT_EQ(texts.size(), 5u);
  const std::string label_form = rtl::shown(x.f.tk, label), tip_form = rtl::shown(x.f.tk, tip);
  ASSERT_NE(label_form, label);
  ASSERT_NE(tip_form, tip);
  EXPECT_EQ(texts[0].text, label_form);
  EXPECT_EQ(texts[1].text, label_form);
  EXPECT_EQ(texts[2].text, tip_form);
  // A tip's rows keep their order top to bottom, each in display order.
  EXPECT_EQ(texts[3].text, tip_form);
  EXPECT_EQ(texts[4].text, label_form);
  EXPECT_LT(texts[3].points[0].y, texts[4].points[0].y);
}

TEST(CanvasToolOverlays, HandlesDiamondsAndHandleBoxes) {
  ToolOverlays x;
  const ui::Rgba8 highlight = straight(x.tokens.overlay_highlight);
  const Shapes s = x.draw({ov::LiveCornerWidget{{10, 10}}, ov::LiveCornerDiamond{{50, 50}}, ov::HandleBox{{100, 100, 200, 160}}});
  const std::vector<Prim> hl = s.of(Kind::fill, highlight);
  ASSERT_EQ(hl.size(), 2u);
  EXPECT_EQ(hl[0].box().width(), 6.0f);
  EXPECT_EQ(hl[1].points.size(), 4u);
  // Eight white handles of side 7, none at the box's centre.
  std::size_t handles = 0;
  const ui::Vec2 c = x.screen(150, 130);
  for (const Prim& p : s.of(Kind::fill, k_white)) {
    EXPECT_EQ(p.box().width(), 7.0f);
    const ui::Rect b = p.box();
    EXPECT_FALSE(std::abs((b.min.x + b.max.x) / 2 - c.x) < 1e-3f && std::abs((b.min.y + b.max.y) / 2 - c.y) < 1e-3f);
    ++handles;
  }
  EXPECT_EQ(handles, 8u);
}

TEST(CanvasToolOverlays, LiquidPinsPinnedAndFree) {
  ToolOverlays x;
  const ui::Rgba8 brown{178, 88, 18, 255};
  const auto connecting = [&](const Shapes& s) {
    return std::ranges::count_if(s.of(Kind::line, brown), [](const Prim& p) { return p.width == 1.5f && p.points.size() == 2; });
  };
  const auto circles = [&](const Shapes& s) {
    return std::ranges::count_if(s.of(Kind::line, brown), [](const Prim& p) { return p.width == 1.5f && p.closed; });
  };
  ov::LiquidPins pins{{0, 0, 612, 792}, {100, 100, 200, 200}};
  pins.pinned = {true, true, true, true};
  Shapes s = x.draw({pins});
  EXPECT_EQ(connecting(s), 4);
  EXPECT_EQ(circles(s), 0);
  pins.pinned = {false, false, false, false};
  s = x.draw({pins});
  EXPECT_EQ(connecting(s), 0);
  ASSERT_EQ(circles(s), 4);
  // The top circle 14 points above the top edge's midpoint.
  const ui::Vec2 top = x.screen(150, 100);
  const std::vector<Prim> brown_lines = s.of(Kind::line, brown);
  const Prim first = *std::ranges::find_if(brown_lines, [](const Prim& p) { return p.closed && p.width == 1.5f; });
  EXPECT_NEAR((first.box().min.y + first.box().max.y) / 2, top.y - 14.0f, 1e-3);
}

TEST(CanvasToolOverlays, LiquidPinsPadlocksOpenForAFlexibleDimension) {
  ToolOverlays x;
  const ui::Rgba8 brown{178, 88, 18, 255};
  const ui::Vec2 c = x.screen(150, 150);
  // The width's padlock sits right of the centre, the height's above it; an open shackle is moved 3
  // points right of its box's centre.
  struct Case { bool width, height; float width_sx, height_sx; };
  for (const Case& k : {Case{true, true, c.x + 13, c.x + 3}, Case{false, false, c.x + 10, c.x},
                        Case{true, false, c.x + 13, c.x}, Case{false, true, c.x + 10, c.x + 3}}) {
    SCOPED_TRACE(testing::Message() << k.width << k.height);
    ov::LiquidPins pins{{0, 0, 612, 792}, {100, 100, 200, 200}};
    pins.width_flexible = k.width;
    pins.height_flexible = k.height;
    std::vector<Prim> shackles;
    std::ranges::copy_if(x.draw({pins}).of(Kind::line, brown), std::back_inserter(shackles),
                         [](const Prim& p) { return p.width == 1.3f; });
    ASSERT_EQ(shackles.size(), 2u);
    for (const Prim& p : shackles) ASSERT_EQ(p.points.size(), 9u);
    EXPECT_NEAR(shackles[0].points[4].x, k.width_sx, 1e-3);
    EXPECT_NEAR(shackles[1].points[4].x, k.height_sx, 1e-3);
    // The width's box top is at cy + 2 - 3, the shackle's apex 3 above it.
    EXPECT_NEAR(shackles[0].points[4].y, c.y - 1 - 3, 1e-3);
  }
  // An item with no liquid settings resizes both ways.
  const ov::LiquidPins fresh;
  EXPECT_TRUE(fresh.width_flexible && fresh.height_flexible);
}

/// A placed PNG of `w` × `h` pixels in a graphic frame as large, 1 point a pixel; the frame's id.
doc::ItemId placed_png(doc::Document& d, std::uint32_t w, std::uint32_t h) {
  images::RgbaImage image{w, h, std::vector<std::uint8_t>(std::size_t(w) * h * 4, 200)};
  const std::optional<std::vector<std::uint8_t>> png = images::codec::encode_png(image);
  EXPECT_TRUE(png);
  doc::Asset asset;
  asset.id = doc::AssetId{d.alloc()};
  asset.name = "wide.png";
  asset.mime = "image/png";
  asset.pixels = std::array<std::uint32_t, 2>{w, h};
  asset.bytes = base::Shared<doc::Bytes>(*png);
  const doc::AssetId id = d.add_asset(std::move(asset));
  doc::Item frame = rect_item(d, {0, 0, 100, 100}, d.default_layer());
  doc::Graphic g;
  g.asset = id;
  g.size = {double(w), double(h)};
  frame.content.kind = g;
  return insert(d, std::move(frame));
}

TEST(CanvasToolOverlays, ContentGhostImageOnceAndOutline) {
  ToolOverlays x;
  doc::Document d = letter();
  const doc::ItemId frame = placed_png(d, 5000, 20);
  doc::Item broken = *d.item(frame);
  broken.id = doc::ItemId{d.alloc()};
  broken.xf = geom::Affine{std::numeric_limits<double>::infinity(), 0, 0, 1, 0, 0};
  const doc::ItemId broken_id = insert(d, broken);
  x.install(std::move(d));
  ui::FakeTextures textures;
  const ui::Rgba8 outline{196, 111, 43, 255};
  Shapes s = x.draw({ov::ContentGhost{frame}}, &textures);
  ASSERT_EQ(s.count(Kind::quad), 1u);
  // A premultiplied texture takes its tint premultiplied: the image at about 35 % opacity.
  EXPECT_EQ(s.of(Kind::quad)[0].color, (ui::Rgba8{90, 90, 90, 90}));
  EXPECT_EQ(s.of(Kind::line, outline).size(), 1u);
  ASSERT_EQ(textures.count(), 1u);
  EXPECT_LE(std::max(textures.image(1)->width, textures.image(1)->height), tool_overlays::k_ghost_max_side);
  // The same graphic again reuses its texture.
  s = x.draw({ov::ContentGhost{frame}}, &textures);
  EXPECT_EQ(s.count(Kind::quad), 1u);
  EXPECT_EQ(textures.count(), 1u);
  // Collapsed coordinates draw nothing at all.
  EXPECT_TRUE(x.draw({ov::ContentGhost{broken_id}}, &textures).prims.empty());
}

TEST(CanvasToolOverlays, PowerZoomFrameShowsWhereTheViewReturns) {
  ToolOverlays x;
  x.app().power_zoom = PowerZoom{true, 2.0, {300, 400}};
  const Shapes s = x.paint([&](ui::Painter& p, const Xf& xf, const doc::Document& d, const engine::CanvasLayout& l) {
    tool_overlays::draw_tool_overlays(x.app(), x.f.tk, p, xf, d, l);
  });
  const std::vector<Prim> frame = s.of(Kind::line, ui::Rgba8{230, 40, 40, 255});
  ASSERT_EQ(frame.size(), 1u);
  EXPECT_EQ(frame[0].width, 1.5f);
  const ui::Rect canvas = *x.app().canvas_rect;
  const ui::Rect r = frame[0].box();
  EXPECT_NEAR(r.width(), canvas.width() / 2.0 * x.xf().zoom, 1e-2);
  EXPECT_NEAR((r.min.x + r.max.x) / 2, x.screen(300, 400).x, 1e-2);
}

TEST(CanvasToolOverlays, APenLineToAFarPointerDrawsOnlyWhatTheCanvasShows) {
  // After a drag from the canvas out to a far point, the pen's dashed line runs from the anchor to
  // where the pointer was let go; at any distance its dashes are those across the 1,000-point
  // canvas, not those of its whole length.
  for (const float far : {1e4f, 1e6f, 1e9f, 1e12f}) {
    SCOPED_TRACE(far);
    ToolOverlays x;
    AppSeams real;
    connect(real);
    x.app().seams.canvas.tool_overlays = real.canvas.tool_overlays;
    x.app().seams.canvas.frames = real.canvas.frames;
    x.app().session.set_tool("pen");
    x.frame({frame_testing::move(300, 300), frame_testing::press(300, 300)});
    x.frame({frame_testing::move(far, far)});
    x.frame({frame_testing::release(far, far)});
    Shapes shapes;
    x.f.tk.begin_frame(ui::RawInput::of({frame_testing::move(far, far)}));
    input::begin_frame(x.app(), x.f.tk);
    ui::Painter painter(shapes, 1.0f, frame_testing::k_available);
    show_into(x.app(), x.f.tk, frame_testing::k_available, painter, &x.store);
    x.f.tk.end_frame();
    // The dashes towards the pointer: short lines on the diagonal through the anchor.
    std::size_t handle = 0;
    for (const Prim& p : shapes.of(Kind::line)) {
      const ui::Rect b = p.box();
      if (p.points.size() == 2 && b.width() < 10.0f && std::abs((b.min.x - 300.0f) - (b.min.y - 300.0f)) < 1.0f &&
          b.min.x > 300.0f)
        ++handle;
    }
    EXPECT_GT(handle, 20u) << "the line is drawn up to the canvas's edge";
    EXPECT_LT(shapes.prims.size(), 2000u);
  }
}

}  // namespace
}  // namespace vt::app_ui::canvas
