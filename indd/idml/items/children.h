#pragma once
// The children of a page item's element, in their fixed order: properties with the label and
// path geometry, text on paths, the text-frame, fitting, export, InCopy and wrap settings, animation,
// timing, the nested items, form states and behaviours, written through `page_item` with the
// composed transform.

#include <cstddef>

#include "indd/idml/items/item.h"
#include "indd/model/style.h"

namespace vt::indd::idml::items {

/// `composed` maps the item's own coordinates to the spread's; `depth` is the item's nesting.
void children(const Writer& w, vt::idml::xml::Xml& x, const model::item::PageItem& item, const StyleValues* style,
              const model::item::Matrix& composed, std::size_t depth);

/// The frame-fitting attributes of the codes, in the table's order.
[[nodiscard]] Pairs fitting_attrs(const Writer& w, const model::attrs::Attrs& attrs, std::span<const std::uint32_t> codes);
/// The frame-fitting attributes of every code `attrs` holds.
[[nodiscard]] Pairs fitting_attrs(const Writer& w, const model::attrs::Attrs& attrs);

/// The "AnchoredObjectSetting" attributes of the settings; a field absent or of an unlisted code
/// writes nothing.
[[nodiscard]] Pairs anchored_settings(const model::style::AnchorSettings& s);

}  // namespace vt::indd::idml::items
