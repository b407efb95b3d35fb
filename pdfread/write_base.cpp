// The writer's error texts, the cut of a fault's text, the writer configuration and dates.

#include "pdfread/write_base.h"

#include <fmt/format.h>

#include "base/utf8.h"

namespace vt::pdf::write {

// The cut happens before the text is stored, so an internal error built here holds at most
// kFaultTextChars characters however long the fault's message was.
WriteError WriteError::internal(std::string_view fault) {
  return {WriteErrorKind::internal, cut_fault_text(fault)};
}

std::string WriteError::text() const {
  switch (kind) {
    case WriteErrorKind::configuration:
    case WriteErrorKind::document:
      return detail;
    case WriteErrorKind::internal:
      return fmt::format("PDF export failed internally: {}", detail);
    case WriteErrorKind::font_too_large:
      return fmt::format("font exceeds the {}-byte embedding limit", kMaxFontBytes);
    case WriteErrorKind::font_coordinates:
      return fmt::format("font variation coordinates must be finite and number at most {}",
                         kMaxFontCoordinates);
    case WriteErrorKind::font_alloc:
      return "font data could not be allocated";
    case WriteErrorKind::font_unreadable:
      return "font could not be read for embedding";
    case WriteErrorKind::print_profile:
      return "the print profile is not a readable CMYK ICC profile";
  }
  // Reached only when kind holds a value that names no enumerator, since each case above returns.
  return detail;
}

std::string cut_fault_text(std::string_view text) {
  // A malformed sequence counts as one character, as the text's reader will show it.
  std::size_t chars = 0, i = 0;
  // The limit counts decoded characters and not bytes: 2000 two-byte letters are cut to 1024
  // letters, 2048 bytes. As i moves by whole decoded lengths, the cut falls between characters.
  for (; i < text.size() && chars < kFaultTextChars; ++chars) i += base::utf8::decode(text, i).length;
  return std::string(text.substr(0, i));
}

std::string_view Configuration::version_text() const {
  static constexpr std::string_view kTexts[] = {"1.4", "1.5", "1.6", "1.7", "2.0"};
  // Configuration is a plain struct that can be filled without configuration(), so a code past the
  // table is possible; 5 or more reads as "1.7".
  return version < std::size(kTexts) ? kTexts[version] : "1.7";
}

std::expected<Configuration, WriteError> configuration(std::uint8_t version_code,
                                                       std::uint8_t validator_code) {
  // The codes run from 0 to 4 without a gap and are unsigned, so one upper bound is enough. When
  // both codes are unknown, the version is the one reported.
  if (version_code > kVersion20) {
    return std::unexpected(
        WriteError{WriteErrorKind::configuration, fmt::format("unknown PDF version code {}", version_code)});
  }
  if (validator_code != kNoValidator && validator_code != kPdfA2b) {
    return std::unexpected(WriteError{WriteErrorKind::configuration,
                                      fmt::format("unknown conformance validator code {}", validator_code)});
  }
  if (validator_code == kPdfA2b && version_code == kVersion20) {
    return std::unexpected(
        WriteError{WriteErrorKind::configuration, "PDF/A-2b cannot be written as PDF 2.0"});
  }
  return Configuration{version_code, validator_code};
}

namespace {

bool leap(int y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}
// m must be 1 to 12, as it indexes the table directly.
int days_in_month(int y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leap(y) ? 29 : kDays[m - 1];
}

}  // namespace

std::optional<DateTime> DateTime::from_unix(std::int64_t seconds) {
  // Years 0 to 9999 span these Unix seconds.
  constexpr std::int64_t kFirst = -62'167'219'200, kLast = 253'402'300'799;
  // This check comes first because it bounds the arithmetic below: negating the smallest int64
  // would overflow, and the year has to fit an int.
  if (seconds < kFirst || seconds > kLast) return std::nullopt;
  // Rounds down for negative times too, so that rest stays within 0 to 86399. For -1 this gives
  // day -1 and rest 86399, which is 1969-12-31 23:59:59.
  std::int64_t days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
  std::int64_t rest = seconds - days * 86400;
  // Days to a civil date, counting eras of 400 years from 0000-03-01.
  std::int64_t z = days + 719468;
  // Division truncates toward zero, so a negative z is shifted first: 0000-01-01 has z = -60 and
  // belongs to era -1.
  std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  std::int64_t doe = z - era * 146097;
  // Takes the leap days out before dividing by 365. For 1970-01-01, z = 719468 gives era 4, doe
  // 135080, yoe 369, doy 306 and mp 10, hence day 1 of month 1.
  std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  std::int64_t mp = (5 * doy + 2) / 153;
  DateTime d;
  d.day = int(doy - (153 * mp + 2) / 5 + 1);
  d.month = int(mp < 10 ? mp + 3 : mp - 9);
  // The counted year starts in March, so January and February belong to the next civil year: 369 +
  // 1600 + 1 = 1970.
  d.year = int(yoe + era * 400 + (d.month <= 2 ? 1 : 0));
  d.hour = int(rest / 3600);
  d.minute = int(rest / 60 % 60);
  d.second = int(rest % 60);
  return d;
}

bool DateTime::valid() const {
  // The month is tested before days_in_month uses it as an index. A leap second, written as second
  // 60, is refused.
  return year >= 0 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
         day <= days_in_month(year, month) && hour >= 0 && hour < 24 && minute >= 0 && minute < 60 &&
         second >= 0 && second < 60;
}

}  // namespace vt::pdf::write
