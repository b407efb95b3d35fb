#pragma once
// Which item lies under a point, and where the rulers count from. Points are in points; a hit
// tolerance is applied in each item's own coordinates and is not scaled by its transform. An item
// whose transform cannot be inverted maps every point to non-finite values and is never hit.

#include <functional>
#include <optional>

#include "doc/ids.h"
#include "doc/item.h"
#include "geom/point.h"

namespace vt::doc {

/// True when the point, in the item's parent coordinates, lies on the item: a group through any
/// member (hidden ones too); a closed outline that is filled, holds a graphic or text, or is an
/// empty frame of a shape other than a free path, by its area; any item within half its stroke
/// weight (at least 1) plus the tolerance of its outline, 12 points more for text on a path.
[[nodiscard]] bool item_hit(const Item& item, geom::Point p, double tolerance);

/// The deepest item inside `item` (the item included) that is hit and passes `test`, through the
/// shown, unhidden members from front to back; none when `item` itself is not hit.
[[nodiscard]] std::optional<ItemId> hit_descendant(const Item& item, const std::function<bool(const Item&)>& test,
                                                   geom::Point p, double tolerance);

/// A stretch of the horizontal ruler, in spread x (infinite at open ends), and the origin it
/// counts from there.
struct RulerPiece {
  double start = 0.0;
  double end = 0.0;
  geom::Point origin;
  friend bool operator==(const RulerPiece&, const RulerPiece&) = default;
};

}  // namespace vt::doc
