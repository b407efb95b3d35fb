#pragma once
// Calendar parts of the whole-second timestamps the document stores ("created", "modified"), for
// every place that prints a date or time. The proleptic Gregorian calendar repeats every 400 years
// (146,097 days, a whole number of weeks), so dates are computed within one cycle and the cycles
// added back: every 64-bit input gives a valid date with its true weekday, and nothing overflows.

#include <cstdint>

namespace vt::doc::time {

struct DateParts {
  std::int64_t year = 1970;
  /// 1 to 12.
  std::uint8_t month = 1;
  /// 1 to 31.
  std::uint8_t day = 1;
  friend bool operator==(const DateParts&, const DateParts&) = default;
};

struct UtcParts {
  DateParts date;
  /// 0 to 86399.
  std::uint32_t seconds_of_day = 0;
  /// At most 999,999,999.
  std::uint32_t nanos = 0;
  friend bool operator==(const UtcParts&, const UtcParts&) = default;
};

/// The date `days` days after 1970-01-01 (before it when negative).
[[nodiscard]] DateParts date_parts(std::int64_t days);
/// The UTC date and time `seconds` after 1970-01-01 00:00:00; `nanos` is clamped to 999,999,999.
[[nodiscard]] UtcParts utc_parts(std::int64_t seconds, std::uint32_t nanos = 0);

}  // namespace vt::doc::time
