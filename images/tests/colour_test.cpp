/*
 * Checks that embedded ICC profiles and CMYK rasters reach sRGB display pixels close to what
 * independent converters give. Test images are made with ImageMagick or built in memory, converted
 * by the library, and compared with LittleCMS called directly or with the tificc tool. The
 * comparison is statistical: lcms_to_srgb gives the reference and, on request, the source's Lab
 * values, by which expect_close leaves out colours that sRGB can't hold. Tests that change the
 * active colour settings save them first and put them back at their end, because other tests build
 * their DisplayColour from whatever is active.
 */
#include <gtest/gtest.h>
#include <lcms2.h>

#include <random>
#include <string>

#include "base/log.h"
#include "color/settings.h"
#include "images/colour.h"
#include "images/images.h"
#include "images/tests/fixture.h"

namespace vt::images {
namespace {

using test::Buffer;
using test::magick;

// The same Adobe and SWOP files go to ImageMagick, to LittleCMS and to the library's own parser,
// so both sides of a comparison work from identical profile bytes.
constexpr const char* k_adobe = "/usr/share/color/icc/colord/AdobeRGB1998.icc";
constexpr const char* k_srgb = "/usr/share/color/icc/sRGB.icc";
constexpr const char* k_swop = "/usr/share/color/icc/ghostscript/default_cmyk.icc";
constexpr const char* k_grey = "/usr/share/color/icc/Gray-CIE_L.icc";

// Returns every captured message in order, and fails the running test for a record of another
// level or target. An empty result therefore means that nothing at all was captured.
std::vector<std::string> warnings(const base::ScopedLogCapture& log) {
  std::vector<std::string> out;
  for (const auto& r : log.records()) {
    EXPECT_EQ(r.level, base::LogLevel::warn);
    EXPECT_EQ(r.target, "vellumtrove_images::colour");
    out.push_back(r.message);
  }
  return out;
}

// LittleCMS from a profile file to its own sRGB, relative colorimetric with compensation (the
// default settings) or without. With `lab`, also the source colours in Lab under the same options.
Buffer lcms_to_srgb(const char* profile, const Buffer& in, cmsUInt32Number in_format, cmsUInt32Number out_format,
                    std::vector<cmsCIELab>* lab = nullptr, bool bpc = true) {
  cmsHPROFILE src = cmsOpenProfileFromFile(profile, "r");
  cmsHPROFILE dst = cmsCreate_sRGBProfile();
  // Under relative colorimetric intent LittleCMS compensates the black point only when this flag
  // asks for it, so both settings have to be spelled out here.
  const cmsUInt32Number flags = (bpc ? cmsFLAGS_BLACKPOINTCOMPENSATION : 0) | cmsFLAGS_NOCACHE;
  cmsHTRANSFORM t = cmsCreateTransform(src, in_format, dst, out_format, INTENT_RELATIVE_COLORIMETRIC, flags);
  // Channels count as bytes, so the formats must be 8-bit ones: TYPE_CMYK_8 gives 4 + 0 and
  // TYPE_RGBA_8 gives 3 + 1. A 16-bit format would make n twice too large.
  const std::size_t in_bpp = T_CHANNELS(in_format) + T_EXTRA(in_format), n = in.size() / in_bpp;
  Buffer out(n * (T_CHANNELS(out_format) + T_EXTRA(out_format)));
  // LittleCMS doesn't copy extra channels unless asked, so with an RGBA output the alpha bytes
  // keep the zeros they were allocated with. Callers compare colour only.
  cmsDoTransform(t, in.data(), out.data(), static_cast<cmsUInt32Number>(n));
  if (lab) {
    cmsHPROFILE lab_profile = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM to_lab =
        cmsCreateTransform(src, in_format, lab_profile, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, flags);
    // The transform writes through a raw pointer, so the vector must already hold n entries.
    lab->resize(n);
    cmsDoTransform(to_lab, in.data(), lab->data(), static_cast<cmsUInt32Number>(n));
    cmsDeleteTransform(to_lab);
    cmsCloseProfile(lab_profile);
  }
  cmsDeleteTransform(t);
  cmsCloseProfile(src);
  cmsCloseProfile(dst);
  return out;
}

// The share of colour bytes within one and within two levels of the reference, counted as the
// colour engine's own 8-bit oracle tests count them: over the colours that sRGB holds (the
// reference reproduces the source's Lab within ΔE2000 2), given the sources' Lab.
struct Tolerance {
  // Smallest accepted shares, so a larger number is stricter: of 1000 judged bytes, 970 must lie
  // within one level and 990 within two.
  double within1 = 0.97, within2 = 0.99;
};
// CMYK to sRGB stays a little further from LittleCMS than the engine's other links: with
// black-point compensation (measured 96 % within one level, 98.3 % within two), and against
// tificc, whose 8-bit device link is itself interpolated (98.9 % within two without compensation).
constexpr Tolerance k_cmyk_loose{0.95, 0.98};

// Judges the first three bytes of each pixel and never alpha, which lets a 4-byte result be held
// against a 3-byte reference. Without source_lab every pixel counts.
void expect_close(const Buffer& got, const Buffer& want, std::size_t got_bpp, std::size_t want_bpp,
                  const std::vector<cmsCIELab>& source_lab = {}, Tolerance tolerance = {}) {
  const std::size_t n = got.size() / got_bpp;
  ASSERT_EQ(n, want.size() / want_bpp);
  // Marks the pixels that take part in the count.
  std::vector<bool> held(n, true);
  if (!source_lab.empty()) {
    ASSERT_EQ(source_lab.size(), n);
    cmsHPROFILE srgb = cmsCreate_sRGBProfile(), lab_profile = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM back = cmsCreateTransform(srgb, want_bpp == 4 ? TYPE_RGBA_8 : TYPE_RGB_8, lab_profile, TYPE_Lab_DBL,
                                            INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE);
    std::vector<cmsCIELab> shown(n);
    cmsDoTransform(back, want.data(), shown.data(), static_cast<cmsUInt32Number>(n));
    // The reference is taken back to Lab and measured against the source. A colour outside sRGB
    // was moved to fit, so it comes back more than 2 away and is dropped, while a difference of
    // exactly 2.0 still counts.
    for (std::size_t i = 0; i < n; ++i) held[i] = cmsCIE2000DeltaE(&source_lab[i], &shown[i], 1, 1, 1) <= 2.0;
    cmsDeleteTransform(back);
    cmsCloseProfile(srgb);
    cmsCloseProfile(lab_profile);
  }
  // Counts are of channel bytes, not pixels: ten held pixels add 30 to the total.
  std::size_t within1 = 0, within2 = 0, total = 0;
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t c = 0; c < 3 && held[i]; ++c) {
      const int d = std::abs(int{got[i * got_bpp + c]} - int{want[i * want_bpp + c]});
      within1 += d <= 1, within2 += d <= 2, ++total;
    }
  // Each held pixel adds three, so more than a quarter of the pixels must remain: for 48 × 32 =
  // 1536 pixels the total must exceed 1152, which is 384 pixels. It also keeps the divisions below
  // away from zero.
  ASSERT_GT(total, 3 * n / 4) << "too few colours inside sRGB to judge";
  EXPECT_GE(static_cast<double>(within1) / total, tolerance.within1);
  EXPECT_GE(static_cast<double>(within2) / total, tolerance.within2);
}

// The fixed seed gives the same colours on every run, and alpha steps through 0 to 255 again and
// again so that a shifted or converted alpha byte shows.
Buffer saturated_rgba(int w, int h) {
  Buffer px;
  std::mt19937 rng(2);
  for (int i = 0; i < w * h; ++i) px.insert(px.end(), {static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng()),
                                                       static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(i % 256)});
  return px;
}

