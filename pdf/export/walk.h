#pragma once
// The walk's rules that tests and other drawing modules share: culling, the opacity threshold
// and the structure element of a paragraph's export tag.

#include <cstddef>
#include <cstdint>

#include "geom/affine.h"
#include "geom/bezpath.h"
#include "geom/rect.h"
#include "pdf/export/structure.h"
#include "pdf/export/surface.h"

namespace vt::doc {
struct Item;
struct ExportTag;
}  // namespace vt::doc

namespace vt::pdf::walk {

/// Opacity below this is drawn as a transparency group.
inline constexpr double kOpaque = 0.999;
/// Points beyond the stroke's extent an item may reach and still be drawn.
inline constexpr double kCullExtra = 2.0;

/// `Item::bounds` (in the item's parent's space); `own`, when given, is the item's path as curves
/// (no corners applied), used instead of copying the path when the item's transform keeps the axes.
[[nodiscard]] geom::Rect parent_bounds(const doc::Item& item, const geom::BezPath* own);
/// The stroke's extent plus kCullExtra, plus the drop shadow's |distance| + |size| when it is on.
[[nodiscard]] double cull_margin(const doc::Item& item);
/// The item's bounds under `transform`, grown by cull_margin, miss the sheet's bleed box.
[[nodiscard]] bool culled(const doc::Item& item, const geom::Affine& transform, const geom::Rect& sheet_bleed,
                          const geom::BezPath* own = nullptr);
/// Pushes the item's blend mode with an opacity or isolated group, or its opacity alone; returns
/// the number of pushes.
std::size_t transparency(surface::Surface& surface, const doc::Item& item);
/// P without a tag; "blockquote" BlockQuote; "h" and a digit a heading of that level within 1..6
/// (a non-digit gives 1); any other tag P.
[[nodiscard]] structure::Kind element_of(const doc::ExportTag* tag);

}  // namespace vt::pdf::walk
