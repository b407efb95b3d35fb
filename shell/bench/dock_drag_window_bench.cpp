// The program's whole frame at 1600×1000 with the default workspace while a panel's tab is dragged
// out of the end dock towards a new dock at the window's start edge: each frame the pointer goes
// between that edge's new-dock strip and the canvas's group, so every frame finds its drop afresh
// and paints its preview. Each frame is
// the raw-input hook, logic, the interface passes, the GL draw, the swap and a wait for the GPU
// (glFinish). Beside it, in the same run, the same frames with no drag. After the timed frames the
// tab is let go on that strip and the panel must make the start dock. Run under xvfb-run with
// LP_NUM_THREADS=2, 4 and 8 (see README).
//
// Counters: the median and 99th percentile of a frame in milliseconds (per-iteration times of our
// own), and the vertices of the draw data of a frame with the pointer at the edge.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "app-ui/panel_docking/docking_report.h"
#include "shell/bench/desktop_program.h"
#include "shell/bench/draw_counts.h"
#include "shell/bench/stats.h"

namespace {

using Clock = std::chrono::steady_clock;
using Json = vt::base::json::Value;
using namespace vt;

constexpr int k_width = 1600;
constexpr int k_height = 1000;

struct Program : shell::bench::DesktopProgram {
  double frame(std::vector<ui::InputEvent> events) {
    const auto t = Clock::now();
    DesktopProgram::frame(std::move(events));
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
  }

  [[nodiscard]] Json docking() { return app_ui::panel_docking::inspect(*app, *tk); }
};

/// The panels of the groups of the dock on `side` ("Start" or "End"), column by column.
std::vector<std::vector<std::string>> dock_groups(const Json& layout, std::string_view side) {
  std::vector<std::vector<std::string>> out;
  std::vector<const Json*> todo{&layout["root"]};
  while (!todo.empty()) {
    const Json* n = todo.back();
    todo.pop_back();
    if (!n->is_object()) continue;
    if (n->contains("Dock") && (*n)["Dock"]["side"] == side) {
      for (const Json& c : (*n)["Dock"]["columns"])
        for (const Json& g : c["groups"]) {
          std::vector<std::string> panels;
          for (const Json& p : g["panels"]) panels.push_back(p.get<std::string>());
          out.push_back(std::move(panels));
        }
    } else if (n->contains("Split")) {
      todo.push_back(&(*n)["Split"]["first"]);
      todo.push_back(&(*n)["Split"]["second"]);
    }
  }
  return out;
}

std::optional<ui::Rect> tab_rect(const Json& docking, std::string_view panel) {
  for (const Json& r : docking["hitRects"])
    if (r["hit"] == Json{{"Tab", panel}}) {
      const auto at = [&](int i) { return float(r["rect"][i].get<double>()); };
      return ui::Rect{{at(0), at(1)}, {at(0) + at(2), at(1) + at(3)}};
    }
  return std::nullopt;
}

/// `drag` 0: the same frames with the pointer moving and no drag.
void BM_ProgramDockDrag(benchmark::State& state) {
  const bool drag = state.range(0) != 0;
  Program p;
  if (!p.open_sample(k_width, k_height)) {
    state.SkipWithError("no window or no sample");
    return;
  }
  for (int i = 0; i < 30; ++i) (void)p.frame({});
  const Json before = p.docking();
  const auto end = dock_groups(before["layout"], "End");
  if (end.empty() || end.front().empty() || !dock_groups(before["layout"], "Start").empty()) {
    state.SkipWithError("the default workspace should have an end dock and no start dock");
    return;
  }
  const std::string& moved = end.front().front();
  const auto from = tab_rect(before, moved);
  if (!from) {
    state.SkipWithError("the tab is not drawn");
    return;
  }
  const ui::Vec2 start{(from->min.x + from->max.x) / 2, (from->min.y + from->max.y) / 2};
  // The new-dock strip along the window's start edge, and the canvas's group.
  const ui::Vec2 edge{8, k_height / 2.0f};
  const ui::Vec2 body{k_width / 2.0f, k_height / 2.0f};
  (void)p.frame({ui::event::PointerMoved{start}});
  if (drag) {
    (void)p.frame({ui::event::PointerButton{start, 0, true, {}}});
    (void)p.frame({ui::event::PointerMoved{{start.x + 20, start.y + 20}}});
  }
  bool flip = false;
  std::vector<double> ms;
  for (auto _ : state) {
    ms.push_back(p.frame({ui::event::PointerMoved{flip ? body : edge}}));
    flip = !flip;
  }
  shell::bench::frame_counters(state, std::move(ms));
  // At the edge a drag's frame carries its preview.
  (void)p.frame({ui::event::PointerMoved{edge}});
  state.counters["vertices"] = double(shell::bench::counted(p.tk->draw_data()).vertices);
  if (!drag) return;
  (void)p.frame({ui::event::PointerButton{edge, 0, false, {}}});
  for (int i = 0; i < 3; ++i) (void)p.frame({});
  const auto docked = dock_groups(p.docking()["layout"], "Start");
  if (docked.size() != 1 || docked.front() != std::vector<std::string>{moved})
    state.SkipWithError("the dragged panel did not make a new dock at the start edge");
}
BENCHMARK(BM_ProgramDockDrag)->ArgName("drag")->Arg(1)->Arg(0)->Iterations(600)->Unit(benchmark::kMillisecond);

}  // namespace
