#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <thread>

#include "color/icc.h"
#include "color/icc_out.h"
#include "render/color.h"
#include "render/color_tables.h"

namespace vt::render {
namespace {

/// Puts the default colour settings and no plate back after each test.
class ColorTables : public ::testing::Test {
 protected:
  void TearDown() override {
    cells::plate().reset();
    cells::rich_black() = false;
    ASSERT_TRUE(color::set_active(color::ColorSettings{}).has_value());
    plate_cache::clear();
  }
  static void use_cmyk(std::string_view name) {
    color::ColorSettings s;
    s.cmyk = std::string(name);
    ASSERT_TRUE(color::set_active(s).has_value());
  }
};

double channel_error(const Rgba& a, const Rgba& b) {
  return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b), std::abs(a.a - b.a)});
}

TEST_F(ColorTables, PlatesShowInkCoverageAsDarkness) {
  const auto cyan = color::Color::cmyk(1, 0, 0, 0);
  const auto paper = color::Color::cmyk(0, 0, 0, 0);
  const auto mixed = color::Color::cmyk(0.2f, 0.4f, 0.6f, 0.8f);
  const auto q = [](double v) { return std::round(255 * (1 - v)) / 255; };
  struct Case {
    std::uint8_t plate;
    color::Color colour;
    float alpha;
    Rgba expect;
  };
  const Case cases[] = {
      {0, cyan, 1, {0, 0, 0, 1}},
      {0, paper, 1, {1, 1, 1, 1}},
      {3, cyan, 1, {1, 1, 1, 1}},
      {1, mixed, 1, {q(0.4), q(0.4), q(0.4), 1}},
      {2, mixed, 0.5f, {q(0.6), q(0.6), q(0.6), 128 / 255.0}},
      {3, mixed, 1, {q(0.8), q(0.8), q(0.8), 1}},
      {9, mixed, 1, {q(0.8), q(0.8), q(0.8), 1}},  // above 3 reads as black
      {4, mixed, 1, {q(0.2), q(0.4), q(0.6), 1}},
      {4, cyan, 1, {0, 1, 1, 1}},
  };
  for (const auto& c : cases) {
    cells::plate() = c.plate;
    EXPECT_LT(channel_error(color_of(c.colour, c.alpha), c.expect), 1e-6) << int(c.plate);
  }
  // A colour that is not CMYK is separated in the working CMYK space first.
  const auto red = color::Color::rgb(1, 0, 0);
  const auto ink = red.to_cmyk_managed(color::Intent::relative_colorimetric);
  cells::plate() = 1;
  EXPECT_LT(channel_error(color_of(red, 1), {q(ink[1]), q(ink[1]), q(ink[1]), 1}), 1e-6);
  EXPECT_LT(color_of(red, 1).r, 0.2);  // red is mostly magenta ink
}

TEST_F(ColorTables, RichBlackOnlyWithoutAPlate) {
  cells::rich_black() = true;
  EXPECT_EQ(color_of(color::Color::cmyk(0, 0, 0, 1), 1), (Rgba{0, 0, 0, 1}));
  const auto grey = color::Color::cmyk(0.002f, 0, 0, 1);
  const auto b = grey.to_rgba8(1);
  EXPECT_EQ(color_of(grey, 1), (Rgba{b[0] / 255.0, b[1] / 255.0, b[2] / 255.0, 1}));
  // The engine's 100 % black is not pure black, which is the point of the option.
  EXPECT_GT(b[0] + b[1] + b[2], 0);
  cells::plate() = 0;
  EXPECT_EQ(color_of(color::Color::cmyk(0, 0, 0, 1), 1), (Rgba{1, 1, 1, 1}));  // no cyan on the plate
}

TEST_F(ColorTables, ScreenColoursUnderAPlateGoThroughTheTable) {
  EXPECT_EQ(screen_color(0xFFFFFF, 255), (Rgba{1, 1, 1, 1}));
  for (std::uint8_t p = 0; p < 5; ++p) {
    cells::plate() = p;
    EXPECT_GT(screen_color(0xFFFFFF, 255).r, 0.99) << int(p);  // white carries no ink
  }
  // 0x0000FF is red (red in the lowest byte): heavy magenta, no cyan.
  cells::plate() = 0;
  EXPECT_GT(screen_color(0x0000FF, 255).r, 0.9);
  cells::plate() = 1;
  const auto m = screen_color(0x0000FF, 51);
  EXPECT_LT(m.r, 0.2);
  EXPECT_EQ(m.r, m.b);
  EXPECT_EQ(m.a, 51 / 255.0);
}

