#include "doc/timestamps.h"

#include <algorithm>

namespace vt::doc::time {

namespace {

constexpr std::int64_t k_cycle_days = 146097;
constexpr std::int64_t k_day_seconds = 86400;

struct FloorDiv {
  std::int64_t quotient;
  std::int64_t remainder;  // 0 to b - 1
};

// Rounds towards minus infinity without forming quotient × b, which could overflow at the ends of
// the range.
FloorDiv floor_div(std::int64_t a, std::int64_t b) {
  FloorDiv r{a / b, a % b};
  if (r.remainder < 0) {
    r.remainder += b;
    --r.quotient;
  }
  return r;
}

// Days from 1970-01-01 to a civil date, for 0 <= days < 146097 (years 1970 to 2369): count from
// 0000-03-01 so that the leap day ends each year.
DateParts civil_from_days(std::int64_t days) {
  const std::int64_t z = days + 719468;
  const std::int64_t era = z / k_cycle_days;
  const std::int64_t doe = z - era * k_cycle_days;                        // [0, 146096]
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;  // [0, 399]
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);        // [0, 365]
  const std::int64_t mp = (5 * doy + 2) / 153;                             // [0, 11], March first
  const auto day = static_cast<std::uint8_t>(doy - (153 * mp + 2) / 5 + 1);
  const auto month = static_cast<std::uint8_t>(mp < 10 ? mp + 3 : mp - 9);
  return {yoe + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

}  // namespace

DateParts date_parts(std::int64_t days) {
  const FloorDiv cycles = floor_div(days, k_cycle_days);
  DateParts d = civil_from_days(cycles.remainder);
  d.year += 400 * cycles.quotient;
  return d;
}

UtcParts utc_parts(std::int64_t seconds, std::uint32_t nanos) {
  const FloorDiv days = floor_div(seconds, k_day_seconds);
  return {date_parts(days.quotient), static_cast<std::uint32_t>(days.remainder),
          std::min<std::uint32_t>(nanos, 999'999'999)};
}

}  // namespace vt::doc::time
