#pragma once
// A frame's corner settings and the geometry they give: corner shapes cut into closed subpaths
// (`corners::apply`) and the outlines of paragraph border and shading boxes (`corners::box_outline`).
// Page space has y growing downward: a rectangle's corner of least x and y is its top-left.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/json_fwd.h"
#include "geom/bezpath.h"
#include "geom/path.h"

namespace vt::geom {

enum class CornerShape : std::uint8_t { none, rounded, inverse_rounded, inset, bevel, fancy };

/// The display label ("Inverse Rounded").
[[nodiscard]] std::string_view label(CornerShape s) noexcept;

struct Corner {
  CornerShape shape = CornerShape::none;
  double size = 0.0;  ///< the corner radius in points

  /// True for the shape none or a size of 0 or less (a NaN size is not none).
  [[nodiscard]] bool is_none() const noexcept { return shape == CornerShape::none || size <= 0.0; }
  friend bool operator==(const Corner&, const Corner&) = default;
};

/// Corners top-left, top-right, bottom-right, bottom-left.
struct CornerOptions {
  std::array<Corner, 4> corners{};

  [[nodiscard]] static CornerOptions uniform(CornerShape shape, double size) noexcept {
    Corner c{shape, size};
    return {{c, c, c, c}};
  }
  [[nodiscard]] bool is_none() const noexcept {
    for (const auto& c : corners)
      if (!c.is_none()) return false;
    return true;
  }
  friend bool operator==(const CornerOptions&, const CornerOptions&) = default;
};

namespace corners {

/// The Bézier outline of `path` with each corner of each closed subpath of two or more anchors
/// cut to its shape; corner j mod 4 of the options applies to anchor j. Open subpaths and options
/// that are all none give the plain Bézier form.
[[nodiscard]] BezPath apply(const PathData& path, const CornerOptions& options);
/// One closed subpath of `apply`, appended to `out`.
void apply_subpath(const SubPath& sub, const CornerOptions& options, BezPath& out);

/// The outline of a box given by two opposite corners, its four corners (top-left first) and its
/// sides on or off (top, right, bottom, left): closed when all four are on, else open runs.
[[nodiscard]] BezPath box_outline(const Rect& box, const std::array<Corner, 4>& corners, std::array<bool, 4> sides);

/// Appends the corner from the current point `s` to `e` about `v`; `a` points from v towards s,
/// `b` from v towards e (unit vectors), `r` is the radius.
void corner_shape(BezPath& path, CornerShape shape, Point v, Point s, Point e, Vec2 a, Vec2 b, double r);

/// The unit direction in which `c` leaves its start; none when all its points coincide.
[[nodiscard]] std::optional<Vec2> start_dir(const CubicBez& c) noexcept;
/// The unit direction in which `c` arrives at its end; none when all its points coincide.
[[nodiscard]] std::optional<Vec2> end_dir(const CubicBez& c) noexcept;
/// True when the path turns by more than about 1.15 degrees from `incoming` to `outgoing`.
[[nodiscard]] bool is_corner(const CubicBez& incoming, const CubicBez& outgoing) noexcept;

}  // namespace corners

void write_json(base::json::Out& out, const CornerShape& s);
[[nodiscard]] base::json::Status read_json(const base::json::Value& v, CornerShape& s);
void write_json(base::json::Out& out, const Corner& c);
[[nodiscard]] base::json::Status read_json(const base::json::Value& v, Corner& c);
void write_json(base::json::Out& out, const CornerOptions& c);
[[nodiscard]] base::json::Status read_json(const base::json::Value& v, CornerOptions& c);

}  // namespace vt::geom
