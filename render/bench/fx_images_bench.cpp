// Blurs and placed images. A 4000 × 4000 layer of shapes blurred at deviations 5, 50 and 400 by
// the raster context (on the caller alone and on 8 bands), beside ImageMagick's `convert -blur 0xσ`
// (OpenMP) on the same pixels; and a 50-megapixel JPEG placed at one pixel a point and drawn
// through the renderer into 2560 × 1600, first with an empty decoded-image cache and then again,
// beside libjpeg-turbo's decode alone. Peers run as commands, timed by wall clock.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "images/codec.h"
#include "render/images.h"
#include "render/renderer.h"
#include "render/tests/render_fixtures.h"

namespace vt::render {
namespace {

namespace fs = std::filesystem;
constexpr std::uint32_t kLayer = 4000;

// Lays out 8 columns by 5 rows of 300 × 500 rectangles, with gaps of 180 px across and 260 px down
// for a blur to spread into. For i = 10 the corner is x = 100 + 2 × 480 = 1060, y = 100 + 1 × 760
// = 860. The last one ends at (3760, 3640), so the set stays inside the 4000 px layer.
void draw_shapes(RasterContext& rc) {
  for (int i = 0; i < 40; ++i) {
    const double x = 100 + (i % 8) * 480, y = 100 + (i / 8) * 760;
    rc.set_paint(SolidPaint{{(i % 3) / 2.0, (i % 5) / 4.0, (i % 7) / 6.0, 1}});
    rc.fill_rect({x, y, x + 300, y + 500});
  }
}

std::vector<std::uint8_t> blurred(double sigma, std::uint16_t threads) {
  auto rc = RasterContext::make(kLayer, kLayer, threads);
  // The blur belongs to the layer, so everything drawn up to pop() is blurred together as one
  // picture, not shape by shape.
  rc->push_layer(Composite::source_over, Mix::normal, 1, Blur{sigma});
  draw_shapes(*rc);
  rc->pop();
  std::vector<std::uint8_t> px(std::size_t{kLayer} * kLayer * 4, 0);
  rc->render_into(px);
  return px;
}

void BM_Blur4000(benchmark::State& state) {
  const double sigma = static_cast<double>(state.range(0));
  const auto threads = static_cast<std::uint16_t>(state.range(1));
  // An iteration covers making the context, recording, allocating the 64 MB output (4000 × 4000 ×
  // 4 bytes) and rendering.
  for (auto _ : state) benchmark::DoNotOptimize(blurred(sigma, threads).data());
}
// Wall-clock time, because the calling thread's CPU time would miss work done on other threads.
BENCHMARK(BM_Blur4000)
    ->ArgsProduct({{5, 50, 400}, {0, 8}})
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

const fs::path& sharp_layer() {
  static const fs::path path = [] {
    auto rc = RasterContext::make(kLayer, kLayer, 8);
    draw_shapes(*rc);
    std::vector<std::uint8_t> px(std::size_t{kLayer} * kLayer * 4, 0);
    rc->render_into(px);
    const fs::path p = fs::temp_directory_path() / "vt-fx-bench-layer.rgba";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // convert opens the file.
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(px.data()), static_cast<std::streamsize>(px.size()));
    return p;
  }();
  return path;
}

void BM_ImageMagickBlur4000(benchmark::State& state) {
  // Calling sharp_layer() here writes the file ahead of the timed loop. Raw RGBA has no header, so
  // size and depth are spelled out, and 4000x4000 has to match kLayer. Radius 0 leaves ImageMagick
  // to choose the kernel's reach from the deviation.
  const std::string line = "convert -size 4000x4000 -depth 8 rgba:'" + sharp_layer().string() + "' -blur 0x" +
                           std::to_string(state.range(0)) + " rgba:/dev/null >/dev/null 2>&1";
  for (auto _ : state) {
    if (std::system(line.c_str()) != 0) {
      state.SkipWithError("convert failed");
      break;
    }
  }
}
BENCHMARK(BM_ImageMagickBlur4000)->Arg(5)->Arg(50)->Arg(400)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr std::uint32_t kJpegW = 8660, kJpegH = 5774;  // 50.0 megapixels

// An empty result means that convert failed or the file could not be read; it is kept for the
// whole process, and the benchmarks below skip on it.
const std::vector<std::uint8_t>& jpeg() {
  static const std::vector<std::uint8_t> bytes = [] {
    const fs::path p = fs::temp_directory_path() / "vt-fx-bench-50mp.jpg";
    const std::string line = "convert -size " + std::to_string(kJpegW) + "x" + std::to_string(kJpegH) +
                             " -seed 7 plasma:fractal -quality 90 '" + p.string() + "' >/dev/null 2>&1";
    // A file left by an earlier run is reused, so a change to the size or the command takes effect
    // once the old file is deleted.
    if (!fs::exists(p) && std::system(line.c_str()) != 0) return std::vector<std::uint8_t>{};
    std::ifstream in(p, std::ios::binary);
    return std::vector<std::uint8_t>{std::istreambuf_iterator<char>(in), {}};
  }();
  return bytes;
}

void BM_JpegDecodeAlone(benchmark::State& state) {
  if (jpeg().empty()) return state.SkipWithError("no JPEG");
  for (auto _ : state) {
    auto img = images::codec::decode_jpeg(jpeg(), images::codec::Target::rgba8, {});
    if (!img) return state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(img->data.data());
  }
}
BENCHMARK(BM_JpegDecodeAlone)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// The cache is built from the composer's seams, so the composer has to be declared before it.
// Page, frame and graphic share the JPEG's pixel dimensions, which makes one image pixel one
// point.
struct Placed50 {
  test::FakeComposer composer;
  compose::cache::Cache cache{composer.seams()};
  Renderer renderer;
  doc::Document doc;
  Placed50() {
    doc::Item it = test::rect_item(1, {0, 0, double(kJpegW), double(kJpegH)}, "[None]");
    it.stroke = doc::Stroke::none();
    doc::Graphic g;
    // This id ties the graphic to the asset stored below; the two have to agree.
    g.asset = doc::AssetId{5};
    g.size = {double(kJpegW), double(kJpegH)};
    it.content.kind = g;
    doc = test::document({test::spread(1, {test::page(0, kJpegW, kJpegH)}, {it})});
    doc::Asset a;
    a.id = doc::AssetId{5};
    a.mime = "image/jpeg";
    a.bytes = jpeg();
    doc.assets.make_mut().emplace(a.id, base::Shared<doc::Asset>(a));
  }
  // The view spans x 3000 to 5560 and y 2000 to 3600 of the 8660 × 5774 image, so it lies wholly
  // inside it.
  void draw() {
    const Placed p{doc::SpreadRef::doc_spread(0), {}};
    // One pixel a point, the view on the middle of the image.
    auto out = renderer.render(doc, cache, std::span(&p, 1), 2560, 1600, geom::Affine::translate({-3000, -2000}), {});
    benchmark::DoNotOptimize(out->pixels.data());
  }
};

void BM_PlacedJpegFirstDraw(benchmark::State& state) {
  if (jpeg().empty()) return state.SkipWithError("no JPEG");
  Placed50 p;
  for (auto _ : state) {
    // Emptied in every iteration, so each draw has to decode again, while the renderer, document
    // and composition cache carry over.
    image_cache::clear();
    p.draw();
  }
}
BENCHMARK(BM_PlacedJpegFirstDraw)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlacedJpegLaterDraw(benchmark::State& state) {
  if (jpeg().empty()) return state.SkipWithError("no JPEG");
  Placed50 p;
  // The image cache is shared by the whole process: clearing it and drawing once untimed gives the
  // same start whichever benchmark ran before.
  image_cache::clear();
  p.draw();
  for (auto _ : state) p.draw();
}
BENCHMARK(BM_PlacedJpegLaterDraw)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace vt::render
