// The program's whole frame with the chrome drawn while its window is resized every frame between
// 1600×1000 and 1400×900, 600 frames, beside a minimal SDL + OpenGL 3.3 program resizing its window
// the same way in the same run. The program is assembled as the desktop host assembles it (every
// seam the window connects) with the sample open. Each frame presents with the swap interval off and
// waits for the GPU (glFinish), so a frame's time is its whole cost. Run under xvfb-run with
// LP_NUM_THREADS=2 and again with 8 (see README).
//
// Beside them, the program's frame at one size without resizing; and its idle frame at 1920×1080
// with the default workspace around the canvas beside every panel hidden (what the docking adds).
//
// Counters: the median and 99th percentile of a frame in milliseconds (per-iteration times of our own);
// for the idle frames, what the last frame's draw data asks of the GPU (draw lists and calls,
// vertices, millions of pixels covered).

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "app-ui/canvas/cover.h"
#include "shell/bench/desktop_program.h"
#include "shell/bench/draw_counts.h"
#include "shell/bench/stats.h"

namespace {

using Clock = std::chrono::steady_clock;
using Json = vt::base::json::Value;
using namespace vt;

constexpr int k_frames = 600;

struct Size {
  int width, height;
};
constexpr Size k_sizes[] = {{1600, 1000}, {1400, 900}};

void report(benchmark::State& state, const std::vector<double>& ms) {
  if (ms.empty()) return;
  state.counters["p50_ms"] = shell::bench::percentile(ms, 0.5);
  state.counters["p99_ms"] = shell::bench::percentile(ms, 0.99);
}

struct Program : shell::bench::DesktopProgram {
  bool open(Size size = k_sizes[0]) { return open_sample(size.width, size.height); }

  void resize(Size s) {
    SDL_SetWindowSize(window->handle(), s.width, s.height);
    width = s.width;
    height = s.height;
  }
};

void BM_ProgramResizing(benchmark::State& state) {
  Program p;
  if (!p.open()) {
    state.SkipWithError("no window or no sample");
    return;
  }
  // The first frames install the fonts and lay the chrome out.
  for (int i = 0; i < 30; ++i) p.frame();
  std::vector<double> ms;
  int i = 0;
  for (auto _ : state) {
    const auto t = Clock::now();
    p.resize(k_sizes[++i % 2]);
    p.frame();
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t).count());
  }
  report(state, ms);
}
BENCHMARK(BM_ProgramResizing)->Iterations(k_frames)->Unit(benchmark::kMillisecond);

// The same program's frame unresized: at the first size, what the frame costs without the resize;
// at 1920×1080 with the default workspace (third argument 1) and with every panel hidden (0); the
// fourth argument, how much the canvas leaves out: 0 fills everything beneath its texture, 1 only
// what the texture leaves to be seen, 2 also draws the texture's opaque pages without blending,
// 3 also draws the texture in rows of tiles; the fifth argument 1 draws every frame through the
// renderer's frame object and its blit to the window, as a captured frame is, 0 straight to it.
void BM_ProgramIdle(benchmark::State& state) {
  Program p;
  if (!p.open({int(state.range(0)), int(state.range(1))})) {
    state.SkipWithError("no window or no sample");
    return;
  }
  p.app->state.hidden_panels = state.range(2) == 1 ? 0 : 1;
  const std::int64_t cut = state.range(3);
  app_ui::canvas::cover::set_cuts({.holes = cut >= 1, .unblended = cut >= 2, .bands = cut >= 3});
  p.keep_every_frame = state.range(4) == 1;
  for (int i = 0; i < 30; ++i) p.frame();
  std::vector<double> ms;
  for (auto _ : state) {
    const auto t = Clock::now();
    p.frame();
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t).count());
  }
  report(state, ms);
  app_ui::canvas::cover::set_enabled(true);
  const shell::bench::DrawCounts drawn = shell::bench::counted(p.tk->draw_data());
  state.counters["draw_lists"] = double(drawn.lists);
  state.counters["draw_calls"] = double(drawn.commands);
  state.counters["vertices"] = double(drawn.vertices);
  state.counters["covered_mpx"] = drawn.covered / 1e6;
}
BENCHMARK(BM_ProgramIdle)
    ->Args({k_sizes[0].width, k_sizes[0].height, 1, 3, 0})
    ->Args({1920, 1080, 1, 0, 1})
    ->Args({1920, 1080, 1, 1, 0})
    ->Args({1920, 1080, 1, 2, 0})
    ->Args({1920, 1080, 1, 3, 0})
    ->Args({1920, 1080, 0, 0, 1})
    ->Args({1920, 1080, 0, 1, 0})
    ->Args({1920, 1080, 0, 2, 0})
    ->Args({1920, 1080, 0, 3, 0})
    ->ArgNames({"w", "h", "docking", "cut", "kept"})
    ->Iterations(k_frames)
    ->Unit(benchmark::kMillisecond);

// The peer: a window and a GL 3.3 context that clears and presents at each new size.
struct Minimal {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;

  bool open() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
    shell::gpu::request_gl_attributes();
    window = SDL_CreateWindow("minimal", 0, 0, k_sizes[0].width, k_sizes[0].height, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE);
    if (!window) return false;
    context = SDL_GL_CreateContext(window);
    if (!context) return false;
    SDL_GL_SetSwapInterval(0);
    return true;
  }
  ~Minimal() {
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
  }
  void frame(Size s) {
    SDL_SetWindowSize(window, s.width, s.height);
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
    }
    glViewport(0, 0, s.width, s.height);
    constexpr ui::Premul k_clear = ui::theme::k_surface_clear;
    glClearColor(k_clear.r / 255.0f, k_clear.g / 255.0f, k_clear.b / 255.0f, k_clear.a / 255.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    SDL_GL_SwapWindow(window);
    glFinish();
  }
};

void BM_MinimalResizing(benchmark::State& state) {
  Minimal m;
  if (!m.open()) {
    state.SkipWithError("no window");
    return;
  }
  for (int i = 0; i < 30; ++i) m.frame(k_sizes[i % 2]);
  std::vector<double> ms;
  int i = 0;
  for (auto _ : state) {
    const auto t = Clock::now();
    m.frame(k_sizes[++i % 2]);
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t).count());
  }
  report(state, ms);
}
BENCHMARK(BM_MinimalResizing)->Iterations(k_frames)->Unit(benchmark::kMillisecond);

}  // namespace
