// The whole frame of the program's window while the canvas scrolls through the 300-page threaded
// book (compose/bench/book.h): the raw-input hook, logic, the interface pass with the canvas frame
// and every layer over it, the GL draw, the swap and a wait for the GPU (glFinish), at 1920×1080,
// with the render worker as the program runs it. The view moves 4,000 points a second at one frame
// every 1/60 s. Run under xvfb-run with LP_NUM_THREADS=2 and again with 8 (see README).
//
// Counters: the median and 99th percentile of a frame in milliseconds (per-iteration times of our
// own), and the process's VmRSS and VmHWM in MB at the end of the run.
//
// Memory with the built-in sample open: the window (this process, fresh, 120 frames after opening
// it) beside the headless host (the program with VELLUMTROVE_HEADLESS=1 on the sample, read from
// /proc five seconds after it started), in the same run. Run it on its own
// (--benchmark_filter=SampleMemory): VmHWM is the whole process's.

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app-ui/app/app.h"
#include "app-ui/app/seams.h"
#include "app-ui/canvas/frame.h"
#include "app-ui/dialogs/frame.h"
#include "app-ui/kit/theme/fonts.h"
#include "compose/bench/book.h"
#include "engine/families.h"
#include "engine/session.h"
#include "shell/bench/app_window.h"
#include "shell/bench/stats.h"
#include "shell/gpu/gl_renderer.h"
#include "tools/layout.h"
#include "shell/platform/sdl_window.h"
#include "ui/imgui_toolkit.h"
#include "ui/theme.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace platform = vt::shell::platform;
namespace gpu = vt::shell::gpu;
namespace ui = vt::ui;
using namespace vt;

constexpr int k_width = 1920;
constexpr int k_height = 1080;
constexpr double k_points_per_frame = 4000.0 / 60.0;

extern "C" char** environ;

/// A /proc/<pid>/status field in MB.
double status_mb(const std::string& key, const std::string& pid = "self") {
  std::ifstream in("/proc/" + pid + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key + ":", 0) == 0) return std::stod(line.substr(key.size() + 1)) / 1024.0;
  return 0.0;
}

struct Window : shell::bench::AppWindow {
  bool open() { return AppWindow::open(k_width, k_height); }
};

void BM_CanvasScrollFrame(benchmark::State& state) {
  Window w;
  if (!w.open()) {
    state.SkipWithError("no window");
    return;
  }
  compose::bench::BookShape shape;
  shape.pages = 300;
  shape.paragraphs = 3000;
  w.app->session.add_document(engine::DocState(compose::bench::book(shape)));
  // The first frames install the fonts, fit the view and compose the book.
  for (int i = 0; i < 30; ++i) w.frame();
  app_ui::state::View& view = *w.app->view_mut();
  view.zoom = 1.0;
  view.fitted = true;
  const double top = view.origin[1];
  const double bottom = engine::CanvasLayout::make(*w.app->session.active()->doc, false).bounds.y1 - k_height;
  std::vector<double> ms;
  for (auto _ : state) {
    w.app->view_mut()->origin[1] += k_points_per_frame;
    if (w.app->view()->origin[1] > bottom) w.app->view_mut()->origin[1] = top;
    const auto t = Clock::now();
    w.frame();
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t).count());
  }
  shell::bench::frame_counters(state, ms);
  state.counters["VmRSS_MB"] = status_mb("VmRSS");
  state.counters["VmHWM_MB"] = status_mb("VmHWM");
}
BENCHMARK(BM_CanvasScrollFrame)->Iterations(600)->Unit(benchmark::kMillisecond);

void BM_SampleMemory(benchmark::State& state) {
  for (auto _ : state) {
    // The headless host first, so that the window's figures are its own.
    // Its settings and recovery copies in a folder of the run's own.
    char folder[] = "/tmp/vt-canvas-bench-XXXXXX";
    if (::mkdtemp(folder) == nullptr) {
      state.SkipWithError("no temporary folder");
      return;
    }
    std::vector<std::string> env_text{"VELLUMTROVE_HEADLESS=1", std::string("XDG_CONFIG_HOME=") + folder,
                                      std::string("XDG_DATA_HOME=") + folder, std::string("XDG_STATE_HOME=") + folder,
                                      std::string("XDG_CACHE_HOME=") + folder};
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string_view v(*e);
      if (v.rfind("VELLUMTROVE_", 0) != 0 && v.rfind("XDG_", 0) != 0) env_text.emplace_back(*e);
    }
    std::vector<char*> env;
    for (std::string& e : env_text) env.push_back(e.data());
    env.push_back(nullptr);
    std::string exe = VT_SHELL_EXE, sample = "--sample";
    char* argv[] = {exe.data(), sample.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, env.data()) != 0) {
      state.SkipWithError("the headless host did not start");
      return;
    }
    std::this_thread::sleep_for(std::chrono::seconds(5));
    state.counters["headless_VmRSS_MB"] = status_mb("VmRSS", std::to_string(pid));
    state.counters["headless_VmHWM_MB"] = status_mb("VmHWM", std::to_string(pid));
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    std::filesystem::remove_all(folder);

    Window w;
    if (!w.open()) {
      state.SkipWithError("no window");
      return;
    }
    (void)w.app->run("file.newSample", base::json::Value::object());
    for (int i = 0; i < 120; ++i) w.frame();
    state.counters["window_VmRSS_MB"] = status_mb("VmRSS");
    state.counters["window_VmHWM_MB"] = status_mb("VmHWM");
  }
}
BENCHMARK(BM_SampleMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
