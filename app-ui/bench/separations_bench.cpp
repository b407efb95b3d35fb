// The separations preview through the engine's own plate renderer. The sample's spread separated at
// 72, 144 and 288 dpi (its print PDF made as the export makes it, then the plates), beside
// Ghostscript's tiffsep of the same print PDF at the same resolution in the same run, its TIFF files
// read back. Then the preview's cache and worker while the 300-page threaded book scrolls at 60 frames
// a second, one spread further after 8 frames once its plates show (after 32 at most): the frames
// until each spread's plates come back, and the interface thread's time in the preview (request and
// poll) per frame, which must never near the 16 ms of a frame, since the separating is the worker's.
//
// Counters: spreads separated per second; for the scroll, the median and largest frames until a
// spread's plates show, and the largest time of the preview's calls in a frame (ms).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app-ui/canvas/separations.h"
#include "base/json.h"
#include "compose/bench/book.h"
#include "compose/cache.h"
#include "compose/entry.h"
#include "engine/compose_seams.h"
#include "engine/families.h"
#include "engine/separations/separations.h"
#include "engine/session.h"
#include "prepress/tests/tiffsep.h"
#include "ui/toolkit.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace vt;
namespace eng = engine::separations;
namespace preview = app_ui::canvas::separations;

struct Sample {
  engine::Session session{engine::command_registry(), engine::program_seams()};
  std::string pdf;
  Sample() {
    (void)session.execute("file.newSample", base::json::Value::object());
    // The print PDF the separation makes, kept for Ghostscript.
    auto seams = std::make_shared<eng::PlateSeams>(*eng::plate_seams());
    seams->plates = [this](std::span<const std::uint8_t> bytes, float ppi, const std::optional<color::OutputIntent>& intent) {
      pdf.assign(bytes.begin(), bytes.end());
      return eng::plate_seams()->plates(bytes, ppi, intent);
    };
    (void)eng::separate(*session.active()->doc, *engine::composer_cache(*session.cache), 0, {}, 72, seams);
  }
};

Sample& sample() {
  static Sample s;
  return s;
}

void BM_SeparateSpread(benchmark::State& state) {
  Sample& s = sample();
  const auto dpi = float(state.range(0));
  std::size_t pixels = 0;
  for (auto _ : state) {
    auto sheet = eng::separate(*s.session.active()->doc, *engine::composer_cache(*s.session.cache), 0, {}, dpi);
    if (!sheet) {
      state.SkipWithError(sheet.error().text().c_str());
      return;
    }
    pixels = std::size_t(sheet->plates.width) * sheet->plates.height;
    benchmark::DoNotOptimize(sheet);
  }
  state.counters["spreads_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["pixels"] = double(pixels);
}
BENCHMARK(BM_SeparateSpread)->Arg(72)->Arg(144)->Arg(288)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GhostscriptTiffsep(benchmark::State& state) {
  Sample& s = sample();
  if (s.pdf.empty()) {
    state.SkipWithError("no print PDF");
    return;
  }
  const prepress::testing::Dir dir;
  std::size_t plates = 0;
  for (auto _ : state) {
    plates = prepress::testing::tiffsep(s.pdf, dir, int(state.range(0))).size();
    if (plates == 0) {
      state.SkipWithError("Ghostscript made no plates");
      return;
    }
  }
  state.counters["spreads_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["plates"] = double(plates);
}
BENCHMARK(BM_GhostscriptTiffsep)->Arg(72)->Arg(144)->Arg(288)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr int k_frames_per_spread = 8;
constexpr std::size_t k_spreads_scrolled = 40;

void BM_ScrollingTheBook(benchmark::State& state) {
  compose::bench::BookShape shape;
  shape.pages = 300;
  shape.paragraphs = 3000;
  const base::Shared<doc::Document> book(compose::bench::book(shape));
  const std::size_t spreads = book->spreads->size();
  std::vector<double> waits;
  double slowest_call = 0;
  for (auto _ : state) {
    preview::Preview p;
    p.separator = preview::engine_separator();
    auto cache = std::make_shared<compose::cache::Cache>(compose::cache_seams());
    const ui::Repainter repainter;
    const auto frame = std::chrono::microseconds(16667);
    auto next = Clock::now();
    for (std::size_t k = 0; k < k_spreads_scrolled; ++k) {
      const std::size_t spread = (spreads / 4 + k) % spreads;
      preview::Key key;
      key.document_uid = 1;
      key.spread = spread;
      int frames = 0;
      bool shown = false;
      // The view rests on the spread for its frames, then moves on whether or not it showed.
      for (int f = 0; f < 4 * k_frames_per_spread && (!shown || f < k_frames_per_spread); ++f) {
        const auto t = Clock::now();
        p.stamp++;
        p.poll();
        p.request(preview::Job{key, book, cache}, repainter);
        const preview::Entry* entry = p.shown(spread, 1);
        slowest_call = std::max(slowest_call, std::chrono::duration<double, std::milli>(Clock::now() - t).count());
        if (!shown) {
          ++frames;
          shown = entry && entry->result;
        }
        next += frame;
        std::this_thread::sleep_until(next);
      }
      waits.push_back(shown ? frames : -1);
    }
    if (p.synchronous_frame) state.SkipWithError("a spread was separated on the interface thread");
  }
  std::vector<double> got;
  std::ranges::copy_if(waits, std::back_inserter(got), [](double w) { return w >= 0; });
  std::ranges::sort(got);
  state.counters["spreads_never_shown"] = double(waits.size() - got.size());
  state.counters["frames_to_plates_median"] = got.empty() ? -1 : got[got.size() / 2];
  state.counters["frames_to_plates_max"] = got.empty() ? -1 : got.back();
  state.counters["preview_call_max_ms"] = slowest_call;
}
BENCHMARK(BM_ScrollingTheBook)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
