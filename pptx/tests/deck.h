#pragma once
// Documents for the presentation tests and benchmark: pages of one size, one page a spread, and
// shapes put on them.

#include <string>

#include "color/swatch.h"
#include "doc/document.h"
#include "doc/new_document.h"
#include "geom/shapes.h"

namespace vt::pptx::deck {

inline doc::Document pages(std::uint64_t count, double width = 612, double height = 792) {
  doc::NewDocument nd;
  nd.pages = count;
  nd.width = width;
  nd.height = height;
  nd.facing_pages = false;
  doc::Document d = doc::make_document(nd);
  d.swatches_mut().push_back(color::Swatch::color("Red", color::Color::rgb(1, 0, 0)));
  d.swatches_mut().push_back(color::Swatch::color("Blue", color::Color::rgb(0, 0, 1)));
  return d;
}

/// A shape of `shape` over `path`, filled with `swatch`, on the spread; `style` changes it first.
template <class Style>
doc::ItemId put(doc::Document& d, std::size_t spread, doc::Shape shape, geom::PathData path, std::string swatch,
                Style&& style) {
  doc::Item item = doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), shape, std::move(path));
  item.fill.make_mut().swatch = std::move(swatch);
  style(item);
  return *d.insert_item(doc::SpreadRef::doc_spread(spread), std::move(item));
}

inline doc::ItemId rect(doc::Document& d, std::size_t spread, geom::Rect r, std::string swatch = "Red") {
  return put(d, spread, doc::Shape::rectangle, geom::shapes::rectangle(r), std::move(swatch), [](doc::Item&) {});
}

}  // namespace vt::pptx::deck
