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

#include <fmt/format.h>

#include "pdfread/raster.h"
#include "pdfread/read.h"
#include "render/pdf_bounds.h"
#include "render/pdf_color.h"
#include "render/pdf_raster.h"

namespace vt::render {
namespace {

constexpr int kPages = 100;
constexpr std::uint32_t kLongSide = 3000;
constexpr double kW = 612, kH = 792;

// Writes the file on the first call in a process and returns the same path afterwards. Each page
// has a gradient band at y 36 to 156, 50 text lines with baselines from 180 to 743.5, and 40
// curves starting at y = 760.
const std::filesystem::path& pdf_path() {
  static const std::filesystem::path path = [] {
    auto p = std::filesystem::temp_directory_path() / "vt-pdf-bench.pdf";
    auto* surface = cairo_pdf_surface_create(p.c_str(), kW, kH);
    cairo_t* cr = cairo_create(surface);
    // Set once for all pages: cairo_show_page starts a new page but keeps the graphics state.
    cairo_select_font_face(cr, "DejaVu Serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    for (int page = 0; page < kPages; ++page) {
      auto* grad = cairo_pattern_create_linear(0, 0, kW, 0);
      cairo_pattern_add_color_stop_rgb(grad, 0, 0.9, 0.8, 0.2);
      cairo_pattern_add_color_stop_rgb(grad, 1, 0.2, 0.5, 0.9);
      cairo_set_source(cr, grad);
      cairo_rectangle(cr, 36, 36, kW - 72, 120);
      cairo_fill(cr);
      // Drops this function's own reference; the context holds another for as long as the gradient
      // is its source.
      cairo_pattern_destroy(grad);
      cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
      cairo_set_font_size(cr, 10);
      for (int line = 0; line < 50; ++line) {
        cairo_move_to(cr, 36, 180 + line * 11.5);
        cairo_show_text(cr, "Placed pages are rasterised at the size they are shown, with their layers and boxes.");
      }
      cairo_set_line_width(cr, 3);
      for (int k = 0; k < 40; ++k) {
        // At 60 % opacity the crossing curves have to be blended with what lies under them, not
        // just painted over it.
        cairo_set_source_rgba(cr, 0.8, 0.1 * (k % 10), 0.3, 0.6);
        cairo_move_to(cr, 36 + k * 13, 760);
        cairo_curve_to(cr, 100 + k * 9, 700, 200 + k * 5, 790, 300 + k * 7, 740);
        cairo_stroke(cr);
      }
      cairo_show_page(cr);
    }
    cairo_destroy(cr);
    // Finishing writes out the rest of the PDF and closes it, which has to happen before the path
    // is handed to a reader.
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

// One iteration is all 100 pages, so the time per page is a hundredth of the reported figure. The
// bytes are loaded before the loop and stay out of the timing.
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

// A page of managed colours: 4,000 rectangles in 400 CMYK colours, a spot shading and a 1024² CMYK
// image, drawn at 2,000 px through the reader with the colour filter (1) and without it (0).
const std::vector<std::uint8_t>& cmyk_page() {
  // Assembles the PDF by hand. Objects are numbered in the order they are added, and references
  // such as "4 0 R" are written out in the text, so inserting or reordering an add() call means
  // renumbering them.
  static const std::vector<std::uint8_t> bytes = [] {
    std::string ops;
    // The first two CMYK values step through 20 × 20 combinations and repeat after 400. For i =
    // 425 they are 5 / 20 = 0.25 and 1 / 20 = 0.05, at x = 50, y = 70. Squares 20 wide at a step
    // of 10 overlap their neighbours.
    for (int i = 0; i < 4000; ++i)
      ops += fmt::format("{} {} {} {} k {} {} 20 20 re f ", (i % 20) / 20.0, (i / 20 % 20) / 20.0, 0.3, 0.1,
                         (i % 60) * 10, (i / 60) * 10);
    // The shading is clipped to the lower left 300 × 300, and Q lifts that clip before the image
    // is scaled from the unit square into the upper right quarter.
    ops += "q 0 0 300 300 re W n /Sh sh Q q 300 0 0 300 300 300 cm /Im Do Q";
    std::string image(std::size_t{1024} * 1024 * 4, '\0');
    // Repeatable noise: the cast keeps bits 24 to 31 of the product, giving 158 for i = 1 and 60
    // for i = 2.
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>((i * 2654435761u) >> 24);
    std::string out = "%PDF-1.7\n";
    std::vector<std::size_t> offsets;
    const auto add = [&](const std::string& body) {
      // The offset is taken before the object is appended, and the list's new size is the object's
      // number. Object 1 starts at byte 9, just after the header line.
      offsets.push_back(out.size());
      out += fmt::format("{} 0 obj\n{}\nendobj\n", offsets.size(), body);
    };
    add("<< /Type /Catalog /Pages 2 0 R >>");
    add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 600] /Contents 4 0 R /Resources << /XObject << /Im 5 0 R >> "
        "/Shading << /Sh << /ShadingType 2 /ColorSpace [/Separation /Orange /DeviceCMYK << /FunctionType 2 /Domain [0 1] "
        "/C0 [0 0 0 0] /C1 [0 0.6 1 0.1] /N 1 >>] /Coords [0 0 300 0] /Function << /FunctionType 2 /Domain [0 1] "
        "/C0 [0] /C1 [1] /N 1 >> >> >> >> >>");
    // The length counts the operators alone, without the line break before endstream.
    add(fmt::format("<< /Length {} >>\nstream\n{}\nendstream", ops.size(), ops));
    add(fmt::format("<< /Type /XObject /Subtype /Image /Width 1024 /Height 1024 /ColorSpace /DeviceCMYK "
                    "/BitsPerComponent 8 /Length {} >>\nstream\n{}\nendstream",
                    image.size(), image));
    // Taken before the table is appended, since startxref has to give the byte where "xref"
    // begins.
    const std::size_t xref = out.size();
    // One entry more than there are objects, because entry 0 is the head of the free list.
    out += fmt::format("xref\n0 {}\n0000000000 65535 f\r\n", offsets.size() + 1);
    // A cross-reference entry is exactly 20 bytes: 10 digits, a space, 5 digits, a space, the
    // letter and a two-byte line end.
    for (const auto o : offsets) out += fmt::format("{:010} 00000 n\r\n", o);
    out += fmt::format("trailer\n<< /Size {} /Root 1 0 R >>\nstartxref\n{}\n%%EOF\n", offsets.size() + 1, xref);
    return std::vector<std::uint8_t>(out.begin(), out.end());
  }();
  return bytes;
}

void BM_CmykPageColourFilter(benchmark::State& state) {
  // Opened once, outside the timing, so the loop measures drawing without parsing the file's
  // structure again.
  const auto doc = pdf::read::open_slice(cmyk_page());
  if (!doc) {
    state.SkipWithError("the page did not open");
    return;
  }
  pdf::raster::RasterSettings settings;
  // The page is 600 points square, so this scale of about 3.33 gives 2,000 px a side.
  settings.x_scale = settings.y_scale = 2000.0f / 600;
  for (auto _ : state) {
    // Made in both variants, so its cost does not count as a difference between them. The
    // interpreter gets a pointer to it, so it has to outlive the render call.
    auto colors = PdfColors::active();
    pdf::raster::Interpret interpret;
    if (state.range(0)) interpret.colors = &colors;
    auto r = pdf::raster::render(*doc, 0, interpret, settings);
    if (!r) {
      state.SkipWithError(std::string(r.error().text()).c_str());
      return;
    }
    benchmark::DoNotOptimize(r->pixels.data());
  }
}
BENCHMARK(BM_CmykPageColourFilter)->Arg(0)->Arg(1)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

// Appends the quoted path after the command's own options and discards both output streams. A
// non-zero exit, as when the tool is not installed, ends the benchmark with an error instead of a
// time.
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

// Resolution that makes the 792-point side 3,000 px: 72 × 3000 / 792 is about 272.73 dpi, and 11
// inches at that resolution are 3,000 px.
const std::string kDpi = std::to_string(72.0 * kLongSide / kH);

void BM_MutoolDraw100Pages(benchmark::State& state) { run_peer(state, "mutool draw -q -r " + kDpi + " -F pnm -o /dev/null"); }
BENCHMARK(BM_MutoolDraw100Pages)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// Without an output name pdftoppm writes its pages to standard output, which run_peer sends to
// /dev/null.
void BM_Pdftoppm100Pages(benchmark::State& state) { run_peer(state, "pdftoppm -r " + kDpi); }
BENCHMARK(BM_Pdftoppm100Pages)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace vt::render
