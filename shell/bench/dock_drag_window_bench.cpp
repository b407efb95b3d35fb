// The program's whole frame at 1600×1000 with the default workspace while a panel's tab is dragged
// out of the end dock towards a new dock at the window's start edge: each frame the pointer goes
// between that edge's new-dock strip and the canvas's group, so every frame finds its drop afresh
// and paints its preview. Each frame is
// the raw-input hook, logic, the interface passes, the GL draw, the swap and a wait for the GPU
// (glFinish). Beside it, in the same run, the same frames with no drag. After the timed frames the
// tab is let go on that strip and the panel must make the start dock. Run under xvfb-run with
// LP_NUM_THREADS=2, 4 and 8 (see README).
//
// The same drag with desktop panel windows (as VELLUMTROVE_EMBED_VIEWPORTS=0 opens them): the Layers
// panel floats in a window of its own, the tab's pointer goes between that window's strip and the
// canvas's group, and each frame also draws and presents the panel's window. Let go on its strip,
// the tab must join the Layers panel's group there.
//
// Counters: the median and 99th percentile of a frame in milliseconds (per-iteration times of our
// own), and the vertices of the draw data of a frame with the pointer at the edge.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "app-ui/panels/docking/docking_report.h"
#include "shell/bench/desktop_program.h"
#include "shell/bench/draw_counts.h"
#include "shell/bench/stats.h"
#include "shell/platform/desktop_panels.h"

namespace {

using Clock = std::chrono::steady_clock;
using Json = vt::base::json::Value;
using namespace vt;

constexpr int k_width = 1600;
constexpr int k_height = 1000;

struct Program : shell::bench::DesktopProgram {
  std::unique_ptr<shell::platform::DesktopPanels> panels;

  double frame(std::vector<ui::InputEvent> events) {
    const auto t = Clock::now();
    if (panels)
      panel_frame(std::move(events));
    else
      DesktopProgram::frame(std::move(events));
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
  }

  /// The desktop host's frame with its panel windows.
  void panel_frame(std::vector<ui::InputEvent> events) {
    tk->begin_frame(ui::RawInput::of(std::move(events)), window->record().facts());
    app->raw_input_hook(*tk, tk->raw());
    app->logic(*tk);
    do {
      tk->begin_pass(1.0f / 60.0f);
      panels->begin_pass(*tk);
      ui::Area root{*tk, ui::Rect{{0.0f, 0.0f}, tk->viewport().inner_size}};
      app->ui(root);
    } while (tk->end_pass());
    panels->split(*tk, tk->draw_data());
    renderer->draw(tk->draw_data(), ui::theme::k_surface_clear, width, height, nullptr, tk->capture_queued());
    gl->swap();
    panels->present(*renderer, *gl, ui::theme::k_surface_clear, 1.0f);
    glFinish();
    tk->end_frame();
    window->end_frame();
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

/// `drag` 0: the same frames with the pointer moving and no drag.
void BM_ProgramDockDragIntoPanelWindow(benchmark::State& state) {
  const bool drag = state.range(0) != 0;
  // The host's choice for desktop panel windows, for every window this run opens; SDL's own after.
  struct Surfaces {
    Surfaces() { shell::platform::choose_gl_surfaces(true); }
    ~Surfaces() { shell::platform::choose_gl_surfaces(false); }
  } surfaces;
  Program p;
  const bool opened = p.open_sample(k_width, k_height);
  if (opened) p.panels = std::make_unique<shell::platform::DesktopPanels>(*p.window, *p.tk, SDL_WINDOW_OPENGL);
  if (!opened) {
    state.SkipWithError("no window or no sample");
    return;
  }
  for (int i = 0; i < 10; ++i) (void)p.frame({});
  (void)p.app->run("window.panel.float",
                   Json{{"panel", "layers"}, {"x", 600}, {"y", 300}, {"width", 300}, {"height", 240}});
  for (int i = 0; i < 20; ++i) (void)p.frame({});
  if (p.panels->windows().size() != 1) {
    state.SkipWithError("the floated panel has no window of its own");
    return;
  }
  const Json before = p.docking();
  const auto end = dock_groups(before["layout"], "End");
  const auto from = end.empty() || end.front().empty() ? std::nullopt : tab_rect(before, end.front().front());
  const auto layers = tab_rect(before, "layers");
  if (!from || !layers) {
    state.SkipWithError("the tabs are not drawn");
    return;
  }
  const std::string moved = end.front().front();
  const ui::Vec2 start{(from->min.x + from->max.x) / 2, (from->min.y + from->max.y) / 2};
  // The panel window's strip past its tab, and the canvas's group.
  const ui::Vec2 strip{layers->max.x + 30, (layers->min.y + layers->max.y) / 2};
  const ui::Vec2 body{k_width / 4.0f, k_height / 2.0f};
  (void)p.frame({ui::event::PointerMoved{start}});
  if (drag) {
    (void)p.frame({ui::event::PointerButton{start, 0, true, {}}});
    (void)p.frame({ui::event::PointerMoved{{start.x - 20, start.y + 20}}});
  }
  bool flip = false;
  std::vector<double> ms;
  for (auto _ : state) {
    ms.push_back(p.frame({ui::event::PointerMoved{flip ? body : strip}}));
    flip = !flip;
  }
  shell::bench::frame_counters(state, std::move(ms));
  if (!drag) return;
  (void)p.frame({ui::event::PointerMoved{strip}});
  (void)p.frame({ui::event::PointerButton{strip, 0, false, {}}});
  for (int i = 0; i < 3; ++i) (void)p.frame({});
  Json after = p.docking()["layout"];
  // The short form of a window without a place of its own on the desktop, else its tree.
  Json* panels = nullptr;
  if (after["floating"].is_array() && after["floating"].size() == 1) {
    Json& window = after["floating"][0];
    if (window.contains("panels")) panels = &window["panels"];
    else if (window["root"].is_object() && window["root"].contains("Tabs")) panels = &window["root"]["Tabs"]["panels"];
  }
  const bool grouped = panels && *panels == Json::array({"layers", Json(moved)});
  if (!grouped) state.SkipWithError("the dragged tab did not join the panel window's group");
}
BENCHMARK(BM_ProgramDockDragIntoPanelWindow)
    ->ArgName("drag")
    ->Arg(1)
    ->Arg(0)
    ->Iterations(600)
    ->Unit(benchmark::kMillisecond);

}  // namespace
