#pragma once
// Combining the paths of several page items with one of five Boolean operations into one
// anchor-and-handle path.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "geom/path.h"

namespace vt::geom::pathfinder {

enum class Op : std::uint8_t { add, subtract, intersect, exclude, minus_back };

/// "add", "subtract", "intersect", "exclude" or "minusBack" (exact); none for any other text.
[[nodiscard]] std::optional<Op> parse(std::string_view name) noexcept;

/// A coordinate of the operand form.
struct Coord {
  double x = 0.0, y = 0.0;
  friend bool operator==(const Coord&, const Coord&) = default;
};
[[nodiscard]] constexpr Coord c(double x, double y) noexcept { return {x, y}; }

/// One cubic of an operand subpath: two control points and the end point.
struct Curve {
  Coord c1, c2, end;
  friend bool operator==(const Curve&, const Curve&) = default;
};
/// A closed subpath of an operand: a start point and its cubics.
struct FloSubpath {
  Coord start;
  std::vector<Curve> curves;
  friend bool operator==(const FloSubpath&, const FloSubpath&) = default;
};
using Operand = std::vector<FloSubpath>;

/// Every subpath of two or more anchors as a closed run of cubics (open ones closed); shorter
/// subpaths are left out.
[[nodiscard]] Operand to_flo(const PathData& path);

/// Why `combine` gives no path: no operand has a subpath or nothing is left, or the geometry
/// cannot be combined (non-finite points, extents too large to resolve), so a command can say which.
enum class NoResult : std::uint8_t { nothing_left, failed };

/// The operands (back first) combined by `op`, as closed subpaths.
[[nodiscard]] std::expected<PathData, NoResult> combine(Op op, std::span<const PathData> paths);

}  // namespace vt::geom::pathfinder
