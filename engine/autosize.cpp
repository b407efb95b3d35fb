#include "engine/autosize.h"

#include "doc/item.h"
#include "geom/affine.h"
#include "geom/shapes.h"

namespace vt::engine::autosize {

bool resize(doc::Document& document, doc::ItemId id, const geom::Rect& rect) {
  return document.update_item(id, [&](doc::Item& item) {
    const geom::Rect from = item.inner_bounds();
    if (item.path.subpaths.empty() || !(from.width() >= k_min_extent) || !(from.height() >= k_min_extent)) {
      item.path = geom::shapes::rectangle(rect);
      return;
    }
    const double sx = rect.width() / from.width();
    const double sy = rect.height() / from.height();
    // Scale about the old top left, then put it on the new one: the bounds land on `rect` exactly
    // up to rounding.
    item.path.transform(geom::Affine{sx, 0, 0, sy, rect.x0 - sx * from.x0, rect.y0 - sy * from.y0});
  });
}

}  // namespace vt::engine::autosize
