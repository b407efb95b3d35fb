// "color.sample" on placed PNG, JPEG and TIFF images of 10, 50 and 100 megapixels, beside libvips'
// `vips getpoint` reading the same points of the same files in the same run. The first sample of
// an image decodes it whole; the samples after it read the session's last decoded image.
//
// BM_FirstSample: one sample with the decoded image dropped before it (real time per sample).
// BM_LaterSample: 20 samples at 20 points of an image already decoded (per_sample_ms).
// BM_VipsGetpoint: one `vips getpoint` process at a point (real time per call; libvips-tools).

#include "base/json.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include <fmt/format.h>

#include "base/tests/tool_run.h"
#include "doc/asset.h"
#include "engine/cmd/style/color.h"
#include "engine/families.h"
#include "engine/session.h"
#include "engine/tests/engine_kit.h"
#include "geom/shapes.h"
#include "images/tests/fixture.h"

namespace vt::engine {
namespace {

using Buffer = std::vector<std::uint8_t>;
// The number of points a run cycles through; it is also the divisor basis of the grid in point().
constexpr int k_points = 20;

/// One image file at a time: the largest are hundreds of megabytes.
struct Picture {
  // Format and megapixels joined, such as "jpeg-50"; picture() compares it to decide whether the
  // held image can be reused.
  std::string key;
  int side = 0;
  Buffer bytes;
  // The same bytes on disk, for the vips process; an empty path means there is no file to remove.
  std::filesystem::path path;
  ~Picture() {
    if (!path.empty()) std::filesystem::remove(path);
  }
};

// Wraps at 251, so the result stays within 0 to 250 and the cast drops nothing: 600 gives 98.
std::uint8_t level(std::uint32_t v) { return static_cast<std::uint8_t>(v % 251); }

// Keeps a single image alive between calls. The returned reference, and the file behind it, last
// only until a call with another format or size, so a benchmark must not hold on to one across
// such a call.
const Picture& picture(const std::string& format, int megapixels) {
  static std::unique_ptr<Picture> held;
  const std::string key = fmt::format("{}-{}", format, megapixels);
  if (held && held->key == key) return *held;
  // Frees the old bytes and deletes the old file before the new image is built, so that two large
  // images are never held together.
  held.reset();
  auto p = std::make_unique<Picture>();
  p->key = key;
  // A square whose area is close to the megapixels asked for: 10 gives a side of 3162, 50 gives
  // 7071 and 100 gives 10000.
  p->side = static_cast<int>(std::lround(std::sqrt(megapixels * 1e6)));
  const auto w = static_cast<std::uint32_t>(p->side);
  const auto rgb_row = [w](std::uint32_t y, std::uint8_t* row) {
    for (std::uint32_t x = 0; x < w; ++x, row += 3) {
      row[0] = level(x / 7 + y / 13);
      row[1] = level(y / 5);
      row[2] = level((x + y) / 11);
    }
  };
  if (format == "png") {
    p->bytes = images::test::write_rgba_png_rows(
        [&](std::uint32_t y, std::uint8_t* row) {
          for (std::uint32_t x = 0; x < w; ++x, row += 4) {
            row[0] = level(x / 7 + y / 13);
            row[1] = level(y / 5);
            row[2] = level((x + y) / 11);
            // Opaque throughout, with the same colour formulas as rgb_row, so the PNG shows the
            // same pattern as the other formats.
            row[3] = 255;
          }
        },
        p->side, p->side);
  } else if (format == "jpeg") {
    p->bytes = images::test::write_rgb_jpeg_rows(rgb_row, p->side, p->side, 90);
  } else {
    // The TIFF writer takes all samples at once rather than row by row, so this buffer holds the
    // whole image: 300,000,000 bytes at 100 megapixels.
    Buffer samples(std::size_t{w} * w * 3);
    for (std::uint32_t y = 0; y < w; ++y) rgb_row(y, samples.data() + std::size_t{y} * w * 3);
    images::test::TiffSpec spec;
    spec.width = spec.height = w;
    spec.samples = 3;
    spec.photometric = 2;
    p->bytes = images::test::write_tiff(spec, samples);
  }
  // Set before the file is written, so the destructor removes the file even if writing it throws.
  p->path = std::filesystem::temp_directory_path() / fmt::format("vt_color_sample_{}.{}", key, format);
  images::test::write_file(p->path, p->bytes);
  held = std::move(p);
  return *held;
}

// Any format other than png and jpeg counts as TIFF, matching the last branch of picture().
const char* mime_of(const std::string& format) {
  return format == "png" ? "image/png" : format == "jpeg" ? "image/jpeg" : "image/tiff";
}

/// The pixel of point i of 20, spread over the image.
std::pair<int, int> point(int side, int i) { return {(side - 1) * (i + 1) / (k_points + 1), (side - 1) * (k_points - i) / (k_points + 1)}; }

/// A session holding the image at one point a pixel and a selected box the samples colour.
std::unique_ptr<Session> open_with(const Picture& p, const std::string& format) {
  auto session = std::make_unique<Session>(command_registry(), program_seams());
  doc::Document d = kit::document("Sample");
  d.swatches_mut() = color::default_swatches();
  doc::Asset asset;
  asset.id = doc::AssetId{d.alloc()};
  asset.name = "large";
  asset.mime = mime_of(format);
  asset.bytes = base::Shared<doc::Bytes>(doc::Bytes(p.bytes));
  // Frame and graphic both measure the image's side in points from the origin, so page coordinates
  // equal pixel coordinates.
  doc::Item frame = doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::rectangle,
                                    geom::shapes::rectangle({0, 0, double(p.side), double(p.side)}));
  doc::Graphic g;
  g.asset = asset.id;
  g.size = {double(p.side), double(p.side)};
  frame.content.kind = g;
  // The box covers only the corner up to 10 points, while the sampled points start at 150 even on
  // the smallest image, so it never lies over one.
  doc::Item box = doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::rectangle,
                                  geom::shapes::rectangle({0, 0, 10, 10}));
  // Taken before the box is moved into the spread, because the selection below still needs it.
  const doc::ItemId box_id = box.id;
  d.assets.make_mut().insert_or_assign(asset.id, base::Shared<doc::Asset>(std::move(asset)));
  d.spread_mut(0).items.emplace_back(std::move(frame));
  d.spread_mut(0).items.emplace_back(std::move(box));
  DocState state(std::move(d));
  state.selection.items.push_back(box_id);
  session->add_document(std::move(state));
  return session;
}

