#pragma once
// Frame re-sizing shared by the commands that set a frame's size from its settings. Sizes are in the
// frame's own coordinates (its path before its transform), so a rotated or scaled frame keeps its
// transform and changes its path.

#include "doc/document.h"
#include "doc/ids.h"
#include "geom/rect.h"

namespace vt::engine::autosize {

/// Below this width or height a path has no shape worth keeping and is replaced by a rectangle.
inline constexpr double k_min_extent = 0.01;

/// Gives the item's path `rect` as its bounds: a path at least `k_min_extent` wide and high is
/// scaled and moved onto it, anything smaller becomes a plain rectangle. False, changing nothing,
/// when no item has the id.
bool resize(doc::Document& document, doc::ItemId id, const geom::Rect& rect);

}  // namespace vt::engine::autosize
