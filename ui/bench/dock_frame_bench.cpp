// One frame of the docking surface, headless through the desktop toolkit: an empty toolkit frame
// beside the same frame with the surface idle on the typical layout, and idle frames of layouts of
// 256 to 4,096 panels whose depth doubles with them up to 63 (a spine of splits each carrying a
// balanced subtree), where a frame that recomputed limits or travel at every split would grow by
// four times a doubling instead of two. The counter "limits" is the host's limits calls a frame.
// Twenty panels in twenty floating windows drawn inside the main window, beside the same panels
// docked.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "ui/bench/docking_layouts.h"
#include "ui/docking/json.h"
#include "ui/docking/render/renderer.h"
#include "ui/docking/surface.h"
#include "ui/tests/harness.h"

namespace vt::ui::docking {
namespace {

using testing::Harness;

struct Bodies final : DockContent {
  std::size_t asked = 0;
  void body(std::string_view, Area&) override {}
  Permissions permissions(std::string_view p) override {
    if (p == k_canvas_panel) return {false, false, false, false, true};
    return {};
  }
  Limits limits(std::string_view) override {
    ++asked;
    return {{40, 40}, {k_max_coordinate, k_max_coordinate}};
  }
};

struct Names {
  std::size_t next = 0;
  PanelId take() { return "p" + std::to_string(next++); }
};

Node balanced(Names& names, std::size_t leaves, bool across) {
  if (leaves <= 1) return tabs({names.take()});
  const std::size_t half = leaves / 2;
  Node a = balanced(names, half, !across);
  Node b = balanced(names, leaves - half, !across);
  return Node(Split(across ? SplitAxis::horizontal : SplitAxis::vertical, SplitSize::ratio(0.5f), std::move(a),
                    std::move(b)));
}

/// `panels` panels: a spine of min(56, panels / 64) splits of alternating axes down their second
/// children, each first child a balanced subtree of an equal share.
Layout deep(std::size_t panels) {
  Names names;
  const std::size_t spine = std::clamp<std::size_t>(panels / 64, 1, 56);
  const std::size_t share = panels / (spine + 1);
  Node tail = balanced(names, panels - share * spine, true);
  for (std::size_t i = 0; i < spine; ++i)
    tail = Node(Split(i % 2 ? SplitAxis::horizontal : SplitAxis::vertical, SplitSize::ratio(0.3f),
                      balanced(names, share, i % 2 == 0), std::move(tail)));
  Layout l;
  l.root = std::move(tail);
  if (l.panels().size() != panels || !l.validate()) bench::fail("a deep layout is malformed");
  return l;
}

constexpr Rect k_rect{{0, 0}, {800, 600}};

/// One toolkit frame with the surface drawing `layout` in `rect`.
void surface_frame(Harness& h, const DockArea& area, const Layout& layout, DockContent& content, Rect rect) {
  static const DockStyle style;
  h.frame({}, [&] {
    Area a{h.tk, rect};
    DockOutput out = area.show_content(a, layout, style, content);
    benchmark::DoNotOptimize(out);
  });
}

void BM_EmptyToolkitFrame(benchmark::State& state) {
  Harness h;
  for (auto _ : state) h.frame({}, [] {});
}
BENCHMARK(BM_EmptyToolkitFrame);

void run_idle(benchmark::State& state, const Layout& layout, Rect rect) {
  Harness h;
  Bodies content;
  DockArea area;
  area.area = 0xD0C;
  auto frame = [&] { surface_frame(h, area, layout, content, rect); };
  frame();
  content.asked = 0;
  for (auto _ : state) frame();
  state.counters["limits"] = double(content.asked) / double(std::max<std::int64_t>(state.iterations(), 1));
  state.counters["panels"] = double(layout.panels().size());
}

void BM_IdleSurfaceFrameTypical(benchmark::State& state) { run_idle(state, bench::typical(), k_rect); }
BENCHMARK(BM_IdleSurfaceFrameTypical);

void BM_IdleSurfaceFrameDeep(benchmark::State& state) {
  // Room enough that every pane of the largest layout gets its minimum.
  run_idle(state, deep(std::size_t(state.range(0))), {{0, 0}, {200000, 200000}});
}
BENCHMARK(BM_IdleSurfaceFrameDeep)->RangeMultiplier(2)->Range(256, 4096)->Unit(benchmark::kMillisecond);
// The same for a fixed 5 frames (and the one before them), to count instructions under callgrind
// (--toggle-collect on the surface's frame), which a loaded machine's timings cannot resolve.
BENCHMARK(BM_IdleSurfaceFrameDeep)->Name("BM_IdleSurfaceFrameDeepCounted")->RangeMultiplier(2)->Range(256, 4096)
    ->Iterations(5)->Unit(benchmark::kMillisecond);

/// The application's default shape: the canvas beside an expanded column and a 37-point strip of
/// eighteen icon groups.
Layout default_shape() {
  const char* groups[] = {R"("stroke", "color", "swatches", "gradient")", R"("effects")",
                          R"("characterStyles", "paragraphStyles")", R"("character", "paragraph", "typography")",
                          R"("glyphs", "story")", R"("table")", R"("textWrap")", R"("align", "pathfinder")",
                          R"("flexLayout", "liquid")", R"("links", "library")", R"("info")",
                          R"("attributes", "preflight", "separations")", R"("notes", "trackChanges", "conditions")",
                          R"("hyperlinks", "bookmarks")", R"("buttons", "states")", R"("media", "transitions")",
                          R"("articles", "tags")", R"("book", "dataMerge", "scripts")"};
  std::string icons;
  for (const char* g : groups) icons += std::string(icons.empty() ? "" : ", ") + R"({"panels": [)" + g + R"(], "active": 0})";
  auto l = read_layout(R"({"root": {"Split": {"axis": "Horizontal", "size": {"FixedSecond": 297},
    "first": {"Tabs": {"panels": [")" + std::string(k_canvas_panel) + R"("], "active": 0}},
    "second": {"Dock": {"side": "End", "columns": [
      {"groups": [{"panels": ["properties", "pages", "layers"], "active": 0}], "width": 260, "iconic": false},
      {"groups": [)" + icons + R"(], "width": 260, "iconic": true, "iconic_width": 37}]}}}}, "floating": []})");
  if (!l) bench::fail("the default shape does not read");
  return std::move(*l);
}

