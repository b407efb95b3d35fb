/*
 * Works out the text a variable shows, together with the date formatting and parsing behind it. A
 * variable is found by name, its index is passed on for its value, and the date kinds send a time
 * in seconds through the pattern formatter. Formatting splits the time once and then replaces
 * tokens from left to right; parsing runs the other way, from calendar fields to a day count, then
 * seconds, then the zone shift. Apart from reading the clock, the date functions depend on their
 * arguments alone.
 */
#include "doc/vars.h"

#include <array>
#include <chrono>
#include <limits>
#include <type_traits>

#include <fmt/format.h>

#include "base/ascii.h"
#include "base/numeric.h"
#include "base/utf8.h"
#include "doc/document.h"
#include "doc/timestamps.h"
#include "doc/white_space.h"

namespace vt::doc {

namespace vars {

namespace {

constexpr std::int64_t k_day = 86400;

constexpr std::array<std::string_view, 12> k_month_names{
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December",
};

struct Moment {
  time::DateParts date;
  unsigned hour = 0;
  unsigned minute = 0;
  bool before_noon = true;
};

// The seconds of the day count up from midnight even before 1970, so -1 is 23:59 on 1969-12-31.
// 45296 gives hour 12, then 2096 left over and minute 34, after noon.
Moment split(std::int64_t seconds) {
  const time::UtcParts parts = time::utc_parts(seconds);
  Moment m;
  m.date = parts.date;
  m.hour = parts.seconds_of_day / 3600;
  m.minute = parts.seconds_of_day % 3600 / 60;
  m.before_noon = parts.seconds_of_day < k_day / 2;
  return m;
}

// Years and day counts of the whole 64-bit range overflow in the intermediate steps below.
__extension__ using Wide = __int128;

// Plain division rounds towards zero, which would put year -1 in cycle 0 with a negative year of
// the cycle; rounding down gives cycle -1 and year 399.
constexpr Wide floor_div(Wide a, Wide b) {
  const Wide q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

enum class Token { yyyy, yy, mmmm, mmm, mm_month, m_month, dd, d, hh24, h24, h12, mm_minute, aa };

struct TokenText {
  std::string_view text;
  Token token;
};

// In the order they are tried: longer forms of a letter first.
constexpr std::array<TokenText, 13> k_tokens{{
    {"yyyy", Token::yyyy},
    {"yy", Token::yy},
    {"MMMM", Token::mmmm},
    {"MMM", Token::mmm},
    {"MM", Token::mm_month},
    {"M", Token::m_month},
    {"dd", Token::dd},
    {"d", Token::d},
    {"HH", Token::hh24},
    {"H", Token::h24},
    {"h", Token::h12},
    {"mm", Token::mm_minute},
    {"aa", Token::aa},
}};

void append_token(std::string& out, Token token, const Moment& m) {
  // The month must be 1 to 12, as the calendar split delivers it; 0 would index outside the table.
  const std::string_view month = k_month_names[m.date.month - 1];
  switch (token) {
    case Token::yyyy: fmt::format_to(std::back_inserter(out), "{:04}", m.date.year); break;
    case Token::yy: {
      // The remainder takes the sign of the year, so year -5 gives -5 and is shown as 95.
      const std::int64_t r = m.date.year % 100;
      fmt::format_to(std::back_inserter(out), "{:02}", r < 0 ? r + 100 : r);
      break;
    }
    case Token::mmmm: out += month; break;
    case Token::mmm: out += month.substr(0, 3); break;
    case Token::mm_month: fmt::format_to(std::back_inserter(out), "{:02}", unsigned{m.date.month}); break;
    case Token::m_month: fmt::format_to(std::back_inserter(out), "{}", unsigned{m.date.month}); break;
    case Token::dd: fmt::format_to(std::back_inserter(out), "{:02}", unsigned{m.date.day}); break;
    case Token::d: fmt::format_to(std::back_inserter(out), "{}", unsigned{m.date.day}); break;
    case Token::hh24: fmt::format_to(std::back_inserter(out), "{:02}", m.hour); break;
    case Token::h24: fmt::format_to(std::back_inserter(out), "{}", m.hour); break;
    // Hours 0 and 12 both show as 12, and 13 shows as 1.
    case Token::h12: fmt::format_to(std::back_inserter(out), "{}", m.hour % 12 == 0 ? 12 : m.hour % 12); break;
    case Token::mm_minute: fmt::format_to(std::back_inserter(out), "{:02}", m.minute); break;
    case Token::aa: out += m.before_noon ? "AM" : "PM"; break;
  }
}

using base::ascii_digit;

/// The value of `n` ASCII digits at `pos`; none when any is missing or not a digit.
std::optional<unsigned> digits_at(std::string_view s, std::size_t pos, std::size_t n) {
  // The first test keeps the subtraction from wrapping when `pos` lies past the end, so callers
  // may ask for a fixed position in a text of any length.
  if (pos > s.size() || s.size() - pos < n) return std::nullopt;
  unsigned v = 0;
  for (std::size_t i = pos; i < pos + n; ++i) {
    if (!ascii_digit(s[i])) return std::nullopt;
    v = v * 10 + static_cast<unsigned>(s[i] - '0');
  }
  return v;
}

/// A whole text as a signed decimal integer: an optional sign, then at least one digit.
std::optional<std::int64_t> signed_integer(std::string_view s) {
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  std::int64_t v = 0;
  for (char c : s) {
    if (!ascii_digit(c)) return std::nullopt;
    const auto times_ten = base::checked_mul<std::int64_t>(v, 10);
    if (!times_ten) return std::nullopt;
    const std::int64_t digit = c - '0';
    // Negative values are built downwards, because the lowest 64-bit value has no positive
    // counterpart to negate at the end.
    const auto next = negative ? base::checked_sub(*times_ten, digit) : base::checked_add(*times_ten, digit);
    if (!next) return std::nullopt;
    v = *next;
  }
  return v;
}

/// 6. The zone at `rest`: nothing or "Z" is UTC; "+" or "-" carries hours and minutes to take off
/// or put on. Offsets that leave the 64-bit range give none rather than wrapping.
std::optional<std::int64_t> apply_zone(std::int64_t local, std::string_view rest) {
  if (rest.empty() || rest[0] == 'Z') return local;
  if (rest[0] != '+' && rest[0] != '-') return std::nullopt;
  const bool ahead = rest[0] == '+';
  if (rest.size() < 3) return std::nullopt;
  const auto hours = signed_integer(rest.substr(1, 2));
  // What follows the two hour characters is the minutes, with or without a colon; nothing there
  // means 0.
  std::string_view minutes_text = rest.substr(3);
  while (!minutes_text.empty() && minutes_text[0] == ':') minutes_text.remove_prefix(1);
  const auto minutes = minutes_text.empty() ? std::optional<std::int64_t>(0) : signed_integer(minutes_text);
  if (!hours || !minutes) return std::nullopt;
  const auto hour_part = base::checked_mul<std::int64_t>(*hours, 3600);
  const auto minute_part = base::checked_mul<std::int64_t>(*minutes, 60);
  if (!hour_part || !minute_part) return std::nullopt;
  const auto offset = base::checked_add(*hour_part, *minute_part);
  if (!offset) return std::nullopt;
  // A zone ahead of UTC shows a later clock, so its offset is subtracted. "+05:30" is 18000 + 1800
  // = 19800 seconds, which makes 05:30 local time midnight UTC.
  return ahead ? base::checked_sub(local, *offset) : base::checked_add(local, *offset);
}

}  // namespace

std::string format_date(std::int64_t seconds, std::string_view pattern) {
  const Moment m = split(seconds);
  std::string out;
  for (std::size_t pos = 0; pos < pattern.size();) {
    const std::string_view rest = pattern.substr(pos);
    const TokenText* found = nullptr;
    // The first match wins, so the table's order decides: "MMMMM" is read as MMMM and then M.
    // Letters inside words count too, so the "d" of "day" becomes the day number.
    for (const TokenText& t : k_tokens) {
      if (rest.starts_with(t.text)) {
        found = &t;
        break;
      }
    }
    if (found != nullptr) {
      append_token(out, found->token, m);
      pos += found->text.size();
    } else {
      // Copies a whole UTF-8 character, so that the next match never starts in the middle of one.
      const std::size_t next = base::utf8::next_boundary(pattern, pos);
      out += pattern.substr(pos, next - pos);
      pos = next;
    }
  }
  return out;
}

std::optional<std::int64_t> parse_iso_date(std::string_view text) {
  // 1. Trim.
  const std::string_view t = trim_white_space(text);
  // 2. The date: yyyy-MM-dd, the day tested against 1 to 31 only.
  const auto year = digits_at(t, 0, 4);
  const auto month = digits_at(t, 5, 2);
  const auto day = digits_at(t, 8, 2);
  // A day read at position 8 proves there are at least ten characters, so the separators may be
  // indexed once the three numbers have passed.
  if (!year || !month || !day || t[4] != '-' || t[7] != '-') return std::nullopt;
  if (*month < 1 || *month > 12 || *day < 1 || *day > 31) return std::nullopt;
  // 3. Four-digit years keep every product below inside 64 bits.
  std::int64_t result = days_from_civil(*year, *month, *day) * k_day;
  // 4. A date alone is midnight UTC.
  if (t.size() == 10) return result;
  // 5. The time: "T", hours, one separating byte, minutes, then optionally ":" and seconds with a
  // fraction that is skipped.
  if (t[10] != 'T') return std::nullopt;
  const std::string_view clock = t.substr(11);
  const auto hour = digits_at(clock, 0, 2);
  const auto minute = digits_at(clock, 3, 2);
  if (!hour || !minute) return std::nullopt;
  // The minutes end at position 5 and were read in full, so `pos` is within the text here and the
  // zone's substring below cannot start past the end.
  std::size_t pos = 5;
  unsigned second = 0;
  if (pos < clock.size() && clock[pos] == ':') {
    const auto s = digits_at(clock, pos + 1, 2);
    if (!s) return std::nullopt;
    second = *s;
    pos += 3;
    if (pos < clock.size() && clock[pos] == '.') {
      ++pos;
      while (pos < clock.size() && ascii_digit(clock[pos])) ++pos;
    }
  }
  // Second 60 is let through for leap seconds and runs into the next minute: 23:59:60 comes to
  // 86400, midnight of the following day.
  if (*hour > 23 || *minute > 59 || second > 60) return std::nullopt;
  result += *hour * 3600 + *minute * 60 + second;
  // 6. The zone.
  return apply_zone(result, clock.substr(pos));
}

// Years counted from March, so that the leap day ends the year and month lengths repeat in a
// five-month pattern.
std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day) {
  if (month < 1 || month > 12) return 0;
  // January and February belong to the counted year before. 1970-01-01 has y 1969, cycle 4, year
  // 369 of the cycle and day 306 of the year, which makes 584388 + 135080 - 719468 = 0.
  const Wide y = Wide{year} - (month <= 2 ? 1 : 0);
  const Wide era = floor_div(y, 400);
  const auto yoe = static_cast<unsigned>(y - era * 400);  // 0 to 399
  const unsigned mp = month > 2 ? month - 3 : month + 9;  // 0 is March
  // Five months from March hold 153 days; the formula gives 0 for March, 31 for April and 61 for
  // May.
  const unsigned doy = (153 * mp + 2) / 5;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 719468 days from 0000-03-01 to 1970-01-01; 146097 days in 400 years.
  const Wide days = era * 146097 + doe - 719468 + (Wide{day} - 1);
  if (days < std::numeric_limits<std::int64_t>::min() || days > std::numeric_limits<std::int64_t>::max()) return 0;
  return static_cast<std::int64_t>(days);
}

std::int64_t now() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count();
  return seconds < 0 ? 0 : static_cast<std::int64_t>(seconds);
}

}  // namespace vars

