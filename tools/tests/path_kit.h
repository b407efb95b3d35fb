#pragma once
// Path items for the tests of the path tools: open or closed polylines and anchors with handles,
// put straight onto a spread of a document.

#include <initializer_list>
#include <utility>
#include <vector>

#include "doc/document.h"
#include "doc/item.h"
#include "geom/affine.h"
#include "geom/path.h"

namespace vt::tools::kit {

/// A path item of one subpath (no fill, no stroke) on top of the spread's items.
inline doc::ItemId put_path(doc::Document& d, std::vector<geom::Anchor> anchors, bool closed = false,
                            const geom::Affine& xf = {}, doc::SpreadRef spread = doc::SpreadRef::doc_spread(0)) {
  geom::SubPath sub;
  sub.anchors = std::move(anchors);
  sub.closed = closed;
  doc::Item item =
      doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::path, geom::PathData::single(std::move(sub)));
  item.xf = xf;
  const doc::ItemId id = item.id;
  d.spread_mut(spread)->items.emplace_back(std::move(item));
  d.forget_item_index();
  return id;
}

/// Corner anchors through the points.
inline std::vector<geom::Anchor> corners(std::initializer_list<geom::Point> points) {
  std::vector<geom::Anchor> out;
  for (const geom::Point p : points) out.push_back(geom::Anchor::corner(p));
  return out;
}

}  // namespace vt::tools::kit
