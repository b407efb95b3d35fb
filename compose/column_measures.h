#pragma once
// Measures over composed lines, glyph lists and rectangles that column rules, tab leaders and list
// labels rest on. Non-finite metrics never reach a drawn rule: such lines and rectangles are left out.

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <utility>

#include "compose/composed.h"
#include "geom/rect.h"

namespace vt::compose {

/// The vertical extent of a run of lines' text: the smallest top (baseline − ascent) and the largest
/// bottom (baseline + descent), lines with a non-finite top or bottom left out. With no usable line
/// the top is +∞ and the bottom −∞, so the top lies below the bottom and no rule is drawn.
struct TextExtent {
  double top = std::numeric_limits<double>::infinity();
  double bottom = -std::numeric_limits<double>::infinity();
  [[nodiscard]] bool empty() const noexcept { return !(top <= bottom); }
};
[[nodiscard]] TextExtent text_extent(std::span<const Line> lines) noexcept;

/// Whether the line's slot reaches across the vertical line at `x`: left edge < x < right edge.
[[nodiscard]] bool crosses_gutter(const Line& line, double x) noexcept;

/// A rectangle counts only when all four coordinates are finite.
[[nodiscard]] bool usable(const geom::Rect& r) noexcept;
/// The first usable rectangle in order.
[[nodiscard]] std::optional<geom::Rect> first_usable(std::span<const geom::Rect> rects) noexcept;

/// The width of a leader pattern: the sum of its shaped glyphs' advances (glyph id, advance).
[[nodiscard]] double leader_width(std::span<const std::pair<std::uint32_t, double>> pattern) noexcept;
/// The width of a list label: the sum of its placed glyphs' advances.
[[nodiscard]] double label_width(std::span<const PlacedGlyph> label) noexcept;

}  // namespace vt::compose
