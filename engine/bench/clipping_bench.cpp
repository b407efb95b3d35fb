// "object.clippingPath" on 10,000 × 10,000 pixel images placed in a document, a JPEG and a PNG,
// beside libjpeg-turbo decoding the same JPEG at 1/8 scale on its own. The tracer asks the image
// decoder for its 400 cells a side, so the whole image (400 MB of RGBA) should never exist: peak
// memory above the resident document is read from the kernel (VmHWM after resetting it).

#include "base/json.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <jpeglib.h>

#include <cmath>
#include <vector>

#include "base/tests/peak_rss.h"
#include "doc/asset.h"
#include "engine/session.h"
#include "engine/tests/engine_kit.h"
#include "geom/shapes.h"
#include "images/images.h"
#include "images/tests/fixture.h"

namespace vt::engine {
namespace {

using Buffer = std::vector<std::uint8_t>;
constexpr int k_side = 10000;

// A dark disc on a light, gently varying ground: JPEG traced by brightness, PNG by alpha.
bool in_disc(std::uint32_t x, std::uint32_t y) { return std::hypot(x - 5200.0, y - 4800.0) < 3600; }

const Buffer& jpeg_file() {
  static const Buffer bytes = images::test::write_rgb_jpeg_rows(
      [](std::uint32_t y, std::uint8_t* row) {
        for (std::uint32_t x = 0; x < k_side; ++x, row += 3) {
          const auto ground = static_cast<std::uint8_t>(235 + (x + y) / 1000);
          row[0] = row[1] = row[2] = in_disc(x, y) ? static_cast<std::uint8_t>(40 + x % 50) : ground;
        }
      },
      k_side, k_side, 85);
  return bytes;
}

const Buffer& png_file() {
  static const Buffer bytes = images::test::write_rgba_png_rows(
      [](std::uint32_t y, std::uint8_t* row) {
        for (std::uint32_t x = 0; x < k_side; ++x, row += 4) {
          row[0] = static_cast<std::uint8_t>(x / 40);
          row[1] = static_cast<std::uint8_t>(y / 40);
          row[2] = 90;
          row[3] = in_disc(x, y) ? 255 : 0;
        }
      },
      k_side, k_side);
  return bytes;
}

// The seam as the application fills it for bitmaps: the decoder's sampled road, premultiplied.
std::optional<Pixmap> decode_sampled(std::span<const std::uint8_t> bytes, std::uint32_t, std::uint32_t max_side) {
  auto s = images::decode_rgba_sampled(bytes, max_side);
  if (!s) return std::nullopt;
  Pixmap px{s->image.width, s->image.height, std::move(s->image.pixels), false, s->full.width, s->full.height, s->step};
  for (std::size_t i = 0; i + 3 < px.pixels.size(); i += 4)
    for (std::size_t c = 0; c < 3; ++c) px.pixels[i + c] = static_cast<std::uint8_t>((px.pixels[i + c] * px.pixels[i + 3] + 127) / 255);
  return px;
}

/// Opens a document holding a frame with the image placed at its pixel size, selected.
void open_with(Session& session, const Buffer& image) {
  doc::Document d = kit::document("Clip");
  doc::Asset asset;
  asset.id = doc::AssetId{d.alloc()};
  asset.name = "large";
  asset.bytes = base::Shared<doc::Bytes>(doc::Bytes(image));
  doc::Item frame = doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::rectangle,
                                    geom::shapes::rectangle({0, 0, 720, 720}));
  doc::Graphic g;
  g.asset = asset.id;
  g.size = {double(k_side), double(k_side)};
  g.xf = geom::Affine::scale(0.072);
  frame.content.kind = g;
  const doc::ItemId id = frame.id;
  d.assets.make_mut().insert_or_assign(asset.id, base::Shared<doc::Asset>(std::move(asset)));
  d.spread_mut(0).items.emplace_back(std::move(frame));
  d.forget_item_index();
  DocState state(std::move(d));
  state.selection.items.push_back(id);
  session.seams().decode_pixmap = decode_sampled;
  session.add_document(std::move(state));
}

void clipping_path(benchmark::State& state, const Buffer& image, const char* type) {
  Session session;
  open_with(session, image);
  const doc::ItemId frame = session.active()->selection.items.front();
  const base::json::Value params{{"type", type}};
  double peak = 0;
  std::size_t anchors = 0;
  for (auto _ : state) {
    const long base = test_tools::reset_peak_rss();
    auto result = session.execute("object.clippingPath", params);
    peak = std::max(peak, test_tools::peak_rss_mb_above(base));
    if (!result) state.SkipWithError("object.clippingPath failed");
    anchors = session.active()->doc->item(frame)->path.anchor_count();
  }
  state.counters["peak_MB"] = peak;
  state.counters["anchors"] = static_cast<double>(anchors);
  state.counters["file_MB"] = static_cast<double>(image.size()) / (1024.0 * 1024.0);
}

void BM_ClippingPathJpeg(benchmark::State& state) { clipping_path(state, jpeg_file(), "edges"); }
void BM_ClippingPathPng(benchmark::State& state) { clipping_path(state, png_file(), "alpha"); }

// libjpeg-turbo alone at scale_denom 8 into one RGB buffer, as the reference for time and memory.
void BM_LibjpegEighth(benchmark::State& state) {
  const Buffer& data = jpeg_file();
  double peak = 0;
  for (auto _ : state) {
    const long base = test_tools::reset_peak_rss();
    jpeg_decompress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_decompress(&c);
    jpeg_mem_src(&c, data.data(), static_cast<unsigned long>(data.size()));
    jpeg_read_header(&c, TRUE);
    c.scale_num = 1;
    c.scale_denom = 8;
    jpeg_start_decompress(&c);
    Buffer out(std::size_t{c.output_width} * c.output_height * c.output_components);
    while (c.output_scanline < c.output_height) {
      JSAMPROW row = out.data() + std::size_t{c.output_scanline} * c.output_width * c.output_components;
      jpeg_read_scanlines(&c, &row, 1);
    }
    jpeg_finish_decompress(&c);
    jpeg_destroy_decompress(&c);
    benchmark::DoNotOptimize(out.data());
    peak = std::max(peak, test_tools::peak_rss_mb_above(base));
  }
  state.counters["peak_MB"] = peak;
}

BENCHMARK(BM_ClippingPathJpeg)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ClippingPathPng)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LibjpegEighth)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace vt::engine
