// Plates of a typical spread at the preview's 72 dpi and of a full page at 300 ppi with four
// process and six spot inks, each beside Ghostscript's separation device on the same file at the
// same resolution (its process start included); and coverage statistics and the over-limit test
// over 36 planes of 4 million pixels.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <fmt/format.h>

#include "prepress/coverage.h"
#include "prepress/plates.h"
#include "prepress/tests/pdf_fixture.h"

namespace {

using vt::prepress::testing::PdfFixture;
using vt::prepress::testing::separation;
namespace fs = std::filesystem;

// Objects of every kind a layout prints: process and RGB fills, strokes, overprinted spots and an
// RGB image, over `w` × `h` points.
std::string page(double w, double h, int spots, int objects) {
  // Builds one colour space entry per spot, named S0, S1 and so on, with tints that differ between
  // spots. Spot 4 gets 4 % 3 / 3 = 0.333333 for its first value and 4 / 10 = 0.400000 for its
  // third.
  std::string spaces, content;
  for (int s = 0; s < spots; ++s)
    spaces += " /S" + std::to_string(s) + " " +
              separation("Spot" + std::to_string(s), std::to_string((s % 3) / 3.0) + " 0.6 " + std::to_string(s / 10.0) + " 0");
  std::mt19937 rng(3);
  // The ranges stop 60 short of the width and 40 short of the height, the largest object's size,
  // so every rectangle lies wholly on the page.
  std::uniform_real_distribution<double> x(0, w - 60), y(0, h - 40), t(0, 1);
  char buf[160];
  for (int i = 0; i < objects; ++i) {
    // The four kinds take turns. Without spots the third kind falls through to the stroke, so no
    // colour space is named that the resources lack.
    const int kind = i % 4;
    if (kind == 0) std::snprintf(buf, sizeof buf, "%.2f %.2f %.2f 0 k %.1f %.1f 60 40 re f\n", t(rng), t(rng), t(rng), x(rng), y(rng));
    else if (kind == 1) std::snprintf(buf, sizeof buf, "%.2f %.2f %.2f rg %.1f %.1f 50 30 re f\n", t(rng), t(rng), t(rng), x(rng), y(rng));
    else if (kind == 2 && spots > 0)
      std::snprintf(buf, sizeof buf, "/OP gs /S%d cs %.2f scn %.1f %.1f 40 40 re f\n", i % spots, t(rng), x(rng), y(rng));
    else std::snprintf(buf, sizeof buf, "0 0 0 1 K 0.5 w %.1f %.1f m %.1f %.1f l S\n", x(rng), y(rng), x(rng), y(rng));
    content += buf;
  }
  // The image is painted last, over the objects, at 300 × 200 points; its 600 × 400 pixels are
  // thus 144 per inch.
  content += "q 300 0 0 200 40 40 cm /I Do Q\n";
  std::string pixels(std::size_t{600} * 400 * 3, '\0');
  // A repeating ramp of byte values, so the image is neither flat nor different from run to run.
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<char>((i * 7) % 251);
  const std::string image = PdfFixture::stream(
      "/Type /XObject /Subtype /Image /Width 600 /Height 400 /BitsPerComponent 8 /ColorSpace /DeviceRGB", pixels);
  // The resources refer to the image as object 5, so the fixture has to give that number to the
  // first extra object. Adding an object ahead of it would break the reference.
  return PdfFixture::page_pdf(w, h,
                              "<< /ColorSpace <<" + spaces + " >> /XObject << /I 5 0 R >> /ExtGState << /OP << /OP true /op true /OPM 1 >> >> >>",
                              content, "", {image});
}

const std::string& spread() {
  // A spread is two Letter pages side by side, 2 × 612 points wide. It is built on first use and
  // shared, so both renderers get the same bytes.
  static const std::string pdf = page(1224, 792, 2, 400);
  return pdf;
}
const std::string& full_page() {
  static const std::string pdf = page(612, 792, 6, 400);
  return pdf;
}

void plates_at(benchmark::State& state, const std::string& pdf, float dpi) {
  const std::span<const std::uint8_t> bytes{reinterpret_cast<const std::uint8_t*>(pdf.data()), pdf.size()};
  // One untimed call finds the resolution really used, which can be lower than the one asked for,
  // and puts it in the label.
  if (const auto made = vt::prepress::plates(bytes, 0, dpi, {})) state.SetLabel(fmt::format("{} dpi", made->dpi));
  for (auto _ : state) {
    auto p = vt::prepress::plates(bytes, 0, dpi, {});
    if (!p) state.SkipWithError(p.error().text().c_str());
    benchmark::DoNotOptimize(p);
  }
}

// At the resolution the plates were made at, which the pixel budget may have lowered.
void tiffsep_at(benchmark::State& state, const std::string& pdf, float asked) {
  const std::span<const std::uint8_t> bytes{reinterpret_cast<const std::uint8_t*>(pdf.data()), pdf.size()};
  // The plates are made once, untimed, only to learn their resolution. Passing that to Ghostscript
  // makes both sides render the same number of pixels.
  const auto made = vt::prepress::plates(bytes, 0, asked, {});
  if (!made) {
    state.SkipWithError(made.error().text().c_str());
    return;
  }
  const std::string dpi = fmt::format("{}", made->dpi);
  state.SetLabel(dpi + " dpi");
  const fs::path dir = fs::temp_directory_path() / ("vt_plates_bench_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  {
    // Each temporary stream closes at its semicolon, so the page and the profile are complete
    // before the command reads them.
    std::ofstream(dir / "in.pdf", std::ios::binary) << pdf;
    const auto icc = vt::prepress::CmsConversion::fogra39_bytes();
    std::ofstream(dir / "out.icc", std::ios::binary)
        .write(reinterpret_cast<const char*>(icc.data()), static_cast<std::streamsize>(icc.size()));
  }
  // Alpha bits of 1 turn Ghostscript's antialiasing off. Under -dSAFER it may not read files at
  // will, so the working directory, where the profile lies, is permitted by name.
  const std::string cmd = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=tiffsep -r" + dpi +
                          " -dMaxSpots=40 -dGraphicsAlphaBits=1 -dTextAlphaBits=1 --permit-file-read=" + dir.string() +
                          "/ -sOutputICCProfile=" + (dir / "out.icc").string() + " -sOutputFile=" +
                          (dir / "out.tif").string() + " " + (dir / "in.pdf").string() + " > /dev/null 2>&1";
  // Every pass starts a new process, so start-up and the writing of the separations are part of
  // the time.
  for (auto _ : state)
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("gs failed");
  fs::remove_all(dir);
}

// The benchmarks come in pairs with the same file and the same requested resolution; change one of
// a pair and the two times no longer compare.
void BM_SpreadPlates72(benchmark::State& s) { plates_at(s, spread(), 72); }
void BM_SpreadTiffsep72(benchmark::State& s) { tiffsep_at(s, spread(), 72); }
void BM_PagePlates300(benchmark::State& s) { plates_at(s, full_page(), 300); }
void BM_PageTiffsep300(benchmark::State& s) { tiffsep_at(s, full_page(), 300); }

const std::vector<std::vector<std::uint8_t>>& planes36() {
  // Filled once, on first use, with 36 × 4,000,000 bytes, about 144 MB that stay allocated until
  // the program ends. The fixed seed gives the same levels in every run.
  static const auto planes = [] {
    std::vector<std::vector<std::uint8_t>> p(36, std::vector<std::uint8_t>(std::size_t{2000} * 2000));
    std::mt19937 rng(5);
    for (auto& plane : p)
      for (auto& v : plane) v = static_cast<std::uint8_t>(rng() & 0xFF);
    return p;
  }();
  return planes;
}

void BM_CoverageStats36x4Mpx(benchmark::State& state) {
  // The view is made before the loop, so filling the planes on the first call is not timed.
  const vt::prepress::Planes view{planes36(), 2000, 2000};
  for (auto _ : state) benchmark::DoNotOptimize(vt::prepress::stats(view, {}));
}

void BM_CoverageAbove36x4Mpx(benchmark::State& state) {
  const vt::prepress::Planes view{planes36(), 2000, 2000};
  // Passing the result to DoNotOptimize keeps the compiler from dropping a call whose value is
  // otherwise unused.
  for (auto _ : state) benchmark::DoNotOptimize(vt::prepress::above(view, {}, 300));
}

BENCHMARK(BM_SpreadPlates72)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpreadTiffsep72)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PagePlates300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageTiffsep300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CoverageStats36x4Mpx)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CoverageAbove36x4Mpx)->Unit(benchmark::kMillisecond);

}  // namespace
