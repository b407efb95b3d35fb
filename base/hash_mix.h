#pragma once
// Folding hashes for in-memory hash tables only (never stored). Every fold ends in a full
// avalanche: the standard library hashes integers as themselves, and a table indexed by the low
// bits of folded small integers (spread, page, index) would otherwise pile neighbours into one run.

#include <cstddef>
#include <cstdint>

namespace vt::base {

/// Every input bit reaches every output bit (the finaliser of SplitMix64). The one finaliser of
/// every hash of ours.
[[nodiscard]] constexpr std::uint64_t hash_finish(std::uint64_t x) noexcept {
  x ^= x >> 30;
  x *= 0xBF58476D1CE4E5B9ULL;
  x ^= x >> 27;
  x *= 0x94D049BB133111EBULL;
  x ^= x >> 31;
  return x;
}

/// `h` with one more hash folded in.
[[nodiscard]] constexpr std::size_t hash_mix(std::size_t h, std::size_t v) noexcept {
  return static_cast<std::size_t>(hash_finish(h ^ (v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2))));
}

}  // namespace vt::base
