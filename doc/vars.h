#pragma once
// What text variables show, and the small date library they use. Times are signed 64-bit whole
// seconds since 1970-01-01 00:00:00 UTC over their whole range, printed in UTC without any time
// zone or daylight saving offset.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vt::doc::vars {

/// The time in a date pattern. Tokens, tried in this order at each position: yyyy (the year,
/// zero-padded to four characters, a minus sign included), yy (the year modulo 100), MMMM and MMM
/// (the English month name and its first three letters), MM, M, dd, d, HH, H, h (12-hour clock,
/// 12 for hour 0), mm, aa (AM or PM). Everything else is copied: there is no quoting, and
/// seconds, weekdays and zones have no token. Accepts any pattern.
[[nodiscard]] std::string format_date(std::int64_t seconds, std::string_view pattern);

/// An ISO 8601 date, optionally with a time ("T" then hours and minutes, optional seconds and
/// fraction) and a zone ("Z", or an offset such as "+01:00", "+0100", "-05"), trimmed of white
/// space. The day is checked only against 1 to 31, so 2024-02-30 is 2024-03-01. None for anything
/// unreadable and for a time outside the 64-bit range.
[[nodiscard]] std::optional<std::int64_t> parse_iso_date(std::string_view text);

/// Days from 1970-01-01 to the first of the month in the proleptic Gregorian calendar, plus
/// `day` - 1 (so day 31 of a 30-day month is the first of the next). 0 for a month outside 1 to 12
/// and for a count past 64 bits. `time::date_parts` (doc/timestamps.h) goes the other way.
[[nodiscard]] std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day);

/// The system clock in whole seconds; 0 when it reads a time before 1970.
[[nodiscard]] std::int64_t now();

/// What the file-name variable appends to the title when asked for the extension.
inline constexpr std::string_view k_file_extension = ".vellumtrove";

}  // namespace vt::doc::vars
