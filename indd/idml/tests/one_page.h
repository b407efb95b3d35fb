#pragma once
// A document of one letter-size page and the empty rectangles the package tests put on it.
#include <memory>

#include "indd/document.h"

namespace vt::indd::idml::files {

/// The spread of a version-16 document's single page (spread 0x100, page 0x101).
inline model::spread::Spread& one_page(model::document::Document& d) {
  d.major = 16;
  d.swatch_refs.emplace(6, "Swatch/None");
  model::spread::Spread& s = d.spreads.emplace_back();
  s.uid = 0x100;
  s.binding_location = 1;
  model::spread::Page& p = s.pages.emplace_back();
  p.uid = 0x101;
  p.bounds = {0, 0, 612, 792};
  return s;
}

/// A rectangle frame of `width` × `height` without attributes, added to `s`.
inline model::item::PageItem& rectangle_frame(model::spread::Spread& s, std::uint32_t uid, double width, double height) {
  model::item::PageItem& frame = s.items.emplace_back();
  frame.uid = uid;
  frame.kind = model::item::Shape{0};
  frame.attrs = std::make_shared<const model::attrs::Attrs>();
  model::item::Path& path = frame.paths.emplace_back();
  for (const model::item::XY xy : {model::item::XY{0, 0}, {0, height}, {width, height}, {width, 0}}) path.points.push_back({xy, xy, xy, 0});
  return frame;
}

}  // namespace vt::indd::idml::files
