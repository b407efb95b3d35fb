#pragma once
// A document of many pages with the same rectangles on each, for the benchmarks that change every
// page at once.

#include <cstddef>

#include "doc/document.h"
#include "doc/new_document.h"

namespace vt::app_ui::bench {

inline constexpr int k_items_per_page = 20;

/// `pages` pages of 20 rectangles each, on a grid inside the page.
inline doc::Document paged(std::size_t pages, bool facing = false) {
  doc::NewDocument spec;
  spec.facing_pages = facing;
  spec.pages = pages;
  doc::Document d = doc::make_document(spec);
  const doc::LayerId layer = d.default_layer();
  for (std::size_t i = 0; i < pages; ++i) {
    const auto loc = d.page_loc(i);
    const geom::Rect b = d.page(i)->bounds();
    for (int k = 0; k < k_items_per_page; ++k) {
      const double x = b.x0 + 40.0 + (k % 4) * 120.0, y = b.y0 + 40.0 + (k / 4) * 140.0;
      const geom::Point pts[4] = {{x, y}, {x + 100, y}, {x + 100, y + 120}, {x, y + 120}};
      (void)d.insert_item(doc::SpreadRef::doc_spread(loc->spread),
                          doc::Item::make(doc::ItemId{d.alloc()}, layer, doc::Shape::rectangle,
                                          geom::PathData::single(geom::SubPath::polyline(pts, true))));
    }
  }
  return d;
}

}  // namespace vt::app_ui::bench
