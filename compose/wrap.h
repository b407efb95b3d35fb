#pragma once
// Text-wrap obstacles as one frame sees them: the polygon form of a wrap shape (`Contour`) and the
// obstacle record (`Exclusion`) every frame specification lists, in frame coordinates, points.
// Building them from items and finding a line's free slots among them lives with text wrap.

#include <cstdint>
#include <optional>
#include <vector>

#include "doc/text_frame.h"
#include "geom/point.h"
#include "geom/rect.h"

namespace vt::compose::wrap {

/// A wrap shape as polygons.
struct Contour {
  /// Outer rings, each closed implicitly from its last point to its first.
  std::vector<std::vector<geom::Point>> rings;
  /// Clip rings (the outline of the item's frame); empty when the contour is not clipped.
  std::vector<std::vector<geom::Point>> within;
  /// Distance kept around the rings, at least 0.
  double offset = 0;
  friend bool operator==(const Contour&, const Contour&) = default;
};

/// One obstacle.
struct Exclusion {
  /// The obstacle applies only to lines that start after `anchor`.
  bool only_after = false;
  /// Text position of the obstacle's anchored-object mark in the story being composed; 0 when
  /// `only_after` is off.
  std::uint64_t anchor = 0;
  std::optional<Contour> contour;
  /// The obstacle's rectangle, offsets included.
  geom::Rect bounds;
  doc::WrapMode mode = doc::WrapMode::none;
  /// Resolved against the page: never `towards_spine` or `away_from_spine`.
  doc::WrapSide side = doc::WrapSide::both_sides;

  /// Whether the obstacle affects a line whose first character stands at text position `line_start`.
  [[nodiscard]] constexpr bool wraps_line(std::uint64_t line_start) const noexcept {
    return !only_after || anchor < line_start;
  }
  friend bool operator==(const Exclusion&, const Exclusion&) = default;
};

}  // namespace vt::compose::wrap