TEST(DisplayColour, ActiveTakesTheSettings) {
  const auto before = color::active_settings();
  auto settings = before;
  settings.bpc = false;
  settings.intent = cms::Intent::perceptual;
  ASSERT_TRUE(color::set_active(settings));
  // active() is called anew after each set_active, as the result is expected to reflect the
  // settings at the time of the call.
  const auto d = colour::DisplayColour::active();
  EXPECT_FALSE(d.options.black_point_compensation);
  EXPECT_EQ(d.options.intent, cms::Intent::perceptual);
  EXPECT_TRUE(d.options.exact_float);
  ASSERT_TRUE(color::set_active(before));
  // These expectations hold only if the settings found at the start had compensation on and
  // relative colorimetric intent, so a test that leaves others active makes this one fail.
  const auto again = colour::DisplayColour::active();
  EXPECT_TRUE(again.options.black_point_compensation);
  EXPECT_EQ(again.options.intent, cms::Intent::relative_colorimetric);
  EXPECT_TRUE(again.cmyk);
}

TEST(EmbeddedProfile, SrgbIsLeftAloneAndWideGamutConverted) {
  const std::string pattern = test::pattern_rgba(40, 30, 12);
  const Buffer untagged = magick(pattern, "untagged.png");
  const Buffer srgb = magick(pattern + " -profile " + k_srgb, "tagged-srgb.png");
  // Shows that the profile really is in the file. Had ImageMagick dropped it, the equality with
  // the untagged image below would prove nothing.
  ASSERT_EQ(embedded_icc(srgb), test::read_file(k_srgb));
  base::ScopedLogCapture log;
  const auto plain = decode_rgba(untagged);
  ASSERT_TRUE(plain);
  EXPECT_EQ(decode_rgba(srgb), plain);

  // A wide-gamut PNG with alpha: colours as LittleCMS converts them, alpha byte for byte.
  const Buffer adobe = magick(pattern + " -profile " + k_adobe, "tagged-adobe.png");
  ASSERT_EQ(embedded_icc(adobe), test::read_file(k_adobe));
  const auto converted = decode_rgba(adobe);
  ASSERT_TRUE(converted);
  ASSERT_EQ(converted->pixels.size(), plain->pixels.size());
  for (std::size_t i = 3; i < plain->pixels.size(); i += 4) ASSERT_EQ(converted->pixels[i], plain->pixels[i]);
  // An ignored profile would return the stored numbers unchanged, so a difference shows that a
  // conversion took place.
  EXPECT_NE(converted->pixels, plain->pixels);
  // ImageMagick only attaches a profile to an image that has none, so both files store the same
  // numbers and the untagged pixels can serve as the Adobe RGB source values.
  expect_close(converted->pixels, lcms_to_srgb(k_adobe, plain->pixels, TYPE_RGBA_8, TYPE_RGBA_8), 4, 4);
  EXPECT_TRUE(warnings(log).empty());
}

