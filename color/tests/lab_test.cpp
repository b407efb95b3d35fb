/*
 * Tests the Lab arithmetic: ΔE2000, the conversions between Lab, XYZ and sRGB, the sRGB transfer
 * curves, and hue and chroma. Published pairs and hand-computed values pin down exact points,
 * mostly where a formula changes branch. Randomly drawn colours then check properties that hold
 * across the range, such as symmetry and the round trip through XYZ.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include "color/lab.h"

namespace vt::color {
namespace {

struct DeltaCase {
  Lab first, second;
  double expected;
};

// The 34 pairs published with the reference CIEDE2000 implementation notes (Sharma, Wu and Dalal),
// which probe the hue wrap-around, the mean-hue rule and the blue-region rotation.
constexpr DeltaCase k_sharma[] = {
    {{50.0000f, 2.6772f, -79.7751f}, {50.0000f, 0.0000f, -82.7485f}, 2.0425},
    {{50.0000f, 3.1571f, -77.2803f}, {50.0000f, 0.0000f, -82.7485f}, 2.8615},
    {{50.0000f, 2.8361f, -74.0200f}, {50.0000f, 0.0000f, -82.7485f}, 3.4412},
    {{50.0000f, -1.3802f, -84.2814f}, {50.0000f, 0.0000f, -82.7485f}, 1.0000},
    {{50.0000f, -1.1848f, -84.8006f}, {50.0000f, 0.0000f, -82.7485f}, 1.0000},
    {{50.0000f, -0.9009f, -85.5211f}, {50.0000f, 0.0000f, -82.7485f}, 1.0000},
    {{50.0000f, 0.0000f, 0.0000f}, {50.0000f, -1.0000f, 2.0000f}, 2.3669},
    {{50.0000f, -1.0000f, 2.0000f}, {50.0000f, 0.0000f, 0.0000f}, 2.3669},
    {{50.0000f, 2.4900f, -0.0010f}, {50.0000f, -2.4900f, 0.0009f}, 7.1792},
    {{50.0000f, 2.4900f, -0.0010f}, {50.0000f, -2.4900f, 0.0010f}, 7.1792},
    {{50.0000f, 2.4900f, -0.0010f}, {50.0000f, -2.4900f, 0.0011f}, 7.2195},
    {{50.0000f, 2.4900f, -0.0010f}, {50.0000f, -2.4900f, 0.0012f}, 7.2195},
    {{50.0000f, -0.0010f, 2.4900f}, {50.0000f, 0.0009f, -2.4900f}, 4.8045},
    {{50.0000f, -0.0010f, 2.4900f}, {50.0000f, 0.0010f, -2.4900f}, 4.8045},
    {{50.0000f, -0.0010f, 2.4900f}, {50.0000f, 0.0011f, -2.4900f}, 4.7461},
    {{50.0000f, 2.5000f, 0.0000f}, {50.0000f, 0.0000f, -2.5000f}, 4.3065},
    {{50.0000f, 2.5000f, 0.0000f}, {73.0000f, 25.0000f, -18.0000f}, 27.1492},
    {{50.0000f, 2.5000f, 0.0000f}, {61.0000f, -5.0000f, 29.0000f}, 22.8977},
    {{50.0000f, 2.5000f, 0.0000f}, {56.0000f, -27.0000f, -3.0000f}, 31.9030},
    {{50.0000f, 2.5000f, 0.0000f}, {58.0000f, 24.0000f, 15.0000f}, 19.4535},
    {{50.0000f, 2.5000f, 0.0000f}, {50.0000f, 3.1736f, 0.5854f}, 1.0000},
    {{50.0000f, 2.5000f, 0.0000f}, {50.0000f, 3.2972f, 0.0000f}, 1.0000},
    {{50.0000f, 2.5000f, 0.0000f}, {50.0000f, 1.8634f, 0.5757f}, 1.0000},
    {{50.0000f, 2.5000f, 0.0000f}, {50.0000f, 3.2592f, 0.3350f}, 1.0000},
    {{60.2574f, -34.0099f, 36.2677f}, {60.4626f, -34.1751f, 39.4387f}, 1.2644},
    {{63.0109f, -31.0961f, -5.8663f}, {62.8187f, -29.7946f, -4.0864f}, 1.2630},
    {{61.2901f, 3.7196f, -5.3901f}, {61.4292f, 2.2480f, -4.9620f}, 1.8731},
    {{35.0831f, -44.1164f, 3.7933f}, {35.0232f, -40.0716f, 1.5901f}, 1.8645},
    {{22.7233f, 20.0904f, -46.6940f}, {23.0331f, 14.9730f, -42.5619f}, 2.0373},
    {{36.4612f, 47.8580f, 18.3852f}, {36.2715f, 50.5065f, 21.2231f}, 1.4146},
    {{90.8027f, -2.0831f, 1.4410f}, {91.1528f, -1.6435f, 0.0447f}, 1.4441},
    {{90.9257f, -0.5406f, -0.9208f}, {88.6381f, -0.8985f, -0.7239f}, 1.5381},
    {{6.7747f, -0.2908f, -2.4247f}, {5.8714f, -0.0985f, -2.2286f}, 0.6377},
    {{2.0776f, 0.0795f, -1.1350f}, {0.9033f, -0.0636f, -0.5514f}, 0.9082},
};

// Near-identical rows are there to catch a wrong branch. With b at 0.0010 the two hues lie 180
// degrees apart, and at 0.0011 slightly more, so the mean hue changes side and the result jumps
// from 7.1792 to 7.2195.
TEST(LabTest, DeltaE2000MatchesThePublishedPairs) {
  for (const auto& c : k_sharma) {
    SCOPED_TRACE(testing::Message() << c.first.l << "," << c.first.a << "," << c.first.b << " / "
                                    << c.second.l << "," << c.second.a << "," << c.second.b);
    // The published values have four decimals.
    EXPECT_NEAR(delta_e2000(c.first, c.second), c.expected, 5e-5);
    EXPECT_NEAR(delta_e2000(c.second, c.first), c.expected, 5e-5);
  }
}

// Draws whole thousandths and divides, which keeps the values finite. The upper bound of inRange
// is excluded, so L ends at 99.999 and a and b at 127.999. Dereferencing a generator works only
// while a property is running, so plain tests cannot call this.
Lab any_lab() {
  return {*rc::gen::inRange(0, 100000) / 1000.0f, *rc::gen::inRange(-128000, 128000) / 1000.0f,
          *rc::gen::inRange(-128000, 128000) / 1000.0f};
}

RC_GTEST_PROP(LabProperty, DeltaE2000IsZeroForEqualColoursAndSymmetric, ()) {
  const Lab x = any_lab();
  const Lab y = any_lab();
  RC_ASSERT(delta_e2000(x, x) == 0.0f);
  // The comparison is exact, so swapping the colours must not change even the last bit of the
  // float result.
  RC_ASSERT(delta_e2000(x, y) == delta_e2000(y, x));
  RC_ASSERT(delta_e2000(x, y) >= 0.0f);
}

RC_GTEST_PROP(LabProperty, XyzRoundTripsThroughLab, ()) {
  const Lab lab = any_lab();
  const Lab back = xyz_to_lab(lab_to_xyz(lab));
  // L scales the cube-root terms by 116, but a and b scale their differences by 500 and 200, which
  // magnifies rounding. Hence the wider limits on a and b.
  RC_ASSERT(std::abs(back.l - lab.l) < 2e-3f);
  RC_ASSERT(std::abs(back.a - lab.a) < 5e-3f);
  RC_ASSERT(std::abs(back.b - lab.b) < 5e-3f);
}

TEST(LabTest, SrgbEndsSnapExactlyAndOutOfGamutClamps) {
  // Exact equality is intended: matrix rounding must not leave white at a value such as 0.99999.
  EXPECT_EQ(lab_to_srgb({100, 0, 0}), (Float3{1, 1, 1}));
  EXPECT_EQ(lab_to_srgb({0, 0, 0}), (Float3{0, 0, 0}));
  // Beyond every primary: a strongly saturated green and a blue XYZ outside the gamut.
  for (const Float3& xyz : {Float3{0.1f, 0.9f, 0.0f}, Float3{0.5f, 0.2f, 3.0f}, Float3{-1, -1, -1}}) {
    for (const float c : xyz_to_srgb(xyz)) {
      EXPECT_GE(c, 0.0f);
      EXPECT_LE(c, 1.0f);
    }
  }
  // The green component lands above 1 before clamping, so it must come out as exactly 1.
  EXPECT_EQ(xyz_to_srgb({0.1f, 0.9f, 0.0f})[1], 1.0f);

  const Lab white = srgb_to_lab({1, 1, 1});
  EXPECT_NEAR(white.l, 100.0f, 1e-3f);
  EXPECT_NEAR(white.a, 0.0f, 1e-2f);
  EXPECT_NEAR(white.b, 0.0f, 1e-2f);
  // A mid grey and a saturated colour survive sRGB → Lab → sRGB.
  for (const Float3& rgb : {Float3{0.5f, 0.5f, 0.5f}, Float3{0.9f, 0.2f, 0.1f}}) {
    const Float3 back = lab_to_srgb(srgb_to_lab(rgb));
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(back[i], rgb[i], 1e-4f);
  }
}

TEST(LabTest, TransferCurvesTakeTheLinearBranchAtTheirThresholds) {
  // Both thresholds belong to the linear side. Exact comparison proves it, because the power
  // formula gives a slightly different value there.
  EXPECT_EQ(srgb_to_linear(0.04045f), 0.04045f / 12.92f);
  EXPECT_EQ(linear_to_srgb(0.0031308f), 12.92f * 0.0031308f);
  EXPECT_NEAR(srgb_to_linear(0.5f), 0.2140411f, 1e-6f);
  EXPECT_NEAR(linear_to_srgb(0.2140411f), 0.5f, 1e-6f);
  EXPECT_EQ(srgb_linear({0, 1, 0.04045f}), (Float3{0.0f, 1.0f, 0.04045f / 12.92f}));
  // sRGB to Lab does not clamp: a component above 1 lands above the white.
  EXPECT_GT(srgb_to_lab({1.2f, 1.2f, 1.2f}).l, 100.0f);
}

TEST(LabTest, HueAndChroma) {
  // The angle of (0, -10) is -90 degrees, which is shifted by 360 to 270.
  EXPECT_FLOAT_EQ((Lab{50, 0, -10}).hue(), 270.0f);
  // A neutral colour has no direction, and its hue is defined as 0.
  EXPECT_EQ((Lab{50, 0, 0}).hue(), 0.0f);
  EXPECT_FLOAT_EQ((Lab{50, -3, 0}).hue(), 180.0f);
  // A hue a hair below zero must not come out as 360.
  const float tiny = (Lab{50, 1, -1e-7f}).hue();
  EXPECT_GE(tiny, 0.0f);
  EXPECT_LT(tiny, 360.0f);
  EXPECT_FLOAT_EQ((Lab{50, 3, 4}).chroma(), 5.0f);
  const Lab lch = Lab::from_lch(40, 5, 90);
  EXPECT_EQ(lch.l, 40.0f);
  // The cosine of 90 degrees is not exactly zero in floating point, so a is compared with a
  // tolerance.
  EXPECT_NEAR(lch.a, 0.0f, 1e-6f);
  EXPECT_NEAR(lch.b, 5.0f, 1e-6f);
  EXPECT_NEAR(Lab::from_lch(40, 5, 233).hue(), 233.0f, 1e-4f);
}

TEST(LabTest, LightnessBelowTheThresholdIsLinear) {
  // L = 8 is where the linear and cubic formulas meet, both near 0.008856. At L = 50 the cubic one
  // applies: (50 + 16) / 116 cubed is about 0.184.
  EXPECT_FLOAT_EQ(lab_to_xyz({8, 0, 0})[1], 8.0f / k_lab_kappa);
  EXPECT_FLOAT_EQ(lab_to_xyz({50, 0, 0})[1], std::pow(66.0f / 116.0f, 3.0f));
  const Float3 white = lab_to_xyz({100, 0, 0});
  for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(white[i], k_d50_white[i]);
  // The two matrices are inverses of each other.
  const Float3 v{0.3f, 0.6f, 0.2f};
  // The right-hand product runs first, from linear sRGB to XYZ, and the outer one goes back.
  const Float3 back = mat_mul(k_xyz_to_linear_srgb, mat_mul(k_linear_srgb_to_xyz, v));
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(back[i], v[i], 1e-5f);
}

}  // namespace
}  // namespace vt::color