// A linear search; when names repeat, the first in the list is found.
std::optional<std::size_t> Document::variable(std::string_view name) const {
  for (std::size_t i = 0; i < text_variables->size(); ++i)
    if ((*text_variables)[i].name == name) return i;
  return std::nullopt;
}

std::optional<std::string> Document::variable_value(std::size_t index, std::optional<std::uint64_t> page,
                                                    std::optional<std::size_t> known_pages) const {
  using namespace var_kind;
  // 1. Past the end of the list.
  if (index >= text_variables->size()) return std::nullopt;
  const TextVariable& var = (*text_variables)[index];
  // 2. By kind; the last page number without pages and imported results skip the framing texts.
  std::optional<std::string> value;
  // Cleared for results that must appear without the texts before and after.
  bool framed = true;
  std::visit(
      [&](const auto& k) {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, Custom>) {
          value = k.text;
        } else if constexpr (std::is_same_v<K, LastPageNumber>) {
          // A caller's own page count takes precedence over the document's. Zero is handled before
          // 1 is subtracted, which would otherwise wrap.
          const std::size_t pages = known_pages ? *known_pages : page_count();
          if (pages == 0) {
            value = std::string();
            framed = false;
            return;
          }
          std::uint64_t last = pages - 1;
          if (k.section) {
            const std::uint64_t here = page.value_or(0);
            // The nearest section start after this page, whatever order the sections are in. With
            // ten pages and starts 0, 4 and 7, page index 5 ends at 6 and page index 8 at 9;
            // without a page, index 0 is assumed.
            std::optional<std::uint64_t> next_start;
            for (const Section& s : sections)
              if (s.start > here && (!next_start || s.start < *next_start)) next_start = s.start;
            if (next_start) last = *next_start - 1;
          }
          value = page_name(last);
        } else if constexpr (std::is_same_v<K, ChapterNumber>) {
          value = chapter_label();
        } else if constexpr (std::is_same_v<K, FileName>) {
          value = k.extension ? title + std::string(vars::k_file_extension) : title;
        } else if constexpr (std::is_same_v<K, CreationDate>) {
          value = vars::format_date(created, k.format);
        } else if constexpr (std::is_same_v<K, ModificationDate>) {
          // A document with no positive modification time shows its creation time instead.
          value = vars::format_date(modified > 0 ? modified : created, k.format);
        } else if constexpr (std::is_same_v<K, OutputDate>) {
          value = vars::format_date(vars::now(), k.format);
        } else if constexpr (std::is_same_v<K, RunningHeader>) {
          // No value can be given from here, so the caller gets none, not even the framing texts.
          value.reset();
        } else {
          // A kind added to the variant without a branch of its own stops the build here.
          static_assert(std::is_same_v<K, Imported>);
          value = k.result;
          framed = false;
        }
      },
      var.kind);
  // 3. The value inside its framing texts.
  if (value && framed) return var.before + *value + var.after;
  return value;
}

}  // namespace vt::doc
