#pragma once
// The layout grid: where a line's grid reference sits, how many grid lines the line occupies, and
// where on the grid it goes.

#include <cstdint>
#include <optional>
#include <span>

namespace vt::compose::shape {
struct Glyph;
}

namespace vt::compose::grid {

/// The paragraph's grid reference: 0 baseline, 1 em top, 2 em centre, 3 em bottom, 4 ICF top,
/// 5 (and above) ICF bottom.
using Reference = std::uint8_t;

/// What the composer asks for one line.
struct Request {
  /// The bottom of the previous line on the grid in this column.
  std::optional<double> after;
  /// Where the line would go without the grid: its position plus the reference offset.
  double wanted = 0;
  /// Space to keep below `after`.
  double gap = 0;
  /// The line's content height.
  double height = 0;
  /// Grid lines the line occupies.
  std::uint32_t lines = 1;
  /// Start from `after` plus `gap` instead of from `wanted`.
  bool keep_gap = false;
};

struct Placement {
  double reference = 0;
  double bottom = 0;
  double top = 0;
  std::uint32_t lines = 1;
  friend bool operator==(const Placement&, const Placement&) = default;
};

/// The reference's offset from the baseline (y down) by the largest glyph of the line (the last of
/// equal sizes); 0 for the baseline or a line without advancing glyphs.
[[nodiscard]] double reference_offset(std::span<const shape::Glyph> glyphs, Reference reference);

/// ⌊height ÷ pitch + 1e-6⌋ + 1 grid lines (1 for a pitch or height that is not positive and
/// finite), at least `minimum`, within 1 … 100.
[[nodiscard]] std::uint32_t lines_for(std::uint32_t minimum, double height, double pitch) noexcept;

/// The line's grid cells: the first grid line at or after the wanted position (and after the
/// previous line), 1e-6 of a pitch of slack. A pitch or origin that is not finite, or a pitch that
/// is not positive, leaves the line where it wanted to be, on one line.
[[nodiscard]] Placement place(Reference reference, const Request& request, double origin, double pitch) noexcept;

}  // namespace vt::compose::grid
