#pragma once
// Drop caps: the first characters of a paragraph taken out of its glyphs and scaled to span its
// first lines.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "compose/shape.h"
#include "doc/tab_stops.h"

namespace vt::compose::dropcap {

/// The line counts a drop cap may span.
inline constexpr std::uint32_t k_min_lines = 1;
inline constexpr std::uint32_t k_max_lines = 25;
/// The largest enlargement.
inline constexpr double k_max_scale = 1000;

struct DropCap {
  /// Its glyphs, scaled, with the spaces taken after them (its gap).
  std::vector<shape::Glyph> glyphs;
  /// Story offset where it ends, after those spaces.
  std::uint64_t end = 0;
  std::uint32_t lines = 1;
  /// The total advance of its characters, without the spaces.
  double width = 0;
  double bearing = 0;
  /// How far its baseline lies below the first line's.
  double baseline_offset = 0;
  /// The largest scaled cap height among its glyphs.
  double cap_height = 0;
};

struct Settings {
  /// Story offset where the drop-cap characters end.
  std::uint64_t end = 0;
  std::uint32_t lines = 1;
  /// Used when no glyph after the drop cap has text and a positive cap height.
  double leading = 0;
  double cap_height = 0;
  std::span<const doc::TabStop> tabs;
  double left_indent = 0;
  bool align_left = false;
  /// The baseline grid's pitch when the paragraph snaps to it.
  std::optional<double> grid;
};

/// Takes the drop cap out of the paragraph's glyphs; none when no glyph starts before `end`.
[[nodiscard]] std::optional<DropCap> split_drop_cap(std::vector<shape::Glyph>& glyphs, const Settings& s);

}  // namespace vt::compose::dropcap
