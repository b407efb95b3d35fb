// Placed PDF pages drawn with their colours managed: DeviceCMYK, ICC-based, spot, indexed, Lab, image
// and shading colours against LittleCMS's conversions of the same values through the same profiles.

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "color/settings.h"
#include "pdfread/raster.h"
#include "pdfread/read.h"
#include "pdfread/tests/pdf_fixtures.h"
#include "render/pdf_color.h"
#include "render/pdf_raster.h"
#include "render/tests/transicc.h"

namespace vt::render {
namespace {

// From libgs-common and colord-data (scripts/deps.d/render.list, cms.list).
constexpr const char* kPress = "/usr/share/color/icc/ghostscript/default_cmyk.icc";
constexpr const char* kOtherCmyk = "/usr/share/color/icc/ghostscript/ps_cmyk.icc";
constexpr const char* kAdobeRgb = "/usr/share/color/icc/colord/AdobeRGB1998.icc";
// LittleCMS's own D50 Lab space, as transicc names it.
constexpr const char* kLab = "'*Lab'";
// Our engine against LittleCMS, plus the renderer's truncation of a colour to a byte (up to one
// level); the largest difference seen is 1.25 (an 8-bit image with alpha).
constexpr double kTolerance = 1.5;

std::string file_bytes(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// One stripe of the test page: 20 pt wide, sampled at its middle.
struct Stripe {
  const char* what;
  const char* profile;          ///< the profile LittleCMS converts through
  std::vector<double> values;   ///< as transicc reads them: CMYK in percent, RGB in 0..255
};

// Eighteen stripes of 20 × 20 pt; the page is drawn at one pixel a point.
struct Page {
  std::string pdf;
  std::vector<Stripe> stripes;
};

Page color_page(const char* working) {
  using test_pdf::Builder;
  Builder b;
  b.add("<< /Type /Catalog /Pages 2 0 R >>");
  b.add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  const int page = b.add("");
  const int content = b.add("");
  const int adobe = b.add_stream("/N 3", file_bytes(kAdobeRgb));
  const int other = b.add_stream("/N 4", file_bytes(kOtherCmyk));
  const int broken = b.add_stream("/N 4", "not an ICC profile at all");
  const int image = b.add_stream(
      "/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceCMYK /BitsPerComponent 8",
      std::string("\x33\xCC\x19\x0A", 4));
  const std::string spot =
      "[/Separation /Orange /DeviceCMYK << /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 0.6 1 0.1] /N 1 >>]";
  const int spot_image = b.add_stream(
      "/Type /XObject /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace " + spot, "\x80");
  // A colour key that misses the pixel still gives the decoded image an alpha channel.
  const int keyed = b.add_stream(
      fmt::format("/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace [/ICCBased {} 0 R] "
                  "/BitsPerComponent 8 /Mask [0 1 0 1 0 1 0 1]",
                  other),
      std::string("\x33\xCC\x19\x0A", 4));
  // Two triangles covering 240..260 × 0..20 in one CMYK colour, and a function-based shading of
  // one colour over 260..280.
  std::string mesh_data;
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 1}}) {
    const int vx = x * 65535, vy = y * 65535;
    mesh_data += std::string{'\0', char(vx >> 8), char(vx & 255), char(vy >> 8), char(vy & 255), '\x1A', '\x99', '\x33', '\x0D'};
  }
  const int mesh = b.add_stream(
      "/ShadingType 4 /ColorSpace /DeviceCMYK /BitsPerCoordinate 16 /BitsPerComponent 8 /BitsPerFlag 8 "
      "/Decode [240 260 0 20 0 1 0 1 0 1 0 1]",
      mesh_data);
  const int constant = b.add_stream("/FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1 0 1]",
                                    "{pop pop 0.3 0.2 0.7 0.1}");
  const std::string resources = fmt::format(
      "<< /ColorSpace << /Adobe [/ICCBased {0} 0 R] /Other [/ICCBased {1} 0 R] /Broken [/ICCBased {2} 0 R] "
      "/Spot {6} "
      "/Green [/Separation /Green [/ICCBased {0} 0 R] << /FunctionType 2 /Domain [0 1] /C0 [0 0 0] /C1 [0.2 0.7 0.3] /N 1 >>] "
      "/Ix [/Indexed /DeviceCMYK 1 <00000000B3194D00>] "
      "/Lab [/Lab << /WhitePoint [0.9642 1 0.8249] /Range [-128 127 -128 127] >>] "
      "/LabSpot [/Separation /Teal [/Lab << /WhitePoint [0.9642 1 0.8249] >>] << /FunctionType 2 /Domain [0 1] "
      "/C0 [100 0 0] /C1 [40 -30 -20] /N 1 >>] >> "
      "/XObject << /Im {3} 0 R /SpotIm {4} 0 R /Keyed {5} 0 R >> "
      "/Shading << /Sh << /ShadingType 2 /ColorSpace /DeviceCMYK /Coords [165 0 175 0] /Extend [true true] "
      "/Function << /FunctionType 2 /Domain [0 1] /C0 [0.9 0.1 0.3 0] /C1 [0.1 0.2 0.9 0.2] /N 1 >> >> "
      "/Mesh {7} 0 R /Fn << /ShadingType 1 /ColorSpace /DeviceCMYK /Matrix [20 0 0 20 260 0] /Function {8} 0 R >> >> >>",
      adobe, other, broken, image, spot_image, keyed, spot, mesh, constant);
  b.set(page, fmt::format("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 360 20] /Contents {} 0 R /Resources {} >>",
                          content, resources));
  const std::string ops =
      "1 0 0 0 k 0 0 20 20 re f "
      "0.2 0.9 0 0.1 k 20 0 20 20 re f "
      "/Adobe cs 0.5 0.6 0.3 sc 40 0 20 20 re f "
      "/Other cs 0.1 0.7 0.3 0 sc 60 0 20 20 re f "
      "/Spot cs 0.7 sc 80 0 20 20 re f "
      "/Green cs 1 sc 100 0 20 20 re f "
      "/Ix cs 1 sc 120 0 20 20 re f "
      "q 20 0 0 20 140 0 cm /Im Do Q "
      "q 160 0 20 20 re W n /Sh sh Q "
      "/Broken cs 0.3 0.5 0.9 0.1 sc 180 0 20 20 re f "
      "q 20 0 0 20 200 0 cm /SpotIm Do Q "
      "q 20 0 0 20 220 0 cm /Keyed Do Q "
      "/Mesh sh "
      "q 260 0 20 20 re W n /Fn sh Q "
      "/Lab cs 60 40 -30 sc 280 0 20 20 re f "
      "/LabSpot cs 1 sc 300 0 20 20 re f "
      "0.2 0.4 0.6 rg 320 0 20 20 re f "
      "0.5 g 340 0 20 20 re f";
  b.set(content, fmt::format("<< /Length {} >>\nstream\n{}\nendstream", ops.size(), ops));
  Page p;
  p.pdf = b.build(1);
  p.stripes = {
      {"DeviceCMYK cyan", working, {100, 0, 0, 0}},
      {"DeviceCMYK magenta", working, {20, 90, 0, 10}},
      {"ICC-based RGB", kAdobeRgb, {127.5, 153, 76.5}},
      {"ICC-based CMYK", kOtherCmyk, {10, 70, 30, 0}},
      {"spot in DeviceCMYK", working, {0, 42, 70, 7}},
      {"spot in ICC-based RGB", kAdobeRgb, {51, 178.5, 76.5}},
      {"indexed DeviceCMYK", working, {0xB3 / 2.55, 0x19 / 2.55, 0x4D / 2.55, 0}},
      {"DeviceCMYK image", working, {0x33 / 2.55, 0xCC / 2.55, 0x19 / 2.55, 0x0A / 2.55}},
      {"DeviceCMYK shading", working, {90, 10, 30, 0}},
      {"unreadable profile: the working CMYK space", working, {30, 50, 90, 10}},
      // The tint transform's result is taken to bytes before the image is converted.
      {"spot image", working, {0, 77 / 2.55, 128 / 2.55, 13 / 2.55}},
      {"ICC-based CMYK image with alpha", kOtherCmyk, {0x33 / 2.55, 0xCC / 2.55, 0x19 / 2.55, 0x0A / 2.55}},
      {"CMYK mesh", working, {0x1A / 2.55, 0x99 / 2.55, 0x33 / 2.55, 0x0D / 2.55}},
      {"CMYK function-based shading", working, {30, 20, 70, 10}},
      {"Lab", kLab, {60, 40, -30}},
      {"spot in Lab", kLab, {40, -30, -20}},
  };
  return p;
}

