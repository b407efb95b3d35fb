// "file.newSample" beside libpng alone encoding the same 3.4 million pixels (the two pictures, held
// as floats and converted to 8 bits in the loop): painting and the two encodes are most of the
// sample's cost. And "file.new" of 9,999 pages beside the document constructor alone.

#include "base/json.h"

#include <benchmark/benchmark.h>
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "doc/new_document.h"
#include "engine/cmd/file/registry.h"
#include "engine/sample/sample.h"
#include "engine/session.h"

namespace vt::engine {
namespace {

// Built once, on the first call, and returned by reference. The family is static as well, so the
// one-element span over it never points at a dead local. Sessions made from this registry get the
// "file" commands alone and no seams.
const Registry& file_registry() {
  static const Family family{"file", cmd::file::registry::specs};
  static const Registry registry = Registry::from_families(std::span(&family, 1));
  return registry;
}

// Times the command alone: each iteration's document is closed with the clock stopped, so
// documents don't pile up in the session and index 0 is again the one just made.
void run_and_close(benchmark::State& state, std::string_view id, const base::json::Value& params) {
  Session session{file_registry()};
  for (auto _ : state) {
    auto r = session.execute(id, params);
    if (!r) state.SkipWithError(r.error().text().c_str());
    benchmark::DoNotOptimize(r);
    state.PauseTiming();
    session.close_document(0);
    state.ResumeTiming();
  }
}

void BM_FileNewSample(benchmark::State& state) { run_and_close(state, "file.newSample", base::json::Value::object()); }
BENCHMARK(BM_FileNewSample)->Unit(benchmark::kMillisecond);

/// A picture's channels as floats in 0 .. 1, alpha included.
std::vector<float> float_picture(std::uint32_t w, std::uint32_t h, float phase) {
  const std::vector<std::uint8_t> bytes = sample::dusk_pixels(w, h, phase);
  std::vector<float> out(bytes.size());
  std::transform(bytes.begin(), bytes.end(), out.begin(), [](std::uint8_t b) { return b / 255.0f; });
  return out;
}

std::size_t libpng_encode(const std::vector<float>& picture, std::uint32_t w, std::uint32_t h) {
  std::vector<std::uint8_t> rgba(picture.size());
  // Clamping comes first because casting a float outside the byte's range is undefined. The cast
  // truncates: 1.2 becomes 1.0 and gives 255, while 0.5 gives 127.5 and is stored as 127.
  std::transform(picture.begin(), picture.end(), rgba.begin(),
                 [](float c) { return static_cast<std::uint8_t>(std::min(std::max(c, 0.0f), 1.0f) * 255.0f); });
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = w;
  image.height = h;
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // With a null buffer libpng stores only the byte count in `size`, which the second call then
  // takes as the capacity of `out`. Both calls compress the picture, so the measured time holds
  // both. A row stride of 0 means tightly packed rows. A return of 0 stands for failure.
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr)) return 0;
  std::vector<std::uint8_t> out(size);
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr)) return 0;
  return size;
}

void BM_LibpngSamplePictures(benchmark::State& state) {
  const std::vector<float> cover = float_picture(1400, 1812, 0.0f);
  const std::vector<float> hills = float_picture(1200, 760, 0.6f);
  for (auto _ : state) {
    benchmark::DoNotOptimize(libpng_encode(cover, 1400, 1812));
    benchmark::DoNotOptimize(libpng_encode(hills, 1200, 760));
  }
  // 2,536,800 + 912,000 = 3,448,800 pixels per iteration.
  state.counters["pixels"] = static_cast<double>(1400 * 1812 + 1200 * 760);
}
BENCHMARK(BM_LibpngSamplePictures)->Unit(benchmark::kMillisecond);

void BM_FileNew9999Pages(benchmark::State& state) { run_and_close(state, "file.new", base::json::Value{{"pages", 9999}}); }
BENCHMARK(BM_FileNew9999Pages)->Unit(benchmark::kMillisecond);

void BM_MakeDocument9999Pages(benchmark::State& state) {
  doc::NewDocument settings;
  settings.pages = 9999;
  // The document is a temporary, so its destruction is timed too, whereas `run_and_close` leaves
  // closing out.
  for (auto _ : state) benchmark::DoNotOptimize(doc::make_document(settings));
}
BENCHMARK(BM_MakeDocument9999Pages)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vt::engine
