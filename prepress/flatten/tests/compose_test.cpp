#include "prepress/flatten/compose.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "prepress/flatten/tests/pixman_oracle.h"

namespace vt::prepress::flatten::compose {
namespace {

using testing::k_pixman_ops;
using testing::pixman_composite;

constexpr float k_nan = std::numeric_limits<float>::quiet_NaN();
constexpr float k_inf = std::numeric_limits<float>::infinity();

TEST(Unit, ClampsAndReadsNonFiniteAsZero) {
  const std::vector<std::pair<float, float>> cases{{k_nan, 0.0f}, {k_inf, 0.0f}, {-k_inf, 0.0f}, {-0.5f, 0.0f},
                                                   {1.5f, 1.0f},  {0.3f, 0.3f},  {0.0f, 0.0f},   {1.0f, 1.0f}};
  for (auto [in, want] : cases) EXPECT_EQ(unit(in), want) << in;
}

TEST(BlendCode, MapsEveryDocumentModeToTheInterpreterOrder) {
  // The interpreter's order, which differs from the document model's stored order.
  const std::vector<std::string> pdf_order{"Normal",    "Multiply",   "Screen",    "Overlay",    "Darken",    "Lighten",
                                           "ColorDodge", "ColorBurn", "HardLight", "SoftLight",  "Difference", "Exclusion",
                                           "Hue",       "Saturation", "Color",     "Luminosity"};
  for (std::uint8_t code = 0; code < 16; ++code) {
    auto mode = blend_mode_of(code);
    ASSERT_TRUE(mode) << int(code);
    EXPECT_EQ(color::stored_name(*mode), pdf_order[code]);
    EXPECT_EQ(pdf_blend_code(*mode), code);
  }
  EXPECT_FALSE(blend_mode_of(16));
  // A cast would take Darken (stored second) for Multiply.
  EXPECT_NE(std::uint8_t(color::BlendMode::darken), pdf_blend_code(color::BlendMode::darken));
}

// Every mode against pixman over a grid of backdrop and source tints and alphas, three inks at a
// time; the non-separable modes on the first three inks, which they read as RGB.
TEST(Composite, AgreesWithPixmanForEveryModeOverAGrid) {
  const std::vector<float> tints{0.0f, 0.1f, 0.25f, 0.5f, 0.6f, 0.75f, 0.9f, 1.0f};
  const std::vector<float> alphas{0.0f, 0.3f, 0.5f, 0.8f, 1.0f};
  std::size_t compared = 0;
  for (std::uint8_t code = 0; code < 16; ++code) {
    for (float ab : alphas) {
      for (float as : alphas) {
        for (std::size_t i = 0; i < tints.size(); ++i) {
          for (std::size_t j = 0; j < tints.size(); ++j) {
            // Three different pairs per pixel: (b, s), (s, b) and (b, 1 − s), so that each
            // channel meets other values and the dodge and burn edges b = 1 − s come up.
            std::array<float, 3> cb{tints[i], tints[j], tints[i]};
            std::array<float, 3> cs{tints[j], tints[i], 1.0f - tints[j]};
            auto want = pixman_composite(k_pixman_ops[code], cb, ab, cs, as);
            Px backdrop{{cb[0], cb[1], cb[2], 0.4f}, ab};
            Px got = composite(as, backdrop, std::vector<float>{cs[0], cs[1], cs[2], 0.7f}, nullptr, code);
            ASSERT_NEAR(got.alpha, want.alpha, 1e-6);
            if (!(want.alpha > 0)) continue;
            for (std::size_t c = 0; c < 3; ++c) {
              ASSERT_NEAR(got.values[c], want.tints[c], 1e-6)
                  << "mode " << int(code) << " ink " << c << " cb " << cb[c] << " cs " << cs[c] << " ab " << ab
                  << " as " << as;
              ++compared;
            }
          }
        }
      }
    }
  }
  // Every pair of alphas but (0, 0), which leaves no colour to compare.
  EXPECT_EQ(compared, 16u * 24 * 64 * 3);
}

TEST(Composite, EdgeCases) {
  // Paper and an opaque Normal source: the source.
  Px paper{{0, 0, 0, 0, 0}, 1};
  Px r = composite(1, paper, std::vector<float>{0.2f, 0.4f, 0, 1, 0.5f}, nullptr, blend_code::normal);
  EXPECT_EQ(r.values, (std::vector<float>{0.2f, 0.4f, 0, 1, 0.5f}));
  EXPECT_EQ(r.alpha, 1.0f);
  // A transparent source over a transparent backdrop: the backdrop with alpha 0.
  Px clear{{0.3f, 0.1f, 0, 0}, 0};
  r = composite(0, clear, std::vector<float>{1, 1, 1, 1}, nullptr, blend_code::multiply);
  EXPECT_EQ(r.values, clear.values);
  EXPECT_EQ(r.alpha, 0.0f);
  // Overprint: unpainted inks keep the backdrop exactly, painted ones follow the formula.
  Px under{{0.123456f, 0.5f, 0.7f, 0.2f}, 1};
  std::vector<bool> painted{false, true, false, true};
  r = composite(0.5f, under, std::vector<float>{0.9f, 0.1f, 0.9f, 0.6f}, &painted, blend_code::normal);
  EXPECT_EQ(r.values[0], 0.123456f);
  EXPECT_EQ(r.values[2], 0.7f);
  EXPECT_NEAR(r.values[1], 0.3f, 1e-6);
  EXPECT_NEAR(r.values[3], 0.4f, 1e-6);
}

TEST(Blend, WorksOnComplementsAndReadsNonFiniteTintsAsZero) {
  struct Case {
    std::uint8_t code;
    float b, s, want;
  };
  const std::vector<Case> cases{
      {blend_code::multiply, 0.5f, 0.5f, 0.75f}, {blend_code::darken, 0.2f, 0.7f, 0.7f},
      {blend_code::lighten, 0.2f, 0.7f, 0.2f},   {blend_code::multiply, k_nan, 0.4f, 0.4f},
      {blend_code::screen, 0.4f, k_inf, 0.0f},   {blend_code::color_dodge, 1.0f, 0.3f, 1.0f},
      {blend_code::color_burn, 0.0f, 0.3f, 0.0f},
  };
  for (const auto& c : cases) {
    auto got = blend(std::vector<float>{c.b}, std::vector<float>{c.s}, c.code);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_NEAR(got[0], c.want, 1e-6) << int(c.code) << " " << c.b << " " << c.s;
  }
}

TEST(Blend, NonSeparableModesTakeBlackByTheirRuleAndLeaveSpotsNormal) {
  const std::vector<float> cb{0.1f, 0.6f, 0.3f, 0.2f, 0.9f};
  const std::vector<float> cs{0.7f, 0.2f, 0.5f, 0.8f, 0.4f};
  for (std::uint8_t code : {blend_code::hue, blend_code::saturation, blend_code::color, blend_code::luminosity}) {
    auto b = blend(cb, cs, code);
    ASSERT_EQ(b.size(), 5u);
    EXPECT_EQ(b[3], code == blend_code::luminosity ? cs[3] : cb[3]) << int(code);
    EXPECT_EQ(b[4], cs[4]) << int(code);
  }
  // Fewer than four inks: nothing to read as RGB, the source stays.
  auto b = blend(std::vector<float>{0.1f, 0.2f}, std::vector<float>{0.5f, 0.6f}, blend_code::hue);
  EXPECT_EQ(b, (std::vector<float>{0.5f, 0.6f}));
}

TEST(SetLum, ClipsOnceFromTheValuesBeforeCorrection) {
  // Both ends out of range: each correction uses the luminosity and extremes found first.
  Rgb c{-0.2f, 0.5f, 1.4f};
  float l = lum(c), n = -0.2f, x = 1.4f;
  Rgb got = clip_color(c, l, n, x);
  Rgb low{l + (c[0] - l) * l / (l - n), l + (c[1] - l) * l / (l - n), l + (c[2] - l) * l / (l - n)};
  for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(got[i], l + (low[i] - l) * (1 - l) / (x - l), 1e-6);
  // A flat colour below 0 is raised to 0 rather than divided by nothing.
  EXPECT_EQ(clip_color({-0.1f, -0.1f, -0.1f}, -0.1f, -0.1f, -0.1f), (Rgb{0, 0, 0}));
  EXPECT_EQ(set_sat({0.4f, 0.4f, 0.4f}, 0.5f), (Rgb{0, 0, 0}));
}

Source solid(std::vector<float> values) { return Source{std::move(values), std::nullopt, Tints{}, {}}; }

TEST(Composer, GroupsOverOneRegion) {
  // Shapes 0 (backdrop), 1 and 2 (children of a group), all covering the region.
  std::vector<std::optional<Source>> sources{solid({0.5f, 0, 0, 0}), solid({0, 0.5f, 0, 0}), solid({0.5f, 0, 0, 0})};
  std::vector<std::size_t> covers{0, 1, 2};
  Composer c{covers, sources};
  Px paper{{0, 0, 0, 0}, 1};
  auto group = [](bool isolated, bool knockout, std::uint8_t mode) {
    GroupNode g;
    g.children = {Node{Leaf{1}}, Node{Leaf{2}}};
    g.start = 1;
    g.end = 3;
    g.isolated = isolated;
    g.knockout = knockout;
    g.blend_mode = mode;
    g.plain = !isolated && !knockout && mode == blend_code::normal;
    return Node{std::move(g)};
  };
  Px base = c.draw(Node{Leaf{0}}, paper);
  // Knockout: only the topmost child over the group's start.
  Px k = c.draw(group(false, true, blend_code::normal), base);
  EXPECT_NEAR(k.values[0], 0.5f, 1e-6);
  EXPECT_NEAR(k.values[1], 0.0f, 1e-6);
  // An isolated group of Multiply children starts from nothing: the page is not darkened by them
  // inside the group, only by the group's own Normal compositing.
  GroupNode iso;
  iso.children = {Node{Leaf{1}}};
  iso.start = 1;
  iso.end = 2;
  iso.isolated = true;
  iso.plain = false;
  Px i = c.draw(Node{iso}, base);
  EXPECT_NEAR(i.values[0], 0.0f, 1e-6);
  EXPECT_NEAR(i.values[1], 0.5f, 1e-6);
  // A non-isolated Multiply group of opacity 1: drawn over a copy of the backdrop (the second
  // child knocks out the first's magenta), the backdrop's share removed, then multiplied onto it:
  // 1 − 0.5 × 0.5 on cyan.
  Px m = c.draw(group(false, false, blend_code::multiply), base);
  EXPECT_NEAR(m.values[0], 0.75f, 1e-6);
  EXPECT_NEAR(m.values[1], 0.0f, 1e-6);
  // Uncovered nodes leave the backdrop; group alpha is the union, knockout the topmost's.
  std::vector<std::size_t> none{0};
  Composer bare{none, sources};
  EXPECT_EQ(bare.alpha(group(false, false, blend_code::normal)), 0.0f);
  EXPECT_EQ(bare.draw(group(false, false, blend_code::normal), base).values, base.values);
}

// Difference and Exclusion of two empty tints give a full one: a plate nothing paints stays empty
// all the same, while the inks the shapes name follow the blend. Inks: C M Y K Gold.
TEST(Composer, ABlendPutsNoInkOnAPlateNoShapePaints) {
  auto named = [](std::vector<float> v) {
    std::vector<bool> n;
    for (float x : v) n.push_back(x > 0);
    return Source{std::move(v), std::nullopt, Tints{}, {}, std::move(n)};
  };
  const std::vector<float> cyan{1, 0, 0, 0, 0}, magenta{0, 1, 0, 0, 0}, gold{0, 1, 0, 0, 0.3f};
  std::vector<std::optional<Source>> sources{named(cyan), named(magenta), named(gold)};
  const std::vector<std::size_t> covers{0, 1, 2};
  Composer c{covers, sources};
  const Px base = c.draw(Node{Leaf{0}}, Px{{0, 0, 0, 0, 0}, 1});
  for (const std::uint8_t mode : {std::uint8_t{10}, std::uint8_t{11}}) {
    for (const std::size_t shape : {std::size_t{1}, std::size_t{2}}) {
      SCOPED_TRACE(::testing::Message() << "mode " << int(mode) << " shape " << shape);
      GroupNode g;
      g.children = {Node{Leaf{shape}}};
      g.start = shape;
      g.end = shape + 1;
      g.opacity = 0.5f;
      g.blend_mode = mode;
      g.plain = false;
      const Px got = c.draw(Node{g}, base);
      const std::vector<float>& src = shape == 1 ? magenta : gold;
      for (std::size_t i = 0; i < 5; ++i) {
        // Additive values, the mode's function, and half of it over the opaque backdrop.
        const float b = 1 - base.values[i], s = 1 - src[i];
        const float f = mode == 10 ? std::fabs(b - s) : b + s - 2 * b * s;
        const bool painted = cyan[i] > 0 || src[i] > 0;
        const float want = painted ? base.values[i] * 0.5f + 0.5f * (1 - f) : 0.0f;
        EXPECT_NEAR(got.values[i], want, 1e-6) << "ink " << i;
      }
      EXPECT_EQ(got.values[4] > 0, shape == 2);
    }
  }
}

}  // namespace
}  // namespace vt::prepress::flatten::compose