// The pixel at the middle of stripe i (x offset within it), R, G, B.
std::array<int, 3> pixel(const pdf::raster::Raster& r, int stripe, int dx = 10) {
  const auto b = r.bytes();
  const std::size_t at = (std::size_t{10} * r.width + static_cast<std::size_t>(stripe * 20 + dx)) * 4;
  return {b[at], b[at + 1], b[at + 2]};
}

// LittleCMS's sRGB for each stripe, through its own profile.
std::vector<std::array<double, 3>> oracle(const std::vector<Stripe>& stripes, bool bpc) {
  std::vector<std::array<double, 3>> out(stripes.size());
  for (const char* profile : {kPress, kOtherCmyk, kAdobeRgb, kLab}) {
    std::vector<std::vector<double>> in;
    std::vector<std::size_t> which;
    for (std::size_t i = 0; i < stripes.size(); ++i)
      if (std::string(stripes[i].profile) == profile) {
        in.push_back(stripes[i].values);
        which.push_back(i);
      }
    if (in.empty()) continue;
    const auto got = transicc(fmt::format("-t1 {}-i{} -o'*sRGB'", bpc ? "-b " : "", profile), in);
    for (std::size_t j = 0; j < got.size() && j < which.size(); ++j)
      // transicc does not clip colours outside sRGB; the renderer does.
      for (std::size_t c = 0; c < 3; ++c) out[which[j]][c] = std::clamp(got[j].at(c), 0.0, 255.0);
  }
  return out;
}

class PdfColorTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    for (const char* path : {kPress, kOtherCmyk}) {
      const auto bytes = color::read_profile_file(path);
      ASSERT_TRUE(bytes.has_value()) << path << ": install scripts/deps.d/render.list";
      ASSERT_TRUE(color::register_icc(*bytes, std::string(path)).has_value());
    }
  }
  void TearDown() override { ASSERT_TRUE(color::set_active(color::ColorSettings{}).has_value()); }
  static void use(const char* cmyk, bool bpc, std::string_view rgb = color::k_srgb_space) {
    color::ColorSettings s;
    s.cmyk = cmyk;
    s.rgb = rgb;
    s.bpc = bpc;
    s.intent = color::Intent::relative_colorimetric;
    ASSERT_TRUE(color::set_active(s).has_value());
  }
  static void expect_stripes(const Page& page, const pdf::raster::Raster& r, bool bpc) {
    const auto want = oracle(page.stripes, bpc);
    ASSERT_EQ(want.size(), page.stripes.size());
    for (std::size_t i = 0; i < page.stripes.size(); ++i) {
      // The shading is sampled left of its axis, where it shows its first colour.
      const auto got = pixel(r, static_cast<int>(i), i == 8 ? 2 : 10);
      for (std::size_t c = 0; c < 3; ++c)
        EXPECT_NEAR(got[c], want[i][c], kTolerance) << page.stripes[i].what << ", channel " << c;
    }
  }
};

