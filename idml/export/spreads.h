#pragma once
// Spreads and parent spreads as IDML spread elements: the spread's origin (IDML measures a spread
// from the spine, or the centre, at half the tallest page's height), its pages with their margins,
// columns and guides, and its top-level items moved onto that origin.

#include <cstddef>

#include "doc/document.h"
#include "geom/point.h"
#include "idml/export/context.h"
#include "idml/xml/tree.h"

namespace vt::idml::exporter {

[[nodiscard]] geom::Point spread_origin(const doc::Spread& spread, bool facing_pages);
[[nodiscard]] xml::El margin_el(const doc::Page& page);
/// One `Guide` per guide of the page, appended to `page_el`; `index` is the page's in the document.
void push_page_guides(const doc::Document& document, const doc::Spread& spread, const doc::Page& page,
                      xml::El& page_el, std::size_t index);
/// The spread element, named "Spread" (the part writer renames a parent's); `first_page` is the
/// document index of its first page, 0 for a parent spread.
[[nodiscard]] xml::El spread_common(Ex& ex, const doc::Spread& spread, bool parent, std::size_t first_page);

}  // namespace vt::idml::exporter
