#pragma once
// Object styles: one style's "ObjectStyle" element built as a node over the version's defaults
// (fill, stroke, corners, enabled categories, effect categories, text-frame, story, wrap and
// fitting settings), its writing into the styles part, the overprint attributes old documents
// write only where the paint puts ink, and the test whether a swatch puts ink at all.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "indd/idml/defaults.h"

namespace vt::idml::xml {
class Xml;
}
namespace vt::indd::model::attrs {
struct Attrs;
}
namespace vt::indd::model::style {
struct ObjectStyle;
}

namespace vt::indd::idml {
struct Writer;
}

namespace vt::indd::idml::styles {

/// The built-in "[None]" without a based-on style.
[[nodiscard]] bool root_object_style(const model::style::ObjectStyle& s);
/// The document's root object style: the first such in uid order; none when it has none.
[[nodiscard]] const model::style::ObjectStyle* document_root_object_style(const Writer& w);

/// The style's "ObjectStyle" node; `root` starts it from the root style's defaults.
[[nodiscard]] values::Node object_style_node(const Writer& w, const model::style::ObjectStyle& s, bool root);
/// Writes the style's element under its grouped name.
void object_style_element(const Writer& w, vt::idml::xml::Xml& x, const model::style::ObjectStyle& s);
/// "ObjectStyle/" and the style's grouped name as a Self name.
[[nodiscard]] std::string object_style_self(const Writer& w, const model::style::ObjectStyle& s);

/// The "OverprintFill", "OverprintStroke" and "OverprintGap" pairs of `list`; before 21.4 only
/// where the paint puts ink, and none at all when `skip` is set.
[[nodiscard]] std::vector<std::pair<std::string, std::string>> overprint_attrs(const Writer& w, const model::attrs::Attrs& list,
                                                                               bool skip);
/// False for "Swatch/None", "Color/Paper" and a colour that is white (RGB all 1, CMYK all 0).
[[nodiscard]] bool carries_ink(const Writer& w, std::uint32_t swatch);

}  // namespace vt::indd::idml::styles