TEST_F(ColorTables, TablesHoldTheEngineAtTheGridAndInterpolateBetween) {
  const auto cms = color::active();
  const auto ct = cmyk_table();
  const auto st = srgb_table();
  ASSERT_EQ(ct->entries.size(), 4913u);
  ASSERT_EQ(st->entries.size(), 6561u);
  const auto direct_cmyk = [&](const color::Float3& rgb) {
    return color::Cms::srgb_to_cmyk_in(cms->cmyk(), rgb, color::Intent::relative_colorimetric, cms->settings().bpc);
  };
  const auto direct_srgb = [&](const std::array<float, 4>& k) {
    return color::Cms::cmyk_to_srgb_in(cms->cmyk(), k, false, cms->settings().bpc);
  };
  // Grid points are the engine's values; a point half-way along one axis is the mean of the two
  // neighbours, which pins the stride of every axis.
  const color::Float3 grid{3 / 16.0f, 10 / 16.0f, 16 / 16.0f};
  EXPECT_EQ(cmyk_in(*ct, grid), direct_cmyk(grid));
  const std::size_t base = 3 * 289 + 10 * 17 + 15;
  for (const auto& [axis, stride] : {std::pair{0, 289}, std::pair{1, 17}, std::pair{2, 1}}) {
    auto half = color::Float3{3 / 16.0f, 10 / 16.0f, 15 / 16.0f};
    half[axis] += 1 / 32.0f;
    const auto got = cmyk_in(*ct, half);
    for (std::size_t c = 0; c < 4; ++c)
      EXPECT_NEAR(got[c], (ct->entries[base][c] + ct->entries[base + stride][c]) / 2, 1e-6) << axis;
  }
  const std::array<float, 4> kgrid{1 / 8.0f, 8 / 8.0f, 0, 5 / 8.0f};
  EXPECT_EQ(srgb_in(*st, kgrid), direct_srgb(kgrid));
  const std::size_t kbase = 1 * 729 + 7 * 81 + 0 * 9 + 5;
  for (const auto& [axis, stride] : {std::pair{0, 729}, std::pair{1, 81}, std::pair{2, 9}, std::pair{3, 1}}) {
    std::array<float, 4> half{1 / 8.0f, 7 / 8.0f, 0, 5 / 8.0f};
    half[axis] += 1 / 16.0f;
    const auto got = srgb_in(*st, half);
    for (std::size_t c = 0; c < 3; ++c)
      EXPECT_NEAR(got[c], (st->entries[kbase][c] + st->entries[kbase + stride][c]) / 2, 1e-6) << axis;
  }
  // Out-of-range and NaN inputs clamp to the table's edge.
  EXPECT_EQ(cmyk_in(*ct, {-1, NAN, 2}), cmyk_in(*ct, {0, 0, 1}));
  EXPECT_EQ(srgb_in(*st, {2, -1, NAN, 1}), srgb_in(*st, {1, 0, 0, 1}));

  // Anywhere else, within the error of interpolating on these grids: small on average, larger
  // only near the gamut's edges (display values compared clamped, as they are shown).
  std::mt19937 rng(20261219);
  std::uniform_real_distribution<float> u(0, 1);
  const auto clamp01 = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
  double sum_cmyk = 0, sum_srgb = 0;
  float worst_cmyk = 0, worst_srgb = 0;
  constexpr int samples = 2000;
  for (int i = 0; i < samples; ++i) {
    const color::Float3 rgb{u(rng), u(rng), u(rng)};
    const auto a = cmyk_in(*ct, rgb), b = direct_cmyk(rgb);
    for (std::size_t c = 0; c < 4; ++c) {
      worst_cmyk = std::max(worst_cmyk, std::abs(a[c] - b[c]));
      sum_cmyk += std::abs(a[c] - b[c]) / 4;
    }
    const std::array<float, 4> k{u(rng), u(rng), u(rng), u(rng)};
    const auto x = srgb_in(*st, k), y = direct_srgb(k);
    for (std::size_t c = 0; c < 3; ++c) {
      const float e = std::abs(clamp01(x[c]) - clamp01(y[c]));
      worst_srgb = std::max(worst_srgb, e);
      sum_srgb += e / 3;
    }
  }
  EXPECT_LT(sum_cmyk / samples, 0.01) << "worst " << worst_cmyk;
  EXPECT_LT(sum_srgb / samples, 0.01) << "worst " << worst_srgb;
  EXPECT_LT(worst_cmyk, 0.15f);
  EXPECT_LT(worst_srgb, 0.15f);
  std::printf("table error against the engine: CMYK mean %.4f worst %.4f; sRGB mean %.4f worst %.4f\n",
              sum_cmyk / samples, worst_cmyk, sum_srgb / samples, worst_srgb);
}

