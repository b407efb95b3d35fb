#pragma once
// Omission tests shared by the stored forms of this folder's records (schema predicates).

#include <cstdint>

namespace vt::doc::stored {

/// An optional value left out when absent.
inline constexpr auto is_absent = [](const auto& v) { return !v.has_value(); };
/// A flag left out when true (its default).
inline constexpr auto is_true = [](bool v) { return v; };
/// An unsigned 32-bit value left out when 0.
inline constexpr auto is_zero = [](std::uint32_t v) { return v == 0; };

}  // namespace vt::doc::stored