TEST(EmbeddedProfile, AgreesWithTificcOnRgbAndCmykTiffs) {
  struct Case {
    const char* name;
    std::string args;
    bool cmyk;
  };
  const std::string opaque = test::pattern_rgba(48, 32, 13, true);
  const Case cases[] = {
      {"adobe.tif", opaque + " -profile " + k_adobe, false},
      {"swop.tif", opaque + " -colorspace CMYK -profile " + k_swop, true},
      {"swop16.tif", opaque + " -colorspace CMYK -depth 16 -profile " + k_swop, true},
      {"grey.tif", opaque + " -colorspace Gray -profile " + k_grey, false},
  };
  const auto before = color::active_settings();
  // Both the library's settings and tificc's options follow this flag, as the two must agree on
  // compensation to be comparable.
  for (const bool bpc : {false, true}) {
    auto settings = before;
    settings.bpc = bpc;
    ASSERT_TRUE(color::set_active(settings));
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (bpc ? " with compensation" : ""));
      const Buffer data = magick(c.args, c.name);
      ASSERT_TRUE(embedded_icc(data));
      const auto in = test::scratch() / c.name, out = test::scratch() / (std::string("srgb-") + c.name);
      // -t1 selects relative colorimetric intent and -b black-point compensation. The input is the
      // file that magick left in the scratch directory under the case's name.
      ASSERT_TRUE(test::run("tificc -t1 " + std::string(bpc ? "-b " : "") + test::quote(in) + " " + test::quote(out) + " 2>&1"));
      const Buffer want = test::magick_rgba(out);
      const auto got = decode_rgba(data);
      ASSERT_TRUE(got);
      std::vector<cmsCIELab> lab;
      // Only the CMYK cases fill lab. For the others decode_cmyk_tiff gives nothing, lab stays
      // empty and expect_close judges every pixel.
      if (const auto ink = decode_cmyk_tiff(data)) (void)lcms_to_srgb(k_swop, ink->cmyk, TYPE_CMYK_8, TYPE_RGB_8, &lab, bpc);
      expect_close(got->pixels, want, 4, 4, lab, c.cmyk ? k_cmyk_loose : Tolerance{});
    }
  }
  ASSERT_TRUE(color::set_active(before));
}

