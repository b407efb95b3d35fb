#pragma once
// The offset of a cubic: the curve at a fixed distance along its normal.

#include <vector>

#include "geom/segment.h"

namespace vt::geom {

/// Cubics within `accuracy` of the offset of `c` by `distance` along the normal (−tangent y,
/// tangent x), first from c's start to last at c's end, joined end to start. Where the curve bends
/// tighter than the distance the exact offset has a cusp; the pieces then follow it as closely
/// as the subdivision allows. A degenerate curve (all points within 1e-9) gives nothing. A
/// non-positive accuracy is read as 1e-6; each stretch between inflections is cut into at most 2^12
/// pieces.
[[nodiscard]] std::vector<CubicBez> offset_cubic(const CubicBez& c, double distance, double accuracy);

}  // namespace vt::geom
