// The program's whole frame in its window at 1600×1000 with the menus connected, a one-page
// document open: the frame whose click on the bar's "Type" title opens the menu, the frame after
// it (the first to draw the open menu) and an idle frame, each with the raw-input hook, logic, the
// interface pass, the GL draw, the swap and a wait for the GPU (glFinish), in the same run. Run
// under xvfb-run.
//
// Counters: the median of each kind of frame in milliseconds (per-iteration times of our own),
// the two menu frames over the idle one, and the entries the open menu showed.

#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string_view>
#include <vector>

#include "app-ui/app/menus_seams.h"
#include "app-ui/commands/menus/bar.h"
#include "shell/bench/app_window.h"

namespace {

using Clock = std::chrono::steady_clock;
using Json = vt::base::json::Value;
using namespace vt;

constexpr int k_width = 1600;
constexpr int k_height = 1000;

struct Window : shell::bench::AppWindow {
  bool open() {
    if (!AppWindow::open(k_width, k_height)) return false;
    app_ui::menus::connect(app->seams);
    return bool(app->run("file.new", Json{{"preset", "Letter"}, {"pages", 1}}));
  }
  /// Queues a pointer event at the point, as the windowing system would.
  void mouse(Uint32 type, ui::Vec2 at) const {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
      e.motion.windowID = SDL_GetWindowID(window->handle());
      e.motion.x = int(at.x);
      e.motion.y = int(at.y);
    } else {
      e.button.windowID = SDL_GetWindowID(window->handle());
      e.button.button = SDL_BUTTON_LEFT;
      e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
      e.button.clicks = 1;
      e.button.x = int(at.x);
      e.button.y = int(at.y);
    }
    SDL_PushEvent(&e);
  }
  double timed_frame() {
    const auto t = Clock::now();
    frame();
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
  }
};

double median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::ranges::sort(v);
  return v[v.size() / 2];
}

void BM_MenuOpenFrame(benchmark::State& state) {
  Window w;
  if (!w.open()) {
    state.SkipWithError("no window");
    return;
  }
  for (int i = 0; i < 30; ++i) w.frame();
  ui::Vec2 title{};
  bool found = false;
  for (const auto& [name, r] : app_ui::menus::bar::shown_titles(*w.tk))
    if (name == "Type") {
      title = {(r.min.x + r.max.x) / 2, (r.min.y + r.max.y) / 2};
      found = true;
    }
  if (!found) {
    state.SkipWithError("no Type title on the bar");
    return;
  }
  const ui::Vec2 away{k_width / 2.0f, k_height - 20.0f};
  std::vector<double> idle, opening, drawn;
  std::size_t entries = 0;
  for (auto _ : state) {
    idle.push_back(w.timed_frame());
    w.mouse(SDL_MOUSEMOTION, title);
    w.frame();
    w.mouse(SDL_MOUSEBUTTONDOWN, title);
    w.frame();
    w.mouse(SDL_MOUSEBUTTONUP, title);
    opening.push_back(w.timed_frame());
    drawn.push_back(w.timed_frame());
    entries = app_ui::menus::bar::shown_entries(*w.tk).size();
    // A click outside closes the menu; the frames after it settle.
    w.mouse(SDL_MOUSEMOTION, away);
    w.frame();
    w.mouse(SDL_MOUSEBUTTONDOWN, away);
    w.frame();
    w.mouse(SDL_MOUSEBUTTONUP, away);
    for (int i = 0; i < 4; ++i) w.frame();
    if (entries < 20) break;
  }
  if (entries < 20) {
    state.SkipWithError("the Type menu did not open");
    return;
  }
  const double i = median(idle), o = median(opening), d = median(drawn);
  state.counters["idle_ms"] = i;
  state.counters["open_ms"] = o;
  state.counters["drawn_ms"] = d;
  state.counters["open_over_idle"] = i > 0 ? o / i : 0;
  state.counters["drawn_over_idle"] = i > 0 ? d / i : 0;
  state.counters["entries"] = double(entries);
}
BENCHMARK(BM_MenuOpenFrame)->Iterations(200)->Unit(benchmark::kMillisecond);

}  // namespace
