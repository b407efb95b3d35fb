#pragma once
// Live corners: a lone plain rectangle shows a switch beside its top-right corner, and in corner
// mode a diamond along an edge at each corner; dragging a diamond sets the corner radius, and an
// Option-click cycles the corner's shape. This module only measures and computes; the selection tool
// owns the gestures. A `LiveFrame` is made afresh from the document for every question.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "base/json_fwd.h"
#include "doc/ids.h"
#include "engine/tool_context.h"
#include "geom/affine.h"
#include "geom/corners.h"
#include "geom/point.h"

namespace vt::tools::corners {

/// The shorter side of a frame on screen must be at least this long for live corners.
inline constexpr double k_min_frame_px = 40.0;
/// A diamond never sits nearer its corner than this on screen.
inline constexpr double k_diamond_px = 12.0;
/// How far below the frame's top-right corner the switch sits on screen.
inline constexpr double k_widget_px = 11.5;
/// The size a corner takes when a cycle gives it a shape and it had none.
inline constexpr double k_default_size = 12.0;
/// Transforms and edges below these are degenerate.
inline constexpr double k_min_determinant = 1e-12;
inline constexpr double k_min_edge = 1e-9;

struct Edge {
  /// Unit direction from the corner along its edge, in own coordinates.
  geom::Vec2 dir;
  double length = 0.0;
};

struct LiveFrame {
  /// In the order of the path's anchors.
  geom::CornerOptions corners;
  doc::ItemId id;
  /// Own (path) coordinates to the canvas.
  geom::Affine xf;
  /// The path's four anchors, own coordinates, path order.
  std::array<geom::Point, 4> pts{};

  /// The edge corner i's diamond moves along: 0 towards point 1, 1 towards 0, 2 towards 3, 3 towards 2.
  [[nodiscard]] std::optional<Edge> edge(std::size_t i) const noexcept;
  /// The smallest distance between consecutive points.
  [[nodiscard]] double shortest_edge() const noexcept;
  /// The radius in effect: 0 for a corner that is none, else the stored size, at most half the
  /// shortest edge.
  [[nodiscard]] double size(std::size_t i) const noexcept;
  /// The canvas points of the diamonds, fewer when an edge is degenerate.
  [[nodiscard]] std::vector<geom::Point> diamonds(double zoom) const;
  /// The nearest diamond within `tolerance` canvas units, the lower index winning a tie; none
  /// unless all four exist.
  [[nodiscard]] std::optional<std::size_t> diamond_at(geom::Point p, double zoom, double tolerance) const;
  /// The switch's canvas point.
  [[nodiscard]] geom::Point widget(double zoom) const noexcept;
  /// How far a drag from `start` to `current` has moved along the corner's edge, own units; none for
  /// a degenerate edge or transform.
  [[nodiscard]] std::optional<double> drag_delta(std::size_t i, geom::Point start, geom::Point current) const noexcept;
  /// The corners after dragging corner i's radius to `r` (clamped to half the shortest edge): all
  /// four, or only that one with `one`; a corner without a shape becomes rounded.
  [[nodiscard]] geom::CornerOptions dragged(std::size_t i, bool one, double r) const noexcept;
  /// The corners after cycling corner i's shape: that one, or all four with `all`.
  [[nodiscard]] geom::CornerOptions cycled(std::size_t i, bool all) const noexcept;
};

/// The live frame of the selection: exactly one unlocked rectangle (its layer unlocked) and no text
/// selected, one closed subpath of four anchors without handles, a usable transform and the shorter
/// side at least 40 px on screen.
[[nodiscard]] std::optional<LiveFrame> live_frame(const engine::ToolContext& ctx);

/// The JSON name of a corner shape.
[[nodiscard]] std::string_view shape_id(geom::CornerShape shape) noexcept;
/// {"ids": [id], "corners": [{"shape", "size"} × 4]} for "object.cornerOptions".
[[nodiscard]] base::json::Value params(doc::ItemId id, const geom::CornerOptions& corners);

}  // namespace vt::tools::corners