TEST_F(ColorTables, ATableIsNeverReadUnderOtherSettings) {
  const auto fogra = cmyk_table();
  const auto fogra_srgb = srgb_table();
  EXPECT_EQ(cmyk_table(), fogra);  // kept while the settings stay
  use_cmyk(color::k_device_cmyk_space);
  const auto device = cmyk_table();
  EXPECT_NE(device, fogra);
  // Device CMYK is the plain formula: red is (0, 1, 1, 0).
  const auto red = cmyk_in(*device, {1, 0, 0});
  EXPECT_NEAR(red[0], 0, 1e-6);
  EXPECT_NEAR(red[1], 1, 1e-6);
  EXPECT_NEAR(red[3], 0, 1e-6);
  EXPECT_NE(cmyk_in(*fogra, {1, 0, 0}), red);
  EXPECT_NE(srgb_table(), fogra_srgb);
  EXPECT_EQ(srgb_table()->made_under.settings.cmyk, color::k_device_cmyk_space);
  // Back to equal settings: a fresh state, so a fresh table (the old one is never served).
  ASSERT_TRUE(color::set_active(color::ColorSettings{}).has_value());
  const auto again = cmyk_table();
  EXPECT_NE(again, fogra);
  EXPECT_EQ(again->entries, fogra->entries);
}

TEST_F(ColorTables, AProfileRegisteredAgainUnderTheActiveNameIsNotServedFromTheOldTable) {
  const auto generic = color::icc_out::generic_cmyk_icc();
  const auto fogra = color::icc::coated_fogra39();
  ASSERT_TRUE(generic && fogra);
  const auto& fogra_bytes = fogra->profile()->encoded();
  ASSERT_TRUE(fogra_bytes);
  ASSERT_TRUE(color::register_icc(**generic, "Swapped press").has_value());
  use_cmyk("Swapped press");
  const auto first = cmyk_table();
  ASSERT_TRUE(color::register_icc(*fogra_bytes, "Swapped press").has_value());
  const auto generation = color::generation();
  use_cmyk("Swapped press");  // the same settings again, now resolving to the other profile
  EXPECT_EQ(color::generation(), generation);  // the counter alone cannot tell
  const auto second = cmyk_table();
  EXPECT_NE(second, first);
  EXPECT_NE(second->entries, first->entries);
}

TEST_F(ColorTables, ProofLeavesTransparentAndTrailingBytesAndUndoesPremultiplication) {
  const color::ProofSetup setup{{color::ProofTarget::WorkingCmyk{}}, color::Intent::relative_colorimetric, false,
                                std::nullopt};
  const auto lut = color::active()->proof_lut(setup);
  // Opaque blue, blue at alpha 128, a transparent pixel holding junk, and three trailing bytes.
  std::vector<std::uint8_t> px{0, 0, 255, 255, 0, 0, 128, 128, 9, 8, 7, 0, 0, 0, 255};
  proof_view(px, setup);
  const auto opaque = lut->apply8(0, 0, 255);
  EXPECT_EQ((std::vector<std::uint8_t>(px.begin(), px.begin() + 4)),
            (std::vector<std::uint8_t>{opaque[0], opaque[1], opaque[2], 255}));
  EXPECT_NE(opaque[0] + opaque[1], 0);  // blue is out of the press gamut: the proof moves it
  const auto half = lut->apply8(0, 0, 255);  // 128 × 255 / 128 = 255
  for (int c = 0; c < 3; ++c) EXPECT_EQ(px[4 + c], (half[c] * 128 + 127) / 255) << c;
  EXPECT_EQ(px[7], 128);
  EXPECT_EQ((std::vector<std::uint8_t>(px.begin() + 8, px.end())), (std::vector<std::uint8_t>{9, 8, 7, 0, 0, 0, 255}));

  // Against the engine's own proof of each colour, within the table's interpolation error.
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> byte(0, 255);
  int worst = 0;
  double sum = 0;
  constexpr int samples = 500;
  for (int i = 0; i < samples; ++i) {
    const std::array<std::uint8_t, 3> rgb{static_cast<std::uint8_t>(byte(rng)), static_cast<std::uint8_t>(byte(rng)),
                                          static_cast<std::uint8_t>(byte(rng))};
    std::vector<std::uint8_t> one{rgb[0], rgb[1], rgb[2], 255};
    proof_view(one, setup);
    const auto want = color::active()->proof_srgb({rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f}, setup);
    for (int c = 0; c < 3; ++c) {
      const int e = std::abs(one[c] - static_cast<int>(std::lround(std::clamp(want[c], 0.0f, 1.0f) * 255)));
      worst = std::max(worst, e);
      sum += e / 3.0;
    }
  }
  EXPECT_LT(sum / samples, 1.5) << "worst " << worst;
  EXPECT_LE(worst, 16);
  std::printf("proof error against the engine: mean %.2f levels, worst %d\n", sum / samples, worst);
}

