#pragma once
// The one look into a font's own bytes that the writer makes itself (everything else is read by
// HarfBuzz): whether a CFF table is CID-keyed. Without the PDF object library, so that it builds
// in the fuzzing tree.

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace vt::pdf::write {

/// True when the first font of the CFF table's Top DICT holds the ROS operator (12 30). Reads at
/// most the header, the Name INDEX and the first Top DICT, each bounded by the table; malformed
/// data gives false.
[[nodiscard]] bool cff_cid_keyed(std::span<const std::uint8_t> cff) noexcept;

/// What an OpenType wrapper needs of a bare CFF font: its glyph count (the CharStrings INDEX) and
/// its FontMatrix (0.001 0 0 0.001 0 0 when the Top DICT has none).
struct CffFacts {
  std::uint32_t glyphs = 0;
  std::array<double, 6> matrix{0.001, 0, 0, 0.001, 0, 0};
};
/// None for a table that is no CFF of major version 1, without CharStrings or glyphs, or malformed;
/// reads the header, the Name INDEX, the first Top DICT and the CharStrings INDEX's count, each
/// bounded by the table.
[[nodiscard]] std::optional<CffFacts> cff_facts(std::span<const std::uint8_t> cff) noexcept;

}  // namespace vt::pdf::write
