// The calendar and the date patterns of text variables, against Python's datetime and ICU's
// SimpleDateFormat on a proleptic Gregorian calendar.

#include <cfloat>
#include <cstdio>
#include <limits>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>
#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include "base/tests/tool_run.h"
#include "doc/timestamps.h"
#include "doc/vars.h"

namespace vt::doc {
namespace {

using time::date_parts;
using time::DateParts;
using vars::days_from_civil;
using vars::format_date;
using vars::parse_iso_date;

// The two ends of the 64-bit range serve below as day counts, as years and as seconds, to reach
// the places where the arithmetic could overflow.
constexpr std::int64_t k_min = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t k_max = std::numeric_limits<std::int64_t>::max();

// A failing command is recorded as a test failure with its command line, but the output is still
// returned and the caller goes on.
std::string run(const std::string& command) {
  auto r = test_tools::run_command(command);
  EXPECT_EQ(r.status, 0) << command;
  return std::move(r.out);
}

TEST(DatesTest, CalendarAgreesWithPythonOverTheWholeRange) {
  std::istringstream lines(run(std::string("/usr/bin/python3 ") + VT_TESTDATA_DIR + "/date_oracle.py"));
  std::size_t days_seen = 0;
  std::size_t seconds_seen = 0;
  std::string kind;
  // The script prints one record after another: D with a day count and its date, or S with a count
  // of seconds and its date and time. The loop ends when no further word can be read.
  while (lines >> kind) {
    if (kind == "D") {
      std::int64_t days = 0;
      std::int64_t year = 0;
      unsigned month = 0;
      unsigned day = 0;
      lines >> days >> year >> month >> day;
      ASSERT_EQ(date_parts(days), (DateParts{year, static_cast<std::uint8_t>(month), static_cast<std::uint8_t>(day)}))
          << days;
      ASSERT_EQ(days_from_civil(year, month, day), days) << year << "-" << month << "-" << day;
      ++days_seen;
    } else {
      ASSERT_EQ(kind, "S");
      std::int64_t seconds = 0;
      // Read as text, because the expected result is put together as a string and compared with
      // the formatted one.
      std::string year, month, day, hour, minute;
      lines >> seconds >> year >> month >> day >> hour >> minute;
      // The script gives minutes without padding, while mm writes two digits: "5" becomes "05".
      if (minute.size() == 1) minute = "0" + minute;
      // Pads the year to four characters as yyyy does, counting the minus sign as one of them: "7"
      // becomes "0007" and "-5" becomes "-005". The zeros go after the sign.
      if (year.size() < 4) year.insert(year[0] == '-' ? 1 : 0, 4 - year.size(), '0');
      ASSERT_EQ(format_date(seconds, "yyyy M d H mm"), year + " " + month + " " + day + " " + hour + " " + minute)
          << seconds;
      ++seconds_seen;
    }
  }
  // Without these lower limits, a script that printed little or nothing would let the test pass
  // with hardly any dates compared.
  EXPECT_GT(days_seen, 100000u);
  EXPECT_GT(seconds_seen, 6000u);
}

RC_GTEST_PROP(DatesProperty, EveryDayCountIsADateAndBack, (std::int64_t days)) {
  const DateParts d = date_parts(days);
  RC_ASSERT(d.month >= 1 && d.month <= 12 && d.day >= 1 && d.day <= 31);
  RC_ASSERT(days_from_civil(d.year, d.month, d.day) == days);
  // The largest day count has no successor; adding 1 to it would overflow.
  if (days < k_max) {
    // The next day is the next day of the month, or the first of the next month or year.
    const DateParts next = date_parts(days + 1);
    const bool same_month = next.year == d.year && next.month == d.month && next.day == d.day + 1;
    const bool next_month = next.day == 1 && ((next.year == d.year && next.month == d.month + 1) ||
                                              (next.year == d.year + 1 && next.month == 1 && d.month == 12));
    RC_ASSERT(same_month || next_month);
  }
}

TEST(DatesTest, DayCountsOutsideTheMonthOrTheRange) {
  EXPECT_EQ(days_from_civil(1970, 1, 1), 0);
  // A day beyond the end of its month runs on into the next, and day 0 below is the last day of
  // the month before. A month outside 1 to 12 gives 0 instead, as does a date whose day count does
  // not fit.
  EXPECT_EQ(days_from_civil(2023, 4, 31), days_from_civil(2023, 5, 1));
  EXPECT_EQ(days_from_civil(2024, 3, 0), days_from_civil(2024, 2, 29));
  EXPECT_EQ(days_from_civil(2024, 0, 1), 0);
  EXPECT_EQ(days_from_civil(2024, 13, 1), 0);
  // The 0 returned here is also the true count for 1970-01-01, so a caller cannot tell failure
  // from that date by the result alone.
  EXPECT_EQ(days_from_civil(k_max, 12, 31), 0);
  EXPECT_EQ(days_from_civil(k_min, 1, 1), 0);
  const DateParts last = date_parts(k_max);
  EXPECT_EQ(days_from_civil(last.year, last.month, last.day), k_max);
  // One day past the last representable date, so the count would no longer fit.
  EXPECT_EQ(days_from_civil(last.year, last.month, last.day + 1), 0);
  const DateParts first = date_parts(k_min);
  EXPECT_EQ(days_from_civil(first.year, first.month, first.day), k_min);
}

// ICU's formatter with the Julian switch moved before every date: the proleptic calendar.
class IcuFormat {
 public:
  // The status is passed through the calls and tested once at the end: ICU functions do nothing
  // when handed a status that already holds a failure, so the first error is kept.
  explicit IcuFormat(const std::string& pattern) {
    UErrorCode status = U_ZERO_ERROR;
    // The calendar takes ownership of the time zone it is given, while getGMT returns a shared
    // constant, hence the clone.
    auto calendar = std::make_unique<icu::GregorianCalendar>(icu::TimeZone::getGMT()->clone(), icu::Locale::getUS(), status);
    calendar->setGregorianChange(-DBL_MAX, status);
    format_ = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString::fromUTF8(pattern), icu::Locale::getUS(), status);
    // The formatter takes ownership of the calendar, so the pointer must be released here or it
    // would be deleted twice.
    format_->adoptCalendar(calendar.release());
    ok_ = U_SUCCESS(status);
  }
  bool ok() const { return ok_; }
  std::string operator()(std::int64_t seconds) const {
    icu::UnicodeString out;
    // ICU counts milliseconds in a double. For the years tested the values stay far below 2^53, so
    // whole seconds convert exactly.
    format_->format(static_cast<UDate>(seconds) * 1000.0, out);
    std::string text;
    out.toUTF8String(text);
    return text;
  }