TEST_F(PdfColorTest, ColoursFollowLittleCmsThroughTheSameProfiles) {
  use(kPress, true);
  const Page page = color_page(kPress);
  const auto r = render_pdf_raster(test_pdf::to_bytes(page.pdf), 0, 360);
  ASSERT_TRUE(r) << r.error().text();
  ASSERT_EQ(r->width, 360u);
  expect_stripes(page, *r, true);
  // The shading's far end, and the device RGB and grey stripes left as they are (sRGB working space).
  const auto far_end = oracle({{"shading end", kPress, {10, 20, 90, 20}}}, true).at(0);
  for (std::size_t c = 0; c < 3; ++c) EXPECT_NEAR(pixel(*r, 8, 18)[c], far_end[c], kTolerance) << c;
  EXPECT_EQ(pixel(*r, 16), (std::array<int, 3>{51, 102, 153}));
  const auto grey = pixel(*r, 17);
  EXPECT_NEAR(grey[0], 127.5, 1);
  EXPECT_EQ(grey[0], grey[1]);
  EXPECT_EQ(grey[1], grey[2]);
  // Encrypted, with the profiles and images in object streams: the same pixels.
  const std::string locked = test_pdf::qpdf(page.pdf, "--object-streams=generate --encrypt '' owner 256 --");
  ASSERT_FALSE(locked.empty());
  const auto again = render_pdf_raster(test_pdf::to_bytes(locked), 0, 360);
  ASSERT_TRUE(again);
  EXPECT_TRUE(std::ranges::equal(again->bytes(), r->bytes()));
}

TEST_F(PdfColorTest, ANewRenderFollowsChangedSettings) {
  // The same page under another working CMYK space without compensation: nothing of the first
  // render's conversions is seen again.
  const Page first = color_page(kPress), second = color_page(kOtherCmyk);
  use(kPress, true);
  ASSERT_TRUE(render_pdf_raster(test_pdf::to_bytes(first.pdf), 0, 360));
  use(kOtherCmyk, false, color::k_adobe_rgb_space);
  const auto r = render_pdf_raster(test_pdf::to_bytes(second.pdf), 0, 360);
  ASSERT_TRUE(r);
  expect_stripes(second, *r, false);
  // DeviceRGB now in the working Adobe RGB space (our built-in one against colord's file).
  const auto rgb = oracle({{"DeviceRGB", kAdobeRgb, {51, 102, 153}}}, false).at(0);
  for (std::size_t c = 0; c < 3; ++c) EXPECT_NEAR(pixel(*r, 16)[c], rgb[c], kTolerance) << c;
}

/// Whether the first page of `pdf` opened and rendered through `colors`, which count the work.
bool render_through(const std::string& pdf, PdfColors& colors) {
  const auto bytes = test_pdf::to_bytes(pdf);
  const auto doc = pdf::read::open_slice(bytes);
  if (!doc) return false;
  pdf::raster::Interpret interpret;
  interpret.colors = &colors;
  return pdf::raster::render(*doc, 0, interpret, {}).has_value();
}

TEST_F(PdfColorTest, WorkIsPerColourAndPerImageNotPerFill) {
  use(kPress, true);
  // 600 fills of two colours and one 2 × 2 image drawn three times.
  std::string ops;
  for (int i = 0; i < 300; ++i) ops += fmt::format("1 0 0 0 k {0} 0 1 1 re f 0 1 0 0 k {0} 1 1 1 re f ", i % 100);
  ops += "q 10 0 0 10 0 5 cm /Im Do Q q 10 0 0 10 20 5 cm /Im Do Q q 10 0 0 10 40 5 cm /Im Do Q";
  const std::string pdf = test_pdf::one_page(
      ops, 100, 20, "", "<< /XObject << /Im 5 0 R >> >>",
      {fmt::format("<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceCMYK /BitsPerComponent 8 "
                   "/Length 16 >>\nstream\n{}\nendstream",
                   std::string("\x10\x20\x30\x40\x50\x60\x70\x80\x90\xA0\xB0\xC0\xD0\xE0\xF0\x00", 16))});
  auto colors = PdfColors::active();
  ASSERT_TRUE(render_through(pdf, colors));
  EXPECT_EQ(colors.colors_converted(), 2u);
  EXPECT_EQ(colors.pixels_converted(), 4u);
}

