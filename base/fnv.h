#pragma once
// FNV-1a, 64 bits, with the published offset basis and prime: a stable hash of bytes for values
// that are stored (file and story fingerprints), unlike the in-memory folds of hash_mix.h.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vt::base {

inline constexpr std::uint64_t k_fnv_offset_basis = 0xcbf29ce484222325ULL;
inline constexpr std::uint64_t k_fnv_prime = 0x100000001b3ULL;

/// `h` with the bytes folded in; start from `k_fnv_offset_basis`.
[[nodiscard]] constexpr std::uint64_t fnv1a_64(std::string_view bytes, std::uint64_t h = k_fnv_offset_basis) noexcept {
  for (const char c : bytes) h = (h ^ static_cast<std::uint8_t>(c)) * k_fnv_prime;
  return h;
}
[[nodiscard]] constexpr std::uint64_t fnv1a_64(std::span<const std::uint8_t> bytes,
                                               std::uint64_t h = k_fnv_offset_basis) noexcept {
  for (const std::uint8_t b : bytes) h = (h ^ b) * k_fnv_prime;
  return h;
}

/// The hash as 16 lower-case hexadecimal digits, as fingerprints store it.
[[nodiscard]] inline std::string hex16(std::uint64_t h) {
  std::string out(16, '0');
  for (std::size_t i = 16; i-- > 0; h >>= 4) out[i] = "0123456789abcdef"[h & 0xF];
  return out;
}

}  // namespace vt::base