/// The default shape's frame with its flyout closed (0) and open beside the strip (1).
void BM_DefaultShapeFrame(benchmark::State& state) {
  Harness h;
  Bodies content;
  DockArea area;
  area.area = 0xD0C;
  const Layout layout = default_shape();
  auto frame = [&] { surface_frame(h, area, layout, content, k_rect); };
  if (state.range(0)) render::open_flyout(h.tk, area.area, {"character"});
  frame();
  frame();
  if (state.range(0) && !render::flyout(h.tk, area.area)) bench::fail("the flyout did not stay open");
  for (auto _ : state) frame();
}
BENCHMARK(BM_DefaultShapeFrame)->Arg(0)->Arg(1);

/// Twenty one-panel groups beside the canvas: docked in a balanced tree (0), or each in a floating
/// window drawn inside the main window, overlapping in a cascade (1).
Layout twenty(bool floating) {
  Names names;
  Layout l;
  if (!floating) {
    l.root = Node(Split(SplitAxis::horizontal, SplitSize::ratio(0.4f), tabs({PanelId(k_canvas_panel)}),
                        balanced(names, 20, false)));
  } else {
    l.root = tabs({PanelId(k_canvas_panel)});
    for (int i = 0; i < 20; ++i)
      l.floating.push_back(Floating::single({names.take()}, 0, {40.0f + 30.0f * float(i), 30.0f + 20.0f * float(i), 320, 240}));
  }
  if (!l.validate()) bench::fail("the twenty-panel layout is malformed");
  return l;
}

void BM_TwentyPanelsFrame(benchmark::State& state) {
  Harness h;
  Bodies content;
  DockArea area;
  area.area = 0xD0C;
  const Layout layout = twenty(state.range(0) != 0);
  auto frame = [&] { surface_frame(h, area, layout, content, {{0, 0}, {1600, 1000}}); };
  frame();
  frame();
  const std::size_t drawn = area.hit_rects(h.tk).size();
  if (drawn == 0) bench::fail("the twenty-panel layout drew nothing");
  for (auto _ : state) frame();
  state.counters["regions"] = double(drawn);
}
BENCHMARK(BM_TwentyPanelsFrame)->ArgName("floating")->Arg(0)->Arg(1);

}  // namespace
}  // namespace vt::ui::docking
