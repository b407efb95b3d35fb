// The start screen with 8 recent documents, each a package with a 320-pixel preview, on the desktop
// toolkit over a headless context. An idle frame between the 3-second ticks (the file system calls
// made during the frames are counted and must be none), a tick (the 8 metadata reads the worker
// makes, waited for), and the preview decodes: a 320-pixel one, and one whose header is too large
// (refused from the header). Run in Release.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <imgui.h>

#include "app-ui/app/app.h"
#include "app-ui/chrome/recent_checks.h"
#include "app-ui/chrome/start_screen.h"
#include "engine/families.h"
#include "format/package.h"
#include "images/codec.h"
#include "shell/tests/temp_env.h"
#include "ui/imgui_toolkit.h"
#include "ui/tests/harness.h"
#include "ui/textures.h"

namespace {

using namespace vt;
namespace chrome = app_ui::chrome;
namespace fs = std::filesystem;
using Json = base::json::Value;

/// The disk, with every call counted.
struct Counting final : chrome::RecentProbe {
  // Counts the call before passing it to the real disk probe, so a lookup that finds nothing still
  // counts.
  std::optional<chrome::FileFacts> stat(const std::string& path) override {
    ++stats;
    return disk->stat(path);
  }
  std::optional<images::RgbaImage> preview(const std::string& path, engine::cmd::file::open::PreviewBox box) override {
    ++decodes;
    return disk->preview(path, box);
  }
  std::shared_ptr<chrome::RecentProbe> disk = chrome::disk_probe();
  // Atomic because the worker raises the counts while the benchmark thread reads them.
  std::atomic<int> stats{0}, decodes{0};
};

// The stream is a temporary, closed at the end of its statement, so the file is complete before
// its path is returned.
fs::path package(const fs::path& dir, const std::string& name, const std::vector<std::uint8_t>& png) {
  const auto bytes = format::save_with_preview(doc::Document{}, std::span<const std::uint8_t>(png));
  const fs::path path = dir / name;
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes->data()), std::streamsize(bytes->size()));
  return path;
}

