#include "app-ui/kit/dialog/numbers.h"

#include <charconv>
#include <system_error>

#include "base/ascii.h"
#include "base/json.h"

namespace vt::app_ui::dialogs {
namespace {

using base::ascii_digit;

/// Whether a finite decimal text that `from_chars` found out of range is large (else tiny): the
/// position of its first significant digit against the point, moved by the exponent.
bool too_large(std::string_view t) noexcept {
  std::int64_t order = 0;  // digits before the point, from the first non-zero one
  bool seen = false;
  bool after_point = false;
  std::size_t i = 0;
  for (; i < t.size() && (ascii_digit(t[i]) || t[i] == '.'); ++i) {
    if (t[i] == '.') {
      after_point = true;
    } else if (!seen && t[i] == '0') {
      if (after_point) --order;
    } else {
      seen = true;
      if (!after_point && order < std::numeric_limits<std::int32_t>::max()) ++order;
    }
  }
  std::int64_t exp = 0;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    const bool neg = i < t.size() && t[i] == '-';
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
    for (; i < t.size() && ascii_digit(t[i]); ++i)
      if (exp < std::numeric_limits<std::int32_t>::max()) exp = exp * 10 + (t[i] - '0');
    if (neg) exp = -exp;
  }
  return order + exp > 0;
}

}  // namespace

std::string_view trim_blanks(std::string_view t) noexcept {
  constexpr std::string_view k_blank = " \t\n\r\f\v";
  const std::size_t a = t.find_first_not_of(k_blank);
  if (a == std::string_view::npos) return {};
  return t.substr(a, t.find_last_not_of(k_blank) - a + 1);
}

std::optional<double> parse_decimal(std::string_view text) noexcept {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // A second sign ("+-1") is not a number; `from_chars` would take the "-".
  if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
  double v = 0.0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, v, std::chars_format::general);
  if (ptr != end) return std::nullopt;
  if (ec == std::errc::result_out_of_range)
    v = too_large(text) ? std::numeric_limits<double>::infinity() : 0.0;
  else if (ec != std::errc{})
    return std::nullopt;
  return negative ? -v : v;
}

std::optional<std::uint64_t> json_u64(const base::json::Value& v) noexcept {
  if (v.is_number_unsigned()) return v.get<std::uint64_t>();
  if (v.is_number_integer()) {
    const std::int64_t i = v.get<std::int64_t>();
    if (i < 0) return std::nullopt;
    return static_cast<std::uint64_t>(i);
  }
  if (v.is_number_float()) {
    const double d = v.get<double>();
    if (std::isnan(d) || d < 0.0) return std::nullopt;
    return trunc_sat<std::uint64_t>(d);
  }
  return std::nullopt;
}

}  // namespace vt::app_ui::dialogs
