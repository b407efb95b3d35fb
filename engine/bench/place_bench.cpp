// "file.place" of large files beside the field's header readers on the same files in the same run:
// a 20 MB JPEG and a 500 MB TIFF beside `identify -ping`, page 900 of a 1,000-page PDF beside
// `pdfinfo`. Each placement goes into a fresh document (set up outside the timing) and reads the
// whole file, as the asset keeps its bytes; the tools read headers only. Then the same 20 MB file
// placed 100 times into one document, which keeps one asset.

#include <benchmark/benchmark.h>

#include "engine/tests/place/place_kit.h"

namespace vt::engine::place_kit {
namespace {

struct Files {
  fs::path jpeg, tiff, pdf;
};

const Files& files() {
  static const Files f = [] {
    Files out;
    // About 20 MB of noise at quality 95.
    out.jpeg = magick("-size 3430x2900 xc: +noise Random -quality 95", "noise20.jpg");
    const std::uint32_t w = 20000, h = 8333;
    out.tiff = write_file("sparse500.tif", tiff_header(w, h, 4096));
    fs::resize_file(out.tiff, 4096 + std::uint64_t{w} * h * 3);
    std::vector<PdfPage> pages(1000, page_of({0, 0, 200, 100}, "0 0 1 rg 10 10 50 50 re f", 4000));
    pages[899].media = {0, 0, 321, 123};
    out.pdf = write_file("thousand.pdf", pdf(pages).bytes);
    return out;
  }();
  return f;
}

void place(benchmark::State& state, const fs::path& file, std::string_view more) {
  json::Value params = *json::parse(more);
  params["path"] = file.string();
  for (auto _ : state) {
    state.PauseTiming();
    auto stage = std::make_unique<Stage>();
    state.ResumeTiming();
    const CmdResult r = stage->run("file.place", params);
    if (!r) state.SkipWithError(r.error().text().c_str());
    state.PauseTiming();
    stage.reset();
    state.ResumeTiming();
  }
  state.counters["MB"] = static_cast<double>(fs::file_size(file)) / 1e6;
}

void tool(benchmark::State& state, const std::string& command) {
  for (auto _ : state)
    if (!run_tool(command + " >/dev/null")) state.SkipWithError(command.c_str());
}

void BM_PlaceJpeg20MB(benchmark::State& state) { place(state, files().jpeg, "{}"); }
void BM_IdentifyJpeg20MB(benchmark::State& state) { tool(state, "identify -ping -format '%w %h' " + quote(files().jpeg)); }
void BM_PlaceTiff500MB(benchmark::State& state) { place(state, files().tiff, "{}"); }
void BM_IdentifyTiff500MB(benchmark::State& state) { tool(state, "identify -ping -format '%w %h' " + quote(files().tiff)); }
void BM_PlacePdfPage900(benchmark::State& state) { place(state, files().pdf, R"({"pdfPage": 900})"); }
void BM_PdfinfoPage900(benchmark::State& state) { tool(state, "pdfinfo -f 900 -l 900 -box " + quote(files().pdf)); }

void BM_SameJpegPlaced100Times(benchmark::State& state) {
  const json::Value params{{"path", files().jpeg.string()}, {"x", 0}};
  std::size_t assets = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto stage = std::make_unique<Stage>();
    state.ResumeTiming();
    for (int k = 0; k < 100; ++k)
      if (!stage->run("file.place", params)) state.SkipWithError("file.place failed");
    state.PauseTiming();
    assets = stage->doc().assets->size();
    stage.reset();
    state.ResumeTiming();
  }
  state.counters["assets"] = static_cast<double>(assets);
}

BENCHMARK(BM_PlaceJpeg20MB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IdentifyJpeg20MB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlaceTiff500MB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IdentifyTiff500MB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlacePdfPage900)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PdfinfoPage900)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SameJpegPlaced100Times)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace vt::engine::place_kit
