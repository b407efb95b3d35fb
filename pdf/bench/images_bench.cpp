// Placed photographs through the export: pages of three JPEG and three PNG files of 24 MP each
// (6000 × 4000, synthetic photographs: smooth light and fine grain), every file its own.
//   JPEG: the export passing the files through, beside img2pdf (Debian's, as a process, on the
//   same files) and `cp` of their bytes; counters: output bytes a page, img2pdf's bytes a page.
//   PNG (RGBA, opaque, as photographs with an alpha channel are saved): the export decoding and
//   compressing them, beside libpng's own decode to RGB and zlib at level 6 of the samples.
// Run one benchmark per process and interleave them on a busy machine.

#include <benchmark/benchmark.h>
#include <png.h>
#include <zlib.h>

#include <fmt/format.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "compose/entry.h"
#include "doc/asset.h"
#include "doc/document.h"
#include "doc/graphic.h"
#include "doc/item.h"
#include "doc/new_document.h"
#include "geom/shapes.h"
#include "images/tests/fixture.h"
#include "pdf/export/exporter.h"

namespace {

using namespace vt;
namespace fx = ::vt::images::test;
namespace fs = std::filesystem;

constexpr int kW = 6000, kH = 4000, kPerPage = 3;

/// A photograph-like row: light varying smoothly over the frame, grain of a few levels.
void photo_row(std::uint32_t seed, std::uint32_t y, std::uint8_t* row, int channels) {
  std::minstd_rand grain(seed * 7919 + y);
  for (int x = 0; x < kW; ++x) {
    const double u = double(x) / kW, v = double(y) / kH;
    const int base[3] = {int(200 * u + 30 * v), int(160 * v + 40 * (1 - u)), int(120 + 100 * u * v)};
    for (int c = 0; c < 3; ++c) row[x * channels + c] = std::uint8_t(std::clamp(base[c] + int(grain() % 7) - 3, 0, 255));
    if (channels == 4) row[x * channels + 3] = 255;
  }
}

struct Files {
  std::vector<fs::path> jpegs, pngs;
};

/// `pages` × 3 files of each kind, written once per process into the scratch folder.
const Files& files(std::int64_t pages) {
  static Files f;
  while (std::int64_t(f.jpegs.size()) < pages * kPerPage) {
    const auto seed = std::uint32_t(f.jpegs.size() + 1);
    const fs::path jpeg = fx::scratch() / fmt::format("photo-{}.jpg", seed);
    fx::write_file(jpeg, fx::write_rgb_jpeg_rows([&](std::uint32_t y, std::uint8_t* row) { photo_row(seed, y, row, 3); },
                                                 kW, kH, 90));
    f.jpegs.push_back(jpeg);
    const fs::path png = fx::scratch() / fmt::format("photo-{}.png", seed);
    fx::write_file(png, fx::write_rgba_png_rows([&](std::uint32_t y, std::uint8_t* row) { photo_row(seed, y, row, 4); },
                                                kW, kH));
    f.pngs.push_back(png);
  }
  return f;
}

/// Letter pages, each with its three files placed in frames filling a third of the page.
doc::Document document(const std::vector<fs::path>& paths, std::int64_t pages) {
  doc::NewDocument nd;
  nd.pages = std::uint64_t(pages);
  nd.facing_pages = false;
  auto d = doc::make_document(nd);
  for (std::int64_t p = 0; p < pages; ++p) {
    for (int i = 0; i < kPerPage; ++i) {
      const auto& path = paths[std::size_t(p * kPerPage + i)];
      doc::Asset a;
      a.id = doc::AssetId{d.alloc()};
      a.name = path.filename().string();
      a.mime = path.extension() == ".jpg" ? "image/jpeg" : "image/png";
      a.bytes = base::Shared<doc::Bytes>(fx::read_file(path));
      const auto asset = d.add_asset(std::move(a));
      const geom::Rect r{36, 36 + i * 240.0, 576, 36 + i * 240.0 + 216};
      auto item = doc::Item::make(doc::ItemId{d.alloc()}, d.layers.front().id, doc::Shape::rectangle,
                                  geom::shapes::rectangle(r));
      doc::Graphic g;
      g.asset = asset;
      g.size = {r.width(), r.height()};
      g.xf = geom::Affine::translate({r.x0, r.y0});
      item.content.kind = g;
      d.spreads.make_mut()[std::size_t(p)].make_mut().items.emplace_back(std::move(item));
    }
  }
  return d;
}

std::string joined(const std::vector<fs::path>& paths, std::int64_t pages) {
  std::string out;
  for (std::int64_t i = 0; i < pages * kPerPage; ++i) out += " '" + paths[std::size_t(i)].string() + "'";
  return out;
}

/// The export's length; none when it failed.
std::optional<std::size_t> export_length(const doc::Document& d) {
  compose::cache::Cache cache(compose::cache_seams());
  const auto pdf = pdf::export_pdf(d, cache, pdf::PdfOptions{});
  return pdf ? std::optional(pdf->size()) : std::nullopt;
}

void export_pages(benchmark::State& state, const std::vector<fs::path>& paths) {
  const std::int64_t pages = state.range(0);
  const auto d = document(paths, pages);
  std::optional<std::size_t> bytes;
  for (auto _ : state) {
    if (!(bytes = export_length(d))) return state.SkipWithError("export failed");
  }
  if (bytes) state.counters["bytes_per_page"] = double(*bytes) / double(pages);
}

void BM_ExportJpeg(benchmark::State& state) { export_pages(state, files(state.range(0)).jpegs); }

void BM_Img2pdfJpeg(benchmark::State& state) {
  const std::int64_t pages = state.range(0);
  const auto& f = files(pages);
  const fs::path out = fx::scratch() / "img2pdf.pdf";
  const std::string command = fmt::format("img2pdf{} -o '{}'", joined(f.jpegs, pages), out.string());
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("img2pdf failed");
      return;
    }
  }
  state.counters["bytes_per_page"] = double(fs::file_size(out)) / double(pages);
}