std::vector<std::uint8_t> png_of(std::uint32_t w, std::uint32_t h) {
  images::RgbaImage image{w, h, std::vector<std::uint8_t>(std::size_t{w} * h * 4)};
  // The low byte of i * 7 repeats every 256 bytes, and i >> 9 alters the pattern every 512: byte 0
  // is 0, byte 512 is 3584 ^ 1, cut to 1. The image is therefore not one flat colour.
  for (std::size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = std::uint8_t((i * 7) ^ (i >> 9));
  return *images::codec::encode_png(image);
}

struct Bench {
  Bench() {
    const std::vector<std::uint8_t> png = png_of(320, 240);
    for (int i = 0; i < 8; ++i) app.session.prefs.recent_files.push_back(package(dir.path(), fmt::format("doc{}.vellumtrove", i), png).string());
    app.state.language = "";
    // Time stands still unless a benchmark moves `now`, so no tick can fall due by itself during
    // idle frames. The lambda holds `this`, so a Bench must stay where it was built.
    app.seams.now_ms = [this] { return now; };
    tk.set_textures(&store);
  }
  void frame() {
    tk.begin_frame({}, ui::ViewportInfo{{1600, 1000}, 1.0f, true, false, false, false, false});
    tk.begin_pass(1.0f / 60.0f);
    // Position and size apply to the next Begin, so both must be set before it.
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize({1600, 1000});
    ImGui::Begin("canvas_host", nullptr, ImGuiWindowFlags_NoDecoration);
    ui::Area area{tk, {{0, 0}, {1600, 1000}}};
    chrome::start_screen(app, area, screen);
    ImGui::End();
    (void)tk.end_pass();
    tk.end_frame();
    // The port records what the toolkit sends; emptying it each frame keeps the record from
    // growing over a long run.
    port.commands.clear();
  }
  /// Frames until the worker has answered everything asked.
  void settle() {
    // Idle counts only from the sixth frame (i = 5), which leaves the screen time to ask for work
    // and to take up the answers. After 2,000 frames it gives up without telling the caller.
    for (int i = 0; i < 2000; ++i) {
      frame();
      if (screen.checks->idle() && i > 4) return;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
  shell::testing::TempDir dir;
  app_ui::VellumtroveApp app{engine::command_registry(), engine::program_seams(), app_ui::Services{}};
  // Shared with the screen's checks, so the benchmarks can read the counts the worker makes.
  std::shared_ptr<Counting> probe = std::make_shared<Counting>();
  chrome::StartScreen screen{std::make_shared<chrome::RecentChecks>(probe)};
  double now = 1000.0;
  ui::FakeTextures store;
  ui::testing::RecordingPort port;
  // Declared after `port`, which its constructor takes, and after `store`, so it is destroyed
  // before both.
  ui::ImGuiToolkit tk{std::make_shared<ui::Repaints>(), port};
};

void BM_start_screen_idle_frame(benchmark::State& state) {
  Bench b;
  b.settle();
  b.settle();
  // Taken after settling, so the first reads and decodes of the eight packages stay out of the
  // result.
  const int stats = b.probe->stats, decodes = b.probe->decodes;
  for (auto _ : state) b.frame();
  const double calls = double(b.probe->stats - stats + b.probe->decodes - decodes);
  state.counters["fs_calls_in_frames"] = calls;
  state.counters["textures"] = double(b.screen.cache.texture_count());
  if (calls != 0) state.SkipWithError("an idle frame touched the file system");
  // Guards the measurement: frames drawn without all eight previews would do less work than the
  // benchmark claims to time.
  if (b.screen.cache.texture_count() != 8) state.SkipWithError("not every card has its preview");
}
BENCHMARK(BM_start_screen_idle_frame)->Unit(benchmark::kMicrosecond);

void BM_start_screen_tick(benchmark::State& state) {
  Bench b;
  b.settle();
  b.settle();
  const int stats = b.probe->stats;
  std::int64_t ticks = 0;
  for (auto _ : state) {
    // Moves the clock by one full tick interval in milliseconds: 1000, then 4000, then 7000.
    b.now += 3000.0;
    ++ticks;
    // Timed as well, so each iteration includes at least six frames and five sleeps of 200 µs, not
    // the reads alone.
    b.settle();
  }
  // Averaged over the ticks: 80 reads in 10 ticks give 8.
  state.counters["stats_per_tick"] = double(b.probe->stats - stats) / double(ticks);
}
BENCHMARK(BM_start_screen_tick)->Unit(benchmark::kMillisecond);

void BM_recent_preview_320(benchmark::State& state) {
  shell::testing::TempDir dir;
  // Encoding and writing happen once, before the loop, so only opening the package and decoding
  // its preview are timed.
  const fs::path path = package(dir.path(), "p.vellumtrove", png_of(320, 240));
  for (auto _ : state) benchmark::DoNotOptimize(engine::cmd::file::open::recent_preview(path, chrome::preview_box(1.0f)));
}
BENCHMARK(BM_recent_preview_320)->Unit(benchmark::kMillisecond);

void BM_recent_preview_oversized_header(benchmark::State& state) {
  shell::testing::TempDir dir;
  // 5,000 × 5,000: refused from its header.
  const fs::path path = package(dir.path(), "big.vellumtrove", png_of(5000, 5000));
  bool shown = false;
  for (auto _ : state) {
    const auto image = engine::cmd::file::open::recent_preview(path, chrome::preview_box(1.0f));
    // Stays true once any iteration yields an image, so a single decode fails the run after the
    // loop.
    shown = shown || image.has_value();
  }
  if (shown) state.SkipWithError("an oversized preview was decoded");
}
BENCHMARK(BM_recent_preview_oversized_header)->Unit(benchmark::kMillisecond);

}  // namespace

