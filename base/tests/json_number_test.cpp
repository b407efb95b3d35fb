/*
 * Pins the text that format_double and format_float give, first on fixed tables and then on random
 * values. The tables fix the spelling: where the exponent form starts, how a whole number keeps
 * its fraction, what non-finite values become. The properties build a number from random bits,
 * format it, parse it with std::from_chars and compare the bits, so they check that nothing is
 * lost, whatever the spelling.
 */
#include "base/json_number.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

namespace vt::base::json {
namespace {

TEST(JsonNumberTest, DoublesUseTheShortestTextWithAFraction) {
  // The pairs straddle both switches to exponent form: 9999999999999998.0 is still written out
  // while 1e16 becomes "1e+16", and 0.00001 stays plain while 0.000001 becomes "1e-6".
  const std::pair<double, std::string_view> cases[] = {
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {1.0, "1.0"},
      {3.0, "3.0"},
      {0.1, "0.1"},
      {-12.5, "-12.5"},
      {123456.789, "123456.789"},
      {1e15, "1000000000000000.0"},
      {9999999999999998.0, "9999999999999998.0"},
      {-9007199254740991.0, "-9007199254740991.0"},
      {9007199254740992.0, "9007199254740992.0"},
      {-9007199254740992.0, "-9007199254740992.0"},
      {4503599627370497.0, "4503599627370497.0"},
      {-1.0, "-1.0"},
      {1e21, "1e+21"},
      {9223372036854775808.0, "9.223372036854776e+18"},
      {1e16, "1e+16"},
      {1.5e300, "1.5e+300"},
      {0.00001, "0.00001"},
      {0.000001, "1e-6"},
      {1.25e-7, "1.25e-7"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {std::numeric_limits<double>::min(), "2.2250738585072014e-308"},
      {std::numeric_limits<double>::denorm_min(), "5e-324"},
      {std::numeric_limits<double>::infinity(), "null"},
      {std::numeric_limits<double>::quiet_NaN(), "null"},
  };
  for (const auto& [v, text] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(format_double(v), text);
  }
}

TEST(JsonNumberTest, FloatsUseTheirOwnWidth) {
  // Widening to double first would show here: 0.3f would come out as 0.30000001192092896 rather
  // than "0.3".
  const std::pair<float, std::string_view> cases[] = {
      {0.3f, "0.3"}, {1.0f, "1.0"}, {0.1f, "0.1"}, {16777215.0f, "16777215.0"}, {16777216.0f, "16777216.0"},
      {-7.0f, "-7.0"}, {-0.0f, "-0.0"},
      {std::numeric_limits<float>::max(), "3.4028235e+38"}, {1e-10f, "1e-10"}};
  for (const auto& [v, text] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(format_float(v), text);
  }
}

RC_GTEST_PROP(JsonNumberTest, DoubleTextReadsBackExactly, ()) {
  std::uint64_t bits = *rc::gen::arbitrary<std::uint64_t>();
  double v;
  std::memcpy(&v, &bits, sizeof v);
  // Infinities and NaN are written as "null", which cannot be parsed back.
  RC_PRE(std::isfinite(v));
  const std::string text = format_double(v);
  // A point or an exponent keeps the number from reading as an integer; "1e+21" has only the
  // latter.
  RC_ASSERT(text.find_first_of(".e") != std::string::npos);
  double back = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), back);
  RC_ASSERT(r.ec == std::errc());
  // Compares bits because == holds between 0.0 and -0.0 and would miss a lost sign.
  RC_ASSERT(std::memcmp(&back, &v, sizeof v) == 0);
}

RC_GTEST_PROP(JsonNumberTest, FloatTextReadsBackExactly, ()) {
  std::uint32_t bits = *rc::gen::arbitrary<std::uint32_t>();
  float v;
  std::memcpy(&v, &bits, sizeof v);
  RC_PRE(std::isfinite(v));
  const std::string text = format_float(v);
  float back = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), back);
  RC_ASSERT(r.ec == std::errc());
  RC_ASSERT(std::memcmp(&back, &v, sizeof v) == 0);
}

}  // namespace
}  // namespace vt::base::json
