/*
 * Covers two independent groups: file information, from its JSON form through keyword parsing to
 * the title and author that Document derives from it, and the conversion of seconds and day
 * numbers, counted from 1970, into calendar parts. The calendar is checked by exact values at the
 * limits of the 64-bit range and by a day-by-day walk against month_length, which states the
 * leap-year rule separately.
 */
#include <limits>

#include <gtest/gtest.h>

#include "base/json.h"
#include "doc/document.h"
#include "doc/file_info.h"
#include "doc/timestamps.h"
#include "doc/tests/json_helpers.h"

namespace vt::doc {
namespace {

using test_json::compact;
using test_json::read;
using Keywords = std::vector<std::string>;

// [SECTION] File information

TEST(FileInfoJson, AllSixKeysAreWrittenAndNoneIsRequired) {
  FileInfo info;
  EXPECT_TRUE(info.is_empty());
  info.keywords = {"print"};
  EXPECT_FALSE(info.is_empty());
  EXPECT_EQ(compact(info), R"({"documentTitle":"","author":"","description":"","keywords":["print"],)"
                           R"("copyrightNotice":"","copyrightInfoUrl":""})");
  auto back = read<FileInfo>(R"({"author": "Ann", "keywords": ["print"]})");
  ASSERT_TRUE(back) << back.error().message;
  EXPECT_EQ(back->author, "Ann");
  EXPECT_EQ(back->keywords, info.keywords);
  // A lone string is refused, not taken as a list of one.
  auto bad = read<FileInfo>(R"({"keywords": "print"})");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message, "invalid type: string \"print\", expected a sequence");
}

TEST(FileInfo, KeywordTextsBecomeCleanLists) {
  struct Case {
    std::string_view text;
    Keywords plain;
    Keywords current;
    Keywords keeping;
  };
  // Text splits at commas and semicolons; pieces are trimmed, empty ones dropped and repeats
  // removed with case kept apart, so "web" and "Web" both stay. With current keywords, one that
  // contains a separator survives whole, but only if it ends where a piece ends: "a,b" is not
  // found in "a,bc". A current keyword missing from the text is not added.
  const Case cases[] = {
      {" print, web;; print ,Web ", {"print", "web", "Web"}, {}, {"print", "web", "Web"}},
      {" ,;, ; ", {}, {"a,b"}, {}},
      {"cats, dogs, birds", {"cats", "dogs", "birds"}, {"cats, dogs"}, {"cats, dogs", "birds"}},
      {"a,bc", {"a", "bc"}, {"a,b"}, {"a", "bc"}},
      {"a,b ;c", {"a", "b", "c"}, {"a,b"}, {"a,b", "c"}},
      // The longer of two overlapping protected keywords wins.
      {"x;y;z", {"x", "y", "z"}, {"x;y", "x;y;z"}, {"x;y;z"}},
      // Unicode white space (no-break space, ideographic space) is trimmed too.
      {"\xC2\xA0" "alpha\xE3\x80\x80;beta", {"alpha", "beta"}, {}, {"alpha", "beta"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_keywords(c.text), c.plain);
    EXPECT_EQ(parse_keywords_keeping(c.text, c.current), c.keeping);
  }
  // Repeats are found after trimming, so " b " and "b" merge and the first one sets the order.
  const std::vector<std::string> pieces{" b ", "a", "", "b", "  "};
  EXPECT_EQ(clean_keywords(pieces), (Keywords{"b", "a"}));
}

TEST(FileInfo, MetadataTitleAndAuthorAreTrimmed) {
  Document d;
  d.title = "Report";
  d.file_info.document_title = "  ";
  EXPECT_EQ(d.metadata_title(), "Report");
  d.file_info.document_title = " Annual ";
  EXPECT_EQ(d.metadata_title(), "Annual");
  // Unlike the title, which falls back to the document's own when blank, an empty author yields no
  // value.
  EXPECT_EQ(d.metadata_author(), std::nullopt);
  d.file_info.author = "\tAnn Lee \n";
  EXPECT_EQ(d.metadata_author(), "Ann Lee");
}

// [SECTION] Printable dates

TEST(Timestamps, CalendarPartsOverTheWholeRange) {
  struct Case {
    std::int64_t seconds;
    std::uint32_t nanos;
    time::UtcParts parts;
  };
  constexpr auto max = std::numeric_limits<std::int64_t>::max();
  constexpr auto min = std::numeric_limits<std::int64_t>::min();
  // Parts are the date, the second of the day and the nanoseconds. Days round down, not toward
  // zero, so second -1 is 86399 on the day before. Excess nanoseconds are capped at 999,999,999
  // and never carried into the seconds.
  const Case cases[] = {
      {0, 1'500'000'000, {{1970, 1, 1}, 0, 999'999'999}},
      {-1, 0, {{1969, 12, 31}, 86399, 0}},
      {951'782'400, 7, {{2000, 2, 29}, 0, 7}},            // a leap day of a year divisible by 400
      {4'107'542'399, 0, {{2100, 2, 28}, 86399, 0}},      // 2100 is no leap year
      {-62'135'596'800, 0, {{1, 1, 1}, 0, 0}},            // the first day of year 1
      {-62'135'596'801, 0, {{0, 12, 31}, 86399, 0}},
      {253'402'300'799, 0, {{9999, 12, 31}, 86399, 0}},
      {max, 0, {{292'277'026'596, 12, 4}, 55'807, 0}},
      {min, 0, {{-292'277'022'657, 1, 27}, 30'592, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(time::utc_parts(c.seconds, c.nanos), c.parts);
  }
  // 400 years hold 400 * 365 + 97 = 146,097 days, so a full cycle either way lands on the same
  // month and day.
  EXPECT_EQ(time::date_parts(146097), (time::DateParts{2370, 1, 1}));
  EXPECT_EQ(time::date_parts(-146097), (time::DateParts{1570, 1, 1}));
  // Here the smallest value counts days, not seconds, so the year is far larger and the arithmetic
  // must still not overflow.
  EXPECT_EQ(time::date_parts(min), (time::DateParts{-25'252'734'927'764'585, 6, 7}));
}

// Expects a month from 1 to 12. Negative years work too, since remainders are only compared with
// zero.
int month_length(std::int64_t year, int month) {
  constexpr int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : lengths[month - 1];
}

TEST(Timestamps, ConsecutiveDaysAreConsecutiveDates) {
  // Walks across several 400-year cycle boundaries on both sides of 1970, checking each month ends
  // on its last day by the leap-year rule.
  time::DateParts prev = time::date_parts(-146097 * 2 - 400);
  for (std::int64_t day = -146097 * 2 - 399; day < 146097 * 2 + 400; ++day) {
    const time::DateParts d = time::date_parts(day);
    const bool next_day =
        d.year == prev.year && d.month == prev.month && d.day == prev.day + 1 && d.day <= month_length(d.year, d.month);
    // Rejects a month cut short: 1 March 1900 may follow 28 February, because 1900 is no leap
    // year, but in 2000 it must follow the 29th.
    const bool month_ended = prev.day == month_length(prev.year, prev.month);
    const bool next_month = d.year == prev.year && d.month == prev.month + 1 && d.day == 1 && month_ended;
    const bool next_year = d.year == prev.year + 1 && d.month == 1 && d.day == 1 && prev.month == 12 && month_ended;
    ASSERT_TRUE(next_day || next_month || next_year) << day;
    prev = d;
  }
}

}  // namespace
}  // namespace vt::doc
