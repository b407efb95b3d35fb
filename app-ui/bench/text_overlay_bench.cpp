// A text selection over a whole Letter page of 10-point text at 2 pixels a point while scrolling:
// each frame the view moves by half a point, so the inverse image's key changes and the highlight
// is rasterised again on the CPU and uploaded (to the headless texture store, which copies the
// pixels as an upload would). Beside it, in the same run, the same highlight as quads: black quads
// over the selected lines and one textured quad per selected glyph tinted with its inverse colour,
// as a glyph atlas on the GPU would take them; only the CPU side of that is timed (the quads handed
// to a counting painter target), the GPU's own drawing is not. A third figure is the inverse image
// with the view held still (the key holds: the kept texture is drawn again).

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

#include "app-ui/app/app.h"
#include "app-ui/bench/counting_target.h"
#include "app-ui/canvas/text_overlay.h"
#include "app-ui/canvas/transform.h"
#include "compose/cache.h"
#include "compose/caret.h"
#include "compose/composed.h"
#include "doc/document.h"
#include "doc/new_document.h"
#include "doc/selection.h"
#include "doc/story.h"
#include "engine/compose_seams.h"
#include "engine/families.h"
#include "engine/session.h"
#include "tools/layout.h"
#include "ui/null_toolkit.h"
#include "ui/textures.h"

namespace {

using namespace vt;
using app_ui::canvas::Xf;

const ui::Rect k_canvas{{0.0f, 0.0f}, {1400.0f, 900.0f}};
constexpr float k_ppp = 2.0f;

struct Page {
  Page() : app(engine::command_registry(), engine::program_seams(), app_ui::Services{}) {
    doc::NewDocument spec;
    spec.facing_pages = false;
    doc::Document d = doc::make_document(spec);
    std::string text;
    while (text.size() < 5200) text += "The quick brown fox jumps over the lazy dog, then naps in the sun. ";
    const auto made =
        d.add_text_frame(doc::SpreadRef::doc_spread(0), {36, 36}, {576, 756}, d.default_layer(), text, {});
    story = made->second;
    d.story_mut(story)->edit_formats([](doc::ParaFormat&) {},
                                     [](doc::CharFormat& c) { c.over.set_size(10.0); });
    app.session.add_document(engine::DocState{std::move(d)});
    const std::size_t len = app.session.active()->doc->story(story)->len();
    app.session.active()->selection = doc::Selection::of_text(doc::TextSel{story, 0, len, {}, {}});
    app.canvas_rect = k_canvas;
    app.view_mut()->zoom = 1.0;
    app.view_mut()->origin = {-100.0, -20.0};
  }
  [[nodiscard]] const doc::Document& document() const { return *app.session.active()->doc; }
  [[nodiscard]] Xf xf() const { return Xf::make(k_canvas, *app.view()); }

