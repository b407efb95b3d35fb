// "color.extractTheme" on a placed 16-megapixel JPEG (4000 × 4000, quality 90), beside
// libjpeg-turbo decoding the same bytes alone at the size the command decodes them (whole, scale
// 1/1, as `djpeg -scale 1/1` does without writing its output). The command adds the header
// measurement, the colour-managed RGBA expansion, 16,384 samples and the median cut.

#include "base/json.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include <jpeglib.h>

#include "doc/asset.h"
#include "engine/families.h"
#include "engine/session.h"
#include "engine/tests/engine_kit.h"
#include "geom/shapes.h"
#include "images/tests/fixture.h"

namespace vt::engine {
namespace {

using Buffer = std::vector<std::uint8_t>;
// The square holds exactly 16,000,000 pixels, the command's inclusive `k_max_pixels`. A side of
// 4001 would give 16,008,001, and the command would return an error before decoding.
constexpr int k_side = 4000;

// Encoded on the first call and kept, so both benchmarks decode the very same bytes.
const Buffer& jpeg() {
  static const Buffer bytes = images::test::write_rgb_jpeg_rows(
      [](std::uint32_t y, std::uint8_t* row) {
        for (std::uint32_t x = 0; x < k_side; ++x, row += 3) {
          // The channels change at different rates and wrap at 251, which spreads the samples over
          // many colours. A flat picture would leave the median cut a single box and nothing to
          // split.
          row[0] = static_cast<std::uint8_t>((x / 7 + y / 13) % 251);
          row[1] = static_cast<std::uint8_t>(y / 5 % 251);
          row[2] = static_cast<std::uint8_t>((x + y) / 11 % 251);
        }
      },
      k_side, k_side, 90);
  return bytes;
}

void BM_ExtractTheme(benchmark::State& state) {
  Session session(command_registry(), program_seams());
  doc::Document d = kit::document("Theme");
  doc::Asset asset;
  asset.id = doc::AssetId{d.alloc()};
  asset.name = "picture";
  asset.mime = "image/jpeg";
  asset.bytes = base::Shared<doc::Bytes>(jpeg());
  doc::Item frame = doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::rectangle,
                                    geom::shapes::rectangle({0, 0, 400, 400}));
  doc::Graphic g;
  g.asset = asset.id;
  g.size = {400, 400};
  frame.content.kind = g;
  // Read before the frame is moved into the spread, since the parameters need it afterwards.
  const doc::ItemId id = frame.id;
  d.assets.make_mut().insert_or_assign(asset.id, base::Shared<doc::Asset>(std::move(asset)));
  d.spread_mut(0).items.emplace_back(std::move(frame));
  session.add_document(DocState(std::move(d)));
  const base::json::Value params{{"id", id.value}};
  for (auto _ : state) {
    // The frame is named by "id", so the session needs no selection.
    auto r = session.execute("color.extractTheme", params);
    if (!r) state.SkipWithError(r.error().text().c_str());
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_ExtractTheme)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LibjpegDecodeAlone(benchmark::State& state) {
  // Fetched ahead of the loop, which keeps the one-time encoding out of the measured time.
  const Buffer& bytes = jpeg();
  for (auto _ : state) {
    jpeg_decompress_struct info{};
    jpeg_error_mgr err{};
    info.err = jpeg_std_error(&err);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    // Has to stand between the two calls around it: reading the header sets the default output
    // colour space, and starting the decompression fixes it.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    std::vector<std::uint8_t> pixels(std::size_t{info.output_width} * info.output_height * 3);
    // libjpeg advances `output_scanline` itself, and the row pointer is worked out from it on each
    // pass.
    while (info.output_scanline < info.output_height) {
      JSAMPROW row = pixels.data() + std::size_t{info.output_scanline} * info.output_width * 3;
      jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    benchmark::DoNotOptimize(pixels.data());
  }
}
BENCHMARK(BM_LibjpegDecodeAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace vt::engine
