#pragma once
// Paragraph formatting as IDML attributes and properties, for paragraph ranges and paragraph
// styles alike. The writer walks the import's own rows (`import::para_rows` and the list rows), so
// that an attribute has one written form on both sides. Only what the record sets is written.

#include <optional>
#include <string_view>
#include <vector>

#include "doc/para_attrs.h"
#include "idml/export/context.h"
#include "idml/xml/tree.h"

namespace vt::idml::exporter {

/// Writes every set attribute of `attrs` onto `element`, appending property elements to `props`.
/// `applied` is the paragraph style the record lies over (a paragraph's own style, a style's base):
/// a drop-cap style set without nested styles of its own is folded into that style's list.
void para_attrs(Ex& ex, xml::El& element, std::vector<xml::El>& props, const doc::ParaAttrs& attrs,
                std::optional<std::string_view> applied);

}  // namespace vt::idml::exporter
