/*
 * Feeds encoded images to tone::tone and checks which come back as OneBit, as Grey or as nullopt.
 * Most fixtures are made by ImageMagick from an argument string; a few are built byte by byte or
 * by test::write_tiff. ImageMagick may choose a pixel layout of its own, so PNG and TIFF fixtures
 * are first checked by other means (header bytes, tiffinfo) and only then judged for tone.
 */
#include <gtest/gtest.h>

#include <string>

#include "images/tests/fixture.h"
#include "images/tone.h"

namespace vt::images {
namespace {

using test::Buffer;
using test::magick;

// A failed run gives an empty string, so the caller's search for a phrase fails with a message
// instead of reading an empty optional.
std::string tiffinfo(const Buffer& data, const std::string& name) {
  const auto path = test::scratch() / name;
  test::write_file(path, data);
  return test::run("tiffinfo " + test::quote(path) + " 2>/dev/null").value_or("");
}

// The declared type decides here, not the grey look of the pixels: the same ramp is Grey as a
// greyscale PNG, but nullopt as a palette or RGB one.
TEST(Tone, DeclaredPixelTypes) {
  // A 16 × 16 ramp of grey levels, and a black-and-white checkerboard.
  const std::string ramp = "-size 16x16 gradient: -colorspace Gray";
  const std::string bw = "-size 16x16 pattern:checkerboard -colorspace Gray -threshold 50%";
  struct Case {
    const char* name;
    std::string args, file;
    std::optional<Tone> tone;
    // -1 skips a check. JPEG, WebP and BMP rows leave both at -1, because offsets 24 and 25 are
    // IHDR fields in a PNG alone.
    int png_type = -1, png_depth = -1;  ///< what the fixture must hold, checked from IHDR
  };
  const std::vector<Case> cases{
      {"1-bit grey PNG", bw + " -depth 1 -define png:color-type=0 -define png:bit-depth=1", "g1.png", Tone::OneBit, 0, 1},
      {"4-bit grey PNG", ramp + " -depth 4 -define png:color-type=0 -define png:bit-depth=4", "g4.png", Tone::Grey, 0, 4},
      {"16-bit grey PNG", ramp + " -depth 16 -define png:color-type=0 -define png:bit-depth=16", "g16.png", Tone::Grey, 0, 16},
      {"grey and alpha PNG", ramp + " -alpha set -define png:color-type=4", "ga.png", std::nullopt, 4, 8},
      {"palette PNG of greys", ramp + " -depth 8 -define png:color-type=3", "pal.png", std::nullopt, 3, -1},
      {"RGB PNG", ramp + " -define png:color-type=2", "rgb.png", std::nullopt, 2, -1},
      {"grey JPEG", ramp + " -type Grayscale", "g.jpg", Tone::Grey},
      {"RGB JPEG of greys", ramp + " -type TrueColor", "rgb.jpg", std::nullopt},
      {"grey WebP", ramp, "g.webp", std::nullopt},
      {"BMP", bw + " -type Bilevel", "b.bmp", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Buffer data = magick(c.args, c.file);
    if (c.png_type >= 0) {
      // The signature (8), chunk length (4), chunk type (4), width (4) and height (4) put the bit
      // depth at byte 24 and the colour type at 25. The size is asserted first so that neither
      // index runs past the data.
      ASSERT_GT(data.size(), 25u);
      EXPECT_EQ(data[25], c.png_type);
      if (c.png_depth >= 0) {
        EXPECT_EQ(data[24], c.png_depth);
      }
    }
    EXPECT_EQ(tone::tone(data), c.tone);
  }
}

TEST(Tone, TiffTypesConfirmedByTiffinfo) {
  struct Case {
    const char* name;
    std::string args;
    std::string info;  ///< what tiffinfo must say of the fixture
    std::optional<Tone> tone;
  };
  const std::vector<Case> cases{
      {"1-bit", "-size 16x16 pattern:checkerboard -threshold 50% -type Bilevel -depth 1", "Bits/Sample: 1", Tone::OneBit},
      {"8-bit grey", "-size 16x16 gradient: -type Grayscale -depth 8", "Bits/Sample: 8", Tone::Grey},
      {"16-bit grey", "-size 16x16 gradient: -type Grayscale -depth 16", "Bits/Sample: 16", Tone::Grey},
      {"grey and alpha", "-size 16x16 gradient: -type GrayscaleAlpha -depth 8", "Samples/Pixel: 2", std::nullopt},
      {"CMYK", "-size 16x16 gradient: -colorspace CMYK", "separated", std::nullopt},
      {"palette", "-size 16x16 gradient: -type Palette -depth 8", "palette", std::nullopt},
  };
  // libtiff writes the two one-bit kinds exactly.
  for (const std::uint16_t photometric : {0, 1}) {
    // At 1 bit, 16 pixels take 2 bytes, so two rows need the 4 bytes given. Both polarities must
    // count as OneBit.
    const Buffer data = test::write_tiff({.width = 16, .height = 2, .samples = 1, .bits = 1, .photometric = photometric, .ink_set = 0,
                                          .extra_samples = {}, .colour_map = {}},
                                         Buffer(4, 0x5A));
    const std::string info = tiffinfo(data, "onebit" + std::to_string(photometric) + ".tif");
    ASSERT_NE(info.find(photometric == 0 ? "min-is-white" : "min-is-black"), std::string::npos) << info;
    ASSERT_NE(info.find("Bits/Sample: 1"), std::string::npos) << info;
    EXPECT_EQ(tone::tone(data), Tone::OneBit);
  }
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = "tone" + std::to_string(n++) + ".tif";
    const Buffer data = magick(c.args, file);
    const std::string info = tiffinfo(data, file + ".check");
    // An assertion, so a fixture of the wrong kind ends the test before its tone is compared.
    ASSERT_NE(info.find(c.info), std::string::npos) << info;
    EXPECT_EQ(tone::tone(data), c.tone);
  }
}

// Here the pixels decide: one red point turns a Grey ramp into nullopt. Transparency is accepted
// beside pure black and white, but not beside grey levels.
TEST(Tone, GifLooksAtEveryPixel) {
  struct Case {
    const char* name;
    std::string args;
    std::optional<Tone> tone;
  };
  const std::vector<Case> cases{
      {"black and white on transparent", "-size 16x16 pattern:checkerboard -threshold 50% -transparent white -fill white -draw 'point 3 0'",
       Tone::OneBit},
      {"grey levels on transparent", "-size 16x16 gradient: -colorspace Gray -fill none -draw 'color 0,0 point'",
       std::nullopt},
      {"grey levels", "-size 16x16 gradient: -colorspace Gray", Tone::Grey},
      {"one coloured pixel", "-size 16x16 gradient: -colorspace Gray -fill red -draw 'point 5 5'", std::nullopt},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(tone::tone(magick(c.args, "tone" + std::to_string(n++) + ".gif")), c.tone);
  }
}

TEST(Tone, PhotoshopHeaderOnly) {
  // Only the channel count and the mode are read: the rest of the file may be missing.
  Buffer psd{'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0, 0, 1};
  // The 14 bytes above end with the channel count, big-endian at 12 and 13. The zeros added here
  // cover height, width, depth and the mode at 24 and 25, where 0 is Bitmap.
  psd.resize(26, 0);
  EXPECT_EQ(tone::tone(psd), Tone::OneBit);
  // Mode 1 is Grayscale; the low byte is enough because the field is big-endian.
  psd[25] = 1;
  EXPECT_EQ(tone::tone(psd), Tone::Grey);
  psd[13] = 2;  // grey with an alpha channel
  EXPECT_EQ(tone::tone(psd), std::nullopt);
  psd[13] = 1, psd[25] = 8;  // Duotone
  EXPECT_EQ(tone::tone(psd), std::nullopt);
  psd.resize(25);
  EXPECT_EQ(tone::tone(psd), std::nullopt);
  // ImageMagick's own: a bitmap and a grey file with alpha.
  EXPECT_EQ(tone::tone(magick("-size 9x3 pattern:checkerboard -threshold 50% -depth 1 -type Bilevel", "bm.psd")), Tone::OneBit);
  EXPECT_EQ(tone::tone(magick("-size 9x3 gradient: -type GrayscaleAlpha -alpha set", "ga.psd")), std::nullopt);
  // Empty input must give nullopt, with no header byte read.
  EXPECT_EQ(tone::tone(Buffer{}), std::nullopt);
}

}  // namespace
}  // namespace vt::images
