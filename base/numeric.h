#pragma once
// Numeric helpers for the traps C++ has and the stored forms do not: float-to-integer casts that
// saturate instead of being undefined, max/min that ignore NaN, and overflow-checked sizes.

#include <cmath>
#include <concepts>
#include <cstddef>
#include <limits>
#include <optional>

namespace vt::base {

/// Converts a floating-point value to an integer type by truncation toward zero, saturating at the
/// type's bounds; NaN gives 0. Never undefined, whatever the input.
template <std::integral Int, std::floating_point F>
[[nodiscard]] constexpr Int sat_cast(F value) noexcept {
  if (std::isnan(value)) return 0;
  using L = std::numeric_limits<Int>;
  // The bounds as floats: max() may round up (2^63 - 1 becomes 2^63), so compare with >=.
  constexpr F hi = static_cast<F>(L::max());
  constexpr F lo = static_cast<F>(L::min());
  if (value >= hi) return L::max();
  if (value <= lo) return L::min();
  return static_cast<Int>(value);
}

/// Rounds half away from zero, then saturates into Int (NaN gives 0).
template <std::integral Int, std::floating_point F>
[[nodiscard]] constexpr Int sat_round(F value) noexcept {
  return sat_cast<Int>(std::round(value));
}

/// Rounds half away from zero (2.5 → 3, -2.5 → -3).
[[nodiscard]] inline double round_half_away(double value) noexcept { return std::round(value); }

/// The larger of two values, ignoring a NaN operand (NaN only when both are NaN).
[[nodiscard]] inline double max_num(double a, double b) noexcept { return std::fmax(a, b); }
[[nodiscard]] inline float max_num(float a, float b) noexcept { return std::fmax(a, b); }
/// The smaller of two values, ignoring a NaN operand (NaN only when both are NaN).
[[nodiscard]] inline double min_num(double a, double b) noexcept { return std::fmin(a, b); }
[[nodiscard]] inline float min_num(float a, float b) noexcept { return std::fmin(a, b); }

/// Clamps into [lo, hi]; NaN gives lo. Unlike std::clamp, never undefined when lo > hi (gives lo).
[[nodiscard]] inline double clamp_num(double v, double lo, double hi) noexcept {
  if (!(v > lo)) return lo;
  if (v > hi) return hi > lo ? hi : lo;
  return v;
}

/// a + b, or nothing when the sum overflows the type.
template <std::integral T>
[[nodiscard]] constexpr std::optional<T> checked_add(T a, T b) noexcept {
  T r;
  if (__builtin_add_overflow(a, b, &r)) return std::nullopt;
  return r;
}

/// a - b, or nothing when the difference overflows the type.
template <std::integral T>
[[nodiscard]] constexpr std::optional<T> checked_sub(T a, T b) noexcept {
  T r;
  if (__builtin_sub_overflow(a, b, &r)) return std::nullopt;
  return r;
}

/// a * b, or nothing when the product overflows the type.
template <std::integral T>
[[nodiscard]] constexpr std::optional<T> checked_mul(T a, T b) noexcept {
  T r;
  if (__builtin_mul_overflow(a, b, &r)) return std::nullopt;
  return r;
}

/// a + b, clamped at the type's bounds.
template <std::integral T>
[[nodiscard]] constexpr T saturating_add(T a, T b) noexcept {
  T r;
  if (!__builtin_add_overflow(a, b, &r)) return r;
  if constexpr (std::is_signed_v<T>) return b < 0 ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
  return std::numeric_limits<T>::max();
}

/// a - b, clamped at the type's bounds.
template <std::integral T>
[[nodiscard]] constexpr T saturating_sub(T a, T b) noexcept {
  T r;
  if (!__builtin_sub_overflow(a, b, &r)) return r;
  if constexpr (std::is_signed_v<T>) return b > 0 ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
  return std::numeric_limits<T>::min();
}

/// a * b, clamped at the type's bounds.
template <std::integral T>
[[nodiscard]] constexpr T saturating_mul(T a, T b) noexcept {
  T r;
  if (!__builtin_mul_overflow(a, b, &r)) return r;
  if constexpr (std::is_signed_v<T>)
    return ((a < 0) != (b < 0)) ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
  return std::numeric_limits<T>::max();
}

}  // namespace vt::base