TEST(EmbeddedProfile, UnusableProfilesAreIgnoredWithTheirWarning) {
  const RgbaImage image{3, 1, {10, 200, 30, 255, 90, 0, 250, 128, 255, 255, 255, 0}};
  const auto display = colour::DisplayColour::active();
  const Buffer cmyk = test::read_file(k_swop);
  const Buffer rgb = test::read_file(k_adobe);
  // An ICC header alone takes 128 bytes, so 100 can't hold a profile.
  Buffer truncated(rgb.begin(), rgb.begin() + 100);
  // The expected text is taken from the parser itself, so the test pins how the warning wraps the
  // error and not the parser's wording.
  const std::string truncated_error = cms::Profile::parse(std::as_bytes(std::span(truncated))).error().display();
  // The limit is inclusive: 16777216 zero bytes still reach the parser and fail there, while one
  // byte more is turned down by size with a different warning.
  const Buffer at_limit(colour::k_max_profile_bytes, 0);
  const std::string at_limit_error = cms::Profile::parse(std::as_bytes(std::span(at_limit))).error().display();
  const Buffer over_limit(colour::k_max_profile_bytes + 1, 0);
  const Buffer huge(20u << 20, 0);
  struct Case {
    const char* name;
    colour::Pixels pixels;
    const Buffer* icc;
    std::string warning;
  };
  const Case cases[] = {
      {"cmyk profile on rgb", colour::Rgb{image}, &cmyk, "embedded ICC profile is for Cmyk, the pixels are Rgb: ignored"},
      {"rgb profile on grey", colour::Grey{image}, &rgb, "embedded ICC profile is for Rgb, the pixels are Gray: ignored"},
      {"truncated", colour::Rgb{image}, &truncated, "embedded ICC profile can't be read (" + truncated_error + "): ignored"},
      {"16 MiB is read", colour::Rgb{image}, &at_limit, "embedded ICC profile can't be read (" + at_limit_error + "): ignored"},
      {"one byte more is not", colour::Rgb{image}, &over_limit, "embedded ICC profile of 16777217 bytes is too large: ignored"},
      {"20 MiB", colour::Grey{image}, &huge, "embedded ICC profile of 20971520 bytes is too large: ignored"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    base::ScopedLogCapture log;
    const auto got = colour::to_display_rgba(c.pixels, std::span<const std::uint8_t>(*c.icc), display);
    ASSERT_TRUE(got);
    // Pixels must come back untouched, the colour under zero alpha included.
    EXPECT_EQ(*got, image);
    EXPECT_EQ(warnings(log), std::vector<std::string>{c.warning});
  }
}

TEST(Cmyk, WorkingSpacePlainFormulasAndAlpha) {
  // Four pixels: no ink, full black, full cyan and a mixture, with alpha 1 to 4 so that a
  // misplaced alpha value is visible.
  const CmykRaster raster{{0, 0, 0, 0, 0, 0, 0, 255, 255, 0, 0, 0, 0, 128, 255, 64}, Buffer{1, 2, 3, 4}, 2, 2};
  // Without any transform: the colour model's plain formulas.
  const auto plain = colour::to_display_rgba(raster, std::nullopt, colour::DisplayColour{});
  ASSERT_TRUE(plain);
  EXPECT_EQ(Buffer(plain->pixels.begin(), plain->pixels.begin() + 8), (Buffer{255, 255, 255, 1, 0, 0, 0, 2}));
  const auto cyan = color::Color::cmyk(1, 0, 0, 0).to_rgb_uncalibrated();
  // The expected level is the formula's result clamped to 0..1, scaled by 255 and rounded to
  // nearest.
  EXPECT_EQ(plain->pixels[8], std::lround(std::clamp(cyan[0], 0.0f, 1.0f) * 255));
  EXPECT_EQ((Buffer{plain->pixels[3], plain->pixels[7], plain->pixels[11], plain->pixels[15]}), (Buffer{1, 2, 3, 4}));

  // With a working space: LittleCMS on the same profile.
  const Buffer swop_bytes = test::read_file(k_swop);
  auto swop = cms::Profile::parse(std::as_bytes(std::span(swop_bytes)));
  ASSERT_TRUE(swop);
  colour::DisplayColour display = colour::DisplayColour::active();
  // Replaces only the working space; the other options stay as the active settings gave them.
  display.cmyk = std::make_shared<const cms::Profile>(std::move(*swop));
  Buffer ink;
  std::mt19937 rng(5);
  for (int i = 0; i < 4 * 4096; ++i) ink.push_back(static_cast<std::uint8_t>(rng()));
  for (const bool bpc : {false, true}) {
    SCOPED_TRACE(bpc);
    display.options.black_point_compensation = bpc;
    const auto managed = colour::to_display_rgba(CmykRaster{ink, std::nullopt, 64, 64}, std::nullopt, display);
    ASSERT_TRUE(managed);
    std::vector<cmsCIELab> lab;
    const Buffer want = lcms_to_srgb(k_swop, ink, TYPE_CMYK_8, TYPE_RGB_8, &lab, bpc);
    // Results have four bytes a pixel and the reference three. The looser limits apply only with
    // compensation.
    expect_close(managed->pixels, want, 4, 3, lab, bpc ? k_cmyk_loose : Tolerance{});
    // A raster without an alpha plane must come out fully opaque.
    for (std::size_t i = 3; i < managed->pixels.size(); i += 4) ASSERT_EQ(managed->pixels[i], 255);
  }

  // A 2 × 2 raster needs exactly 16 ink bytes and, if it has alpha, 4 alpha bytes. With 15 or 5
  // the conversion must give nothing.
  CmykRaster short_by_one = raster;
  short_by_one.cmyk.pop_back();
  EXPECT_FALSE(colour::to_display_rgba(short_by_one, std::nullopt, display));
  CmykRaster wrong_alpha = raster;
  wrong_alpha.alpha->push_back(9);
  EXPECT_FALSE(colour::to_display_rgba(wrong_alpha, std::nullopt, display));
}

TEST(InPlace, ChunksGiveTheWholeBufferResultAndKeepAlpha) {
  const Buffer adobe_bytes = test::read_file(k_adobe);
  auto adobe = cms::Profile::parse(std::as_bytes(std::span(adobe_bytes)));
  ASSERT_TRUE(adobe);
  const auto t = colour::to_srgb(*adobe, colour::DisplayColour::active().options);
  ASSERT_TRUE(t);
  // 400 × 400 × 4 bytes spans two chunks and part of a third.
  RgbaImage image{400, 400, saturated_rgba(400, 400)};
  ASSERT_GT(image.pixels.size(), 2 * colour::k_chunk_bytes);
  Buffer whole(image.pixels.size());
  ASSERT_TRUE(colour::convert(*t, image.pixels, 4, whole, 4));
  // in_place overwrites its pixels, so the source is copied first, both to check alpha and to feed
  // the last conversion.
  const Buffer alpha_before = image.pixels;
  colour::in_place(image, *t);
  for (std::size_t i = 0; i < whole.size(); i += 4) {
    ASSERT_EQ(image.pixels[i + 3], alpha_before[i + 3]) << i;
    for (int c = 0; c < 3; ++c) ASSERT_EQ(image.pixels[i + c], whole[i + c]) << i;
  }
  // convert takes the smaller of the two pixel counts.
  Buffer three(9, 0);
  // Eight bytes hold two source pixels while the output has room for three, so bytes 0 to 5 are
  // written and byte 6 keeps its zero.
  ASSERT_TRUE(colour::convert(*t, std::span(alpha_before).first(8), 4, three, 3));
  EXPECT_EQ(three[6], 0);
  EXPECT_NE(three[0] | three[1] | three[2], 0);
}

}  // namespace
}  // namespace vt::images
