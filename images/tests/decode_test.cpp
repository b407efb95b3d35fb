/*
 * Checks the palette, CMYK and general image decoders and the PNG encoder against known pixels or
 * against what outside tools read from the same files. Test images come from ImageMagick, from
 * TIFFs laid out field by field, from CMYK JPEGs written with or without their Adobe segment, and
 * from short byte sequences. Where ImageMagick might choose another layout than the one wanted,
 * the file is inspected before it is decoded. The specialised decoders give nothing for layouts
 * they don't take, so refusals are tested beside successes. Files share one scratch directory, and
 * later steps find them there by name.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "base/tests/alloc_counts.h"
#include "images/codec.h"
#include "images/png_write.h"
#include "images/images.h"
#include "images/jpeg.h"
#include "images/tests/fixture.h"

namespace vt::images {
namespace {

using test::Buffer;
using test::magick;

// 17 × 16 pixels using all 2^bits colours, none of them grey.
struct PaletteFixture {
  // Sample depth; the palette has 1 << bits entries.
  int bits;
  std::vector<std::array<std::uint8_t, 3>> colours;
  Buffer rgba;
  // ImageMagick arguments that read the raw pixels back and ask for a palette image. Tests append
  // their own options.
  std::string args;
};

PaletteFixture palette_fixture(int bits) {
  PaletteFixture f{bits, {}, {}, {}};
  const int n = 1 << bits, w = 17, h = 16;
  // The casts keep each product modulo 256: entry 1 is (37, 202, 91) and entry 7 is (3, 140, 125).
  // All three multipliers are odd, so no two of up to 256 entries share a value in any channel.
  for (int i = 0; i < n; ++i)
    f.colours.push_back({static_cast<std::uint8_t>(37 * i), static_cast<std::uint8_t>(255 - 53 * i),
                         static_cast<std::uint8_t>(91 * i)});
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const auto& c = f.colours[static_cast<std::size_t>((x + 3 * y) % n)];
      // A palette TIFF made without alpha decodes as opaque, so the expected alpha is 255.
      f.rgba.insert(f.rgba.end(), {c[0], c[1], c[2], 255});
    }
  const auto path = test::scratch() / ("palette" + std::to_string(bits) + ".rgba");
  test::write_file(path, f.rgba);
  f.args = "-size 17x16 -depth 8 rgba:" + test::quote(path) + " -alpha off -type Palette";
  return f;
}

// Text of the outside tool's report, or an empty string if it fails, in which case the searches
// for expected phrases fail too.
std::string tiffinfo(const Buffer& data, const std::string& name) {
  const auto path = test::scratch() / name;
  test::write_file(path, data);
  return test::run("tiffinfo " + test::quote(path) + " 2>/dev/null").value_or("");
}

TEST(PaletteTiff, EveryDepthAndByteOrderDecodesToItsColours) {
  for (const int bits : {1, 2, 4, 8}) {
    const auto f = palette_fixture(bits);
    // Three containers for the same pixels: the default one, big-endian, and BigTIFF through
    // ImageMagick's TIFF64: writer.
    for (const std::string prefix : {"", "msb", "TIFF64:"}) {
      SCOPED_TRACE(std::to_string(bits) + " bits " + prefix);
      // The names differ by variant, such as pal4.tif, pal4be.tif and pal464.tif, so that no
      // variant overwrites another.
      const std::string name = "pal" + std::to_string(bits) + (prefix == "msb" ? "be" : prefix.empty() ? "" : "64") + ".tif";
      const Buffer data = magick(f.args + (prefix == "msb" ? " -define tiff:endian=msb" : ""),
                                 prefix == "TIFF64:" ? prefix + name : name);
      const std::string info = tiffinfo(data, name + ".check");
      // ImageMagick may pick another depth or store plain RGB, and then the decoder would be
      // tested on something else. Tiffinfo settles it first.
      ASSERT_NE(info.find("Bits/Sample: " + std::to_string(bits)), std::string::npos) << info;
      ASSERT_NE(info.find("palette color"), std::string::npos) << info;
      if (prefix == "msb") {
        // Big-endian TIFFs start with the letters MM, little-endian ones with II.
        ASSERT_EQ(data[0], 'M');
      }
      if (prefix == "TIFF64:") {
        // The version number after the byte-order mark is 43 for BigTIFF and 42 for classic TIFF;
        // in a little-endian file its low byte comes first.
        ASSERT_EQ(data[2], 43);
      }

      const auto p = palette_tiff(data);
      ASSERT_TRUE(p);
      EXPECT_EQ(p->bits, bits);
      EXPECT_EQ(p->size, (PixelSize{17, 16}));
      ASSERT_EQ(p->palette.size(), std::size_t{1} << bits);
      EXPECT_EQ(pixel_size(data), (PixelSize{17, 16}));
      const auto image = decode_palette_tiff(data);
      ASSERT_TRUE(image);
      EXPECT_EQ(image->pixels, f.rgba);
      // The general entry point must give the same image as the palette decoder.
      EXPECT_EQ(decode_rgba(data), image);
    }
  }
}

// Rewrites a value of the first directory of a little-endian classic TIFF.
void patch(Buffer& data, std::uint16_t tag, bool count, std::uint32_t value, std::size_t bytes) {
  const auto e = first_ifd_entry(data, tag);
  ASSERT_TRUE(e) << tag;
  // In a classic TIFF entry the 4-byte count stands directly before the 4-byte value field, hence
  // the step back by 4.
  const std::size_t at = count ? e->value_offset - 4 : e->value_offset;
  // Lowest byte first, as the file is little-endian: 47 over four bytes becomes 2F 00 00 00.
  for (std::size_t i = 0; i < bytes; ++i) data[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

TEST(PaletteTiff, RefusesMapsOfTheWrongLengthAndDeepSamples) {
  const auto f = palette_fixture(4);
  const Buffer data = magick(f.args, "pal4-refusals.tif");
  // The untouched file has to be accepted, or the refusals below could have some other cause.
  ASSERT_TRUE(palette_tiff(data));
  struct Case {
    const char* name;
    std::uint16_t tag;
    bool count;
    std::uint32_t value;
    std::size_t bytes;
  };
  // Sixteen colours need 3 × 16 = 48 map values, so 47 and 49 miss by one on either side. The last
  // two cases alter the sample depth and the photometric value.
  const Case cases[] = {
      {"47 map values", 320, true, 47, 4},
      {"49 map values", 320, true, 49, 4},
      {"16 bits a sample", 258, false, 16, 2},
      {"grey", 262, false, 1, 2},
  };
  for (const auto& c : cases) {
    // Each case starts from the intact file, so it differs from an accepted one in a single field.
    Buffer bad = data;
    patch(bad, c.tag, c.count, c.value, c.bytes);
    EXPECT_FALSE(palette_tiff(bad)) << c.name;
    EXPECT_FALSE(decode_palette_tiff(bad)) << c.name;
  }
}

TEST(PaletteTiff, OddWidthRowsArePaddedAndTakeTheHighNibbleLast) {
  // 3 × 2 at 4 bits: each row is two bytes, its third pixel in the high nibble of the second.
  std::vector<std::uint16_t> map(48);
  // A TIFF colour map holds all reds, then all greens, then all blues. Red i is i * 0x1111, so
  // entry 0xA is 0xAAAA and becomes the byte 0xAA.
  for (int i = 0; i < 16; ++i) map[i] = static_cast<std::uint16_t>(i * 0x1111), map[16 + i] = 0, map[32 + i] = 0xFFFF;
  // The low nibbles F and 0 that end the rows are padding. A decoder that ignored row ends would
  // return F as the fourth pixel instead of A.
  const Buffer samples{0x12, 0x3F, 0xA5, 0xC0};
  test::TiffSpec s;
  s.width = 3, s.height = 2, s.samples = 1, s.bits = 4, s.photometric = 3, s.colour_map = map;
  const Buffer data = test::write_tiff(s, samples);
  const auto image = decode_palette_tiff(data);
  ASSERT_TRUE(image);
  const int want[] = {1, 2, 3, 0xA, 5, 0xC};
  // Red alone identifies the palette entry, since green and blue are the same in all of them.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(image->pixels[i * 4], want[i] * 0x11) << i;
}

// Describes two pixels in one row, so the sample buffer that goes with it holds two pixels' worth:
// 8 bytes for four 8-bit samples, 10 for five and 16 for four 16-bit ones.
test::TiffSpec spec(std::uint16_t samples, std::uint16_t bits, std::uint16_t photometric, std::uint16_t ink_set = 0,
                   std::vector<std::uint16_t> extra = {}, bool big_endian = false, bool tiled = false) {
  test::TiffSpec s;
  s.width = 2, s.height = 1, s.samples = samples, s.bits = bits, s.photometric = photometric, s.ink_set = ink_set;
  s.extra_samples = std::move(extra);
  s.big_endian = big_endian, s.tiled = tiled;
  return s;
}

TEST(CmykTiff, SamplesAsStoredSixteenBitsRoundedAlphaSplit) {
  // Reducing to 8 bits divides by 257 and rounds to nearest: 32896 gives 128, 200 gives 1 (0.78),
  // 100 gives 0 (0.39) and 65279 gives 254.
  std::vector<std::uint16_t> deep{65535, 32896, 200, 100, 0, 257, 65279, 1};
  Buffer deep_bytes(deep.size() * 2);
  std::memcpy(deep_bytes.data(), deep.data(), deep_bytes.size());
  const Buffer flat{0, 64, 128, 255, 10, 20, 30, 40};
  // Alpha is interleaved as every fifth byte, here 7 and 255, and the decoder must move it to a
  // plane of its own.
  const Buffer flat_alpha{0, 64, 128, 255, 7, 10, 20, 30, 40, 255};
  const Buffer opaque_alpha{0, 64, 128, 255, 255, 10, 20, 30, 40, 255};
  struct Case {
    const char* name;
    test::TiffSpec spec;
    Buffer samples;
    // An empty want means that the decoder must refuse the file. That differs from a raster whose
    // alpha is empty, which is a success without transparency.
    std::optional<CmykRaster> want;
  };
  // Alpha that is 255 throughout is dropped, so the opaque case expects the same raster as the one
  // with no alpha. Extra samples marked associated or unspecified are refused, as are ink set 2
  // and RGB.
  const Case cases[] = {
      {"8 bits", spec(4, 8, 5, 1), flat, CmykRaster{flat, std::nullopt, 2, 1}},
      {"8 bits, big-endian and tiled", spec(4, 8, 5, 0, {}, true, true), flat, CmykRaster{flat, std::nullopt, 2, 1}},
      {"16 bits", spec(4, 16, 5), deep_bytes, CmykRaster{{255, 128, 1, 0, 0, 1, 254, 0}, std::nullopt, 2, 1}},
      {"alpha", spec(5, 8, 5, 0, {2}), flat_alpha, CmykRaster{flat, Buffer{7, 255}, 2, 1}},
      {"opaque alpha", spec(5, 8, 5, 0, {2}), opaque_alpha, CmykRaster{flat, std::nullopt, 2, 1}},
      {"associated alpha", spec(5, 8, 5, 0, {1}), flat_alpha, std::nullopt},
      {"unspecified extra", spec(5, 8, 5, 0, {0}), flat_alpha, std::nullopt},
      {"ink set 2", spec(4, 8, 5, 2), flat, std::nullopt},
      {"rgb", spec(4, 8, 2, 0, {2}), flat, std::nullopt},
  };
  for (const auto& c : cases) {
    const Buffer data = test::write_tiff(c.spec, c.samples);
    EXPECT_EQ(decode_cmyk_tiff(data), c.want) << c.name;
  }
}

TEST(CmykTiff, AgreesWithImageMagickOnItsOwnFiles) {
  for (const char* depth : {"8", "16"}) {
    SCOPED_TRACE(depth);
    const Buffer data = magick(test::pattern_rgba(9, 7, 3, true) + " -colorspace CMYK -depth " + depth,
                               std::string("im-cmyk") + depth + ".tif");
    const auto raster = decode_cmyk_tiff(data);
    ASSERT_TRUE(raster);
    const auto path = test::scratch() / (std::string("im-cmyk") + depth + ".tif");
    // ImageMagick writes bare interleaved CMYK bytes to standard output. Its messages are
    // discarded so that they can't mix with the samples.
    const auto want = test::run("convert " + test::quote(path) + " -depth 8 cmyk:- 2>/dev/null");
    ASSERT_TRUE(want);
    ASSERT_EQ(raster->cmyk.size(), want->size());
    // The output arrives as char, which may be signed, so it goes through uint8_t before widening;
    // otherwise 200 could read as -56. One level of difference is allowed.
    for (std::size_t i = 0; i < want->size(); ++i)
      ASSERT_LE(std::abs(int{raster->cmyk[i]} - int{std::uint8_t((*want)[i])}), 1) << i;
  }
}

// Made for sizes up to 16 × 16: there x / 2 reaches 7 and the first channel 224. At x = 16 it
// would be 256 and wrap to 0.
Buffer cmyk_pattern(int w, int h) {
  Buffer px;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      // Constant over 2 × 2 blocks, which YCCK's subsampled chroma keeps.
      px.insert(px.end(), {static_cast<std::uint8_t>(x / 2 * 32), static_cast<std::uint8_t>(y / 2 * 32),
                           static_cast<std::uint8_t>(200 - x / 2 * 16), static_cast<std::uint8_t>(40 + y / 2 * 16)});
  return px;
}

Buffer inverted(Buffer b) {
  for (auto& v : b) v = static_cast<std::uint8_t>(255 - v);
  return b;
}

// The bound is on the single worst byte, alpha included, so one wrong pixel is enough to fail.
void expect_near(const Buffer& got, const Buffer& want, int tolerance) {
  ASSERT_EQ(got.size(), want.size());
  int worst = 0;
  for (std::size_t i = 0; i < got.size(); ++i) worst = std::max(worst, std::abs(int{got[i]} - int{want[i]}));
  EXPECT_LE(worst, tolerance);
}

TEST(CmykJpeg, AdobeInversionAndYcck) {
  const int w = 16, h = 16;
  const Buffer ink = cmyk_pattern(w, h);
  // The usual files store inverted samples behind an Adobe segment; libjpeg-turbo writes what it
  // is given, so the fixture inverts first.
  const Buffer adobe = test::write_cmyk_jpeg(inverted(ink), w, h, false, true);
  const Buffer plain = test::write_cmyk_jpeg(ink, w, h, false, false);
  const Buffer ycck = test::write_cmyk_jpeg(inverted(ink), w, h, true, true);
  EXPECT_TRUE(jpeg::adobe_marker(adobe));
  EXPECT_FALSE(jpeg::adobe_marker(plain));
  EXPECT_TRUE(jpeg::adobe_marker(ycck));
  for (const auto* data : {&adobe, &plain, &ycck}) {
    // Whatever the storage, the decoder must return plain ink values, with 255 as full ink, so all
    // three files are compared with the same pattern.
    const auto got = jpeg::decode_cmyk(*data);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->first.width, 16u);
    EXPECT_FALSE(got->first.alpha);
    // The second member is the embedded profile, absent from these three files.
    EXPECT_FALSE(got->second);
    // YCCK's chroma is subsampled and smoothly upsampled, which blurs the block edges; an inversion
    // error would still be far larger.
    expect_near(got->first.cmyk, ink, data == &ycck ? 16 : 3);
  }
  // The same inverted samples without the segment stay inverted.
  const auto raw = jpeg::decode_cmyk(test::write_cmyk_jpeg(inverted(ink), w, h, false, false));
  ASSERT_TRUE(raw);
  expect_near(raw->first.cmyk, inverted(ink), 3);
  // A YCCK file always ends inverted: K stored as k (the YCCK loop above) came back as 255 - k.
  // Without the Adobe segment nothing marks a file as YCCK, so libjpeg reads it as CMYK.
  const auto unmarked = jpeg::read_header(test::write_cmyk_jpeg(ink, w, h, true, false));
  ASSERT_TRUE(unmarked);
  EXPECT_EQ(unmarked->space, jpeg::Space::cmyk);

  const Buffer icc = test::read_file("/usr/share/color/icc/ghostscript/default_cmyk.icc");
  const auto tagged = jpeg::decode_cmyk(test::write_cmyk_jpeg(inverted(ink), w, h, false, true, icc));
  ASSERT_TRUE(tagged && tagged->second);
  // The profile must come back byte for byte.
  EXPECT_EQ(*tagged->second, icc);
  // An RGB JPEG is refused rather than converted to CMYK.
  EXPECT_FALSE(jpeg::decode_cmyk(magick(test::pattern_rgba(4, 4), "rgb.jpg")));
}

TEST(CmykJpeg, AdobeMarkerScan) {
  // The stated segment length of 14 runs past the end of the buffer, yet the segment must be
  // recognised: the five letters are what counts.
  const Buffer app14{0xFF, 0xD8, 0xFF, 0xEE, 0x00, 0x0E, 'A', 'd', 'o', 'b', 'e', 0, 0};
  // A segment's length includes its own two bytes, so 4 means two bytes of content, and the next
  // marker begins right after them.
  const Buffer after_app0{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x04, 0, 0, 0xFF, 0xEE, 0x00, 0x0E, 'A', 'd', 'o', 'b', 'e'};
  // FF DA starts the scan data, where the search for header segments has to end.
  const Buffer after_scan{0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x04, 0, 0, 0xFF, 0xEE, 0x00, 0x0E, 'A', 'd', 'o', 'b', 'e'};
  const Buffer not_adobe{0xFF, 0xD8, 0xFF, 0xEE, 0x00, 0x0E, 'A', 'd', 'o', 'b', 'x', 0, 0};
  // The stray 00 stands where a marker must begin, so the scan gives up instead of searching
  // ahead.
  const Buffer junk_between{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x04, 0, 0, 0x00, 0xFF, 0xEE, 0x00, 0x0E, 'A', 'd', 'o', 'b', 'e'};
  // A length of 65535 points far beyond the eight bytes present; the scan must stop without
  // reading there.
  const Buffer huge_length{0xFF, 0xD8, 0xFF, 0xE0, 0xFF, 0xFF, 0, 0};
  EXPECT_TRUE(jpeg::adobe_marker(app14));
  EXPECT_TRUE(jpeg::adobe_marker(after_app0));
  EXPECT_FALSE(jpeg::adobe_marker(after_scan));
  EXPECT_FALSE(jpeg::adobe_marker(not_adobe));
  EXPECT_FALSE(jpeg::adobe_marker(junk_between));
  EXPECT_FALSE(jpeg::adobe_marker(huge_length));
  // Here the data ends halfway through the length field.
  EXPECT_FALSE(jpeg::adobe_marker(Buffer{0xFF, 0xD8, 0xFF, 0xEE, 0}));
}

// Lossless fixtures decode exactly as ImageMagick reads them; lossy ones within a level or two.
TEST(GeneralRoad, AgreesWithImageMagick) {
  const std::string rgba = test::pattern_rgba(23, 9, 5), opaque = test::pattern_rgba(23, 9, 6, true);
  struct Case {
    const char* name;
    std::string args;
    int tolerance;
  };
  // The last column is the largest difference allowed in any byte: 0 for lossless 8-bit files, 1
  // where 16 bits are reduced to 8, and 2 or 3 for lossy coding. A prefix such as BMP3: forces a
  // particular ImageMagick writer.
  const Case cases[] = {
      {"rgba.png", rgba, 0},
      {"rgb16.png", opaque + " -depth 16 -evaluate multiply 0.999", 1},
      {"rgba16.png", rgba + " -depth 16", 1},
      {"grey.png", opaque + " -colorspace Gray", 0},
      {"grey2.png", opaque + " -colorspace Gray -depth 2", 0},
      {"greyalpha.png", rgba + " -colorspace Gray", 0},
      {"PNG8:palette.png", rgba + " -colors 20", 0},
      {"interlaced.png", rgba + " -interlace PNG", 0},
      {"still.gif", opaque + " -colors 50", 0},
      {"transparent.gif", rgba + " -channel A -threshold 50% +channel -colors 50", 0},
      {"lossless.webp", rgba + " -define webp:lossless=true", 0},
      {"lossy.webp", opaque + " -quality 95", 3},
      {"rgb.jpg", opaque + " -quality 95", 2},
      {"grey.jpg", opaque + " -colorspace Gray -quality 95", 2},
      {"progressive.jpg", opaque + " -interlace JPEG -quality 95", 2},
      {"BMP3:rgb24.bmp", opaque, 0},
      {"BMP3:pal8.bmp", opaque + " -colors 100 -type Palette", 0},
      {"BMP3:pal4.bmp", opaque + " -colors 12 -type Palette", 0},
      {"BMP3:rle8.bmp", opaque + " -colors 100 -type Palette -compress RLE", 0},
      {"BMP2:core.bmp", opaque + " -colors 100 -type Palette", 0},
      {"rgba.bmp", rgba, 0},
      {"rgb565.bmp", opaque + " -define bmp:subtype=RGB565", 0},
      {"lzw.tif", rgba + " -compress lzw", 0},
      {"zip-grey.tif", opaque + " -colorspace Gray -compress zip", 0},
      {"rgb16.tif", opaque + " -depth 16", 1},
      {"planar.tif", opaque + " -interlace plane", 0},
      {"tiled.tif", rgba + " -define tiff:tile-geometry=16x16", 0},
      {"jpeg.tif", opaque + " -compress jpeg -quality 95", 3},
      {"miniswhite.tif", opaque + " -colorspace Gray -define tiff:photometric=min-is-white", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name(c.name);
    const Buffer data = magick(c.args, name);
    // Removes the writer prefix, which is not part of the file name. Without a colon, find gives
    // npos and npos + 1 wraps to 0, so the whole name is kept.
    const auto path = test::scratch() / name.substr(name.find(':') + 1);
    // The reference is read back from the encoded file, not taken from the source pattern, so
    // losses in encoding don't count against the decoder.
    const Buffer want = test::magick_rgba(path);
    const auto got = decode_rgba(data);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->width, 23u);
    EXPECT_EQ(got->height, 9u);
    expect_near(got->pixels, want, c.tolerance);
    EXPECT_EQ(pixel_size(data), (PixelSize{23, 9}));
  }
}

TEST(GeneralRoad, WebpMatchesItsOwnDecoder) {
  const Buffer data = magick(test::pattern_rgba(19, 5, 8) + " -quality 80", "dwebp.webp");
  const auto path = test::scratch() / "dwebp.webp";
  ASSERT_TRUE(test::run("dwebp -quiet -pam " + test::quote(path) + " -o " + test::quote(test::scratch() / "dwebp.pam")));
  const Buffer pam = test::read_file(test::scratch() / "dwebp.pam");
  // A PAM header ends with this line, and the raw RGBA samples follow directly.
  const std::string head = "ENDHDR\n";
  const auto at = std::search(pam.begin(), pam.end(), head.begin(), head.end());
  ASSERT_NE(at, pam.end());
  const Buffer want(at + static_cast<std::ptrdiff_t>(head.size()), pam.end());
  const auto got = decode_rgba(data);
  ASSERT_TRUE(got);
  // Exact equality is required although the file is lossy, because both sides decode the same
  // bitstream.
  EXPECT_EQ(got->pixels, want);
}

TEST(GeneralRoad, AnimationsGiveTheirFirstFrame) {
  for (const char* name : {"anim.gif", "anim.webp"}) {
    SCOPED_TRACE(name);
    const Buffer data = magick("-size 4x3 xc:red xc:blue xc:lime -loop 0 -define webp:lossless=true", name);
    const auto image = decode_rgba(data);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 4u);
    // The first frame is red and the later ones are blue and lime, so any other frame or a blend
    // shows at once. Lossless WebP keeps the red exact.
    for (std::size_t i = 0; i < image->pixels.size(); i += 4)
      ASSERT_EQ((Buffer(image->pixels.begin() + i, image->pixels.begin() + i + 4)), (Buffer{255, 0, 0, 255})) << i;
  }
}

TEST(GeneralRoad, NativeColourTypesWidenToRgba8) {
  const Buffer grey16 = magick(test::pattern_rgba(4, 3, 9, true) + " -colorspace Gray -depth 16", "g16.png");
  const auto native = codec::decode(grey16);
  ASSERT_TRUE(native);
  EXPECT_EQ(native->type, codec::ColourType::l16);
  // Two routes to the same pixels: decode natively and widen afterwards, or ask the codec for RGBA
  // at once. They may round differently, hence the one level allowed below. The direct result
  // still reports the file's own type in source.
  const auto wide = decode_to_rgba8(*native);
  const auto direct = codec::decode(grey16, codec::Target::rgba8);
  ASSERT_TRUE(direct);
  EXPECT_EQ(direct->source, codec::ColourType::l16);
  expect_near(wide.pixels, direct->data, 1);
  for (std::size_t i = 0; i < wide.pixels.size(); i += 4) {
    EXPECT_EQ(wide.pixels[i], wide.pixels[i + 1]);
    EXPECT_EQ(wide.pixels[i + 3], 255);
  }
  // 8-bit grey is copied level for level.
  codec::Image grey{2, 1, codec::ColourType::l8, codec::ColourType::l8, {7, 200}};
  EXPECT_EQ(decode_to_rgba8(grey).pixels, (Buffer{7, 7, 7, 255, 200, 200, 200, 255}));
  std::vector<float> f{0.0f, 0.5f, 1.5f, -1.0f, 1.0f, 0.25f};
  codec::Image floats{2, 1, codec::ColourType::rgb32f, codec::ColourType::rgb32f, Buffer(f.size() * 4)};
  std::memcpy(floats.data.data(), f.data(), floats.data.size());
  // Values are clamped to 0..1, scaled by 255 and rounded: 0.5 gives 128 (127.5), 1.5 gives 255,
  // -1 gives 0 and 0.25 gives 64 (63.75). Alpha is added as 255.
  EXPECT_EQ(decode_to_rgba8(floats).pixels, (Buffer{0, 128, 255, 255, 0, 255, 64, 255}));
}

TEST(Decode, NothingForNonRastersAndDamagedData) {
  EXPECT_FALSE(decode_rgba(Buffer{'%', 'P', 'D', 'F', '-', '1'}));
  const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\"/>";
  EXPECT_FALSE(decode_rgba(Buffer(svg.begin(), svg.end())));
  // Every prefix of each format refuses or gives an image of the stated size, never a fault.
  for (const char* name : {"cut.png", "cut.jpg", "cut.gif", "cut.webp", "cut.tif", "cut.bmp"}) {
    const Buffer data = magick(test::pattern_rgba(13, 7, 10), name);
    // The step grows with the file so that at most 97 prefixes are tried: 970 bytes give a step of
    // 11. The first prefix is empty.
    for (std::size_t n = 0; n < data.size(); n += 1 + data.size() / 97) {
      const codec::Bytes part(data.data(), n);
      // A cut file may still yield an image, and its content is not judged; its buffer only has to
      // match the stated size.
      if (const auto image = decode_rgba(part)) {
        EXPECT_EQ(image->pixels.size(), std::size_t{image->width} * image->height * 4) << name << " " << n;
      }
      (void)pixel_size(part);
      (void)embedded_icc(part);
    }
  }
}

TEST(Decode, AllocationLimitRefusesBeforeDecoding) {
  // 2000 × 2000 RGBA needs 16 MB; a 15 MB limit refuses it in every codec that reaches pixels.
  const codec::Limits small{15u << 20}, enough{17u << 20};
  for (const char* name : {"limit.png", "limit.jpg", "limit.gif", "limit.webp", "limit.tif", "limit.bmp"}) {
    SCOPED_TRACE(name);
    const Buffer data = magick("-size 2000x2000 gradient:red-blue", name);
    EXPECT_FALSE(codec::decode(data, codec::Target::rgba8, small));
    // The same bytes must decode under the larger limit, which shows that the limit caused the
    // refusal.
    EXPECT_TRUE(codec::decode(data, codec::Target::rgba8, enough));
  }
}

TEST(PngEncoder, RoundTripsAndPassesPngcheck) {
  RgbaImage image{5, 3, {}};
  std::mt19937 rng(4);
  for (int i = 0; i < 5 * 3 * 4; ++i) image.pixels.push_back(static_cast<std::uint8_t>(rng()));
  const auto png = codec::encode_png(image);
  ASSERT_TRUE(png);
  // Colours under low or zero alpha must survive as well, since the random pixels are compared in
  // full.
  EXPECT_EQ(decode_rgba(*png), image);
  test::write_file(test::scratch() / "encoded.png", *png);
  EXPECT_TRUE(test::run("pngcheck -q " + test::quote(test::scratch() / "encoded.png")));
  // 59 bytes can't fill 5 × 3 pixels of four bytes, so the encoder must give nothing.
  image.pixels.pop_back();
  EXPECT_FALSE(codec::encode_png(image));
}

// The quick effort writes other bytes for the same pixels.
TEST(EncodePng, FastEffortKeepsThePixels) {
  RgbaImage image{64, 48, {}};
  for (std::uint32_t y = 0; y < image.height; ++y)
    for (std::uint32_t x = 0; x < image.width; ++x)
      for (const std::uint32_t v : {x * 4, y * 5, x + y, (x * y) % 256}) image.pixels.push_back(static_cast<std::uint8_t>(v));
  const auto small = codec::encode_png(image, codec::PngEffort::small);
  const auto fast = codec::encode_png(image, codec::PngEffort::fast);
  ASSERT_TRUE(small && fast);
  // Calling without an effort must equal asking for the small one.
  EXPECT_EQ(*small, *codec::encode_png(image));
  // Equal bytes would mean that the effort had no influence on the encoder.
  EXPECT_NE(*fast, *small);
  EXPECT_EQ(decode_rgba(*fast), image);
}

// Images of up to 4 MiB of pixels are compressed once, into room for their largest PNG; larger ones
// are measured first so that they never hold room for more than their PNG. The heap shows which.
TEST(EncodePng, SmallImagesAreCompressedOnce) {
  // A width of 1024 gives exactly 4,194,304 bytes, which is 4 MiB and still compressed once. One
  // more column adds 4096 bytes and crosses the limit.
  for (const auto& [width, once] : {std::pair{1024u, true}, std::pair{1025u, false}}) {
    const RgbaImage image{width, 1024, std::vector<std::uint8_t>(std::size_t{width} * 1024 * 4, 0x80)};
    std::optional<std::vector<std::uint8_t>> png;
    std::size_t peak = 0;
    {
      // Created after the image, so the image's own pixels are not in the peak, and read before
      // decode_rgba allocates anything.
      const test_tools::AllocPeak heap;
      png = codec::encode_png(image);
      peak = heap.peak();
    }
    ASSERT_TRUE(png) << width;
    EXPECT_EQ(decode_rgba(*png), image) << width;
    // The returned vector must carry no spare room, even when it was first given space for the
    // largest possible PNG.
    EXPECT_EQ(png->capacity(), png->size()) << width;
    // Room for the largest PNG exceeds the raw pixel size, so a single pass shows as a peak above
    // it. The uniform grey compresses to very little, so measuring first keeps the peak below an
    // eighth.
    if (once) EXPECT_GT(peak, image.pixels.size()) << width;
    else EXPECT_LT(peak, image.pixels.size() / 8) << width;
  }
}

}  // namespace
}  // namespace vt::images
