#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <cstring>
#include <string>

#include "base/tests/alloc_counts.h"
#include "color/lab.h"
#include "images/colour.h"
#include "images/images.h"
#include "images/psd.h"
#include "images/tests/fixture.h"

namespace vt::images {
namespace {

using test::Buffer;

void put(Buffer& b, std::uint64_t v, unsigned width) {
  for (unsigned i = width; i-- > 0;) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void append(Buffer& b, const Buffer& more) { b.insert(b.end(), more.begin(), more.end()); }

// A Photoshop file from its parts; each channel's rows are given raw and PackBits-compressed here
// (literal runs only) when `packbits` is set.
struct PsdSpec {
  std::uint16_t version = 1;
  std::uint16_t channels = 3;
  std::uint32_t width = 1, height = 1;
  std::uint16_t bits = 8, mode = 3;
  Buffer colour_data{}, resources{}, layers{};
  bool packbits = false;
  std::vector<Buffer> planes{};  ///< one per channel: height rows of ceil(width × bits / 8) bytes
  /// Added to the last row of the last channel after compression (to break its length).
  Buffer tail{};
};

Buffer literal_packbits(const std::uint8_t* row, std::size_t n) {
  Buffer out;
  for (std::size_t i = 0; i < n; i += 128) {
    const std::size_t run = std::min<std::size_t>(128, n - i);
    out.push_back(static_cast<std::uint8_t>(run - 1));
    out.insert(out.end(), row + i, row + i + run);
  }
  return out;
}

Buffer build(const PsdSpec& s) {
  Buffer b{'8', 'B', 'P', 'S'};
  put(b, s.version, 2);
  b.resize(b.size() + 6, 0);
  put(b, s.channels, 2);
  put(b, s.height, 4);
  put(b, s.width, 4);
  put(b, s.bits, 2);
  put(b, s.mode, 2);
  put(b, s.colour_data.size(), 4);
  append(b, s.colour_data);
  put(b, s.resources.size(), 4);
  append(b, s.resources);
  put(b, s.layers.size(), s.version == 2 ? 8 : 4);
  append(b, s.layers);
  put(b, s.packbits ? 1 : 0, 2);
  const std::size_t row = (std::size_t{s.width} * s.bits + 7) / 8;
  if (!s.packbits) {
    for (const auto& p : s.planes) append(b, p);
    append(b, s.tail);
    return b;
  }
  Buffer counts, data;
  for (std::size_t c = 0; c < s.planes.size(); ++c)
    for (std::size_t y = 0; y < s.height; ++y) {
      Buffer r = literal_packbits(s.planes[c].data() + y * row, row);
      if (c + 1 == s.planes.size() && y + 1 == s.height) append(r, s.tail);
      put(counts, r.size(), s.version == 2 ? 4 : 2);
      append(data, r);
    }
  append(b, counts);
  append(b, data);
  return b;
}

Buffer layer_info_with_count(std::int16_t count) {
  Buffer b;
  put(b, 2, 4);
  put(b, static_cast<std::uint16_t>(count), 2);
  return b;
}

const std::uint8_t* px(const RgbaImage& img, std::size_t x, std::size_t y) {
  return img.pixels.data() + (y * img.width + x) * 4;
}

// ImageMagick stores the composite's colours straight, not flattened over white, so where alpha
// is partial the expected value is the source un-matted as the format prescribes; 16-bit samples
// may round one level apart from its own reading, and so may its grey conversion of the source.
void expect_composite(const RgbaImage& ours, const Buffer& read_back, const Buffer& source, int tolerance) {
  ASSERT_EQ(ours.pixels.size(), read_back.size());
  ASSERT_EQ(ours.pixels.size(), source.size());
  for (std::size_t i = 0; i < source.size(); i += 4) {
    const int a = source[i + 3];
    ASSERT_EQ(ours.pixels[i + 3], a) << "pixel " << i / 4;
    for (int c = 0; c < 3; ++c) {
      if (a == 255) {
        ASSERT_LE(std::abs(ours.pixels[i + c] - read_back[i + c]), tolerance) << "pixel " << i / 4 << " channel " << c;
      } else if (a > 0) {
        auto unmatte = [&](int s) { return std::clamp(std::round(255 + (s - 255) * 255.0 / a), 0.0, 255.0); };
        ASSERT_GE(ours.pixels[i + c], unmatte(source[i + c] - tolerance)) << "pixel " << i / 4 << " channel " << c;
        ASSERT_LE(ours.pixels[i + c], unmatte(source[i + c] + tolerance)) << "pixel " << i / 4 << " channel " << c;
      }
    }
  }
}

Buffer rgba_of(const std::string& input) {
  const auto out = test::run("convert " + input + " -depth 8 rgba:-");
  if (!out) throw std::runtime_error("convert failed: " + input);
  return Buffer(out->begin(), out->end());
}

TEST(Psd, DecodesWhatImageMagickWritesInEachModeDepthAndVersion) {
  const std::string colour = test::pattern_rgba(37, 11, 3, true);
  const std::string alpha = test::pattern_rgba(37, 11, 4, false);
  struct Case {
    const char* name;
    std::string args;
    std::uint16_t mode, bits, channels;
  };
  const std::vector<Case> cases{
      {"rgb8", colour + " -alpha off", 3, 8, 3},
      {"rgb16", colour + " -alpha off -depth 16", 3, 16, 3},
      {"rgba8", alpha, 3, 8, 4},
      {"grey8", colour + " -alpha off -colorspace Gray", 1, 8, 1},
      {"grey16", colour + " -alpha off -colorspace Gray -depth 16", 1, 16, 1},
      {"greya8", alpha + " -colorspace Gray", 1, 8, 2},
      {"index", colour + " -alpha off -colors 200 -type Palette", 2, 8, 1},
      {"bitmap", colour + " -alpha off -threshold 50% -type Bilevel -depth 1", 0, 1, 1},
  };
  for (const auto& c : cases)
    for (const std::string prefix : {"PSD:", "PSB:"})
      for (const std::string compress : {"None", "RLE"}) {
        SCOPED_TRACE(std::string(c.name) + " " + prefix + compress);
        const std::string file = std::string(c.name) + prefix.substr(0, 3) + compress + ".psd";
        const Buffer data = test::magick(c.args + " -compress " + compress, prefix + file);
        ASSERT_GE(data.size(), 26u);
        ASSERT_EQ(data[5], prefix == "PSB:" ? 2 : 1);
        ASSERT_EQ((data[24] << 8) | data[25], c.mode);
        ASSERT_EQ((data[22] << 8) | data[23], c.bits);
        ASSERT_EQ((data[12] << 8) | data[13], c.channels);
        const auto ours = psd::decode(data);
        ASSERT_TRUE(ours.has_value());
        ASSERT_EQ(ours->width, 37u);
        ASSERT_EQ(ours->height, 11u);
        const Buffer source = rgba_of(c.args);
        // ImageMagick cannot read back its own indexed files; the source stands in, its colours
        // one level from the table written.
        const auto read_back = test::run("convert " + test::quote(test::scratch() / (file + "[0]")) + " -depth 8 rgba:- 2>/dev/null");
        ASSERT_TRUE(read_back || c.mode == 2);
        expect_composite(*ours, read_back ? Buffer(read_back->begin(), read_back->end()) : source, source,
                         c.bits == 16 || c.mode == 1 || c.mode == 2 ? 1 : 0);
        // The general entry point takes the same road.
        EXPECT_EQ(decode_rgba(data), ours);
      }
}

TEST(Psd, CmykInkIsInvertedAndGoesThroughDisplayColour) {
  const std::string colour = test::pattern_rgba(9, 4, 5, true);
  const Buffer data = test::magick(colour + " -alpha off -colorspace CMYK", "cmyk.psd");
  ASSERT_EQ((data[24] << 8) | data[25], 4);
  const auto stored = test::run("convert " + test::quote(test::scratch() / "cmyk.psd[0]") + " -depth 8 cmyk:-");
  ASSERT_TRUE(stored.has_value());
  CmykRaster raster{Buffer(stored->begin(), stored->end()), std::nullopt, 9, 4};
  ASSERT_EQ(raster.cmyk.size(), 9u * 4 * 4);
  const auto expected = colour::to_display_rgba(raster, std::nullopt, colour::DisplayColour::active());
  EXPECT_EQ(psd::decode(data), expected);

  // Stored 255 is no ink: (255, 255, 255, 0) is black ink alone.
  PsdSpec s{.channels = 4, .mode = 4, .planes = {{255}, {255}, {255}, {0}}};
  const auto black = colour::to_display_rgba(CmykRaster{{0, 0, 0, 255}, std::nullopt, 1, 1}, std::nullopt,
                                             colour::DisplayColour::active());
  EXPECT_EQ(psd::decode(build(s)), black);
}

TEST(Psd, TransparencyFollowsTheSignOfTheLayerCount) {
  // Half-transparent pure red, stored flattened over white.
  PsdSpec s{.channels = 4, .planes = {{255}, {127}, {127}, {128}}};
  for (const bool packbits : {false, true})
    for (const std::uint16_t version : {1, 2}) {
      SCOPED_TRACE(std::to_string(version) + (packbits ? " packbits" : " raw"));
      s.packbits = packbits;
      s.version = version;
      auto info = [&](std::int16_t count) {
        Buffer b;
        put(b, 2, version == 2 ? 8 : 4);
        put(b, static_cast<std::uint16_t>(count), 2);
        return b;
      };
      s.layers = info(-1);
      EXPECT_EQ(psd::decode(build(s)), (RgbaImage{1, 1, {255, 0, 0, 128}}));
      s.layers = info(1);
      EXPECT_EQ(psd::decode(build(s)), (RgbaImage{1, 1, {255, 127, 127, 255}}));
      s.layers = {};
      EXPECT_EQ(psd::decode(build(s)), (RgbaImage{1, 1, {255, 127, 127, 255}}));
    }
}

TEST(Psd, SixteenBitSamplesRoundToTheNearestLevel) {
  // Every 16-bit value once, in 256 × 256 pixels: each channel a different order of them, so that
  // a value that truncates (rather than rounds) or a swapped channel shows.
  const auto value = [](int channel, std::uint32_t i) -> std::uint16_t {
    switch (channel) {
      case 0: return static_cast<std::uint16_t>(i);
      case 1: return static_cast<std::uint16_t>(i * 40'503u);
      default: return static_cast<std::uint16_t>(~i);
    }
  };
  const auto plane = [&](int channel) {
    Buffer b;
    for (std::uint32_t i = 0; i < 65'536; ++i) put(b, value(channel, i), 2);
    return b;
  };
  const auto level = [](std::uint16_t v) { return static_cast<int>(std::lround(v / 257.0)); };
  const Buffer white(2 * 65'536, 0xFF);
  for (const bool packbits : {false, true})
    for (const std::uint16_t version : {1, 2}) {
      SCOPED_TRACE(std::to_string(version) + (packbits ? " packbits" : " raw"));
      const PsdSpec base{.version = version, .width = 256, .height = 256, .bits = 16, .packbits = packbits};
      PsdSpec grey = base, rgb = base, alpha = base;
      grey.channels = 1, grey.mode = 1, grey.planes = {plane(0)};
      rgb.planes = {plane(0), plane(1), plane(2)};
      // White over white at every alpha: the colours stay white, the alpha rounds alone.
      alpha.channels = 4, alpha.planes = {white, white, white, plane(1)};
      put(alpha.layers, 2, version == 2 ? 8 : 4);
      put(alpha.layers, 0xFFFF, 2);  // a layer count of -1: the first extra channel is transparency
      const auto g = psd::decode(build(grey)), c = psd::decode(build(rgb)), a = psd::decode(build(alpha));
      ASSERT_TRUE(g && c && a);
      for (std::uint32_t i = 0; i < 65'536; ++i) {
        const std::uint8_t* gp = g->pixels.data() + 4 * i;
        const std::uint8_t* cp = c->pixels.data() + 4 * i;
        const std::uint8_t* ap = a->pixels.data() + 4 * i;
        ASSERT_EQ(gp[0], level(value(0, i))) << i;
        ASSERT_EQ(gp[3], 255) << i;
        for (int ch = 0; ch < 3; ++ch) ASSERT_EQ(cp[ch], level(value(ch, i))) << i << " channel " << ch;
        ASSERT_EQ(ap[3], level(value(1, i))) << i;
        if (ap[3] > 0) {
          ASSERT_EQ(ap[0], 255) << i;
        }
      }
    }
}

TEST(Psd, LayerCountsInAdditionalBlocks) {
  // Layer info empty, a global mask, padding, then blocks; "Lr16" carries 8-byte lengths in PSB.
  auto tail = [](bool psb, const std::string& key, std::int16_t count) {
    Buffer b;
    put(b, 0, psb ? 8 : 4);  // layer info
    put(b, 4, 4);            // global layer mask info
    put(b, 0, 4);
    b.push_back(0);          // padding
    append(b, {'8', 'B', 'I', 'M', 'l', 'u', 'n', 'i'});
    put(b, 4, 4);
    put(b, 0, 4);
    append(b, {'8', 'B', '6', '4'});
    append(b, Buffer(key.begin(), key.end()));
    put(b, 6, psb && key != "Txt2" ? 8 : 4);
    put(b, static_cast<std::uint16_t>(count), 2);
    put(b, 0, 4);
    return b;
  };
  for (const bool psb : {false, true}) {
    SCOPED_TRACE(psb ? "PSB" : "PSD");
    EXPECT_EQ(psd::layer_count(tail(psb, "Lr16", -2), psb), std::optional<std::uint16_t>(0xFFFE));
    EXPECT_EQ(psd::layer_count(tail(psb, "Layr", 3), psb), std::optional<std::uint16_t>(3));
    EXPECT_EQ(psd::layer_count(tail(psb, "Lr32", 5), psb), std::optional<std::uint16_t>(5));
    EXPECT_EQ(psd::layer_count(tail(psb, "Txt2", 5), psb), std::nullopt);
    Buffer cut = tail(psb, "Lr16", -2);
    cut.erase(cut.end() - 8, cut.end());
    EXPECT_EQ(psd::layer_count(cut, psb), std::nullopt);
  }
  // The same 16-bit file reads its transparency from there.
  PsdSpec s{.channels = 4, .bits = 16, .layers = tail(false, "Lr16", -1),
            .planes = {{0xFF, 0xFF}, {0, 0}, {0xFF, 0xFF}, {0x80, 0x00}}};
  const auto img = psd::decode(build(s));
  ASSERT_TRUE(img.has_value());
  EXPECT_EQ(img->pixels[3], 128);  // (0x8000 × 255 + 32767) ÷ 65535
  EXPECT_EQ(img->pixels[1], 0);
}

TEST(Psd, ModesReadAsTheirChannels) {
  // Bitmap: set bits are black, most significant first, 10 pixels in 2 bytes a row.
  PsdSpec bm{.channels = 1, .width = 10, .bits = 1, .mode = 0, .planes = {{0b1010'0000, 0b0100'0000}}};
  const auto b = psd::decode(build(bm));
  ASSERT_TRUE(b.has_value());
  for (int x = 0; x < 10; ++x) EXPECT_EQ(px(*b, x, 0)[0], (x == 0 || x == 2 || x == 9) ? 0 : 255) << x;
  // Duotone shows its first channel as grey (its colour data is not read).
  PsdSpec duo{.channels = 1, .mode = 8, .colour_data = Buffer(20, 7), .planes = {{90}}};
  EXPECT_EQ(psd::decode(build(duo)), (RgbaImage{1, 1, {90, 90, 90, 255}}));
  // Indexed: the table is reds, then greens, then blues.
  Buffer table(768);
  table[5] = 10, table[256 + 5] = 20, table[512 + 5] = 30;
  PsdSpec idx{.channels = 1, .mode = 2, .colour_data = table, .planes = {{5}}};
  EXPECT_EQ(psd::decode(build(idx)), (RgbaImage{1, 1, {10, 20, 30, 255}}));
  idx.colour_data.resize(767);
  EXPECT_EQ(psd::decode(build(idx)), std::nullopt);
  // Lab through the colour model's conversion, un-matted against (255, 128, 128).
  PsdSpec lab{.channels = 3, .mode = 9, .planes = {{200}, {100}, {170}}};
  const auto srgb = color::lab_to_srgb({200 * 100.0f / 255, -28, 42});
  std::array<std::uint8_t, 3> want{};
  for (int c = 0; c < 3; ++c) want[c] = static_cast<std::uint8_t>(std::round(srgb[c] * 255));
  EXPECT_EQ(psd::decode(build(lab)), (RgbaImage{1, 1, {want[0], want[1], want[2], 255}}));
  // Multichannel and 16-bit Indexed are refused.
  EXPECT_EQ(psd::decode(build({.channels = 1, .mode = 7, .planes = {{1}}})), std::nullopt);
  EXPECT_EQ(psd::decode(build({.channels = 1, .bits = 16, .mode = 2, .colour_data = table, .planes = {{1, 2}}})),
            std::nullopt);
}

TEST(Psd, HeaderAndDataLimits) {
  // 30,001 pixels wide: too wide for PSD, fine for PSB.
  PsdSpec wide{.channels = 1, .width = 30'001, .mode = 1, .packbits = true, .planes = {Buffer(30'001, 9)}};
  EXPECT_EQ(psd::decode(build(wide)), std::nullopt);
  wide.version = 2;
  const auto w = psd::decode(build(wide));
  ASSERT_TRUE(w.has_value());
  EXPECT_EQ(w->width, 30'001u);
  EXPECT_EQ(w->pixels[4 * 30'000], 9);
  // PackBits whose last row decompresses one byte long.
  PsdSpec p{.packbits = true, .planes = {{1}, {2}, {3}}};
  ASSERT_TRUE(psd::decode(build(p)));
  p.tail = {0, 4};
  EXPECT_EQ(psd::decode(build(p)), std::nullopt);
  // A raw body one byte short.
  Buffer raw = build({.planes = {{1}, {2}, {3}}});
  raw.pop_back();
  EXPECT_EQ(psd::decode(raw), std::nullopt);
  // Compression 2 (ZIP), bad versions, channel counts and depths.
  Buffer zip = build({.planes = {{1}, {2}, {3}}});
  zip[zip.size() - 4] = 2;
  EXPECT_EQ(psd::decode(zip), std::nullopt);
  for (const PsdSpec& bad : {PsdSpec{.version = 3, .planes = {{1}, {2}, {3}}}, PsdSpec{.channels = 2, .planes = {{1}, {2}}},
                             PsdSpec{.channels = 57, .planes = {}}, PsdSpec{.bits = 32, .planes = {}},
                             PsdSpec{.channels = 1, .bits = 8, .mode = 0, .planes = {{1}}}})
    EXPECT_EQ(psd::decode(build(bad)), std::nullopt);
  // 134,217,728 pixels is the most; one row more is refused before anything else is read.
  EXPECT_TRUE(psd::header_in_range({psd::Mode::rgb}, 8, 3, 16'384, 8'192, psd::k_psb_side));
  EXPECT_FALSE(psd::header_in_range({psd::Mode::rgb}, 8, 3, 16'384, 8'193, psd::k_psb_side));
}

TEST(Psd, MemoryIsBoundedByWhatTheFileHolds) {
  // A header for 30,000 × 4,000 pixels (480 MB of output) with a body of a few bytes allocates
  // nothing of that size: the sections and row counts are checked first.
  PsdSpec big{.channels = 3, .width = 30'000, .height = 4'000, .planes = {{1}, {2}, {3}}};
  const Buffer data = build(big);
  test_tools::AllocPeak peak;
  EXPECT_EQ(psd::decode(data), std::nullopt);
  EXPECT_LT(peak.peak(), 4096u);
  // A well-formed file allocates its output, its alpha plane and one row at a time.
  PsdSpec ok{.channels = 4, .width = 300, .height = 200, .layers = layer_info_with_count(-1), .packbits = true,
             .planes = {Buffer(60'000, 1), Buffer(60'000, 2), Buffer(60'000, 3), Buffer(60'000, 4)}};
  const Buffer good = build(ok);
  test_tools::AllocPeak peak2;
  ASSERT_TRUE(psd::decode(good));
  EXPECT_LE(peak2.peak(), 300u * 200 * 5 + 4096);
}

TEST(Psd, UnpackBitsUsesTheInputExactly) {
  EXPECT_EQ(psd::unpack_bits(Buffer{0xFE, 7, 1, 8, 9, 128}, 5), (Buffer{7, 7, 7, 8, 9}));
  EXPECT_EQ(psd::unpack_bits(Buffer{0xFE, 7}, 2), std::nullopt);       // runs past the length
  EXPECT_EQ(psd::unpack_bits(Buffer{2, 1, 2}, 3), std::nullopt);       // truncated literal
  EXPECT_EQ(psd::unpack_bits(Buffer{0, 1, 0xFF}, 1), std::nullopt);    // input left over
  EXPECT_EQ(psd::unpack_bits(Buffer{0}, 1), std::nullopt);
}

TEST(Psd, IccProfileResource) {
  Buffer r{'8', 'B', 'I', 'M'};
  put(r, 1005, 2);
  append(r, {3, 'a', 'b', 'c'});  // a name of 4 bytes with its length: even, no pad
  put(r, 1, 4);
  append(r, {9, 0});  // data padded to even
  append(r, {'8', 'B', 'I', 'M'});
  put(r, 1039, 2);
  append(r, {0, 0});
  put(r, 3, 4);
  append(r, {1, 2, 3});
  const auto icc = psd::icc_profile(r);
  ASSERT_TRUE(icc.has_value());
  EXPECT_EQ(Buffer(icc->begin(), icc->end()), (Buffer{1, 2, 3}));
  r.pop_back();
  EXPECT_EQ(psd::icc_profile(r), std::nullopt);
  r[16] = 'X';  // the second signature
  EXPECT_EQ(psd::icc_profile(r), std::nullopt);
}

}  // namespace
}  // namespace vt::images
