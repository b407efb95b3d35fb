#pragma once
// The numeric readers every dialog handler uses on what a person typed or a script sent. They
// never go through the C library's locale-bound conversions, and a value that does not fit its
// target saturates rather than being undefined.

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

#include "base/json_fwd.h"

namespace vt::app_ui::dialogs {

/// `text` without the ASCII blanks (space, tab, line feed, carriage return, form feed, vertical
/// tab) at its ends: what every reader of typed text trims.
[[nodiscard]] std::string_view trim_blanks(std::string_view text) noexcept;

/// A decimal floating-point number making up the whole of `text` (no blanks, in any locale): an
/// optional sign ("+" too), digits with an optional point and exponent, or "inf", "infinity" and
/// "nan" in any case. A finite number too large for a double gives ±infinity, one too small ±0.
[[nodiscard]] std::optional<double> parse_decimal(std::string_view text) noexcept;

/// `v` truncated towards zero into `T`: not-a-number gives 0, anything beyond `T`'s range the
/// nearer bound.
template <std::integral T>
[[nodiscard]] constexpr T trunc_sat(double v) noexcept {
  if (std::isnan(v)) return 0;
  // The bounds as doubles: the lowest is a power of two and exact; the highest rounds up to one,
  // so anything at or above it saturates.
  constexpr double lo = static_cast<double>(std::numeric_limits<T>::lowest());
  constexpr double hi = static_cast<double>(std::numeric_limits<T>::max());
  if (v <= lo) return std::numeric_limits<T>::lowest();
  if (v >= hi) return std::numeric_limits<T>::max();
  return static_cast<T>(v);
}

/// A JSON number as an unsigned count: integers from 0 exactly, a floating-point number truncated
/// and saturated (not-a-number gives none); a negative number or any other value gives none.
[[nodiscard]] std::optional<std::uint64_t> json_u64(const base::json::Value& v) noexcept;

}  // namespace vt::app_ui::dialogs
