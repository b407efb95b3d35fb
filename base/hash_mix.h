#pragma once
// Folding one more hash into a running one, for in-memory hash tables only (never stored).

#include <cstddef>

namespace vt::base {

/// Golden-ratio mixing keeps inputs that differ in few bits apart.
[[nodiscard]] constexpr std::size_t hash_mix(std::size_t h, std::size_t v) noexcept {
  return h ^ (v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
}

}  // namespace vt::base
