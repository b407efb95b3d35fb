/*
 * Pins the edge results of the numeric helpers: casts, rounding, NaN-aware bounds and integer
 * arithmetic that reports overflow or stops at the limit. The functions are called independently,
 * mostly with values at or just past a type's range.
 */
#include "base/numeric.h"

#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

namespace vt::base {
namespace {

constexpr double k_inf = std::numeric_limits<double>::infinity();
constexpr double k_nan = std::numeric_limits<double>::quiet_NaN();

TEST(NumericTest, SaturatingCastsNeverLeaveTheRange) {
  struct Case {
    double in;
    std::int32_t i32;
    std::uint8_t u8;
    std::int64_t i64;
  };
  // Fractions are cut toward zero, NaN becomes 0 and values out of range stop at the nearest end,
  // so -2.9 gives -2 as signed and 0 as unsigned. 9.3e18 lies just past 2^63.
  const Case cases[] = {
      {0.0, 0, 0, 0},
      {2.9, 2, 2, 2},
      {-2.9, -2, 0, -2},
      {k_nan, 0, 0, 0},
      {k_inf, INT32_MAX, 255, INT64_MAX},
      {-k_inf, INT32_MIN, 0, INT64_MIN},
      {3e9, INT32_MAX, 255, 3000000000},
      {-3e9, INT32_MIN, 0, -3000000000},
      {9.3e18, INT32_MAX, 255, INT64_MAX},
      {300.0, 300, 255, 300},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(sat_cast<std::int32_t>(c.in), c.i32);
    EXPECT_EQ(sat_cast<std::uint8_t>(c.in), c.u8);
    EXPECT_EQ(sat_cast<std::int64_t>(c.in), c.i64);
  }
  EXPECT_EQ(sat_cast<std::uint64_t>(1.9e19), UINT64_MAX);
  EXPECT_EQ(sat_cast<std::int32_t>(float(k_nan)), 0);
}

TEST(NumericTest, RoundsHalfAwayFromZero) {
  EXPECT_EQ(round_half_away(2.5), 3.0);
  EXPECT_EQ(round_half_away(-2.5), -3.0);
  // This is the largest double below one half. Adding 0.5 and taking the floor would give 1,
  // because the sum rounds up.
  EXPECT_EQ(round_half_away(0.49999999999999994), 0.0);
  EXPECT_EQ(sat_round<int>(-0.5), -1);
  EXPECT_EQ(sat_round<int>(k_nan), 0);
}

TEST(NumericTest, MaxAndMinIgnoreNaN) {
  EXPECT_EQ(max_num(k_nan, 1.0), 1.0);
  EXPECT_EQ(max_num(1.0, k_nan), 1.0);
  EXPECT_EQ(min_num(k_nan, -1.0), -1.0);
  EXPECT_TRUE(std::isnan(max_num(k_nan, k_nan)));
  // NaN clamps to the lower bound. When the bounds cross, as in the last case, the lower one wins.
  EXPECT_EQ(clamp_num(k_nan, 0.0, 1.0), 0.0);
  EXPECT_EQ(clamp_num(5.0, 0.0, 1.0), 1.0);
  EXPECT_EQ(clamp_num(0.5, 2.0, 1.0), 2.0);
}

TEST(NumericTest, CheckedArithmeticReportsOverflow) {
  EXPECT_EQ(checked_add<std::size_t>(SIZE_MAX, 1), std::nullopt);
  // Half the range plus one, doubled, is one more than `SIZE_MAX`.
  EXPECT_EQ(checked_mul<std::size_t>(SIZE_MAX / 2 + 1, 2), std::nullopt);
  EXPECT_EQ(checked_mul<std::size_t>(4096, 4096), 4096u * 4096u);
  EXPECT_EQ(checked_sub<std::uint32_t>(0, 1), std::nullopt);
  EXPECT_EQ(saturating_add<std::int32_t>(INT32_MAX, 5), INT32_MAX);
  EXPECT_EQ(saturating_add<std::int32_t>(INT32_MIN, -5), INT32_MIN);
  EXPECT_EQ(saturating_sub<std::uint32_t>(3, 5), 0u);
  // The product is -4900000000, below the 32-bit minimum.
  EXPECT_EQ(saturating_mul<std::int32_t>(-70000, 70000), INT32_MIN);
}

}  // namespace
}  // namespace vt::base
