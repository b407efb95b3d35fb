/*
 * Checks how greyscale and one-bit pictures are coloured with a fill's swatch. The header bytes
 * decide the tone, a ramp of 256 colours made from the fill turns each pixel's ink into colour,
 * and the result is kept in a cache that hands the same picture back for the same request. The
 * cache and the tone map outlive a single test, so the tests measure differences or force an
 * emptying instead of assuming a fresh start. The last test holds random pixels against a slow,
 * plain formula.
 */
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <cmath>

#include "color/settings.h"
#include "color/swatch.h"
#include "doc/document.h"
#include "render/colorize.h"

namespace vt::render {
namespace {

// The display conversion is the renderer's; these tests hand in a plain one of their own.
std::array<std::uint8_t, 4> plain_color_of(const color::Color& c) {
  // Clamping comes before the cast, so a value outside 0 to 1 cannot wrap round in the byte.
  auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
  if (const auto* cmyk = std::get_if<color::Color::Cmyk>(&c.value))
    return {byte((1 - cmyk->c) * (1 - cmyk->k)), byte((1 - cmyk->m) * (1 - cmyk->k)), byte((1 - cmyk->y) * (1 - cmyk->k)),
            255};
  if (const auto* rgb = std::get_if<color::Color::Rgb>(&c.value)) return {byte(rgb->r), byte(rgb->g), byte(rgb->b), 255};
  // Only grey is left here; std::get throws if the colour holds another kind.
  const auto& g = std::get<color::Color::Gray>(c.value);
  return {byte(1 - g.k), byte(1 - g.k), byte(1 - g.k), 255};
}

// Photoshop headers: the tone class reads the channel count and the mode alone.
SharedBytes psd_header(std::uint8_t channels, std::uint8_t mode) {
  // The header is 26 bytes, big-endian, so small channel counts and modes go into the low bytes at
  // 13 and 25. Each call makes a buffer of its own, which the tone map test needs to add a new
  // entry every time.
  std::vector<std::uint8_t> h(26, 0);
  h[0] = '8', h[1] = 'B', h[2] = 'P', h[3] = 'S', h[5] = 1, h[13] = channels, h[25] = mode;
  return std::make_shared<const std::vector<std::uint8_t>>(std::move(h));
}

SharedPixmap pixmap(std::vector<std::uint8_t> rgba, std::uint32_t w) {
  // The height follows from the data: 20 bytes at width 5 make 20 / 4 / 5 = 1 row. The width must
  // not be zero and has to divide the pixel count, as a remainder would be dropped.
  const auto h = static_cast<std::uint32_t>(rgba.size() / 4 / w);
  return std::make_shared<const PremulImage>(PremulImage{w, h, std::move(rgba)});
}

doc::Document document() {
  doc::Document d;
  d.swatches_mut().push_back(color::Swatch::color("Cyan", color::Color::cmyk(1, 0, 0, 0)));
  d.swatches_mut().push_back(color::Swatch::color("Red", color::Color::rgb(1, 0, 0)));
  return d;
}

doc::Fill fill_of(const std::string& name, float tint = 1) {
  doc::Fill f = doc::Fill::of_swatch(name);
  f.tint = tint;
  return f;
}

// A null picture becomes an empty list, so a comparison fails instead of reading through null.
std::vector<std::uint8_t> pixels(const SharedPixmap& p) { return p ? p->rgba : std::vector<std::uint8_t>{}; }

TEST(Colorize, GreyTakesTheSwatchAndItsTints) {
  const auto d = document();
  // Black, middle grey, white, half-transparent black, clear.
  const auto src = pixmap({0, 0, 0, 255, 128, 128, 128, 255, 255, 255, 255, 255, 0, 0, 0, 128, 0, 0, 0, 0}, 5);
  const auto out = colorized(d, fill_of("Cyan"), psd_header(1, 1), src, plain_color_of);
  ASSERT_TRUE(out);
  EXPECT_EQ(pixels(out), (std::vector<std::uint8_t>{0, 255, 255, 255,    // full cyan
                                                    128, 255, 255, 255,  // ink 127: cyan at 127/255
                                                    255, 255, 255, 255,  // white stays white
                                                    0, 128, 128, 128,    // cyan, its alpha kept
                                                    0, 0, 0, 0}));
}

TEST(Colorize, OneBitClearsWhite) {
  const auto d = document();
  const auto src = pixmap({0, 0, 0, 255, 255, 255, 255, 255, 0, 0, 0, 128}, 3);
  const auto out = colorized(d, fill_of("Red"), psd_header(1, 0), src, plain_color_of);
  ASSERT_TRUE(out);
  // Here ink goes into the alpha while the colour stays the full swatch: white has no ink and
  // turns clear, and black at alpha 128 becomes red premultiplied to 128.
  EXPECT_EQ(pixels(out), (std::vector<std::uint8_t>{255, 0, 0, 255, 0, 0, 0, 0, 128, 0, 0, 128}));
}

TEST(Colorize, NothingForColourImagesAndNoFill) {
  const auto d = document();
  const auto src = pixmap({0, 0, 0, 255}, 1);
  EXPECT_FALSE(colorized(d, fill_of("Cyan"), psd_header(3, 3), src, plain_color_of));  // RGB
  EXPECT_FALSE(colorized(d, fill_of("Cyan"), psd_header(2, 1), src, plain_color_of));  // grey with alpha
  EXPECT_FALSE(colorized(d, doc::Fill::none(), psd_header(1, 1), src, plain_color_of));
  EXPECT_FALSE(colorized(d, fill_of("[None]"), psd_header(1, 1), src, plain_color_of));
  EXPECT_FALSE(colorized(d, fill_of("No such swatch"), psd_header(1, 1), src, plain_color_of));
}

TEST(Colorize, CacheByImageRampAndSettings) {
  const auto d = document();
  const auto bytes = psd_header(1, 1);
  const auto src = pixmap(std::vector<std::uint8_t>(16 * 4, 255), 4);
  // Pictures from earlier tests may still be in the cache, so the size is measured from here.
  const auto held = colorized_cache_stats().bytes;
  const auto first = colorized(d, fill_of("Cyan"), bytes, src, plain_color_of);
  // These are shared pointers, so equality means the very same picture came back, not one with
  // equal pixels.
  EXPECT_EQ(colorized(d, fill_of("Cyan"), bytes, src, plain_color_of), first);
  const auto tinted = colorized(d, fill_of("Cyan", 0.5f), bytes, src, plain_color_of);
  EXPECT_NE(tinted, first);
  // Two results, one for each tint, of 16 pixels at 8 bytes a pixel: 256 bytes more.
  EXPECT_EQ(colorized_cache_stats().bytes, held + 2u * 16 * 8);
  // Another working CMYK profile empties the cache.
  const auto original = color::active_settings();
  auto settings = original;
  // Picks whichever of the two profiles is not active, so the settings really change.
  settings.cmyk = std::string(settings.cmyk == color::k_generic_cmyk_space ? color::k_fogra39_space
                                                                          : color::k_generic_cmyk_space);
  ASSERT_TRUE(color::set_active(settings));
  const auto again = colorized(d, fill_of("Cyan"), bytes, src, plain_color_of);
  // The first picture is still held here, so its address cannot be reused and a different pointer
  // proves a new conversion.
  EXPECT_NE(again, first);
  EXPECT_EQ(colorized_cache_stats().entries, 1u);
  // The settings are shared by the whole program. Only EXPECT checks stand between the change and
  // this line, so a failed one still gets here.
  ASSERT_TRUE(color::set_active(original));
}

TEST(Colorize, CacheLimitsOnBothSides) {
  const auto d = document();
  const auto bytes = psd_header(1, 1);
  // 8,388,608 pixels are kept, at 8 bytes a pixel exactly the whole 64 MiB.
  const auto largest = pixmap(std::vector<std::uint8_t>(k_cache_image_pixels * 4, 255), 4096);
  const auto a = colorized(d, fill_of("Cyan"), bytes, largest, plain_color_of);
  EXPECT_EQ(colorized(d, fill_of("Cyan"), bytes, largest, plain_color_of), a);
  EXPECT_EQ(colorized_cache_stats().bytes, k_cache_bytes);
  // Anything more empties it first.
  const auto small = pixmap(std::vector<std::uint8_t>(4, 255), 1);
  (void)colorized(d, fill_of("Cyan"), bytes, small, plain_color_of);
  EXPECT_EQ(colorized_cache_stats().entries, 1u);
  EXPECT_EQ(colorized_cache_stats().bytes, 8u);
  // One pixel more is converted every time.
  const auto over = pixmap(std::vector<std::uint8_t>((k_cache_image_pixels + 1) * 4, 255), 1);
  // Width 1 divides any pixel count. The first result stays held, so the second must differ if it
  // was converted again; the small picture's entry survives both.
  const auto b = colorized(d, fill_of("Cyan"), bytes, over, plain_color_of);
  EXPECT_NE(colorized(d, fill_of("Cyan"), bytes, over, plain_color_of), b);
  EXPECT_EQ(colorized_cache_stats().entries, 1u);
}

TEST(Colorize, ToneMapForgetsAtTwoHundredFiftySix) {
  std::vector<SharedBytes> held;
  std::size_t before = tone_entries(), peak = before;
  // Runs until the count drops. Holding every buffer keeps them distinct, the starting count may
  // be anything, and the bound of twice the limit ends the loop if nothing is ever forgotten.
  for (std::size_t i = 0; i < 2 * k_tone_entries && tone_entries() >= before; ++i) {
    before = tone_entries();
    peak = std::max(peak, before);
    held.push_back(psd_header(1, 1));
    EXPECT_EQ(tone_of(held.back()), images::Tone::Grey);
  }
  EXPECT_EQ(peak, k_tone_entries);
  EXPECT_EQ(tone_entries(), 1u);
}

// A plain statement of the arithmetic, to hold the conversion against.
std::array<std::uint8_t, 4> reference(const std::uint8_t* s, images::Tone tone, const Ramp& ramp) {
  if (s[3] == 0) return {s[0], s[1], s[2], s[3]};
  const int a = s[3];
  // Takes the premultiplication back out, rounding down: grey 64 at alpha 128 gives 127, so ink
  // 128. Grey of 255 or more means no ink.
  const int grey = static_cast<int>(std::floor(s[0] * 255.0 / a));
  const int ink = grey >= 255 ? 0 : 255 - grey;
  const int entry = tone == images::Tone::OneBit ? 255 : ink;
  const int alpha = tone == images::Tone::OneBit ? static_cast<int>(std::floor((a * ink + 127) / 255.0)) : a;
  std::array<std::uint8_t, 4> out{};
  // Adding 127 before dividing by 255 rounds to nearest: alpha 128 on a ramp byte of 255 gives
  // 32767 / 255, so 128.
  for (int c = 0; c < 3; ++c) out[c] = static_cast<std::uint8_t>(std::floor((alpha * ramp[4 * entry + c] + 127) / 255.0));
  out[3] = static_cast<std::uint8_t>(alpha);
  return out;
}

RC_GTEST_PROP(Colorize, RandomPixmapsFollowTheArithmetic, ()) {
  // The upper bound is excluded, so both sides run from 1 to 8 pixels.
  const auto w = *rc::gen::inRange<std::uint32_t>(1, 9);
  const auto h = *rc::gen::inRange<std::uint32_t>(1, 9);
  PremulImage src{w, h, {}};
  for (std::uint32_t i = 0; i < w * h; ++i) {
    const auto a = *rc::gen::inRange<int>(0, 256);
    const auto g = *rc::gen::inRange<int>(0, a + 1);  // premultiplied: colour at most alpha
    src.rgba.insert(src.rgba.end(), {static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(g),
                                     static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(a)});
  }
  Ramp ramp{};
  for (auto& b : ramp) b = *rc::gen::arbitrary<std::uint8_t>();
  const auto tone = *rc::gen::element(images::Tone::Grey, images::Tone::OneBit);
  const PremulImage out = colorize_pixels(src, tone, ramp);
  RC_ASSERT(out.width == w && out.height == h && out.rgba.size() == src.rgba.size());
  for (std::size_t i = 0; i < src.rgba.size(); i += 4) {
    const auto want = reference(src.rgba.data() + i, tone, ramp);
    RC_ASSERT(std::equal(want.begin(), want.end(), out.rgba.begin() + static_cast<std::ptrdiff_t>(i)));
  }
}

}  // namespace
}  // namespace vt::render
