// Number styles against independent writers: Debian's Python `roman` module (python3-roman) and
// ICU's numbering systems, over every number where their conventions match ours.

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/unistr.h>

#include "base/ascii.h"
#include "base/tests/tool_run.h"
#include "doc/number_style.h"

namespace vt::doc {
namespace {

using test_tools::python_lines;

std::unique_ptr<icu::NumberFormat> icu_format(const char* locale) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::NumberFormat> f(icu::NumberFormat::createInstance(icu::Locale(locale), status));
  if (U_FAILURE(status)) return nullptr;
  f->setGroupingUsed(false);
  return f;
}

std::string icu_text(const icu::NumberFormat& f, std::uint32_t n) {
  icu::UnicodeString out;
  f.format(static_cast<std::int64_t>(n), out);
  std::string text;
  return out.toUTF8String(text);
}

// The module refuses 0 and writes up to 4999, thousands as repeated M, as `roman` does.
TEST(NumberStyleReference, RomanNumeralsMatchPythonsRomanModule) {
  const auto expected = python_lines("import roman\nfor n in range(1, 5000): print(roman.toRoman(n))");
  ASSERT_EQ(expected.size(), 4999u) << "python3-roman did not run";
  for (std::uint32_t n = 1; n < 5000; ++n) {
    ASSERT_EQ(roman(n), expected[n - 1]) << n;
    if (n < 4000) {
      ASSERT_EQ(format_number(NumberStyle::upper_roman, n), expected[n - 1]) << n;
      ASSERT_EQ(format_number(NumberStyle::lower_roman, n), base::ascii_lowered(expected[n - 1])) << n;
    }
  }
}

// ICU's algorithmic roman systems agree from 1 to 3999; "hanidec" writes decimal digits as the
// kanji digits, zero included, for every number.
TEST(NumberStyleReference, StylesMatchIcuNumberingSystems) {
  const auto upper = icu_format("en@numbers=roman");
  const auto lower = icu_format("en@numbers=romanlow");
  const auto kanji = icu_format("en@numbers=hanidec");
  ASSERT_TRUE(upper && lower && kanji);
  for (std::uint32_t n = 1; n < 4000; ++n) {
    ASSERT_EQ(format_number(NumberStyle::upper_roman, n), icu_text(*upper, n)) << n;
    ASSERT_EQ(format_number(NumberStyle::lower_roman, n), icu_text(*lower, n)) << n;
  }
  for (std::uint32_t n : {0u, 7u, 10u, 205u, 3999u, 4000u, 65535u, 4294967295u})
    EXPECT_EQ(format_number(NumberStyle::kanji, n), icu_text(*kanji, n)) << n;
}

}  // namespace
}  // namespace vt::doc
