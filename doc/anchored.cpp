/*
 * Ties anchored objects and their positions to their stored JSON and normalises an item's place
 * when it becomes anchored. Both directions of the JSON go through one schema per type, so a field
 * added to a schema is read and written alike. The schemas and the placeholder item are function
 * statics, built on first use and handed out by reference from then on.
 */
#include "doc/anchored.h"

#include <array>

#include "base/json.h"
#include "geom/bezpath.h"
#include "geom/shapes.h"

namespace vt::doc {

namespace json = base::json;

namespace {

// These strings are the stored names, so changing one changes the file format, while the
// enumerators can be renamed freely.
constexpr std::array<base::EnumName<AnchorRelative>, 5> k_relative_names{{{AnchorRelative::anchor, "anchor"},
                                                                          {AnchorRelative::text_frame, "textFrame"},
                                                                          {AnchorRelative::column_edge, "columnEdge"},
                                                                          {AnchorRelative::page_margin, "pageMargin"},
                                                                          {AnchorRelative::page_edge, "pageEdge"}}};
constexpr std::array<base::EnumName<AnchorAlign>, 3> k_align_names{
    {{AnchorAlign::left, "left"}, {AnchorAlign::center, "center"}, {AnchorAlign::right, "right"}}};

// The schema covers the bare variant inside `AnchorPosition`, not the struct around it, which is
// why the JSON functions below pass `kind` itself.
const json::Variant<decltype(AnchorPosition::kind)>& position_schema() {
  using P = AnchorPosition;
  static const auto inline_fields =
      json::Record<P::Inline>("variant AnchorPosition::Inline").field("y_offset", &P::Inline::y_offset);
  static const auto above_fields = json::Record<P::AboveLine>("variant AnchorPosition::AboveLine")
                                       .field("align", &P::AboveLine::align)
                                       .field("space_before", &P::AboveLine::space_before)
                                       .field("space_after", &P::AboveLine::space_after);
  static const auto custom_fields = json::Record<P::Custom>("variant AnchorPosition::Custom")
                                        .field("x_relative", &P::Custom::x_relative)
                                        .field("y_relative", &P::Custom::y_relative)
                                        .field("x_offset", &P::Custom::x_offset)
                                        .field("y_offset", &P::Custom::y_offset)
                                        .field("object_point", &P::Custom::object_point)
                                        .field("ref_point", &P::Custom::ref_point)
                                        .field("keep_within_column", &P::Custom::keep_within_column)
                                        .field("spine_relative", &P::Custom::spine_relative);
  // The tag sits among the alternative's own fields, as in {"kind": "inline", "y_offset": 2}, so
  // no alternative may have a field called "kind".
  static const auto s = json::Variant<decltype(P::kind)>("AnchorPosition", json::Internal{"kind"})
                            .record<P::Inline>("inline", inline_fields)
                            .record<P::AboveLine>("aboveLine", above_fields)
                            .record<P::Custom>("custom", custom_fields);
  return s;
}

const json::Record<AnchoredObject>& object_schema() {
  static const auto s = json::Record<AnchoredObject>("AnchoredObject")
                            .field("item", &AnchoredObject::item, json::required)
                            .field("position", &AnchoredObject::position);
  return s;
}

}  // namespace

// The argument only selects the overload and its value is ignored. The span stays valid because
// the table has static storage.
std::span<const base::EnumName<AnchorRelative>> enum_names(AnchorRelative) { return k_relative_names; }
std::span<const base::EnumName<AnchorAlign>> enum_names(AnchorAlign) { return k_align_names; }

// Each default `AnchoredObject` copies this one item, so changing a copy leaves the placeholder as
// it was.
const Item& AnchoredObject::placeholder_item() {
  // The shapes' rectangle keeps all four corners where they coincide.
  static const Item item = Item::make(ItemId{0}, LayerId{0}, Shape::rectangle, geom::shapes::rectangle(geom::Rect{0, 0, 0, 0}));
  return item;
}

AnchoredObject AnchoredObject::make(Item item, AnchorPosition position) {
  // The bounds are taken before the transform changes, since the shift is derived from them.
  // Bounds from (30, 50) to (130, 90) give a translation of (-30, -50), and the object then spans
  // (0, 0) to (100, 40).
  const geom::Rect b = item.bounds();
  item.xf = item.xf.then_translate(geom::Vec2{-b.x0, -b.y0});
  return AnchoredObject{std::move(item), std::move(position)};
}

// Worked out from the item on each call, so it follows later changes to the item. Moving the item
// to the origin does not alter the result.
std::pair<double, double> AnchoredObject::size() const {
  const geom::Rect b = item.bounds();
  return {b.width(), b.height()};
}

void write_json(json::Out& o, const AnchorPosition& v) { position_schema().write(o, v.kind); }
json::Status read_json(const json::Value& v, AnchorPosition& out) { return position_schema().read(v, out.kind); }
void write_json(json::Out& o, const AnchoredObject& v) { object_schema().write(o, v); }
json::Status read_json(const json::Value& v, AnchoredObject& out) { return object_schema().read(v, out); }

}  // namespace vt::doc
