// 100 letter-size pages of text, strokes, curves and a gradient (written through Cairo's PDF
// surface), rasterised at 3,000 px on the long side through render_pdf_raster (which opens the file
// anew for every page), beside `mutool draw` and `pdftoppm` at the same resolution over all 100
// pages in one process, their output thrown away; and the content bounds of every page. The peers
// run as commands, timed by wall clock.

#include <benchmark/benchmark.h>
#include <cairo-pdf.h>
#include <cairo.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "render/pdf_bounds.h"
#include "render/pdf_raster.h"

namespace vt::render {
namespace {

constexpr int kPages = 100;
constexpr std::uint32_t kLongSide = 3000;
constexpr double kW = 612, kH = 792;

const std::filesystem::path& pdf_path() {
  static const std::filesystem::path path = [] {
    auto p = std::filesystem::temp_directory_path() / "vt-pdf-bench.pdf";
    auto* surface = cairo_pdf_surface_create(p.c_str(), kW, kH);
    cairo_t* cr = cairo_create(surface);
    cairo_select_font_face(cr, "DejaVu Serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    for (int page = 0; page < kPages; ++page) {
      auto* grad = cairo_pattern_create_linear(0, 0, kW, 0);
      cairo_pattern_add_color_stop_rgb(grad, 0, 0.9, 0.8, 0.2);
      cairo_pattern_add_color_stop_rgb(grad, 1, 0.2, 0.5, 0.9);
      cairo_set_source(cr, grad);
      cairo_rectangle(cr, 36, 36, kW - 72, 120);
      cairo_fill(cr);
      cairo_pattern_destroy(grad);
      cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
      cairo_set_font_size(cr, 10);
      for (int line = 0; line < 50; ++line) {
        cairo_move_to(cr, 36, 180 + line * 11.5);
        cairo_show_text(cr, "Placed pages are rasterised at the size they are shown, with their layers and boxes.");
      }
      cairo_set_line_width(cr, 3);
      for (int k = 0; k < 40; ++k) {
        cairo_set_source_rgba(cr, 0.8, 0.1 * (k % 10), 0.3, 0.6);
        cairo_move_to(cr, 36 + k * 13, 760);
        cairo_curve_to(cr, 100 + k * 9, 700, 200 + k * 5, 790, 300 + k * 7, 740);
        cairo_stroke(cr);
      }
      cairo_show_page(cr);
    }
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    return p;
  }();
  return path;
}

const std::vector<std::uint8_t>& pdf_bytes() {
  static const std::vector<std::uint8_t> bytes = [] {
    std::ifstream in(pdf_path(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    const std::string text = s.str();
    return std::vector<std::uint8_t>(text.begin(), text.end());
  }();
  return bytes;
}

void BM_RenderPdfRaster100Pages(benchmark::State& state) {
  const auto& bytes = pdf_bytes();
  for (auto _ : state) {
    for (std::uint32_t page = 0; page < kPages; ++page) {
      auto r = render_pdf_raster(bytes, page, kLongSide);
      if (!r) {
        state.SkipWithError(r.error().text().c_str());
        return;
      }
      benchmark::DoNotOptimize(r->pixels.data());
    }
  }
}
BENCHMARK(BM_RenderPdfRaster100Pages)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PageContentBounds100Pages(benchmark::State& state) {
  const auto& bytes = pdf_bytes();
  for (auto _ : state) {
    for (std::uint32_t page = 0; page < kPages; ++page) {
      auto b = page_content_bounds(bytes, page);
      if (!b) {
        state.SkipWithError("no bounds");
        return;
      }
      benchmark::DoNotOptimize(b->data());
    }
  }
}
BENCHMARK(BM_PageContentBounds100Pages)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void run_peer(benchmark::State& state, const std::string& command) {
  (void)pdf_bytes();
  const std::string line = command + " '" + pdf_path().string() + "' >/dev/null 2>&1";
  for (auto _ : state) {
    if (std::system(line.c_str()) != 0) {
      state.SkipWithError(("failed: " + command).c_str());
      break;
    }
  }
}

const std::string kDpi = std::to_string(72.0 * kLongSide / kH);

void BM_MutoolDraw100Pages(benchmark::State& state) { run_peer(state, "mutool draw -q -r " + kDpi + " -F pnm -o /dev/null"); }
BENCHMARK(BM_MutoolDraw100Pages)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Pdftoppm100Pages(benchmark::State& state) { run_peer(state, "pdftoppm -r " + kDpi); }
BENCHMARK(BM_Pdftoppm100Pages)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace vt::render