bool sample(Session& session, int side, int i) {
  // Half a point is added to aim at the pixel's centre. With side 3162 and i = 0, point() gives
  // 3161 * 1 / 21 = 150 and 3161 * 20 / 21 = 3010, so the command is asked for (150.5, 3010.5).
  const auto [x, y] = point(side, i);
  return session.execute("color.sample", base::json::Value{{"at", {x + 0.5, y + 0.5}}}).has_value();
}

void BM_FirstSample(benchmark::State& state, const std::string& format) {
  const Picture& p = picture(format, static_cast<int>(state.range(0)));
  auto session = open_with(p, format);
  int i = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Dropping the image makes the next sample decode again; the pause keeps the cost of freeing
    // it out of the result.
    session->active()->sampled_image.reset();
    state.ResumeTiming();
    if (!sample(*session, p.side, i++ % k_points)) state.SkipWithError("color.sample failed");
  }
  state.counters["file_MB"] = static_cast<double>(p.bytes.size()) / (1024.0 * 1024.0);
}

void BM_LaterSample(benchmark::State& state, const std::string& format) {
  const Picture& p = picture(format, static_cast<int>(state.range(0)));
  auto session = open_with(p, format);
  // Decodes the image ahead of the loop, so the timed samples find it already in the session.
  if (!sample(*session, p.side, 0)) state.SkipWithError("color.sample failed");
  double ms = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < k_points; ++i)
      if (!sample(*session, p.side, i)) state.SkipWithError("color.sample failed");
    ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }
  // Divides by samples, not iterations: one iteration of 20 samples taking 5 ms reports 0.25.
  state.counters["per_sample_ms"] = ms / static_cast<double>(state.iterations() * k_points);
}

void BM_VipsGetpoint(benchmark::State& state, const std::string& format) {
  const Picture& p = picture(format, static_cast<int>(state.range(0)));
  int i = 0;
  for (auto _ : state) {
    const auto [x, y] = point(p.side, i++ % k_points);
    const auto start = std::chrono::steady_clock::now();
    const auto ran = test_tools::run_command(
        fmt::format("vips getpoint {} {} {} 2>/dev/null", test_tools::shell_quote(p.path.string()), x, y));
    // The benchmark is registered with manual time, so this value is what gets reported; it
    // includes starting the process.
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (ran.status != 0 || ran.out.empty()) state.SkipWithError("vips getpoint failed (libvips-tools)");
  }
}

// Grouped by image so that each file is made once.
void register_all() {
  for (const std::string format : {"png", "jpeg", "tiff"}) {
    for (const int mp : {10, 50, 100}) {
      // Applied last, to the benchmark already set up by the calls in its argument; the megapixels
      // arrive in the body as state.range(0).
      const auto one = [mp](benchmark::internal::Benchmark* b) { b->Arg(mp)->Unit(benchmark::kMillisecond); };
      one(benchmark::RegisterBenchmark(fmt::format("BM_FirstSample/{}", format).c_str(), BM_FirstSample, format)
              ->Iterations(3)
              ->UseRealTime());
      // One iteration is enough here, as it already takes 20 samples.
      one(benchmark::RegisterBenchmark(fmt::format("BM_LaterSample/{}", format).c_str(), BM_LaterSample, format)
              ->Iterations(1));
      one(benchmark::RegisterBenchmark(fmt::format("BM_VipsGetpoint/{}", format).c_str(), BM_VipsGetpoint, format)
              ->Iterations(3)
              ->UseManualTime());
    }
  }
}

// Initialising this constant runs the registration before main starts; the comma expression only
// supplies a value to store.
[[maybe_unused]] const bool registered = (register_all(), true);

}  // namespace
}  // namespace vt::engine