  ui::NullToolkit tk;
  app_ui::VellumtroveApp app;
  doc::StoryId story;
};

Page& page() {
  static auto* p = new Page();
  return *p;
}

void inverse_image(benchmark::State& st) {
  Page& p = page();
  const bool scrolling = st.range(0) != 0;
  ui::FakeTextures store(16384);
  const engine::CanvasLayout layout = engine::CanvasLayout::make(p.document(), false);
  const doc::TextSel text = *p.app.session.active()->selection.text;
  const std::uint64_t renders = app_ui::canvas::text_overlay::inverse_renders();
  int frame = 0;
  std::uint64_t frames = 0;
  for (auto _ : st) {
    // Half a point a frame, back and forth over 20 points: the page stays on screen.
    if (scrolling) p.app.view_mut()->origin[1] = -20.0 + 0.5 * (++frame % 40);
    ++frames;
    app_ui::bench::Counting target;
    ui::Painter painter(target, k_ppp, k_canvas);
    app_ui::canvas::text_overlay::draw_text_selection(p.app, p.tk, &store, painter, p.xf(), p.document(),
                                                      layout, text, std::nullopt);
    benchmark::DoNotOptimize(target.points);
  }
  st.counters["rasterised_share"] =
      static_cast<double>(app_ui::canvas::text_overlay::inverse_renders() - renders) /
      static_cast<double>(frames);
}
BENCHMARK(inverse_image)->ArgName("scrolling")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(2.0);

/// The quads a GPU highlight would draw for the selection this frame.
void quads_frame(const Page& p, ui::Painter& painter, const Xf& xf, const engine::CanvasLayout& layout,
                 const compose::ComposedStory& composed, std::uint64_t start, std::uint64_t end) {
  const doc::Document& d = p.document();
  std::map<std::uint32_t, ui::Premul> inverse;
  for (const compose::FrameText& frame : composed.frames) {
    const doc::Item* item = d.item(frame.frame);
    const auto loc = d.find(frame.frame);
    if (!item || !loc) continue;
    const geom::Affine m = layout.xf(loc->spread) * d.parent_xf(*loc) * d.text_xf(*item);
    const auto screen = [&](double x, double y) { return xf.to_screen(m.apply({x, y})); };
    for (const compose::Line& line : frame.lines) {
      if (end < line.start || start > line.end) continue;
      for (const compose::Quad& q : compose::highlight_quads(line, start, end, end > line.end)) {
        const std::array<ui::Vec2, 4> c{screen(q[0].x, q[0].y), screen(q[1].x, q[1].y),
                                        screen(q[2].x, q[2].y), screen(q[3].x, q[3].y)};
        painter.fill_convex(c, {0, 0, 0, 255});
      }
      for (const compose::PlacedGlyph& g : line.glyphs) {
        const std::uint64_t pos = line.text_start(g);
        if (g.text_len == 0 || pos < start || pos >= end || !g.spans_rules() ||
            g.style >= composed.styles.size())
          continue;
        auto tint = inverse.find(g.style);
        if (tint == inverse.end()) {
          const compose::RunStyle& s = composed.styles[g.style];
          const auto c = d.resolve_color(s.fill, s.fill_tint);
          const auto rgba = c ? c->to_rgba8(1.0f) : std::array<std::uint8_t, 4>{};
          tint = inverse
                     .emplace(g.style, ui::Premul{std::uint8_t(255 - rgba[0]), std::uint8_t(255 - rgba[1]),
                                                  std::uint8_t(255 - rgba[2]), 255})
                     .first;
        }
        const double top = line.baseline - line.ascent, bottom = line.baseline + line.descent;
        const std::array<ui::Vec2, 4> c{screen(g.x, top), screen(g.x + g.advance, top),
                                        screen(g.x + g.advance, bottom), screen(g.x, bottom)};
        static constexpr std::array<ui::Vec2, 4> k_uv{ui::Vec2{0, 0}, ui::Vec2{1, 0}, ui::Vec2{1, 1},
                                                      ui::Vec2{0, 1}};
        painter.image_quad(1, c, k_uv, tint->second, ui::Alpha::premultiplied);
      }
    }
  }
}

void gpu_quads(benchmark::State& st) {
  Page& p = page();
  const engine::CanvasLayout layout = engine::CanvasLayout::make(p.document(), false);
  const doc::TextSel text = *p.app.session.active()->selection.text;
  compose::cache::Cache* cache = engine::composer_cache(*p.app.session.cache);
  int frame = 0;
  std::uint64_t points = 0;
  for (auto _ : st) {
    p.app.view_mut()->origin[1] = -20.0 + 0.5 * (++frame % 40);
    // The composition is looked up every frame, as the overlay does.
    const compose::SharedComposition composed =
        cache->get(p.document(), p.story, compose::cache::ShownOn::none());
    app_ui::bench::Counting target;
    ui::Painter painter(target, k_ppp, k_canvas);
    const auto [start, end] = text.range();
    quads_frame(p, painter, p.xf(), layout, *composed, start, end);
    points = target.points;
    benchmark::DoNotOptimize(points);
  }
  st.counters["fill_points"] = static_cast<double>(points);
}
BENCHMARK(gpu_quads)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
