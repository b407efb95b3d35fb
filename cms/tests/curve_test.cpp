/*
 * Checks tone curves forwards and backwards. Forward evaluation of parametric and tabulated curves
 * is compared with Little CMS and with hand-written formulas, including negative, out-of-range and
 * NaN inputs. Inversion is tested along its three routes: closed forms, bisection where no closed
 * form exists, and searching a table. The prepared inverter must give the same answers as single
 * inversions, and a property test sends random rising tables through both directions.
 */
#include "cms/curve.h"

#include <cmath>

#include <gtest/gtest.h>
#include <lcms2.h>
#include <rapidcheck/gtest.h>

namespace vt::cms {
namespace {

using P = std::array<double, 7>;

// sRGB's transfer function as ICC type 3, and a type 4 curve with every parameter in use.
constexpr P srgb = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045, 0, 0};
// The order is g, a, b, c, d, e, f, with e added above d and f below it. At d = 0.1 both branches
// give about 0.0459: 0.03 + 0.0159, and 0.19^2.2 + 0.02.
constexpr P type4 = {2.2, 0.9, 0.1, 0.3, 0.1, 0.02, 0.0159};  // continuous at d

// Parameters a case does not list are zero through aggregate initialisation.
struct ParaCase {
  std::uint16_t type;
  P params;
};
constexpr ParaCase k_para[] = {
    {0, {2.2}},
    {1, {1.8, 1.1, -0.1}},
    {2, {2.0, 0.9, 0.05, 0.1}},
    {3, srgb},
    {4, type4},
};

TEST(Curve, ParametricMatchesReferenceEngine) {
  for (const auto& c : k_para) {
    SCOPED_TRACE(c.type);
    // The reference engine numbers the ICC types from 1.
    cmsToneCurve* ref = cmsBuildParametricToneCurve(nullptr, c.type + 1, c.params.data());
    ASSERT_NE(ref, nullptr);
    const Curve ours = Curve::parametric(c.type, c.params);
    for (int i = 0; i <= 100; ++i) {
      const double x = i / 100.0;
      EXPECT_NEAR(ours.eval64(x), cmsEvalToneCurveFloat(ref, static_cast<float>(x)), 2e-6) << x;
    }
    cmsFreeToneCurve(ref);
  }
}

TEST(Curve, TableMatchesReferenceEngine) {
  const std::vector<float> t = {0.0f, 0.02f, 0.1f, 0.3f, 0.55f, 0.8f, 1.0f};
  cmsToneCurve* ref = cmsBuildTabulatedToneCurveFloat(nullptr, static_cast<cmsUInt32Number>(t.size()), t.data());
  ASSERT_NE(ref, nullptr);
  const Curve ours = Curve::table(t);
  // Sixty steps over six table intervals test every node, at each tenth step, as well as points
  // between them.
  for (int i = 0; i <= 60; ++i) {
    const double x = i / 60.0;
    EXPECT_NEAR(ours.eval64(x), cmsEvalToneCurveFloat(ref, static_cast<float>(x)), 1e-6) << x;
  }
  cmsFreeToneCurve(ref);
}

TEST(Curve, ClosedForms) {
  // A pure gamma is extended as an odd function, since pow of a negative base with a fractional
  // exponent would be NaN.
  EXPECT_DOUBLE_EQ(Curve::gamma(2.2).eval64(-0.5), -std::pow(0.5, 2.2));
  EXPECT_DOUBLE_EQ(Curve::gamma(2.2).eval64(0.5), std::pow(0.5, 2.2));
  // Type 3 with b = d = 0 is odd; with b or d set, a negative input below d is linear.
  const P odd = {2.0, 1.0, 0.0, 0.5, 0.0, 0, 0};
  EXPECT_DOUBLE_EQ(curve::para(3, odd, -0.5), -curve::para(3, odd, 0.5));
  EXPECT_DOUBLE_EQ(curve::para(3, srgb, -0.5), -0.5 / 12.92);
  EXPECT_DOUBLE_EQ(curve::para(3, srgb, 0.5), std::pow((0.5 + 0.055) / 1.055, 2.4));
  // Types above 4 evaluate as type 4.
  EXPECT_DOUBLE_EQ(curve::para(7, type4, 0.3), curve::para(4, type4, 0.3));
  EXPECT_DOUBLE_EQ(curve::para(4, type4, 0.05), 0.3 * 0.05 + 0.0159);
  // Types 1 and 2 below -b/a, and with a = 0.
  EXPECT_DOUBLE_EQ(curve::para(1, {1.8, 1.0, -0.2}, 0.1), 0.0);
  // The threshold -b/a is 0.2, so 0.1 lies on the flat part, which for type 2 has the height c.
  EXPECT_DOUBLE_EQ(curve::para(2, {1.8, 1.0, -0.2, 0.3}, 0.1), 0.3);
  // With a = 0 there is no threshold to compute, and the constant c is the result; the power term
  // 0.5^1.8 is not added.
  EXPECT_DOUBLE_EQ(curve::para(2, {1.8, 0.0, 0.5, 0.3}, 0.9), 0.3);
}

TEST(Curve, SmallTablesAndClamping) {
  const Curve empty = Curve::table({});
  // Table values are floats, so even the identity of an empty table returns 0.3 rounded to float,
  // and comparing with the double 0.3 would fail.
  EXPECT_EQ(empty.eval64(0.3), static_cast<double>(0.3f));
  EXPECT_EQ(empty.eval_inverse64(0.3), static_cast<double>(0.3f));
  const Curve one = Curve::table({0.7f});
  EXPECT_EQ(one.eval64(0.1), static_cast<double>(0.7f));
  // A single entry is constant and cannot be inverted; the input comes back instead of an
  // arbitrary position.
  EXPECT_EQ(one.eval_inverse64(0.3), static_cast<double>(0.3f));
  const Curve t = Curve::table({0.2f, 0.4f, 0.9f});
  EXPECT_EQ(t.eval64(-1.0), static_cast<double>(0.2f));
  EXPECT_EQ(t.eval64(2.0), static_cast<double>(0.9f));
  EXPECT_EQ(t.eval64(1.0), static_cast<double>(0.9f));
  EXPECT_EQ(t.eval64(std::nan("")), static_cast<double>(0.2f));
}

TEST(Curve, SamplesAtEvenlySpacedInputs) {
  const Curve g = Curve::gamma(2.0);
  EXPECT_EQ(g.sample(0), std::vector<float>{});
  // One sample has no spacing to divide by, so it is taken at 0. Otherwise sample i of n lies at i
  // / (n - 1), which gives 0, 0.5 and 1 for three.
  EXPECT_EQ(g.sample(1), std::vector<float>{0.0f});
  EXPECT_EQ(g.sample(3), (std::vector<float>{0.0f, 0.25f, 1.0f}));
  EXPECT_EQ(Curve::gamma(-1.0).sample(2)[1], 1.0f);  // not clamped: 1^-1
  EXPECT_EQ(Curve::table({0.0f, 2.0f}).sample(2)[1], 2.0f);
}

TEST(Curve, IdentityTest) {
  struct Case {
    const char* name;
    Curve curve;
    bool identity;
  };
  std::vector<float> near_line(256);
  for (std::size_t i = 0; i < near_line.size(); ++i)
    near_line[i] = static_cast<float>(i / 255.0 + (i % 2 ? 0.9 : -0.9) / 65535.0);
  std::vector<float> off_line = near_line;
  // Entry 17 already lies 0.9/65535 above the line, so this puts it 2.9/65535 away and one bad
  // entry must be enough to reject the table.
  off_line[17] += 2.0f / 65535.0f;
  const Case cases[] = {
      {"identity", Curve::identity(), true},
      {"gamma 1 + 1e-10", Curve::gamma(1.0000000001), true},
      {"gamma 1.001", Curve::gamma(1.001), false},
      {"type 0 g 1", Curve::parametric(0, {1.0}), true},
      {"type 1 g 1 a 1 b 0", Curve::parametric(1, {1.0, 1.0, 0.0}), false},
      {"table within 1/65535", Curve::table(near_line), true},
      {"table off by 2/65535", Curve::table(off_line), false},
      {"table with NaN", Curve::table({0.0f, std::nanf(""), 1.0f}), false},
      {"one entry", Curve::table({0.3f}), true},
  };
  for (const auto& c : cases) EXPECT_EQ(c.curve.is_identity(), c.identity) << c.name;
}

TEST(Curve, ParametricInversesAreClosedForms) {
  for (const auto& c : k_para) {
    SCOPED_TRACE(c.type);
    const Curve curve = Curve::parametric(c.type, c.params);
    for (int i = 1; i < 100; ++i) {
      const double x = i / 100.0;
      const double y = curve.eval64(x);
      // Types 1 and 2 are flat below -b/a, where any input there is an answer.
      if (c.type == 1 && x < 0.1 / 1.1) continue;
      EXPECT_NEAR(curve.eval_inverse64(y), x, 1e-9) << x;
    }
  }
  // An empty result means there is no closed form: a = 0 or g = 0 makes the curve constant and
  // would lead to a division by zero.
  EXPECT_FALSE(curve::para_inverse(1, {2.0, 0.0, 0.5}, 0.5));
  EXPECT_FALSE(curve::para_inverse(0, {0.0}, 0.5));
  EXPECT_EQ(curve::para_inverse(2, {2.0, 1.0, -0.2, 0.3}, 0.2), 0.2);
  // Type 3 below the threshold is linear; c = 0 gives 0.
  EXPECT_NEAR(*curve::para_inverse(3, srgb, 0.002), 0.002 * 12.92, 1e-12);
  // With c = 0 the linear part is constant and has no slope to divide by.
  EXPECT_EQ(curve::para_inverse(3, {2.0, 1.0, 0.0, 0.0, 0.5, 0, 0}, 0.1), 0.0);
  // 0.03 is below the join at about 0.0459, so the linear branch is inverted, giving 0.047.
  EXPECT_NEAR(*curve::para_inverse(4, type4, 0.03), (0.03 - 0.0159) / 0.3, 1e-12);
}

TEST(Curve, ZeroGammaInversions) {
  EXPECT_EQ(Curve::gamma(0.0).eval_inverse64(0.37), 0.37);
  // A type 0 parametric with g = 0 has no closed form and is bisected: the curve is constant 1,
  // so everything below 1 bisects to the bottom.
  const double x = Curve::parametric(0, {0.0}).eval_inverse64(0.5);
  EXPECT_GE(x, 0.0);
  // Reaching 1e-15 from an interval of length 1 takes about 50 halvings, as 2^-50 is roughly
  // 9e-16.
  EXPECT_LE(x, 1e-15);
}

TEST(Curve, BisectsCurvesWithoutClosedForm) {
  // Type 4 with a = 0 has no closed inverse: 1 - x below 0.5, then flat at 0.5; it falls.
  const Curve falling = Curve::parametric(4, {1.0, 0.0, 0.5, -1.0, 0.5, 0.0, 1.0});
  // The search has to allow for the direction of the curve: 0.75 is 1 - 0.25, and assuming a
  // rising curve would discard the half that holds the answer.
  EXPECT_NEAR(falling.eval_inverse64(0.75), 0.25, 1e-12);
  // Rising: 0.5 x below 0.5, then flat at 0.5.
  const Curve rising = Curve::parametric(4, {1.0, 0.0, 0.5, 0.5, 0.5, 0.0, 0.0});
  EXPECT_NEAR(rising.eval_inverse64(0.1), 0.2, 1e-12);
  // Out of range, bisection stays inside 0..1.
  EXPECT_NEAR(rising.eval_inverse64(7.0), 1.0, 1e-12);
}

TEST(TableInverse, FlatRunsAtTheEnds) {
  const std::vector<float> starts_flat = {0.0f, 0.0f, 0.0f, 0.5f, 1.0f};
  // A flat start answers with its last index, 2 of 4, so the inverse joins the rising part without
  // a jump. A flat end answers with its first index for the same reason.
  EXPECT_FLOAT_EQ(curve::table_inverse(starts_flat, 0.0f), 0.5f);
  EXPECT_FLOAT_EQ(curve::table_inverse(starts_flat, -1.0f), 0.5f);
  const std::vector<float> ends_flat = {0.0f, 0.5f, 1.0f, 1.0f, 1.0f};
  EXPECT_FLOAT_EQ(curve::table_inverse(ends_flat, 1.0f), 0.5f);
  const std::vector<float> flat = {0.4f, 0.4f, 0.4f};
  EXPECT_FLOAT_EQ(curve::table_inverse(flat, 0.4f), 1.0f);
  EXPECT_FLOAT_EQ(curve::table_inverse(flat, 0.1f), 1.0f);
  // A fully flat table is both a low and a high run: at or below its value the answer is the last
  // position, above it the first.
  EXPECT_FLOAT_EQ(curve::table_inverse(flat, 0.5f), 0.0f);
  // Falling tables: beyond the high end (t[0]) is the end of the first run.
  const std::vector<float> falling = {1.0f, 1.0f, 0.5f, 0.0f};
  EXPECT_FLOAT_EQ(curve::table_inverse(falling, 1.0f), 1.0f / 3.0f);
  EXPECT_FLOAT_EQ(curve::table_inverse(falling, 0.0f), 1.0f);
  // 0.25 lies halfway between entries 2 and 3, hence 2.5 of 3 intervals.
  EXPECT_FLOAT_EQ(curve::table_inverse(falling, 0.25f), 2.5f / 3.0f);
  EXPECT_FLOAT_EQ(curve::table_inverse({{0.0f, 1.0f}}, 0.25f), 0.25f);
  EXPECT_EQ(curve::table_inverse({{0.3f}}, 0.25f), 0.25f);
}

TEST(TableInverse, ManyValuesAgreeWithSingleInversions) {
  std::vector<float> t(4096);
  for (std::size_t i = 0; i < t.size(); ++i) t[i] = std::pow(static_cast<float>(i) / 4095.0f, 2.2f);
  // Flattening the first entries gives the inverter a run at the low end to handle, not just a
  // strictly rising table.
  t[0] = t[1] = t[2] = 0.0f;
  const Curve c = Curve::table(t);
  const CurveInverter inv = c.inverse64_many();
  EXPECT_TRUE(inv.ends_precomputed);
  for (int i = -2; i <= 102; ++i) {
    const double y = i / 100.0;
    // Exact equality, also just outside 0..1: precomputing the ends may save work but must not
    // change any bit of the answer.
    EXPECT_EQ(inv.eval(y), c.eval_inverse64(y)) << y;
  }
  EXPECT_FALSE(Curve::gamma(2.0).inverse64_many().ends_precomputed);
  EXPECT_EQ(Curve::gamma(2.0).inverse64_many().eval(0.25), 0.5);
}

RC_GTEST_PROP(TableInverse, RoundTripsThroughRisingTables, (std::vector<std::uint16_t> steps)) {
  RC_PRE(steps.size() >= 2 && steps.size() < 300);
  // A strictly rising table built from positive increments.
  std::vector<float> t;
  double acc = 0.0;
  // The added 1 keeps each increment positive when the generated step is 0; a flat stretch would
  // have no unique inverse. Steps 0 and 1 accumulate to 1 and 3, which scale to 1/3 and 1.
  for (auto s : steps) t.push_back(static_cast<float>(acc += 1.0 + s));
  for (float& v : t) v = static_cast<float>(v / acc);
  const Curve c = Curve::table(t);
  const auto x = *rc::gen::inRange(0, 1001);
  const double xv = x / 1000.0;
  const double back = c.eval_inverse64(c.eval64(xv));
  RC_ASSERT(std::fabs(back - xv) < 2e-3);
}

}  // namespace
}  // namespace vt::cms
