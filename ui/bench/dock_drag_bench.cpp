// Frames of a running tab drag, headless through the desktop toolkit, beside the idle frame of the
// same layout in the same run: the pointer alternates between two places over the layout each
// frame, so every frame finds its proposals and trial drops afresh. Layouts: the typical one (0),
// 200 panels of which 20 sit in 20 floating windows (1), and the validation limits (2), where a
// frame must stay well under 50 ms so that a damaged stored layout cannot freeze a drag.

#include <benchmark/benchmark.h>

#include <string>

#include "ui/bench/docking_layouts.h"
#include "ui/docking/surface.h"
#include "ui/ids.h"
#include "ui/memory.h"
#include "ui/tests/harness.h"

namespace vt::ui::docking {
namespace {

using testing::Harness;

struct Bodies final : DockContent {
  void body(std::string_view, Area&) override {}
  Permissions permissions(std::string_view p) override {
    if (p == k_canvas_panel) return {false, false, false, false, true};
    return {};
  }
  Limits limits(std::string_view) override { return {{40, 40}, {k_max_coordinate, k_max_coordinate}}; }
};

Layout with_windows(std::size_t panels, std::size_t windows) {
  Layout l = bench::scaled(panels - windows);
  for (std::size_t i = 0; i < windows; ++i)
    l.floating.push_back(Floating::single({"w" + std::to_string(i)}, 0,
                                          {60.0f + 40.0f * float(i), 40.0f + 25.0f * float(i), 300, 220}));
  if (!l.validate()) bench::fail("the layout with windows is malformed");
  return l;
}

Layout layout_of(std::int64_t which) {
  if (which == 0) return bench::typical();
  if (which == 1) return with_windows(200, 20);
  return bench::at_the_limits();
}

/// `idle` 1: the same frames with no drag; `plain` 1: plain drops, where the hovered group's five
/// zones and its strip each find their own proposal to be drawn.
void BM_DragFrame(benchmark::State& state) {
  const Layout layout = layout_of(state.range(0));
  const bool idle = state.range(1) != 0;
  const Rect rect = state.range(0) == 2 ? Rect{{0, 0}, {200000, 200000}} : Rect{{0, 0}, {1600, 1000}};
  Harness h;
  // Both pointer places inside the window: outside it a drag tries no dock drops and floats when let go.
  h.facts.inner_size = rect.max;
  Bodies content;
  DockArea area;
  area.area = 0xD0C;
  DockStyle style;
  style.simple_drops = state.range(2) != 0;
  std::string panel;
  for (const std::string_view p : layout.panels())
    if (p != k_canvas_panel) {
      panel = std::string(p);
      break;
    }
  auto frame = [&](std::vector<InputEvent> events, bool start = false) {
    h.frame(std::move(events), [&] {
      Area a{h.tk, rect};
      if (start && !begin_drag(h.tk, area.area, panel, {{0, 0}, {300, 200}})) bench::fail("the drag did not start");
      DockOutput out = area.show_content(a, layout, style, content);
      benchmark::DoNotOptimize(out);
    });
  };
  const Vec2 a{rect.max.x * 0.35f, rect.max.y * 0.5f}, b{rect.max.x * 0.62f, rect.max.y * 0.3f};
  frame({testing::move_to(a)});
  if (!idle) frame({testing::press(a)}, true);
  bool flip = false;
  for (auto _ : state) {
    frame({testing::move_to(flip ? a : b)});
    flip = !flip;
  }
  if (!idle && !h.tk.memory().temporary<Drag>(dock_key(area.area, keys::drag))) bench::fail("the drag ended");
  state.counters["panels"] = double(layout.panels().size());
}
BENCHMARK(BM_DragFrame)
    ->ArgNames({"layout", "idle", "plain"})
    ->ArgsProduct({{0, 1, 2}, {0, 1}, {0, 1}})->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vt::ui::docking
