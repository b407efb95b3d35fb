#pragma once
// Boolean operations on Bézier paths: union, difference, intersection and exclusive-or of two
// sets of closed subpaths (open ones are closed), under the non-zero rule. The operands are
// flattened finely, combined as polygons, and the runs of result vertices that come from one
// source segment are turned back into that segment's piece, so curves come back as curves.

#include <cstdint>
#include <optional>
#include <span>

#include "geom/bezpath.h"

namespace vt::geom::boolean {

enum class BoolOp : std::uint8_t { unite, difference, intersection, exclusive_or };

/// The combined outline within `accuracy` (at most 0.25 is used; 0 or less, or NaN, reads as
/// 0.01), as closed subpaths. None when an operand holds a non-finite or out-of-range coordinate;
/// an empty path when nothing is left.
[[nodiscard]] std::optional<BezPath> apply(BoolOp op, const BezPath& a, const BezPath& b, double accuracy);

/// The union of every operand (each under the non-zero rule) in one pass: each operand is
/// flattened once, however many there are. None and empty as for `apply`.
[[nodiscard]] std::optional<BezPath> unite_all(std::span<const BezPath> operands, double accuracy);

/// Source segments this thread's operations have flattened: tests bound the work of a chain of
/// operations by it.
[[nodiscard]] std::uint64_t segments_flattened() noexcept;

}  // namespace vt::geom::boolean
