// The flattening driver end to end: one page of text under 200 half-opaque, multiplied objects
// flattened at 300 ppi, its plates held against the transparent page's; and a 10-page file of such
// pages beside Ghostscript's PDF 1.3 CMYK rewrite at 300 dpi in the same run (time, size, and how
// much of the page stays vector: the driver's rasterised pixels against Ghostscript's whole-page
// images).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <qpdf/QPDFObjectHandle.hh>

#include "pdf/write/font.h"
#include "pdf/write/write.h"
#include "prepress/flatten/document.h"
#include "prepress/plates.h"

namespace {

namespace fs = std::filesystem;
namespace w = ::vt::pdf::write;
using namespace vt::prepress;

constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A file that cannot be opened gives an empty vector, not an error.
std::vector<std::uint8_t> file_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// DejaVu Sans keeps printable ASCII in code order from glyph 3.
std::string shown(const std::string& text) {
  // Writes the text as a hexadecimal string of four digits per glyph: a space (32) becomes glyph
  // 3, 0003, and A (65) becomes glyph 36, 0024. The text has to be printable ASCII, since a code
  // below 29 would wrap around in the unsigned subtraction.
  std::string out = "<";
  for (const char ch : text) out += fmt::format("{:04X}", unsigned(ch) - 29);
  return out + ">";
}

/// A Letter page: 50 lines of text, then `objects` rectangles at opacity 0.5 (every third one
/// multiplied) in random process colours over it.
std::string page_content(int objects, unsigned seed) {
  // The quote operator moves down by the leading of 12 before it shows its string, so the first
  // line sits at 748 rather than 760, and the fiftieth at 160.
  std::string c = "BT 0 0 0 1 k /F 10 Tf 40 760 Td 12 TL\n";
  for (int i = 0; i < 50; ++i) c += shown(fmt::format("Line {} of words under the transparent objects.", i)) + " '\n";
  c += "ET\n";
  // The seed picks the page's objects: the same seed and count give the same page, and different
  // seeds make the pages of one file differ.
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> x(20, 520), y(20, 700), t(0, 1);
  // Each rectangle is bracketed by q and Q so that its opacity, blend mode and colour do not carry
  // over to the next. Of 200 objects, 67 are multiplied (0, 3, up to 198).
  for (int i = 0; i < objects; ++i)
    c += fmt::format("q /{} gs {:.3f} {:.3f} {:.3f} 0 k {:.1f} {:.1f} 60 50 re f Q\n", i % 3 == 0 ? "M" : "H", t(rng),
                     t(rng), t(rng), x(rng), y(rng));
  return c;
}

// Writes the whole source file in memory. An error at any step returns out of the lambda and the
// function then gives an empty vector, which is the only sign of failure its callers see.
std::vector<std::uint8_t> document(int pages, int objects) {
  const auto program = file_bytes(kFont);
  std::vector<std::uint8_t> out;
  const auto run = w::guard([&]() -> std::expected<void, w::WriteError> {
    auto font = w::font(std::as_bytes(std::span(program)), 0, std::nullopt);
    if (!font) return std::unexpected(font.error());
    auto writer = w::Writer::create(w::Settings{}, w::Metadata{});
    // Registers the printable characters, 32 to 126, as glyphs 3 to 97, each with its Unicode
    // text. The offset of 29 has to match the one used when the page's strings are written, or the
    // content would show glyphs that were not registered.
    for (char32_t ch = 32; ch < 127; ++ch) (*font)->use(std::uint32_t(ch) - 29, std::u32string(1, ch));
    for (int p = 0; p < pages; ++p) {
      const auto page = writer.add_page(w::PageBoxes{612, 792, std::nullopt, std::nullopt});
      if (!page) return std::unexpected(page.error());
      // The names H and M here, and F below, are the ones the page content selects by; renaming
      // one means changing both places.
      auto res = QPDFObjectHandle::parse("<< /ExtGState << /H << /ca 0.5 >> /M << /ca 0.5 /BM /Multiply >> >> >>");
      auto fonts = QPDFObjectHandle::newDictionary();
      fonts.replaceKey("/F", (*font)->object(writer));
      res.replaceKey("/Font", fonts);
      writer.page(*page).replaceKey("/Resources", res);
      // The seed is the page number from 1, so the first page of the ten-page file has the same
      // content as the single page of the other benchmark.
      writer.set_content(*page, page_content(objects, unsigned(p + 1)));
    }
    // Finishing consumes the writer, so it comes after the last page is filled.
    auto bytes = std::move(writer).finish();
    if (!bytes) return std::unexpected(bytes.error());
    out = std::move(*bytes);
    return {};
  });
  return run ? out : std::vector<std::uint8_t>{};
}

/// The largest mean plate difference of the first pages at 150 dpi, in levels, over pixels whose
/// neighbours in `a` are alike (edges left out); -1 when either fails to separate.
double plate_difference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  const auto pa = plates(a, 0, 150, {}), pb = plates(b, 0, 150, {});
  // Both sets of planes are read with one index below, so their sizes have to agree and each needs
  // the four planes compared.
  if (!pa || !pb || pa->planes.size() < 4 || pb->planes.size() < 4 || pa->width != pb->width ||
      pa->height != pb->height)
    return -1;
  const std::size_t width = pa->width, height = pa->height;
  double worst = 0;
  for (std::size_t k = 0; k < 4; ++k) {
    const auto& x = pa->planes[k];
    const auto& y = pb->planes[k];
    double sum = 0;
    std::size_t flat = 0;
    // The outermost pixels are skipped so that the 3 × 3 neighbourhood stays inside the plane.
    // Writing the bound as r + 1 < height also holds for a height of 0, where height - 1 would
    // wrap.
    for (std::size_t r = 1; r + 1 < height; ++r)
      for (std::size_t c = 1; c + 1 < width; ++c) {
        const std::size_t i = r * width + c;
        bool same = true;
        // Only pixels equal to all their neighbours count. At an edge, a shift of a fraction of a
        // pixel between the two renderings would show as a large difference that says nothing
        // about colour.
        for (std::size_t dr = 0; dr < 3 && same; ++dr)
          for (std::size_t dc = 0; dc < 3 && same; ++dc) same = x[(r + dr - 1) * width + c + dc - 1] == x[i];
        if (!same) continue;
        ++flat;
        sum += std::abs(int(x[i]) - int(y[i]));
      }
    // A plane with no flat pixel is passed over, which avoids dividing by zero. The result is the
    // worst plane's mean, so one wrong ink is not averaged away by three right ones.
    if (flat > 0) worst = std::max(worst, sum / double(flat));
  }
  return worst;
}

