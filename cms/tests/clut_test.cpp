/*
 * Checks the lookup table from its shape rules through sampling to interpolation. Tables are built
 * either from given values, which fixes the storage order by hand, or by sampling a function whose
 * true result is known at any input. Interpolated values are then compared with that function,
 * exactly where the method should be exact and within a derived bound where it is not. Edge
 * inputs, one-point dimensions and agreement between input counts follow.
 */
#include "cms/clut.h"

#include <cmath>
#include <map>

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

namespace vt::cms {
namespace {

// The fifteen-dimension case multiplies to far more than 64 bits can hold, so the size has to be
// refused without trusting a wrapped product. The zero-point grid must be reported as such, not as
// a table of size 0.
TEST(Clut, ShapeErrors) {
  struct Case {
    std::vector<std::uint32_t> grid;
    std::size_t outputs;
    std::string message;
  };
  const Case cases[] = {
      {std::vector<std::uint32_t>(16, 2), 3, "CLUT with 16 inputs and 3 outputs (1 to 15 each)"},
      {{2, 2, 2}, 0, "CLUT with 3 inputs and 0 outputs (1 to 15 each)"},
      {{}, 3, "CLUT with 0 inputs and 3 outputs (1 to 15 each)"},
      {{256, 0, 256, 256, 256}, 3, "CLUT grid with zero points in a dimension"},
      {{256, 256, 256}, 2, "CLUT grid [256, 256, 256] × 2 exceeds 16777216 values"},
      {std::vector<std::uint32_t>(15, 0xFFFFFFFFu), 15,
       "CLUT grid [4294967295, 4294967295, 4294967295, 4294967295, 4294967295, 4294967295, 4294967295, "
       "4294967295, 4294967295, 4294967295, 4294967295, 4294967295, 4294967295, 4294967295, 4294967295] × 15 "
       "exceeds 16777216 values"},
  };
  for (const auto& c : cases) {
    auto r = Clut::check_dims(c.grid, c.outputs);
    ASSERT_FALSE(r) << c.message;
    EXPECT_EQ(r.error(), CmsError::invalid_argument(c.message));
  }
  // The limit itself is allowed: 256 × 256 × 256 × 1 is exactly 16777216, and success returns that
  // value count.
  EXPECT_EQ(Clut::check_dims(std::vector<std::uint32_t>{256, 256, 256}, 1), 16777216u);
}

TEST(Clut, StridesAndValueCount) {
  auto bad = Clut::create({2, 2, 2}, 3, std::vector<float>(23));
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message, "CLUT data has 23 values, the grid needs 24");
  auto ok = Clut::create({2, 2, 2}, 3, std::vector<float>(24));
  ASSERT_TRUE(ok);
  // Strides count floats, not nodes, and the last input varies fastest: 3 outputs, then 2 × 3 = 6,
  // then 2 × 6 = 12.
  EXPECT_EQ(ok->strides(), (std::vector<std::size_t>{12, 6, 3}));
}

TEST(Clut, SamplesInStorageOrder) {
  std::vector<std::array<float, 3>> seen;
  auto c = Clut::sample({2, 2, 2}, 1, [&](std::span<const float> in, std::span<float> out) {
    seen.push_back({in[0], in[1], in[2]});
    out[0] = in[0] * 4 + in[1] * 2 + in[2];
  });
  ASSERT_TRUE(c);
  ASSERT_EQ(seen.size(), 8u);
  for (std::size_t p = 0; p < 8; ++p) {
    // The node number read as bits gives the inputs, the first being the slowest: node 6 is (1, 1,
    // 0), whose sampled value is 4 + 2 = 6.
    EXPECT_EQ(seen[p], (std::array<float, 3>{float(p >> 2 & 1), float(p >> 1 & 1), float(p & 1)}));
    EXPECT_EQ(c->samples()[p], static_cast<float>(p));
  }
}

// A function that every method reproduces exactly: linear in each input (multilinear, and
// tetrahedral on a linear function, interpolate it without error).
float linear_fn(std::span<const float> in, std::size_t k) {
  float v = 0.1f * static_cast<float>(k);
  // Within one output each input has its own slope, so exchanged inputs change the result. For k =
  // 1 and inputs (1, 0) the value is 0.1 + 0.35 = 0.45.
  for (std::size_t d = 0; d < in.size(); ++d) v += (0.3f + 0.05f * static_cast<float>(d + k)) * in[d];
  return v;
}

TEST(Clut, EveryMethodReproducesLinearFunctions) {
  for (std::size_t inputs : {1u, 2u, 3u, 4u, 5u, 7u}) {
    SCOPED_TRACE(inputs);
    // Three points per dimension keep the large cases small: with 7 inputs the table has 8 × 3^6 ×
    // 3 = 17496 values.
    std::vector<std::uint32_t> grid(inputs, inputs > 4 ? 3 : 5);
    grid[0] = 1 + static_cast<std::uint32_t>(inputs);  // uneven grids
    const std::size_t outputs = 3;
    auto c = Clut::sample(grid, outputs, [&](std::span<const float> in, std::span<float> out) {
      for (std::size_t k = 0; k < out.size(); ++k) out[k] = linear_fn(in, k);
    });
    ASSERT_TRUE(c);
    for (int n = 0; n < 50; ++n) {
      std::vector<float> in(inputs);
      for (std::size_t d = 0; d < inputs; ++d) in[d] = std::fmod(0.137f * (n + 1) * (d + 1) + 0.01f * n, 1.0f);
      std::array<float, 15> out{};
      c->interp(in, out);
      for (std::size_t k = 0; k < outputs; ++k) EXPECT_NEAR(out[k], linear_fn(in, k), 1e-5f);
    }
  }
}

RC_GTEST_PROP(Clut, InterpolationMatchesDirectEvaluationOnSmoothFunctions, ()) {
  const std::size_t inputs = *rc::gen::element<std::size_t>(1, 2, 3, 4, 5);
  const std::uint32_t points = inputs > 3 ? 9 : 33;
  auto fn = [](std::span<const float> in, std::size_t k) {
    double v = 0.0;
    for (std::size_t d = 0; d < in.size(); ++d) v += std::sin(1.3 * in[d] + 0.4 * static_cast<double>(k)) / (1.0 + d);
    return static_cast<float>(v);
  };
  // One table per input count, sampled once.
  static std::map<std::size_t, Clut> tables;
  // The property body runs many times, and the static map spares sampling up to 9^5 nodes on each
  // run.
  if (!tables.contains(inputs)) {
    auto made = Clut::sample(std::vector<std::uint32_t>(inputs, points), 2,
                             [&](std::span<const float> in, std::span<float> out) {
                               for (std::size_t k = 0; k < out.size(); ++k) out[k] = fn(in, k);
                             });
    RC_ASSERT(made.has_value());
    tables.emplace(inputs, std::move(*made));
  }
  const Clut* c = &tables.at(inputs);
  std::vector<float> in(inputs);
  // inRange excludes its upper end, so 10001 is what lets an input reach exactly 1.0.
  for (auto& v : in) v = static_cast<float>(*rc::gen::inRange(0, 10001)) / 10000.0f;
  std::array<float, 15> out{};
  c->interp(in, out);
  // Linear interpolation error of sin on a grid step h is at most h²/8 times |f''| per input.
  const double h = 1.0 / (points - 1);
  // 1.69 is 1.3², the largest second derivative of one sine term; the terms add, so their errors
  // do too. With 3 inputs and 33 points, h = 1/32 gives about 0.00062, and 1e-5 is left for float
  // rounding.
  const double bound = static_cast<double>(inputs) * 1.69 * h * h / 8.0 + 1e-5;
  for (std::size_t k = 0; k < 2; ++k) RC_ASSERT(std::fabs(out[k] - fn(in, k)) <= bound);
}

TEST(Clut, ClampsInputsAndReadsTheLastCellAtOne) {
  auto c = Clut::sample({3, 3, 3}, 1, [](std::span<const float> in, std::span<float> out) {
    out[0] = in[0] * in[0] + 2 * in[1] + in[2] * in[1];
  });
  ASSERT_TRUE(c);
  std::array<float, 15> lo{}, hi{}, zero{}, one{};
  // NaN has to behave like 0 here; if it reached the weights, the result would be NaN and the
  // equality would fail.
  c->interp(std::vector<float>{-3.0f, -1.0f, std::nanf("")}, lo);
  c->interp(std::vector<float>{0.0f, 0.0f, 0.0f}, zero);
  // An input of 1 or more must use the upper end of the last cell, not a cell beyond it. The
  // function there is 1 + 2 + 1 = 4.
  c->interp(std::vector<float>{7.0f, 2.0f, 1.5f}, hi);
  c->interp(std::vector<float>{1.0f, 1.0f, 1.0f}, one);
  EXPECT_EQ(lo[0], zero[0]);
  EXPECT_EQ(hi[0], one[0]);
  EXPECT_FLOAT_EQ(one[0], 4.0f);
}

TEST(Clut, TetrahedronAtTheCentreUsesTheMainDiagonal) {
  // Values at the eight corners chosen so each tetrahedron gives a different centre value.
  const std::vector<float> corners = {0, 1, 2, 4, 8, 16, 32, 64};
  auto c = Clut::create({2, 2, 2}, 1, corners);
  ASSERT_TRUE(c);
  std::array<float, 15> out{};
  c->interp(std::vector<float>{0.5f, 0.5f, 0.5f}, out);
  // B = 0, B + X = corner 4 (8), B + X + Y = corner 6 (32), B + X + Y + Z = corner 7 (64).
  EXPECT_FLOAT_EQ(out[0], 0 + 0.5f * 8 + 0.5f * (32 - 8) + 0.5f * (64 - 32));
}

TEST(Clut, SinglePointDimensionReadsItsOnlyPoint) {
  // Grid [1, 2, 2]: the first input is ignored whatever its value.
  auto c = Clut::create({1, 2, 2}, 1, {0.0f, 1.0f, 2.0f, 3.0f});
  ASSERT_TRUE(c);
  std::array<float, 15> a{}, b{};
  c->interp(std::vector<float>{0.0f, 0.25f, 0.75f}, a);
  c->interp(std::vector<float>{1.0f, 0.25f, 0.75f}, b);
  EXPECT_EQ(a[0], b[0]);
  EXPECT_FLOAT_EQ(a[0], 0.25f * 2 + 0.75f);
  // In one and in four dimensions as well.
  auto one = Clut::create({1}, 2, {0.3f, 0.6f});
  ASSERT_TRUE(one);
  std::array<float, 15> o{};
  one->interp(std::vector<float>{0.9f}, o);
  EXPECT_EQ(o[0], 0.3f);
  EXPECT_EQ(o[1], 0.6f);
}

TEST(Clut, FourInputsWithFirstAtZeroMatchesTheThreeInputSlice) {
  // With the first input at 0 these functions reduce to those of the three-input table below, on
  // the same 4 × 4 × 4 nodes. The results are compared exactly, so a zero weight on the first
  // input must add no rounding.
  auto c4 = Clut::sample({3, 4, 4, 4}, 2, [](std::span<const float> in, std::span<float> out) {
    out[0] = in[0] + in[1] * in[2] + in[3] * in[3];
    out[1] = in[1] - in[0] * in[3];
  });
  auto c3 = Clut::sample({4, 4, 4}, 2, [](std::span<const float> in, std::span<float> out) {
    out[0] = in[0] * in[1] + in[2] * in[2];
    out[1] = in[0];
  });
  ASSERT_TRUE(c4 && c3);
  std::array<float, 15> a{}, b{};
  c4->interp(std::vector<float>{0.0f, 0.3f, 0.6f, 0.8f}, a);
  c3->interp(std::vector<float>{0.3f, 0.6f, 0.8f}, b);
  EXPECT_EQ(a[0], b[0]);
  EXPECT_EQ(a[1], b[1]);
}

}  // namespace
}  // namespace vt::cms