void BM_CopyJpegBytes(benchmark::State& state) {
  const std::int64_t pages = state.range(0);
  const auto& f = files(pages);
  const fs::path dir = fx::scratch() / "copies";
  fs::create_directories(dir);
  const std::string command = fmt::format("cp{} '{}'", joined(f.jpegs, pages), dir.string());
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("cp failed");
      return;
    }
  }
}

void BM_ExportPng(benchmark::State& state) { export_pages(state, files(state.range(0)).pngs); }

/// libpng's decode to 8-bit RGB and zlib at level 6 of the samples, file by file.
void BM_LibpngAndZlib(benchmark::State& state) {
  const std::int64_t pages = state.range(0);
  const auto& f = files(pages);
  std::vector<fx::Buffer> inputs;
  for (std::int64_t i = 0; i < pages * kPerPage; ++i) inputs.push_back(fx::read_file(f.pngs[std::size_t(i)]));
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    for (const auto& input : inputs) {
      png_image image{};
      image.version = PNG_IMAGE_VERSION;
      if (!png_image_begin_read_from_memory(&image, input.data(), input.size())) {
        state.SkipWithError("libpng failed");
        return;
      }
      image.format = PNG_FORMAT_RGB;
      std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
      png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr);
      uLongf length = compressBound(uLong(rgb.size()));
      std::vector<std::uint8_t> out(length);
      compress2(out.data(), &length, rgb.data(), uLong(rgb.size()), 6);
      bytes += length;
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.counters["bytes_per_page"] = double(bytes) / double(pages);
}

BENCHMARK(BM_ExportJpeg)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Img2pdfJpeg)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CopyJpegBytes)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExportPng)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LibpngAndZlib)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
