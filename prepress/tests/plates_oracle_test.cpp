// Plates against Ghostscript's separation device on the same page and the same output profile.
// Its files hold 255 for no ink, so the comparison reads 255 minus its samples.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "prepress/coverage.h"
#include "prepress/plates.h"
#include "prepress/tests/pdf_fixture.h"
#include "prepress/tests/tiffsep.h"

namespace vt::prepress {
namespace {

namespace fs = std::filesystem;
using testing::PdfFixture;
using testing::separation;
using testing::Dir;
using testing::Tiff;
using testing::tiffsep;
using testing::write;

// The name is the key that pairs our plate with Ghostscript's, so process names have to match its
// spelling exactly. An ink that is not a Process must be a Spot, or std::get throws.
std::string ink_name(const Ink& ink) {
  if (const auto* p = std::get_if<Process>(&ink)) return std::string(process_name(*p));
  return std::get<Spot>(ink).name;
}

/// Every plate of ours against Ghostscript's of the same ink: the mean difference off edges (pixels
/// whose 3 × 3 neighbourhood differs in the reference) and the coverage in percent.
void expect_like_tiffsep(const std::string& pdf, std::size_t spots) {
  // A failed ASSERT leaves only this helper, not the test that called it.
  Dir dir;
  const auto theirs = tiffsep(pdf, dir);
  ASSERT_EQ(theirs.size(), 4 + spots) << "Ghostscript's plates";
  // Page index 0 at 72 dpi gives one pixel per point, the raster the size checks below expect of
  // Ghostscript too.
  auto ours = plates({reinterpret_cast<const std::uint8_t*>(pdf.data()), pdf.size()}, 0, 72, {});
  ASSERT_TRUE(ours) << ours.error().text();
  ASSERT_EQ(ours->inks.inks().size(), 4 + spots);
  for (std::size_t i = 0; i < ours->planes.size(); ++i) {
    const std::string name = ink_name(ours->inks.inks()[i]);
    SCOPED_TRACE(name);
    const auto it = theirs.find(name);
    ASSERT_NE(it, theirs.end());
    const Tiff& t = it->second;
    // Both sizes must agree before the loops, since one index k addresses our plane and the
    // reference alike.
    ASSERT_EQ(t.width, ours->width);
    ASSERT_EQ(t.height, ours->height);
    const auto& plane = ours->planes[i];
    double diff = 0, cover_ours = 0, cover_theirs = 0;
    std::size_t counted = 0;
    for (std::uint32_t y = 0; y < t.height; ++y)
      for (std::uint32_t x = 0; x < t.width; ++x) {
        const std::size_t k = std::size_t{y} * t.width + x;
        // Coverage sums every pixel, edges included; only the level difference leaves edges out.
        cover_ours += plane[k];
        cover_theirs += t.ink[k];
        bool edge = false;
        for (int dy = -1; dy <= 1 && !edge; ++dy)
          for (int dx = -1; dx <= 1 && !edge; ++dx) {
            // Signed coordinates let the neighbour of column 0 become -1 and be skipped instead of
            // wrapping to a huge unsigned value. At the page border only the neighbours inside the
            // page are compared.
            const long nx = long(x) + dx, ny = long(y) + dy;
            if (nx < 0 || ny < 0 || nx >= long(t.width) || ny >= long(t.height)) continue;
            // Only the reference decides what an edge is, so a stray mark of ours inside a flat
            // area still counts as a difference.
            edge = t.ink[std::size_t(ny) * t.width + std::size_t(nx)] != t.ink[k];
          }
        if (edge) continue;
        diff += std::abs(int(plane[k]) - int(t.ink[k]));
        ++counted;
      }
    const double n = double(t.width) * t.height;
    // Guards the division below: a reference without any flat pixel would leave no mean to
    // compare.
    ASSERT_GT(counted, 0u);
    if (std::getenv("VT_PREPRESS_REPORT"))
      std::printf("%s: mean |diff| %.3f levels over %zu pixels off edges, coverage %.3f %% against %.3f %%\n",
                  name.c_str(), diff / double(counted), counted, cover_ours * 100 / 255 / n, cover_theirs * 100 / 255 / n);
    EXPECT_LE(diff / double(counted), 2.0);
    // Sums of 0..255 samples become percent of full ink. On 200 × 150 pixels an 80 × 60 box at
    // full tint gives 4800 / 30000 = 16 %, and the tolerance of 0.5 points equals 150 full pixels.
    EXPECT_NEAR(cover_ours * 100 / 255 / n, cover_theirs * 100 / 255 / n, 0.5);
  }
}

// OP covers strokes and op fills; with OPM 1 a zero DeviceCMYK component leaves the ink beneath it
// alone. This is a bare resource entry, to be placed inside a << >> dictionary.
const std::string k_overprint = "/ExtGState << /OP << /OP true /op true /OPM 1 >> >>";

TEST(PlatesOracle, OverprintedSpotsAndRegistration) {
  const std::string res = "<< /ColorSpace << /CS0 " + separation("Spot#20A", "0 0.5 1 0") + " /CS1 " +
                          separation("All", "1 1 1 1") + " /CS2 " + separation("Deep", "1 0.2 0 0.4") + " >> " +
                          k_overprint + " >>";
  const std::string content =
      "0.8 0.1 0 0 k 10 10 80 60 re f\n"
      "/OP gs /CS0 cs 0.5 scn 50 30 80 60 re f\n"
      "/CS2 cs 1 scn 60 100 60 30 re f\n"
      "/CS1 CS 1 SCN 4 w 150 10 m 150 140 l S\n"
      "0 0 0 0.5 k 170 20 20 110 re f\n";
  // Three Separation spaces but two spots: All prints on every plate and gets none of its own. The
  // state set by /OP gs has no q/Q around it, so it holds for everything drawn after the first
  // box.
  expect_like_tiffsep(PdfFixture::page_pdf(200, 150, res, content), 2);
}

TEST(PlatesOracle, ThirtySpots) {
  std::string spaces, content;
  for (int i = 0; i < 30; ++i) {
    char name[16], cmyk[48], rect[96];
    std::snprintf(name, sizeof name, "S%02d", i);
    std::snprintf(cmyk, sizeof cmyk, "%.2f %.2f %.2f 0", (i % 5) / 5.0, (i % 3) / 3.0, (i % 7) / 7.0);
    // Six columns 40 points apart and rows 30 apart keep the 30 × 20 boxes from touching. For i =
    // 8 that is column 2, row 1: a box at 90, 40 with tint 0.3. The last, i = 29, ends at 240,
    // 150, inside the page.
    std::snprintf(rect, sizeof rect, "/C%d cs %.2f scn %d %d 30 20 re f\n", i, 0.3 + (i % 4) * 0.2, 10 + (i % 6) * 40,
                  10 + (i / 6) * 30);
    spaces += std::string(" /C") + std::to_string(i) + " " + separation(name, cmyk);
    content += rect;
  }
  // The magenta ground goes in front so that it is painted first. No overprint is set here, so
  // painted last it would knock out every spot.
  content = "0 0.3 0 0 k 0 0 260 170 re f\n" + content;
  expect_like_tiffsep(PdfFixture::page_pdf(260, 170, "<< /ColorSpace <<" + spaces + " >> >>", content), 30);
}

// A spot drawn only as a 0.05 pt hairline still gets its plate.
TEST(PlatesOracle, AHairlineSpotHasAPlate) {
  const std::string res = "<< /ColorSpace << /H " + separation("Hairline", "0 1 0 0") + " >> >>";
  const std::string content = "0.2 0 0 0 k 10 10 50 50 re f\n/H CS 1 SCN 0.05 w 20 140 m 180 140 l S\n";
  const std::string pdf = PdfFixture::page_pdf(200, 150, res, content);
  // At the smallest resolution a hairline is far below a pixel.
  auto tiny = plates({reinterpret_cast<const std::uint8_t*>(pdf.data()), pdf.size()}, 0, 1, {});
  ASSERT_TRUE(tiny) << tiny.error().text();
  // Index 4 is the first place after the process inks. At 1 dpi the line is about 0.0007 pixel
  // wide, so the ink has to be found from the page's content, not from rendered pixels.
  EXPECT_EQ(tiny->inks.lookup_decoded("Hairline"), 4u);
  expect_like_tiffsep(pdf, 1);
}

/// Ghostscript's four numbers of an ink coverage device on the page (`device` inkcov: the share of
/// pixels with ink, 0..1; ink_cov: the mean ink in percent).
std::optional<std::array<double, 4>> coverage_device(const std::string& pdf, const Dir& dir, const char* device) {
  write(dir.path / "in.pdf", {reinterpret_cast<const std::uint8_t*>(pdf.data()), pdf.size()});
  // One profile serves as both the output and the default CMYK profile, so the page's DeviceCMYK
  // and the device share a colour space.
  write(dir.path / "out.icc", CmsConversion::fogra39_bytes());
  const std::string icc = (dir.path / "out.icc").string();
  // -r72 matches our 72 dpi, and one alpha bit turns anti-aliasing of graphics off. -dSAFER blocks
  // file access, hence the explicit permission for the directory. -o - sends the numbers to
  // standard output, where -q keeps the banner from getting ahead of them.
  const std::string cmd = "gs -q -dSAFER -dBATCH -dNOPAUSE -r72 -dGraphicsAlphaBits=1 --permit-file-read=" +
                          dir.path.string() + "/ -sOutputICCProfile=" + icc + " -sDefaultCMYKProfile=" + icc +
                          " -o - -sDEVICE=" + device + " " + (dir.path / "in.pdf").string() + " 2>/dev/null";
  std::unique_ptr<FILE, int (*)(FILE*)> out(::popen(cmd.c_str(), "r"), ::pclose);
  std::array<double, 4> v{};
  // If Ghostscript can't be started or prints something else, fewer than four numbers are read and
  // the result is nullopt, which the caller's ASSERT turns into a failure.
  if (!out || std::fscanf(out.get(), "%lf %lf %lf %lf", &v[0], &v[1], &v[2], &v[3]) != 4) return std::nullopt;
  return v;
}

// Mean ink and inked area per process plate against Ghostscript's ink coverage devices.
TEST(PlatesOracle, StatsAgreeWithInkCoverage) {
  const std::string res = "<< " + k_overprint + " >>";
  const std::string content =
      "0.8 0.1 0 0 k 10 10 80 60 re f\n0 0.6 0.3 0 k 60 40 100 70 re f\n/OP gs 0 0 0 1 k 20 90 150 30 re f\n"
      "0.2 0.2 0.2 0.2 k 4 w 150 10 m 150 140 l S\n";
  const std::string pdf = PdfFixture::page_pdf(200, 150, res, content);
  Dir dir;
  const auto mean = coverage_device(pdf, dir, "ink_cov"), area = coverage_device(pdf, dir, "inkcov");
  ASSERT_TRUE(mean && area);
  const auto ours = plates({reinterpret_cast<const std::uint8_t*>(pdf.data()), pdf.size()}, 0, 72, {});
  ASSERT_TRUE(ours) << ours.error().text();
  const Stats st = stats(ours->view(), {});
  for (std::size_t i = 0; i < 4; ++i) {
    if (std::getenv("VT_PREPRESS_REPORT"))
      std::printf("ink %zu: mean %.3f %% against %.3f %%, area %.3f %% against %.3f %%\n", i, st.inks[i].mean,
                  (*mean)[i], st.inks[i].area, (*area)[i] * 100);
    // Both means are already in percent, while inkcov gives a share, so only the area is
    // multiplied by 100.
    EXPECT_NEAR(st.inks[i].mean, (*mean)[i], 0.5) << i;
    EXPECT_NEAR(st.inks[i].area, (*area)[i] * 100, 0.5) << i;
  }
  // Two empty results would agree with each other, so this demands real ink: the black box alone
  // spans 150 × 30 of 200 × 150 points, about 15 %.
  EXPECT_GT((*mean)[3], 10);
}

}  // namespace
}  // namespace vt::prepress