void BM_FlattenPageOf200TransparentObjects(benchmark::State& state) {
  const auto source = document(1, 200);
  if (source.empty()) return state.SkipWithError("the source page could not be written");
  flatten::FlattenDocumentOptions options;
  std::vector<std::uint8_t> last;
  flatten::FlattenDocumentReport report;
  for (auto _ : state) {
    auto r = flatten::flatten_document(source, options);
    if (!r) return state.SkipWithError(r.error().text().c_str());
    // The last file is kept for the comparison after the loop, where separating both pages costs
    // no measured time.
    last = std::move(r->pdf);
    report = std::move(r->report);
  }
  state.counters["regions_rasterised"] = double(report.regions_rasterised);
  state.counters["pixels_rasterised"] = double(report.pixels_rasterised);
  state.counters["flattened_items"] = double(report.flattened_items);
  state.counters["complex_regions"] = double(report.complex_regions);
  state.counters["complex_groups"] = double(report.complex_groups);
  state.counters["mean_plate_diff_levels"] = plate_difference(source, last);
  state.counters["bytes"] = double(last.size());
}
BENCHMARK(BM_FlattenPageOf200TransparentObjects)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);

const std::vector<std::uint8_t>& ten_pages() {
  // Built on the first call and shared from then on, so both ten-page benchmarks read identical
  // bytes.
  static const auto bytes = document(10, 200);
  return bytes;
}

void BM_FlattenTenPages(benchmark::State& state) {
  const auto& source = ten_pages();
  flatten::FlattenDocumentOptions options;
  options.version = 0;
  std::size_t size = 0;
  flatten::FlattenDocumentReport report;
  for (auto _ : state) {
    auto r = flatten::flatten_document(source, options);
    if (!r) return state.SkipWithError(r.error().text().c_str());
    size = r->pdf.size();
    report = std::move(r->report);
  }
  state.counters["bytes"] = double(size);
  state.counters["regions_rasterised"] = double(report.regions_rasterised);
  state.counters["pixels_rasterised"] = double(report.pixels_rasterised);
}
BENCHMARK(BM_FlattenTenPages)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

void BM_GhostscriptPdf13TenPages(benchmark::State& state) {
  // The process id keeps the directories of two runs at the same time apart.
  const fs::path dir = fs::temp_directory_path() / ("vt_flatten_bench_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  {
    const auto& source = ten_pages();
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // on disk before Ghostscript opens it.
    std::ofstream(dir / "in.pdf", std::ios::binary)
        .write(reinterpret_cast<const char*>(source.data()), std::streamsize(source.size()));
  }
  const std::string command =
      fmt::format("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -dCompatibilityLevel=1.3 "
                  "-sColorConversionStrategy=CMYK -r300 -sOutputFile='{}' '{}' > /dev/null 2>&1",
                  (dir / "out.pdf").string(), (dir / "in.pdf").string());
  // Each pass starts a new process and writes over the same output file, so the size read
  // afterwards is that of the last pass.
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) return state.SkipWithError("gs failed");
  state.counters["bytes"] = double(fs::file_size(dir / "out.pdf"));
  // Its images' pixels, as pdfimages lists them.
  const std::string list = fmt::format("pdfimages -list '{}' 2>/dev/null > '{}'", (dir / "out.pdf").string(),
                                       (dir / "images.txt").string());
  double pixels = 0;
  // When pdfimages cannot be run the counter stays 0, which then does not mean that the page is
  // all vector.
  if (std::system(list.c_str()) == 0) {
    std::ifstream in(dir / "images.txt");
    std::string line;
    for (int n = 0; std::getline(in, line); ++n) {
      // The first two lines of the listing are the column titles and the rule under them.
      if (n < 2) continue;
      std::istringstream row(line);
      std::string page, num, type;
      double width = 0, height = 0;
      // The columns start with page, number, type, width and height. Rows of another type, such as
      // soft masks, are not counted, so a masked image is not counted twice.
      if (row >> page >> num >> type >> width >> height && type == "image") pixels += width * height;
    }
  }
  state.counters["image_pixels"] = pixels;
  // Comes last, since the size and the image listing are both read from this directory.
  fs::remove_all(dir);
}
BENCHMARK(BM_GhostscriptPdf13TenPages)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

}  // namespace
