#pragma once
// Swatch exchange files ("ASEF"): the binary swatch lists in which colour swatches pass between
// applications. Big-endian throughout; colour entries only, groups neither kept nor written.
//
// A file is outside input: every count and length is checked against the bytes before use, reading
// stops at the first structural fault and returns nothing partial, and at most 100000 colour entries
// are read. Well-formed entries that cannot become colours (unknown model, non-finite values) are
// dropped and reading goes on.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "color/swatch.h"

namespace vt::color::ase {

inline constexpr std::size_t k_max_colors = 100000;

enum class AseErrorKind : std::uint8_t { not_ase, truncated, too_many_colors };

struct AseError {
  AseErrorKind kind = AseErrorKind::not_ase;
  /// "not a swatch exchange file", "the file ends early" or "the file holds more than 100000 colors".
  [[nodiscard]] std::string message() const;
  friend bool operator==(const AseError&, const AseError&) = default;
};

/// The colour swatches of a file, in file order, named as the file names them.
[[nodiscard]] std::expected<std::vector<Swatch>, AseError> read(std::span<const std::byte> bytes);
/// The same swatches appended to `out`, their number returned; on a fault `out` is left as it was.
/// Room is made once, by the colour entries the file says it holds and its size allows.
[[nodiscard]] std::expected<std::size_t, AseError> read_into(std::span<const std::byte> bytes, std::vector<Swatch>& out);
/// A file of the unlocked, visible colour swatches of the list.
[[nodiscard]] std::vector<std::byte> write(SwatchView swatches);

}  // namespace vt::color::ase
