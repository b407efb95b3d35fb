#pragma once
// A page of many small stroked rectangles, all selected: the selection the summary, the object
// controls and the task bar are measured over.

#include <cstddef>
#include <vector>

#include "doc/document.h"
#include "doc/new_document.h"
#include "engine/session.h"

namespace vt::bench {

inline void fill_selected(engine::Session& session, std::size_t n) {
  doc::NewDocument spec;
  spec.facing_pages = false;
  doc::Document d = doc::make_document(spec);
  std::vector<doc::ItemId> ids;
  ids.reserve(n);
  for (std::size_t k = 0; k < n; ++k) {
    const double x = 20.0 + double(k % 100) * 5.0, y = 20.0 + double(k / 100) * 0.07;
    const geom::Point pts[4] = {{x, y}, {x + 4, y}, {x + 4, y + 3}, {x, y + 3}};
    doc::Item item = doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::rectangle,
                                     geom::PathData::single(geom::SubPath::polyline(pts, true)));
    item.stroke.make_mut().weight = 0.5;
    ids.push_back(*d.insert_item(doc::SpreadRef::doc_spread(0), std::move(item)));
  }
  session.add_document(engine::DocState{std::move(d)});
  session.active()->selection = doc::Selection::of_items(std::move(ids));
}

}  // namespace vt::bench