TEST_F(PdfColorTest, ImagesAreConvertedAtTheSizeTheyAreDrawn) {
  use(kPress, true);
  // A 512² CMYK image drawn 16 px square: the reader halves it while decoding, down to 32².
  const std::string pixels(std::size_t{512} * 512 * 4, '\x40');
  const std::string pdf = test_pdf::one_page(
      "q 16 0 0 16 2 2 cm /Im Do Q", 20, 20, "", "<< /XObject << /Im 5 0 R >> >>",
      {fmt::format("<< /Type /XObject /Subtype /Image /Width 512 /Height 512 /ColorSpace /DeviceCMYK "
                   "/BitsPerComponent 8 /Length {} >>\nstream\n{}\nendstream",
                   pixels.size(), pixels)});
  auto colors = PdfColors::active();
  ASSERT_TRUE(render_through(pdf, colors));
  EXPECT_GE(colors.pixels_converted(), 16u * 16);
  EXPECT_LE(colors.pixels_converted(), 32u * 32);
}

TEST(PdfColorsTest, TheColourCacheHoldsFourThousandAndNinetySixColours) {
  PdfColors colors(images::colour::DisplayColour::active(), nullptr);
  const auto cmyk = colors.space({pdf::raster::ColorSpaceSeen::Kind::cmyk, 4, {}});
  ASSERT_TRUE(cmyk);
  std::array<float, 3> rgb{};
  const auto convert = [&](int i) {
    const std::array<float, 4> v{float(i % 64) / 64, float(i / 64) / 64, 0.5f, 0};
    ASSERT_TRUE(colors.color(*cmyk, v, rgb));
  };
  for (int round = 0; round < 2; ++round)
    for (int i = 0; i < 4096; ++i) convert(i);
  EXPECT_EQ(colors.colors_converted(), 4096u);
  convert(4096);
  convert(0);
  EXPECT_EQ(colors.colors_converted(), 4098u);
  // Grey and plain sRGB are left to the reader.
  EXPECT_FALSE(colors.space({pdf::raster::ColorSpaceSeen::Kind::gray, 1, {}}));
  EXPECT_FALSE(colors.space({pdf::raster::ColorSpaceSeen::Kind::rgb, 3, {}}));
}

// Colours met again (few levels, so they repeat) come back as a fresh filter converts them.
RC_GTEST_PROP(PdfColorsCache, CachedColoursEqualFreshConversions, ()) {
  const auto levels = *rc::gen::container<std::vector<std::vector<int>>>(
      rc::gen::container<std::vector<int>>(4, rc::gen::inRange(0, 8)));
  PdfColors cached(images::colour::DisplayColour::active(), nullptr);
  const auto h = cached.space({pdf::raster::ColorSpaceSeen::Kind::cmyk, 4, {}});
  RC_ASSERT(h.has_value());
  for (const auto& l : levels) {
    const std::array<float, 4> v{l[0] / 7.0f, l[1] / 7.0f, l[2] / 7.0f, l[3] / 7.0f};
    std::array<float, 3> a{}, b{};
    PdfColors fresh(images::colour::DisplayColour::active(), nullptr);
    const auto f = fresh.space({pdf::raster::ColorSpaceSeen::Kind::cmyk, 4, {}});
    RC_ASSERT(cached.color(*h, v, a));
    RC_ASSERT(fresh.color(*f, v, b));
    RC_ASSERT(a == b);
  }
}

}  // namespace
}  // namespace vt::render