TEST_F(ColorTables, BlendSpaceViewProofsOnlyTheCoveredPixels) {
  constexpr std::uint32_t w = 4, h = 3;
  const std::vector<std::uint8_t> blue = [] {
    std::vector<std::uint8_t> v;
    for (std::uint32_t i = 0; i < w * h; ++i) v.insert(v.end(), {0, 0, 255, 255});
    v[4 * 5 + 3] = 0;  // pixel (1, 1) transparent
    v[4 * 5 + 2] = 255;
    return v;
  }();
  const auto changed = [&](const std::vector<std::uint8_t>& px) {
    std::string map;
    for (std::uint32_t i = 0; i < w * h; ++i) map += std::equal(px.begin() + 4 * i, px.begin() + 4 * i + 4, blue.begin() + 4 * i) ? '.' : 'x';
    return map;
  };
  struct Case {
    geom::Rect area;
    std::string expect;  // rows top first
  };
  const Case cases[] = {
      {{0.5, 0.5, 2.2, 1.0}, "xxx." "...." "...."},
      {{-5, -5, 50, 50}, "xxxx" "x.xx" "xxxx"},  // clamped; the transparent pixel untouched
      {{3, 2, 3, 2}, "...." "...." "...."},       // empty
      {{0, -4, 4, -0.5}, "...." "...." "...."},   // above the pixmap
      {{NAN, 0, 1, 1}, "x..." "...." "...."},
  };
  for (const auto& c : cases) {
    auto px = blue;
    blend_space_view(px, w, h, c.area);
    EXPECT_EQ(changed(px), c.expect) << c.area.x0 << "," << c.area.y0 << "," << c.area.x1 << "," << c.area.y1;
  }
  // A buffer shorter than the size says: only its whole rows are touched.
  auto short_px = std::vector<std::uint8_t>(blue.begin(), blue.begin() + 4 * w + 4);
  blend_space_view(short_px, w, h, {0, 0, 4, 3});
  EXPECT_EQ((std::vector<std::uint8_t>(short_px.end() - 4, short_px.end())), (std::vector<std::uint8_t>{0, 0, 255, 255}));
}

std::shared_ptr<const PremulImage> image(std::uint32_t w, std::uint32_t h, std::array<std::uint8_t, 4> px) {
  auto img = std::make_shared<PremulImage>();
  img->width = w;
  img->height = h;
  for (std::uint32_t i = 0; i < w * h; ++i) img->rgba.insert(img->rgba.end(), px.begin(), px.end());
  return img;
}

TEST_F(ColorTables, PlatePixmapsSeparateAndKeepTransparentPixels) {
  auto src = std::make_shared<PremulImage>(PremulImage{3, 1, {0, 255, 255, 255, 0, 64, 64, 64, 9, 8, 7, 0}});
  const auto table = cmyk_table();
  const auto cyan_ink = cmyk_in(*table, {0, 1, 1});
  ASSERT_GT(cyan_ink[0], 0.5f);
  const auto c0 = plate_pixmap(src, 0);
  const auto c2 = plate_pixmap(src, 2);
  const auto c4 = plate_pixmap(src, 4);
  const auto grey = [](std::uint8_t a, float v) { return static_cast<int>(std::lround(a * (1 - v))); };
  EXPECT_EQ(c0->rgba[0], grey(255, cyan_ink[0]));
  EXPECT_EQ(c0->rgba[1], c0->rgba[0]);
  EXPECT_EQ(c2->rgba[0], grey(255, cyan_ink[2]));
  EXPECT_EQ(c4->rgba[0], grey(255, cyan_ink[0]));
  EXPECT_EQ(c4->rgba[1], grey(255, cyan_ink[1]));
  EXPECT_EQ(c4->rgba[2], grey(255, cyan_ink[2]));
  // Premultiplied at 64: the same ink, scaled by the alpha.
  EXPECT_EQ(c0->rgba[4], grey(64, cyan_ink[0]));
  EXPECT_EQ(c0->rgba[7], 64);
  for (const auto& p : {c0, c2, c4})
    EXPECT_EQ((std::vector<std::uint8_t>(p->rgba.begin() + 8, p->rgba.end())), (std::vector<std::uint8_t>{9, 8, 7, 0}));
}