 private:
  std::unique_ptr<icu::SimpleDateFormat> format_;
  bool ok_ = false;
};

TEST(DatesTest, PatternsAgreeWithIcuForTheYearsOneTo9999) {
  // Patterns built from the tokens both understand alike, with punctuation ICU copies as we do.
  const std::string patterns[] = {
      "MM/dd/yy", "MMMM d, yyyy h:mm aa", "yyyy-MM-dd HH:mm", "MMM d, H:mm", "M/d/yyyy h aa", "dd.MM.yy",
  };
  const std::int64_t first = -62135596800;  // 0001-01-01 00:00:00
  const std::int64_t last = 253402300799;   // 9999-12-31 23:59:59
  // The fixed seed makes a failure repeatable.
  std::mt19937_64 rng(20261219);
  std::uniform_int_distribution<std::int64_t> any(first, last);
  // Chosen edges: both ends of the range, the epoch, the second before it, the last second before
  // noon and noon itself, 2000-02-29, and the first day of the year 1000.
  std::vector<std::int64_t> samples = {first, last, 0, -1, 43199, 43200, 951782400, -30610224000};
  for (int i = 0; i < 3000; ++i) samples.push_back(any(rng));
  for (const std::string& pattern : patterns) {
    SCOPED_TRACE(pattern);
    const IcuFormat icu(pattern);
    ASSERT_TRUE(icu.ok());
    for (std::int64_t s : samples) ASSERT_EQ(format_date(s, pattern), icu(s)) << s;
  }
}

TEST(DatesTest, PatternTokensAndCopiedText) {
  struct Case {
    std::int64_t seconds;
    std::string_view pattern;
    std::string_view text;
  };
  // 13:05 on 7 May 2024. The hour and the day differ between one-digit and two-digit forms, and
  // the short and full names of the month are the same.
  const std::int64_t may = days_from_civil(2024, 5, 7) * 86400 + 13 * 3600 + 5 * 60;
  const std::int64_t year_999 = days_from_civil(999, 12, 31) * 86400;
  const std::int64_t year_minus_5 = days_from_civil(-5, 3, 1) * 86400;
  // Tokens are taken longest first, and what is left over is read again: "yyyyy" is yyyy and a
  // copied y, "MMMMM" is the full month name and then the number 5. There is no hh token, so at
  // 13:05 each h gives 1 and the result is "11:05". A lone a, m or y is copied, as is text outside
  // ASCII.
  const Case cases[] = {
      {0, "MMMM d, yyyy h:mm aa", "January 1, 1970 12:00 AM"},
      {43200, "HH:mm", "12:00"},
      {43200, "h aa", "12 PM"},
      {-1, "yyyy-MM-dd HH:mm", "1969-12-31 23:59"},
      {may, "ss Day", "ss Day"},
      {may, "MMM", "May"},
      {may, "hh:mm a", "11:05 a"},
      {may, "yyyyy yyy y", "2024y 24y y"},
      {may, "MMMMM", "May5"},
      {may, "m \xE2\x80\x94 mm \xE6\x97\xA5", "m \xE2\x80\x94 05 \xE6\x97\xA5"},
      {year_999, "yyyy yy", "0999 99"},
      {year_minus_5, "yyyy yy MM", "-005 95 03"},
      {k_max, "yyyy-MM-dd HH:mm", "292277026596-12-04 15:30"},
      {k_min, "yyyy-MM-dd HH:mm", "-292277022657-01-27 08:29"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    // For the year -5, yy gives 95, the remainder counted upwards from -100, and yyyy counts the
    // sign among its four characters. Years longer than four digits are written in full.
    EXPECT_EQ(format_date(c.seconds, c.pattern), c.text);
  }
}

TEST(DatesTest, IsoDatesAndTimes) {
  const std::int64_t day = days_from_civil(2024, 3, 5) * 86400;
  struct Case {
    std::string_view text;
    std::optional<std::int64_t> seconds;
  };
  // The day is held only to 1 to 31, so 30 February is accepted and becomes 1 March. Second 60 is
  // accepted too and runs into the next minute. Fractions are dropped, text after Z is ignored,
  // and white space around the whole is skipped, including the em space. An offset is subtracted
  // to reach UTC: 14:30:15 is 52215 seconds into the day, and +01:00 makes it 48615.
  const Case cases[] = {
      {"2024-03-05", day},
      {" \t2024-02-30\xE2\x80\x83", days_from_civil(2024, 3, 1) * 86400},
      {"2024-03-05T14:30", day + 14 * 3600 + 30 * 60},
      {"2024-03-05T14.30", day + 14 * 3600 + 30 * 60},
      {"2024-03-05T14:30:15", day + 52215},
      {"2024-03-05T14:30:15.250Z", day + 52215},
      {"2024-03-05T14:30:15Zulu", day + 52215},
      {"2024-03-05T14:30:15+01:00", day + 52215 - 3600},
      {"2024-03-05T14:30+0100", day + 52200 - 3600},
      {"2024-03-05T14:30:15-05", day + 52215 + 5 * 3600},
      {"2024-03-05T14:30+01::30", day + 52200 - 5400},
      {"2024-03-05T23:59:60", day + 86400},
      {"2024-13-01", std::nullopt},
      {"2024-00-01", std::nullopt},
      {"2024-01-32", std::nullopt},
      {"24-01-01", std::nullopt},
      {"2024/01/01", std::nullopt},
      {"2024-01-01 10:00", std::nullopt},
      {"2024-01-01T", std::nullopt},
      {"2024-01-01T24:00", std::nullopt},
      {"2024-01-01T10:60", std::nullopt},
      {"2024-01-01T10:00:61", std::nullopt},
      {"2024-01-01T10:00:5", std::nullopt},
      {"2024-01-01T10:00+1", std::nullopt},
      {"2024-01-01T10:00+01:3x", std::nullopt},
      {"2024-01-01T10:00 ", days_from_civil(2024, 1, 1) * 86400 + 36000},
      {"2024-01-01T10:00Q", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_iso_date(c.text), c.seconds);
  }
  EXPECT_EQ(parse_iso_date("2024-01-01T10:00:00+02:00"), parse_iso_date("2024-01-01T08:00:00Z"));
  // Offsets past the 64-bit range give none instead of wrapping.
  EXPECT_EQ(parse_iso_date("2024-01-01T10:00+00:9223372036854775807"), std::nullopt);
  // This many minutes is 9223372036854775800 seconds, which still fits in 64 bits with 7 to spare.
  // Adding it to the time of the date does not, so the sum must be guarded as well as the product.
  EXPECT_EQ(parse_iso_date("2024-01-01T10:00-00:153722867280912930"), std::nullopt);
}

TEST(DatesTest, NowIsTheSystemClockInWholeSeconds) {
  const auto before = std::chrono::duration_cast<std::chrono::seconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  const std::int64_t now = vars::now();
  EXPECT_GE(now, before);
  // The upper limit leaves five seconds for a slow machine between the two clock readings.
  EXPECT_LE(now, before + 5);
}

}  // namespace
}  // namespace vt::doc
