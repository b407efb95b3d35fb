// The flattener's page reader over a 300-page book of pages with text, images and vector shapes
// (fills, strokes, spots, overprint and transparency, as the export writes them), over a 10-page
// file of heavy curves and over a page of 100 images, each beside `mutool trace > /dev/null` on the
// same file (its process start included). Every page is opened, its colour set up and read into a
// display list. A page of a Coons patch mesh of 50 patches over its whole A4 area, rasterised at
// 300 dpi, is read beside `mutool draw` of it at 300 dpi in CMYK.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "pdfread/tests/pdf_builder.h"
#include "prepress/flatten/pdf/reader.h"
#include "prepress/flatten/shade/tests/shading_fixtures.h"

namespace {

namespace fs = std::filesystem;
using namespace vt::prepress;

// Writes one page's content stream. The generator is seeded from the page number alone, so a build
// writes the same stream for a page on each run while pages differ from one another. The resource
// names used here must match the dictionary that document() writes. With 240 objects, each of the
// six kinds appears 40 times.
std::string content_of(int page, int objects, int curves) {
  std::mt19937 rng(std::uint32_t(page) + 11);
  std::uniform_real_distribution<double> x(20, 560), y(20, 760), t(0, 1);
  std::string c;
  for (int i = 0; i < objects; ++i) {
    switch (i % 6) {
      case 0: c += fmt::format("{:.2f} {:.2f} {:.2f} {:.2f} k {:.1f} {:.1f} 40 30 re f\n", t(rng), t(rng), t(rng), t(rng) / 2, x(rng), y(rng)); break;
      // There is no q/Q pair around this fill, so /NO has to switch overprint off again or the
      // objects after it would inherit it.
      case 1: c += fmt::format("/OP gs /S0 cs {:.2f} scn {:.1f} {:.1f} 30 30 re f /NO gs\n", t(rng), x(rng), y(rng)); break;
      case 2: c += fmt::format("0 0 0 1 K 0.5 w {:.1f} {:.1f} m {:.1f} {:.1f} l S\n", x(rng), y(rng), x(rng), y(rng)); break;
      // The q/Q pair keeps the 0.6 fill opacity of /T from reaching later objects.
      case 3: c += fmt::format("q /T gs 0 {:.2f} 0 0 k {:.1f} {:.1f} 50 50 re f Q\n", t(rng), x(rng), y(rng)); break;
      // The rectangle filled is the whole page, but the clip leaves only 80 by 60 units of it to
      // paint. Q drops the clip; without it each later clip would intersect this one and soon
      // nothing would show.
      case 4: c += fmt::format("q {:.1f} {:.1f} 80 60 re W n /S1 cs {:.2f} scn 0 0 612 792 re f Q\n", x(rng), y(rng), t(rng)); break;
      // The dash is reset at the end because no q/Q encloses it; otherwise the lines of case 2
      // would come out dashed as well.
      default: c += fmt::format("{:.2f} g 1 w [3 2] 0 d {:.1f} {:.1f} 20 20 re S [] 0 d\n", t(rng), x(rng), y(rng)); break;
    }
  }
  // Two lines of text and two placed images a page.
  if (objects > 0) {
    c += fmt::format("BT /F1 11 Tf 40 {:.1f} Td (The quick brown fox jumps over the lazy dog, page {}.) Tj ET\n",
                     y(rng), page);
    // TJ numbers are thousandths of the font size, subtracted from the position: at 9 units, -120
    // opens a gap of 1.08 and 80 pulls the next string back by 0.72.
    c += fmt::format("BT /F1 9 Tf 40 {:.1f} Td [(Kerned) -120 (text) 80 (runs)] TJ ET\n", y(rng));
    c += fmt::format("q 120 0 0 90 {:.1f} {:.1f} cm /Im0 Do Q q 60 0 0 60 {:.1f} {:.1f} cm /Im1 Do Q\n", x(rng),
                     y(rng), x(rng), y(rng));
  }
  // Each path has 50 Bézier segments, so 400 paths make 20,000 segments a page. The random points
  // make the outline cross itself, and f* fills it by the even-odd rule.
  for (int i = 0; i < curves; ++i) {
    c += fmt::format("{:.1f} {:.1f} m", x(rng), y(rng));
    for (int k = 0; k < 50; ++k)
      c += fmt::format(" {:.1f} {:.1f} {:.1f} {:.1f} {:.1f} {:.1f} c", x(rng), y(rng), x(rng), y(rng), x(rng), y(rng));
    c += fmt::format(" h {:.2f} 0 {:.2f} 0 k f*\n", t(rng), t(rng));
  }
  return c;
}

// An image of `w` × `h` samples of `n` components, unfiltered.
std::string image(int w, int h, int n, const char* space, int seed) {
  std::string samples(std::size_t(w) * std::size_t(h) * std::size_t(n), '\0');
  // Since 7 is odd, the bytes run through all 256 values before repeating. The seed only shifts
  // the start: seeds 0 to 99 all start at different bytes, so the hundred images of images_page
  // differ in content.
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = char((i * 7 + std::size_t(seed) * 13) & 255);
  return fmt::format("<< /Type /XObject /Subtype /Image /Width {} /Height {} /ColorSpace /{} /BitsPerComponent 8 "
                     "/Length {} >>\nstream\n{}\nendstream",
                     w, h, space, samples.size(), samples);
}

// Builds the whole file around fixed object numbers: the catalog must be 1, the page tree 2 and
// the tint function 3, because the dictionaries below and build(1) refer to them literally. Adding
// an object ahead of these three would break those references.
std::string document(int pages, int objects, int curves) {
  vt::test_pdf::Builder b;
  b.add("<< /Type /Catalog /Pages 2 0 R >>");
  // Holds number 2 for the page tree. Pages name it as their parent before its list of kids is
  // known, so its body is set at the end.
  b.add("");
  // With exponent 1 the tint is interpolated linearly: 0.5 becomes CMYK 0, 0.5, 0.5, 0. Both
  // separations use this function.
  b.add("<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 1 1 0] /N 1 >>");
  const int cmyk = b.add(image(200, 150, 4, "DeviceCMYK", 1));
  const int rgb = b.add(image(100, 100, 3, "DeviceRGB", 2));
  // The dictionary is written out in every page, while the two images inside it are references, so
  // all pages share the same image objects.
  const std::string resources = fmt::format(
      "<< /ColorSpace << /S0 [/Separation /Brand#20Red /DeviceCMYK 3 0 R] /S1 [/Separation /Varnish /DeviceCMYK 3 0 R] >> "
      "/ExtGState << /OP << /OP true /op true /OPM 1 >> /NO << /OP false /op false >> /T << /ca 0.6 >> >> "
      "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> /XObject << /Im0 {} 0 R /Im1 {} 0 R >> >>",
      cmyk, rgb);
  std::string kids;
  for (int p = 0; p < pages; ++p) {
    const int content = b.add_stream("", content_of(p, objects, curves));
    const int page = b.add(fmt::format("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents {} 0 R /Resources {} >>",
                                       content, resources));
    kids += fmt::format("{} 0 R ", page);
  }
  b.set(2, fmt::format("<< /Type /Pages /Kids [{}] /Count {} >>", kids, pages));
  return b.build(1);
}

// Built once, on the first call, and kept for the process, so both benchmarks of the book see the
// same bytes. The call is an argument of read_all or trace_all and is therefore finished before
// their timed loops begin.
const std::string& book() {
  static const std::string pdf = document(300, 240, 0);
  return pdf;
}
// One page placing 100 images of its own, 64 × 64 CMYK samples each, in a grid.
std::string images_page() {
  vt::test_pdf::Builder b;
  b.add("<< /Type /Catalog /Pages 2 0 R >>");
  b.add("");
  std::string names, content;
  for (int i = 0; i < 100; ++i) {
    const int im = b.add(image(64, 64, 4, "DeviceCMYK", i));
    names += fmt::format("/I{} {} 0 R ", i, im);
    // Ten images a row: image 37 is in column 7 of row 3, at x 40 + 371 = 411 and y 100 + 180 =
    // 280. The last one ends at 567 by 690, inside the 612 by 792 page.
    content += fmt::format("q 50 0 0 50 {} {} cm /I{} Do Q\n", 40 + (i % 10) * 53, 100 + (i / 10) * 60, i);
  }
  const int c = b.add_stream("", content);
  const int page = b.add(fmt::format(
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents {} 0 R /Resources << /XObject << {}>> >> >>", c,
      names));
  b.set(2, fmt::format("<< /Type /Pages /Kids [{} 0 R] /Count 1 >>", page));
  return b.build(1);
}
const std::string& hundred_images() {
  static const std::string pdf = images_page();
  return pdf;
}
// Few pages with little ordinary content but 400 long paths each: 200,000 curve segments in the
// file.
const std::string& vector_heavy() {
  static const std::string pdf = document(10, 60, 400);
  return pdf;
}

const std::string& patch_mesh() {
  namespace fx = flatten::shade::testing;
  static const std::string pdf = [] {
    constexpr double w = 595, h = 842;
    std::vector<fx::Patch> list;
    for (int r = 0; r < 10; ++r)
      for (int c = 0; c < 5; ++c) {
        fx::Patch pa;
        // Patches are 119 by 84.2 units, five across and ten up, with control points at thirds of
        // each side.
        const double x0 = c * w / 5, y0 = r * h / 10;
        // The two middle rows of points are pushed 4 units to the right, which bends the upright
        // sides. The shift is the same for i = 0 and i = 3, so the side a patch shares with its
        // neighbour bends alike in both and no gap opens.
        for (int i = 0; i < 4; ++i)
          for (int j = 0; j < 4; ++j)
            pa.p[std::size_t(i)][std::size_t(j)] = {x0 + i * w / 15 + (j == 1 || j == 2 ? 4 : 0),
                                                    y0 + j * h / 30};
        // Runs from 0 to 0.98 over the 50 patches, so no two have the same corner colours; row 4,
        // column 2 gives 22 / 50 = 0.44.
        const float t = float(r * 5 + c) / 50;
        pa.c = {std::vector<float>{t, 0, 0, 0}, std::vector<float>{0, t, 0, 0},
                std::vector<float>{0, 0, 1 - t, 0}, std::vector<float>{0.5f, 0, 0, t}};
        list.push_back(pa);
      }
    return fx::patches(list, false, fx::Space{true}, w, h).pdf;
  }();
  return pdf;
}

// Times opening the document and reading all its pages. The copy into a byte vector happens once,
// before the loop, and is not measured.
void read_all(benchmark::State& state, const std::string& pdf) {
  const std::vector<std::uint8_t> bytes(pdf.begin(), pdf.end());
  std::size_t items = 0;
  for (auto _ : state) {
    auto doc = flatten::pdf::open_for_reading(bytes);
    if (!doc) {
      state.SkipWithError("open");
      return;
    }
    const auto count = doc->page_count().value_or(0);
    flatten::pdf::ReadOptions options;
    for (std::uint32_t i = 0; i < count; ++i) {
      // Colour is set up anew for each page and moved into that page's read, so its cost counts
      // once per page.
      auto color = flatten::pdf::read_color(*doc, i, options.fallback);
      auto r = flatten::pdf::read_page_in(*doc, i, options, std::move(*color));
      if (!r) {
        state.SkipWithError(r.error().text().c_str());
        return;
      }
      items += r->first.items.size();
      // Keeps the compiler from dropping the read as unused work.
      benchmark::DoNotOptimize(r);
    }
  }
  // The sum covers all iterations, so dividing gives the items of one pass over the file.
  state.counters["items"] = double(items) / double(state.iterations());
}

void trace_all(benchmark::State& state, const std::string& pdf) {
  const auto path = fs::temp_directory_path() / fmt::format("vt-reader-bench-{}-{}.pdf", ::getpid(), pdf.size());
  // The stream is a temporary, destroyed at the end of this statement, so the file is flushed and
  // closed before mutool opens it. The process id and size in the name keep parallel runs and
  // files of different size apart.
  std::ofstream(path, std::ios::binary).write(pdf.data(), std::streamsize(pdf.size()));
  const std::string cmd = fmt::format("mutool trace {} > /dev/null 2>&1", path.string());
  for (auto _ : state)
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("mutool trace failed");
  fs::remove(path);
}

void draw_all(benchmark::State& state, const std::string& pdf) {
  const auto path =
      fs::temp_directory_path() / fmt::format("vt-reader-bench-{}-{}.pdf", ::getpid(), pdf.size());
  const auto out =
      fs::temp_directory_path() / fmt::format("vt-reader-bench-{}-{}.pam", ::getpid(), pdf.size());
  std::ofstream(path, std::ios::binary).write(pdf.data(), std::streamsize(pdf.size()));
  // At 300 dpi the 595 by 842 point mesh page comes to about 2479 by 3508 pixels. Each iteration
  // writes the same output file again, so one removal at the end is enough.
  const std::string cmd =
      fmt::format("mutool draw -q -r 300 -c cmyk -o {} {} > /dev/null 2>&1", out.string(), path.string());
  for (auto _ : state)
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("mutool draw failed");
  fs::remove(path);
  fs::remove(out);
}

void BM_ReadBook(benchmark::State& s) { read_all(s, book()); }
void BM_MutoolTraceBook(benchmark::State& s) { trace_all(s, book()); }
void BM_ReadHundredImages(benchmark::State& s) { read_all(s, hundred_images()); }
void BM_MutoolTraceHundredImages(benchmark::State& s) { trace_all(s, hundred_images()); }
void BM_ReadVectorHeavy(benchmark::State& s) { read_all(s, vector_heavy()); }
void BM_MutoolTraceVectorHeavy(benchmark::State& s) { trace_all(s, vector_heavy()); }

void BM_ReadPatchMesh(benchmark::State& s) {
  read_all(s, patch_mesh());
}
void BM_MutoolDrawPatchMesh(benchmark::State& s) {
  draw_all(s, patch_mesh());
}

// The count is fixed at five here and below, so the library does not pick its own number of passes
// and both sides of a pair do the same number.
BENCHMARK(BM_ReadBook)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_MutoolTraceBook)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ReadHundredImages)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_MutoolTraceHundredImages)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ReadVectorHeavy)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_MutoolTraceVectorHeavy)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ReadPatchMesh)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_MutoolDrawPatchMesh)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
