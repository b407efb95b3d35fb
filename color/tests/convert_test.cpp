/*
 * Checks conversions between colour models, and the names and gradients built on them. The active
 * colour settings are shared state that set_active replaces, so each test, or its fixture, sets
 * them before converting anything. Under the plain settings the results are simple arithmetic and
 * can be compared exactly. The managed tests compare with the active settings' own conversions,
 * the generic press model and LittleCMS.
 */
#include <lcms2.h>

#include <cmath>
#include <cstdio>

#include <gtest/gtest.h>

#include "cms/builtin.h"
#include "cms/tests/lcms_oracle.h"
#include "color/color.h"
#include "color/gradient.h"
#include "color/swatch.h"
#include "color/settings.h"

namespace vt::color {
namespace {

// Fixture for tests whose expected values are worked out by hand: sRGB with device CMYK.
class PlainSettings : public ::testing::Test {
 protected:
  // Runs before each test, so settings left by a managed test do not carry over. The ASSERT skips
  // the test body if the settings cannot be made active.
  void SetUp() override {
    ASSERT_TRUE(set_active({std::string(k_srgb_space), std::string(k_device_cmyk_space), true,
                            Intent::relative_colorimetric}));
  }
};

// Only the byte forms clamp: grey 1.5 gives 1 − 1.5 = -0.5 as floats but 0 as a byte. Halves round
// up (0.5 × 255 = 127.5 gives 128, hex 80), and NaN becomes 0, for opacity as well.
TEST_F(PlainSettings, TextAndBytes) {
  EXPECT_EQ(Color::rgb(1.2f, -0.1f, 0.5f).to_hex(), "#ff0080");
  EXPECT_EQ(Color::gray(1.5f).to_rgb(), (Float3{-0.5f, -0.5f, -0.5f}));
  EXPECT_EQ(Color::gray(1.5f).to_rgba8(1.0f), (std::array<std::uint8_t, 4>{0, 0, 0, 255}));
  EXPECT_EQ(Color::gray(0.0f).to_rgba8(0.5f), (std::array<std::uint8_t, 4>{255, 255, 255, 128}));
  EXPECT_EQ(Color::rgb(NAN, 2.0f, 0.0f).to_rgba8(NAN), (std::array<std::uint8_t, 4>{0, 255, 0, 0}));
  EXPECT_EQ(Color::cmyk(0, 0, 0, 0.5f).to_rgb_uncalibrated(), (Float3{0.5f, 0.5f, 0.5f}));
}

// Neutral colours go to black ink alone. A CMYK colour comes back as it is, unclamped, while grey
// is allowed a small rounding error.
TEST_F(PlainSettings, PlainCmyk) {
  using Quad = std::array<float, 4>;
  EXPECT_EQ(Color::rgb(0, 0, 0).to_cmyk(), (Quad{0, 0, 0, 1}));
  EXPECT_EQ(Color::rgb(1, 1, 1).to_cmyk(), (Quad{0, 0, 0, 0}));
  EXPECT_EQ(Color::gray(1).to_cmyk(), (Quad{0, 0, 0, 1}));
  EXPECT_EQ(Color::cmyk(2, 0, 0, 0).to_cmyk(), (Quad{2, 0, 0, 0}));
  const Quad grey = Color::gray(0.3f).to_cmyk();
  for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(grey[i], 0.0f, 1e-6f);
  EXPECT_NEAR(grey[3], 0.3f, 1e-6f);
}

TEST_F(PlainSettings, Interpolation) {
  // CMYK and grey mix as inks: grey 1 counts as {0, 0, 0, 1}, and half of each gives {0.5, 0, 0,
  // 0.5}.
  EXPECT_EQ(Color::cmyk(1, 0, 0, 0).lerp(Color::gray(1), 0.5f), Color::cmyk(0.5f, 0, 0, 0.5f));
  // A weight beyond 1 extrapolates: 0 + 2 × 0.5 = 1.
  EXPECT_EQ(Color::gray(0).lerp(Color::gray(0.5f), 2.0f), Color::gray(1.0f));
  EXPECT_TRUE(std::holds_alternative<Color::Rgb>(Color::rgb(1, 0, 0).lerp(Color::cmyk(0, 0, 0, 1), 0.5f).value));
  // As soon as one side is RGB the mix is RGB: black ink becomes (0, 0, 0), halfway from red is
  // (0.5, 0, 0).
  EXPECT_EQ(Color::rgb(1, 0, 0).lerp(Color::cmyk(0, 0, 0, 1), 0.5f), Color::rgb(0.5f, 0, 0));
}

// RGB names are not clamped (1.2 × 255 = 306), and negative zero must print as 0, not -0. In CMYK
// 12.5 % rounds up to 13.
TEST_F(PlainSettings, SwatchNamesByValue) {
  EXPECT_EQ(value_name(Color::gray(0.5f)), "R=128 G=128 B=128");
  EXPECT_EQ(value_name(Color::rgb(1.2f, -0.0f, 0.5f)), "R=306 G=0 B=128");
  EXPECT_EQ(value_name(Color::cmyk(0.125f, 0, 1, 0.5f)), "C=13 M=0 Y=100 K=50");
}

// The default gradient runs from white to black. A midpoint is the place between two stops where
// the colours mix half and half, so moving it to 0.25 makes the sample at 0.25 the middle grey.
TEST_F(PlainSettings, GradientSampling) {
  Gradient g = Gradient::default_gradient();
  EXPECT_EQ(g.sample(0.25f), (RampEntry{0.25f, Color::rgb(0.75f, 0.75f, 0.75f), 1.0f}));
  EXPECT_EQ(g.expanded_stops().size(), 2u);
  g.stops[0].midpoint = 0.25f;
  EXPECT_EQ(g.sample(0.25f).color, Color::rgb(0.5f, 0.5f, 0.5f));
  // A midpoint off centre needs a stop of its own when expanded: one at 0.3 holding the half mix.
  g.stops[0].midpoint = 0.3f;
  const auto expanded = g.expanded_stops();
  ASSERT_EQ(expanded.size(), 3u);
  EXPECT_FLOAT_EQ(expanded[1].offset, 0.3f);
  EXPECT_EQ(expanded[1].color, Color::rgb(0.5f, 0.5f, 0.5f));
  // So near to 0.5 the midpoint counts as centred and adds no stop.
  g.stops[0].midpoint = 0.5005f;
  EXPECT_EQ(g.expanded_stops().size(), 2u);
  EXPECT_EQ(g.display_stops().size(), 2u);  // RGB segments are not densified
  // Shared offsets, no stops, one stop.
  const Gradient step{GradientKind::linear,
                      {GradientStop::make(0.5f, Color::rgb(1, 0, 0)), GradientStop::make(0.5f, Color::rgb(0, 0, 1))}};
  // At an offset shared by two stops the first one wins; just past it the last one does.
  EXPECT_EQ(step.sample(0.5f).color, Color::rgb(1, 0, 0));
  EXPECT_EQ(step.sample(0.6f).color, Color::rgb(0, 0, 1));
  // Without stops the sample is black. A single stop gives its colour and opacity at every
  // position, on both sides of its offset.
  EXPECT_EQ(Gradient{}.sample(0.3f).color, Color::rgb(0, 0, 0));
  const Gradient one{GradientKind::radial, {GradientStop{0.4f, Color::gray(0.2f), 0.5f, 0.5f, std::nullopt}}};
  EXPECT_EQ(one.sample(0.0f), (RampEntry{0.0f, Color::gray(0.2f), 0.5f}));
  EXPECT_EQ(one.sample(0.9f), (RampEntry{0.9f, Color::gray(0.2f), 0.5f}));
  // Opacity follows the biased position too.
  Gradient fade = Gradient::default_gradient();
  fade.stops[1].opacity = 0.0f;
  EXPECT_FLOAT_EQ(fade.sample(0.5f).opacity, 0.5f);
}

// Sixteen steps make 17 stops, both ends included, so stop 8 lies at 0.5 and holds the half mix of
// the inks.
TEST_F(PlainSettings, CmykRampsAreFollowedInSixteenSteps) {
  const Gradient g{GradientKind::linear,
                   {GradientStop::make(0, Color::cmyk(1, 0, 0, 0)), GradientStop::make(1, Color::cmyk(0, 0, 0, 1))}};
  const auto ramp = g.display_stops();
  ASSERT_EQ(ramp.size(), 17u);
  for (std::size_t j = 0; j < ramp.size(); ++j) EXPECT_FLOAT_EQ(ramp[j].offset, static_cast<float>(j) / 16.0f);
  EXPECT_EQ(ramp[8].color, Color::cmyk(0.5f, 0, 0, 0.5f));
}

TEST(ManagedConversions, FollowTheActiveSettings) {
  // Chosen so that display RGB differs from the stored numbers; under plain sRGB the tests for red
  // would prove nothing.
  ASSERT_TRUE(set_active({std::string(k_adobe_rgb_space), std::string(k_generic_cmyk_space), true,
                          Intent::relative_colorimetric}));
  const auto cms = active();
  const Color red = Color::rgb(1, 0, 0);
  EXPECT_EQ(red.to_rgb(), cms->display_rgb(red));
  EXPECT_NE(red.to_rgb(), (Float3{1, 0, 0}));  // Adobe red lies outside sRGB
  const Color ink = Color::cmyk(0.2f, 0.4f, 0.1f, 0.3f);
  EXPECT_EQ(ink.to_rgb(), generic::shared()->to_srgb({0.2f, 0.4f, 0.1f, 0.3f}, false));
  EXPECT_EQ(ink.to_lab(), generic::shared()->to_lab_rel({0.2f, 0.4f, 0.1f, 0.3f}));
  EXPECT_EQ(red.to_cmyk_managed(Intent::perceptual), cms->to_cmyk(red, Intent::perceptual));
  // Grey skips the profile and goes straight to black ink, so 0.25 is kept exactly.
  EXPECT_EQ(Color::gray(0.25f).to_cmyk_managed(Intent::perceptual), (std::array<float, 4>{0, 0, 0, 0.25f}));
}

// An independent check: both engines convert the same profile bytes over a grid, and the largest
// difference must stay within a bound.
TEST(ManagedConversions, AgreeWithLittleCmsOnTheSameProfiles) {
  ASSERT_TRUE(set_active({std::string(k_adobe_rgb_space), std::string(k_fogra39_space), false,
                          Intent::relative_colorimetric}));
  const auto cms = active();
  // Must hold before the ICC profile is taken from `icc` below.
  ASSERT_EQ(cms->cmyk().kind, CmykSpaceKind::icc);
  const auto open = [](const cms::Profile& p) { return cms::testing::lcms_open(*p.to_bytes()); };
  const auto srgb = open(cms::builtin::srgb());
  const auto rgb = open(*cms->rgb()->profile());
  const auto cmyk = open(*cms->cmyk().icc->profile());
  // NOOPTIMIZE keeps LittleCMS from swapping the profile's steps for a precalculated
  // approximation, whose error would count against the results.
  const cms::testing::LcmsTransform rgb_to(cmsCreateTransform(rgb.get(), TYPE_RGB_FLT, srgb.get(), TYPE_RGB_FLT,
                                                              INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE));
  const cms::testing::LcmsTransform cmyk_to(cmsCreateTransform(cmyk.get(), TYPE_CMYK_FLT, srgb.get(), TYPE_RGB_FLT,
                                                               INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE));
  ASSERT_TRUE(rgb_to && cmyk_to);
  // Both sides are clipped before comparing, so differences outside the displayable range do not
  // count.
  const auto clip = [](float x) { return std::fmin(std::fmax(x, 0.0f), 1.0f); };
  float rgb_worst = 0, cmyk_worst = 0;
  for (int i = 0; i <= 4; ++i)
    for (int j = 0; j <= 4; ++j)
      for (int k = 0; k <= 4; ++k) {
        // Five levels per channel give 125 RGB colours and, with the black loop inside, 625 CMYK
        // colours.
        const float v[3] = {i / 4.0f, j / 4.0f, k / 4.0f};
        float want[3];
        cmsDoTransform(rgb_to.get(), v, want, 1);
        const Float3 got = Color::rgb(v[0], v[1], v[2]).to_rgb();
        for (int c = 0; c < 3; ++c) rgb_worst = std::fmax(rgb_worst, std::fabs(clip(got[c]) - clip(want[c])));
        for (int l = 0; l <= 4; ++l) {
          const float ink[4] = {v[0], v[1], v[2], l / 4.0f};
          // LittleCMS takes floating-point CMYK in percent, 0..100, while Color uses 0..1.
          const float lcms_ink[4] = {ink[0] * 100, ink[1] * 100, ink[2] * 100, ink[3] * 100};
          Float3 theirs{};
          cmsDoTransform(cmyk_to.get(), lcms_ink, theirs.data(), 1);
          const Float3 ours = Color::cmyk(ink[0], ink[1], ink[2], ink[3]).to_rgb();
          // Measured as a visible colour difference, not per channel as for RGB.
          cmyk_worst = std::fmax(cmyk_worst, delta_e2000(srgb_to_lab(ours), srgb_to_lab(theirs)));
        }
      }
  std::printf("display RGB through the settings vs LittleCMS: Adobe RGB %.2e, FOGRA39 CMYK %.3f ΔE2000\n", rgb_worst,
              cmyk_worst);
  EXPECT_LT(rgb_worst, 2e-5f);
  EXPECT_LT(cmyk_worst, 0.3f);
}

}  // namespace
}  // namespace vt::color
