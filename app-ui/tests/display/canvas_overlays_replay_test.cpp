// The canvas overlays as the painter records them, replayed through the desktop toolkit and the GL
// renderer on Xvfb (Mesa's software renderer) and through Cairo headless, compared tile by tile:
// every tile with ink may differ by at most a quarter of it, summed over the channels. Text is left
// out of both (it needs the interface fonts). A fault in the toolkit's strokes (where a width
// falls about its path), its circles, its dashes or its fills shows as ink on one side only.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "app-ui/kit/icons/record.h"
#include "app-ui/kit/icons/tests/cairo_replay.h"
#include "app-ui/tests/canvas_overlays_kit.h"
#include "app-ui/tests/display/gl_replay.h"
#include "geom/affine.h"

namespace vt::app_ui::canvas {
namespace {

using namespace overlay_testing;
namespace ov = engine::overlay;

constexpr ui::Vec2 k_size{1000, 700};
constexpr int k_tile = 50;
// Between what the scenes measure today (at most 0.19) and what a smeared edge measured (0.30), so
// that another machine's software renderer does not tip a sound scene over.
constexpr double k_tolerance = 0.25;
/// A tile is compared when either side has at least this much ink, in full-intensity channels.
constexpr double k_least_ink = 3 * 255 * 12;

using Ops = std::vector<icons::Op>;

Ops without_text(Ops ops) {
  std::erase_if(ops, [](const icons::Op& op) { return op.kind == icons::Op::Kind::text; });
  return ops;
}

/// Every kind of tool overlay but the content ghost (an image), at zoom 1, placed by screen point;
/// and a concave fill, which none of them needs but the painter hands the toolkit as triangles.
Ops tool_overlays_scene() {
  Overlays x;
  x.install(letter());
  const ui::Vec2 o = x.xf().to_screen(geom::Point{0, 0});
  const auto at = [&](double sx, double sy) { return geom::Point{sx - o.x, sy - o.y}; };
  geom::BezPath wave;
  wave.move_to(at(60, 420));
  wave.curve_to(at(120, 340), at(200, 500), at(280, 400));
  wave.line_to(at(300, 480));
  ov::LiquidPins pins{{at(560, 330).x, at(560, 330).y, at(960, 680).x, at(960, 680).y},
                      {at(680, 440).x, at(680, 440).y, at(840, 560).x, at(840, 560).y}};
  pins.width_flexible = true;
  pins.height_flexible = false;
  pins.pinned = {true, false, false, true};
  const std::vector<engine::Overlay> list{
      ov::Marquee{{at(40, 40).x, at(40, 40).y, at(263, 151).x, at(263, 151).y}},
      ov::Path{polygon({at(320, 60), at(460, 60), at(380, 170)}, true), {255, 80, 80}, false},
      ov::Path{wave, {80, 200, 255}, true},
      ov::Line{at(500, 60), at(700, 173.5), {120, 255, 120}, true},
      ov::Line{at(500, 180), at(700, 200), {255, 255, 255}, false},
      ov::Guide{at(740, 40), at(740, 280)},
      ov::Measure{at(760, 100), at(960, 100), "12 pt"},
      ov::LiveCornerWidget{at(800, 200)},
      ov::LiveCornerDiamond{at(860, 200.5)},
      ov::HandleBox{{at(340, 330).x, at(340, 330).y, at(505.5, 450).x, at(505.5, 450).y}},
      ov::Hint{at(60, 600), "Tag"},
      ov::Tip{at(300, 560), "A tip wide enough"},
      pins,
  };
  icons::Recording rec;
  x.paint_into(rec, [&](ui::Painter& p, const Xf& xf, const doc::Document& d, const engine::CanvasLayout& l) {
    const theme::Tokens tokens = theme::Tokens::get(x.f.tk);
    const tool_overlays::OverlayContext oc{x.app(), x.f.tk, nullptr, tokens, &d, &l};
    tool_overlays::draw_overlays(oc, p, xf, list);
    const std::vector<ui::Vec2> star = [] {
      std::vector<ui::Vec2> v;
      for (int i = 0; i < 10; ++i) {
        const float a = float(i) * std::numbers::pi_v<float> / 5.0f, r = i % 2 ? 18.0f : 44.0f;
        v.push_back({150 + r * std::sin(a), 250 - r * std::cos(a)});
      }
      return v;
    }();
    p.fill_polygon(star, ui::Premul{230, 200, 60, 255});
  });
  return without_text(std::move(rec.ops));
}

/// Margins, columns, ruler guides (one liquid, dashed), frame edges of a rectangle, an oval, a
/// turned rectangle and a concave path, and the selection of the last two, at zoom 0.75.
Ops page_scene() {
  Overlays x;
  doc::Document d = letter(2);
  doc::Page& page = d.spread_mut(0).pages[0];
  page.guides.push_back({doc::Orientation::horizontal, 300.0, false, false, std::nullopt, false});
  page.guides.push_back({doc::Orientation::vertical, 250.0, false, false, std::nullopt, true});
  const doc::LayerId layer = add_layer(d, {200, 120, 40});
  insert(d, rect_item(d, {80, 80, 260, 200}, layer));
  geom::BezPath circle;
  geom::Arc{{420, 160}, {70, 50}, 0.0, 2.0 * std::numbers::pi, 0.0}.append_to(circle, 0.01, true);
  circle.close_path();
  insert(d, doc::Item::make(doc::ItemId{d.alloc()}, layer, doc::Shape::oval, geom::PathData::from_bezpath(circle)));
  doc::Item turned = rect_item(d, {-60, -40, 60, 40}, layer);
  turned.xf = geom::Affine::translate({180.0, 420.0}) * geom::Affine::rotate(std::numbers::pi / 7);
  const doc::ItemId turned_id = insert(d, std::move(turned));
  const geom::Point ell[6] = {{330, 340}, {520, 340}, {520, 400}, {400, 400}, {400, 560}, {330, 560}};
  const doc::ItemId ell_id = insert(
      d, doc::Item::make(doc::ItemId{d.alloc()}, layer, doc::Shape::path, geom::PathData::single(geom::SubPath::polyline(ell, true))));
  x.install(std::move(d), 0.75, {-30, -30});
  x.select({turned_id, ell_id}, ell_id);
  icons::Recording rec;
  x.paint_into(rec, [&](ui::Painter& p, const Xf& xf, const doc::Document& doc, const engine::CanvasLayout& l) {
    page_decor::draw_guides(x.app(), p, xf, doc, l, theme::Tokens::get(x.f.tk), std::nullopt);
    frames::draw_frames(x.app(), p, xf, doc, l);
    (void)frames::draw_selection(x.app(), p, xf, doc, l);
  });
  return without_text(std::move(rec.ops));
}

struct Compared {
  double worst = 0;
  int tiles = 0;
};

/// Each tile with enough ink on either side, within the tolerance.
Compared compare(const ui::Image& shot, const icons::Raster& cairo, const std::string& scene) {
  Compared out;
  for (int ty = 0; ty < cairo.height; ty += k_tile)
    for (int tx = 0; tx < cairo.width; tx += k_tile) {
      icons::Raster tile{k_tile, k_tile, std::vector<std::uint8_t>(std::size_t(k_tile) * k_tile * 4)};
      double cairo_ink = 0, shot_ink = 0;
      for (int y = 0; y < k_tile; ++y)
        for (int x = 0; x < k_tile; ++x) {
          const std::size_t from = (std::size_t(ty + y) * std::size_t(cairo.width) + std::size_t(tx + x)) * 4;
          std::copy_n(&cairo.rgba[from], 4, &tile.rgba[(std::size_t(y) * k_tile + std::size_t(x)) * 4]);
          for (int ch = 0; ch < 3; ++ch) {
            cairo_ink += cairo.rgba[from + std::size_t(ch)] * cairo.rgba[from + 3] / 255.0;
            shot_ink += shot.rgba[from + std::size_t(ch)];
          }
        }
      if (std::max(cairo_ink, shot_ink) < k_least_ink) continue;
      ++out.tiles;
      const double d = app_ui::testing::ink_difference(shot, tile, {float(tx), float(ty)});
      out.worst = std::max(out.worst, d);
      EXPECT_LT(d, k_tolerance) << scene << ": the tile at " << tx << ", " << ty;
    }
  return out;
}

TEST(CanvasOverlaysOnScreen, TheRendererDrawsWhatCairoDrawsFromTheSameRecording) {
  // Recorded first, with the headless fixture gone before the window's toolkit exists.
  const std::vector<std::pair<std::string, Ops>> scenes{{"tool overlays", tool_overlays_scene()},
                                                        {"page", page_scene()}};
  shell::testing::GlWindow w("overlays", k_size);
  ASSERT_TRUE(w.ok());
  for (const auto& [name, ops] : scenes) {
    ASSERT_GT(ops.size(), 20u) << name;
    const ui::Image shot = app_ui::testing::draw_on_screen(w, k_size, ops);
    ASSERT_EQ(shot.width, std::uint32_t(k_size.x));
    ASSERT_EQ(shot.height, std::uint32_t(k_size.y));
    const icons::Raster cairo = icons::cairo_raster(ops, int(k_size.x), int(k_size.y));
    const Compared c = compare(shot, cairo, name);
    // The scene fills the window: a blank shot or raster would leave too few tiles to compare.
    EXPECT_GT(c.tiles, 30) << name;
    std::printf("%s: %d tiles, worst colour difference %.3f\n", name.c_str(), c.tiles, c.worst);
  }
}

}  // namespace
}  // namespace vt::app_ui::canvas