TEST_F(ColorTables, PlateCacheKeepsItsSourceAndItsLimits) {
  std::weak_ptr<const PremulImage> watched;
  std::shared_ptr<const PremulImage> first;
  {
    auto src = image(2, 2, {255, 0, 0, 255});
    watched = src;
    first = plate_pixmap(src, 1);
    EXPECT_EQ(plate_pixmap(src, 1), first);  // a hit
    EXPECT_NE(plate_pixmap(src, 3), first);
  }
  EXPECT_FALSE(watched.expired());  // the entry holds the source, so its address is not reused
  EXPECT_EQ(plate_cache::stats().entries, 2u);
  EXPECT_EQ(plate_cache::stats().bytes, 2 * 4 * 8u);

  // New settings empty the cache at the next insertion, and the old entries are never served.
  {
    const auto src = watched.lock();
    use_cmyk(color::k_device_cmyk_space);
    const auto device = plate_pixmap(src, 1);
    EXPECT_NE(device, first);
    EXPECT_NE(device->rgba, first->rgba);
    EXPECT_EQ(plate_cache::stats().entries, 1u);
  }
  EXPECT_FALSE(watched.expired());
  plate_cache::clear();
  EXPECT_TRUE(watched.expired());

  // Cached up to 8,388,608 pixels (transparent, so the conversion is cheap); that one costs the
  // whole 64 MiB.
  plate_cache::clear();
  {
    const auto at_limit = image(4096, 2048, {0, 0, 0, 0});
    const auto over = image(4097, 2048, {0, 0, 0, 0});
    EXPECT_EQ(plate_pixmap(at_limit, 0), plate_pixmap(at_limit, 0));
    EXPECT_EQ(plate_cache::stats().bytes, plate_cache::kMaxBytes);
    EXPECT_NE(plate_pixmap(over, 0), plate_pixmap(over, 0));
    EXPECT_EQ(plate_cache::stats().entries, 1u);
  }
  // Two entries of 32 MiB fill the 64 MiB exactly; a third empties the cache first.
  plate_cache::clear();
  const auto a = image(2048, 2048, {0, 0, 0, 0});
  const auto b = image(2048, 2048, {0, 0, 0, 0});
  const auto kept = plate_pixmap(a, 0);
  (void)plate_pixmap(b, 0);
  EXPECT_EQ(plate_cache::stats().bytes, plate_cache::kMaxBytes);
  EXPECT_EQ(plate_pixmap(a, 0), kept);
  (void)plate_pixmap(image(1, 1, {0, 0, 0, 0}), 0);
  EXPECT_EQ(plate_cache::stats().entries, 1u);
  EXPECT_EQ(plate_cache::stats().bytes, 8u);
  EXPECT_NE(plate_pixmap(a, 0), kept);
}

TEST_F(ColorTables, TwoThreadsShowTheirOwnPlates) {
  const auto cyan = color::Color::cmyk(1, 0, 0, 0);
  // 0xFFFF00 is screen cyan: dark on the cyan plate, light on the black one.
  const auto run = [&](std::uint8_t plate, double expect, bool& ok) {
    cells::plate() = plate;
    ok = true;
    for (int i = 0; i < 2000; ++i) {
      const double screen = screen_color(0xFFFF00, 255).r;
      ok = ok && color_of(cyan, 1).r == expect && (plate == 0 ? screen < 0.4 : screen > 0.8);
    }
  };
  bool a = false, b = false;
  std::thread ta(run, 0, 0.0, std::ref(a));
  std::thread tb(run, 3, 1.0, std::ref(b));
  ta.join();
  tb.join();
  EXPECT_TRUE(a);
  EXPECT_TRUE(b);
  EXPECT_FALSE(cells::plate());
}

}  // namespace
}  // namespace vt::render
