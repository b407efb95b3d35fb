#pragma once
// The lowered allocation limit every images fuzz target runs under, well inside -malloc_limit_mb.

#include "images/codec.h"

namespace vt::images::fuzz {

inline constexpr codec::Limits k_limits{std::uint64_t{48} << 20};

/// A result of w × h pixels must hold exactly that many samples.
inline void check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace vt::images::fuzz
