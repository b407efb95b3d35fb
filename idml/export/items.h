#pragma once
// Page items as IDML page item elements: the element's name from its content and shape, its
// identity, layer, flags, object style, transform, paint, stroke and corners as attributes, and its
// path, text path, transparency, frame options, wrap, fitting, placed graphic and group members as
// children. The writers the styles part shares with page items (stroke attributes, text frame
// preferences, effect elements, the style-group tree) live here too.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "doc/item.h"
#include "idml/export/context.h"
#include "idml/xml/tree.h"

namespace vt::idml::exporter {

/// The `Self` of an object style, "[None]" for the empty name.
[[nodiscard]] std::string object_style_self(std::string_view name);

/// "TextFrame", "Rectangle", "Oval", "Polygon", "GraphicLine" or "Group" by content, then shape.
[[nodiscard]] std::string_view item_element_name(const doc::Item& item);

/// A `PathGeometry` (or, by `name`, `ClippingPathGeometry`) element: one `GeometryPathType` per
/// sub-path, handles absolute, in the path's own coordinates.
[[nodiscard]] xml::El path_geometry(const geom::PathData& path, std::string_view name = "PathGeometry");
[[nodiscard]] xml::El text_frame_pref(const doc::TextFrameOptions& options, std::string_view rule_color);
[[nodiscard]] xml::El text_wrap_pref(const doc::TextWrap& wrap);

/// The stroke's attributes, every one of them, appended to `element`.
void stroke_attrs(const Ex& ex, xml::El& element, const doc::Stroke& stroke);
/// `DropShadowSetting` and `FeatherSetting` when on, or when the applied style has effects (then
/// written off, so the style's are switched off for this item).
[[nodiscard]] std::vector<xml::El> effect_els(const Ex& ex, const doc::Effects& effects, bool style_has_effects);
/// Appends a `TransparencySetting` unless the item is opaque, normal, without the effects written
/// and its style has none.
void append_transparency(const Ex& ex, xml::El& element, const doc::Item& item);

/// The item's element with `xf` as its transform; members of a group write their own.
[[nodiscard]] xml::El item_el(Ex& ex, const doc::Item& item, const geom::Affine& xf);

/// Styles nested into style groups by the "/" of their names.
class StyleGroup {
 public:
  /// A name starting with "[" stays at the top whatever it holds.
  void insert(std::string_view style_name, xml::El element);
  /// This group's elements, then one `group_element` per sub-group holding its own, into `parent`.
  void emit(xml::El& parent, std::string_view group_element, std::string_view parent_path) &&;

 private:
  std::vector<xml::El> elements_;
  std::vector<std::pair<std::string, StyleGroup>> groups_;
};

}  // namespace vt::idml::exporter
