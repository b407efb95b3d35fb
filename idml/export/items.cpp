/*
 * Turns a document item into its element tree, along with the elements for text frame options,
 * wrap and effects, and sorts named styles into nested groups. `item_el` leads: it picks the
 * element's name, writes the attributes, then collects the children and calls itself for the
 * members of a group. It looks up swatches, stroke types, text threads, styles and assets through
 * `Ex`, so those must be in place before the first call. `StyleGroup` stands apart: the `insert`
 * calls come first, then one `emit` that moves the collected elements out.
 */
#include "idml/export/items.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>

#include "base/name_escape.h"
#include "doc/document.h"
#include "doc/effects.h"
#include "doc/graphic.h"
#include "doc/styles.h"
#include "doc/text_frame.h"
#include "geom/warp.h"
#include "idml/corners.h"
#include "idml/export/graphics.h"
#include "idml/names/enums.h"
#include "idml/values/format.h"

namespace vt::idml::exporter {

namespace {

// Degrees in a radian, 180 / pi. Multiplying turns radians into degrees; `effect_els` divides by
// it to go the other way.
constexpr double k_degrees = 57.29577951308232;

bool is_group_element(std::string_view name) { return name == "Group"; }

// `for_group` is the name for a shape that is itself a group, since that depends on the content:
// `item_element_name` passes Polygon for text on a path, Group for group content and Rectangle for
// the rest. The return after the switch covers values outside the enumerators.
std::string_view shape_name(doc::Shape shape, std::string_view for_group) {
  switch (shape) {
    case doc::Shape::rectangle: return "Rectangle";
    case doc::Shape::oval: return "Oval";
    case doc::Shape::polygon: return "Polygon";
    case doc::Shape::graphic_line: return "GraphicLine";
    case doc::Shape::path: return "Polygon";
    case doc::Shape::group: return for_group;
  }
  return "Rectangle";
}

/// Start, length and angle of a gradient line; the angle counter-clockwise with y pointing down.
void gradient_attrs(xml::El& e, std::string_view kind, const std::optional<double>& angle,
                    const doc::GradientVector* vector) {
  // A vector wins over a stored angle; with neither, nothing is written. The y difference is
  // negated because y grows downward: from (0, 0) to (10, -10) the angle is atan2(10, 10), 45
  // degrees, and the length 14.14.
  if (vector) {
    const auto [x0, y0, x1, y1] = *vector;
    e.set(fmt::format("Gradient{}Start", kind), values::pt(x0, y0));
    e.set(fmt::format("Gradient{}Length", kind), values::num(std::hypot(x1 - x0, y1 - y0)));
    e.set(fmt::format("Gradient{}Angle", kind), values::num(std::atan2(-(y1 - y0), x1 - x0) * k_degrees));
  } else if (angle) {
    e.set(fmt::format("Gradient{}Angle", kind), values::num(*angle));
  }
}

// Points run row by row from the top left: 0 is TopLeftPoint, 4 CenterPoint, 8 BottomRightPoint.
// Larger numbers are held at 8 to keep the index inside the table.
std::string_view auto_size_point(unsigned point) {
  static constexpr std::array<std::string_view, 9> k_points{
      "TopLeftPoint",    "TopCenterPoint", "TopRightPoint",    "LeftCenterPoint",  "CenterPoint",
      "RightCenterPoint", "BottomLeftPoint", "BottomCenterPoint", "BottomRightPoint"};
  return k_points[std::min(point, 8u)];
}

std::string_view grid_relative(doc::FrameGridRelative relative) {
  switch (relative) {
    case doc::FrameGridRelative::top_of_page: return "TopOfPageOfBaselineFrameGridRelativeOption";
    case doc::FrameGridRelative::top_margin: return "TopOfMarginOfBaselineFrameGridRelativeOption";
    case doc::FrameGridRelative::top_of_frame: return "TopOfFrameOfBaselineFrameGridRelativeOption";
    case doc::FrameGridRelative::top_inset: return "TopOfInsetOfBaselineFrameGridRelativeOption";
  }
  return "TopOfPageOfBaselineFrameGridRelativeOption";
}

std::string_view feather_corners(doc::FeatherCorners corners) {
  switch (corners) {
    case doc::FeatherCorners::sharp: return "Sharp";
    case doc::FeatherCorners::rounded: return "Rounded";
    case doc::FeatherCorners::diffused: return "Diffusion";
  }
  return "Diffusion";
}

xml::El text_path_el(const doc::Item& item, const doc::TextFrame& frame, const doc::PathType& path) {
  // The end bracket is a distance along the path, so the path is measured first. No stored end
  // means the full length, and a longer one is cut back: 250 on a path of length 200 gives 200.
  // The start is written as stored.
  const double length = geom::warp::PathWarp(item.path.to_bezpath(), false).length();
  const double end = path.end ? std::min(*path.end, length) : length;
  return xml::El::make("TextPath")
      .attr("Self", uid(item.id.value) + "tp")
      .attr("ParentStory", uid(frame.story.value))
      .attr("PreviousTextFrame", "n")
      .attr("NextTextFrame", "n")
      .attr("PathEffect", "RainbowPathEffect")
      .attr("PathAlignment", "CenterPathAlignment")
      .attr("TextAlignment", names::path_align_out(path.align))
      .attr("FlipPathEffect", path.flip ? "Flipped" : "NotFlipped")
      .attr("StartBracket", values::num(path.start))
      .attr("EndBracket", values::num(end));
}

// True when a value differs from no auto fit, centre alignment or four zero crops. `item_el`
// leaves `FrameFittingOption` out when this is false.
bool needs_fitting(const doc::Graphic& g) {
  return g.auto_fit != doc::Fitting::none || g.fit_align != doc::center_ref ||
         std::ranges::any_of(g.crop, [](double v) { return v != 0.0; });
}

xml::El fitting_el(const doc::Graphic& g) {
  return xml::El::make("FrameFittingOption")
      .attr("AutoFit", bool_s(g.auto_fit != doc::Fitting::none))
      .attr("TopCrop", values::num(g.crop[0]))
      .attr("LeftCrop", values::num(g.crop[1]))
      .attr("BottomCrop", values::num(g.crop[2]))
      .attr("RightCrop", values::num(g.crop[3]))
      .attr("FittingOnEmptyFrame", names::fitting_out(g.auto_fit))
      .attr("FittingAlignment", names::anchor_out(g.fit_align));
}

// With a vector the angle follows the same rule as in `gradient_attrs`. Without one the stored
// angle is written alone, with no length or start.
xml::El gradient_feather_el(const doc::Item& item, const doc::GradientFeather& g) {
  xml::El e = xml::El::make("GradientFeatherSetting").attr("Applied", "true").attr("Type", g.radial ? "Radial" : "Linear");
  if (g.vector) {
    const auto [x0, y0, x1, y1] = *g.vector;
    e.set("Angle", values::num(std::atan2(-(y1 - y0), x1 - x0) * k_degrees));
    e.set("Length", values::num(std::hypot(x1 - x0, y1 - y0)));
    e.set("GradientStart", values::pt(x0, y0));
  } else {
    e.set("Angle", values::num(g.angle));
  }
  // Both stops take their `Self` from the item's id, and the final 0 or 1 keeps them apart. They
  // sit at 0 and 100, so opacity runs from `g.start` to `g.end` over the whole length.
  const std::string stop = uid(item.id.value) + "TransparencySetting1GradientFeatherSetting1OpacityGradientStop";
  e.push(xml::El::make("OpacityGradientStop")
             .attr("Self", stop + "0")
             .attr("Opacity", pct(g.start))
             .attr("Location", "0"));
  e.push(xml::El::make("OpacityGradientStop")
             .attr("Self", stop + "1")
             .attr("Opacity", pct(g.end))
             .attr("Location", "100")
             .attr("Midpoint", "50"));
  return e;
}

}  // namespace

// An empty name stands for "[None]", so an item without a style of its own still names one.
std::string object_style_self(std::string_view name) {
  return values::style_self("ObjectStyle", values::k_object_builtins, name.empty() ? "[None]" : name);
}

// Text on a path takes the name of its shape, and `item_el` tests for "TextFrame" to decide where
// the story reference goes. "Group" comes back for group content alone: a group shape with other
// content turns into Polygon or Rectangle.
std::string_view item_element_name(const doc::Item& item) {
  if (const doc::TextFrame* frame = item.content.text_frame())
    return frame->options.path ? shape_name(item.shape, "Polygon") : "TextFrame";
  if (item.content.group()) return shape_name(item.shape, "Group");
  return shape_name(item.shape, "Rectangle");
}

// The caller gives the outer name, because item outlines, wraps and clipping paths share this
// layout. `PathOpen` is the reverse of the stored `closed` flag, and points keep their stored
// order.
xml::El path_geometry(const geom::PathData& path, std::string_view name) {
  xml::El geometry = xml::El::make(name);
  for (const geom::SubPath& sub : path.subpaths) {
    xml::El points = xml::El::make("PathPointArray");
    for (const geom::Anchor& a : sub.anchors)
      points.push(xml::El::make("PathPointType")
                      .attr("Anchor", values::pt(a.point.x, a.point.y))
                      .attr("LeftDirection", values::pt(a.in_handle.x, a.in_handle.y))
                      .attr("RightDirection", values::pt(a.out_handle.x, a.out_handle.y)));
    geometry.push(xml::El::make("GeometryPathType").attr("PathOpen", bool_s(!sub.closed)).child(std::move(points)));
  }
  return geometry;
}

// `rule_color` is written as given, so the caller must resolve the swatch through `Ex` first. A
// column count of 0 is written as 1. Both width flags come out false for a columns kind that is
// neither fixed nor flexible.
xml::El text_frame_pref(const doc::TextFrameOptions& o, std::string_view rule_color) {
  xml::El e = xml::El::make("TextFramePreference")
                  .attr("TextColumnCount", std::to_string(std::max<std::uint32_t>(o.columns, 1)))
                  .attr("TextColumnGutter", values::num(o.gutter))
                  .attr("UseFixedColumnWidth", bool_s(o.columns_kind == doc::ColumnsKind::fixed_width))
                  .attr("UseFlexibleColumnWidth", bool_s(o.columns_kind == doc::ColumnsKind::flexible_width))
                  .attr("VerticalBalanceColumns", bool_s(o.balance_columns))
                  .attr("FirstBaselineOffset", names::first_baseline_out(o.first_baseline))
                  .attr("MinimumFirstBaselineOffset", values::num(o.first_baseline_min))
                  .attr("VerticalJustification", names::vj_out(o.vertical_justification))
                  .attr("VerticalThreshold", values::num(o.vj_paragraph_spacing_limit))
                  .attr("IgnoreWrap", bool_s(o.ignore_wrap))
                  .attr("AutoSizingType", names::auto_size_out(o.auto_size))
                  .attr("AutoSizingReferencePoint", auto_size_point(o.auto_size_ref))
                  .attr("UseMinimumHeightForAutoSizing", bool_s(o.auto_size_use_min_height))
                  .attr("MinimumHeightForAutoSizing", values::num(o.auto_size_min_height))
                  .attr("UseMinimumWidthForAutoSizing", bool_s(o.auto_size_use_min_width))
                  .attr("MinimumWidthForAutoSizing", values::num(o.auto_size_min_width))
                  .attr("UseNoLineBreaksForAutoSizing", bool_s(o.auto_size_no_line_breaks));
  if (o.column_width > 0.0) e.set("TextColumnFixedWidth", values::num(o.column_width));
  e.set("ColumnRuleOverride", bool_s(o.column_rule));
  e.set("ColumnRuleStrokeWidth", values::num(o.column_rule_weight));
  e.set("ColumnRuleStrokeColor", rule_color);
  e.set("ColumnRuleStrokeTint", pct(o.column_rule_tint));
  e.set("ColumnRuleOffset", values::num(o.column_rule_offset));
  e.set("ColumnRuleTopInset", values::num(o.column_rule_top_inset));
  e.set("ColumnRuleBottomInset", values::num(o.column_rule_bottom_inset));
  // Not a stored setting: it is true when the two insets are exactly equal.
  e.set("ColumnRuleInsetChainOverride", bool_s(o.column_rule_top_inset == o.column_rule_bottom_inset));
  xml::El inset = xml::El::make("InsetSpacing").attr("type", "list");
  for (const double side : o.inset) inset.push(p("ListItem", "unit", values::num(side)));
  return with_props(std::move(e), {std::move(inset)});
}

// The offsets are held as top, left, bottom, right. `ContourOption` is a direct child, added after
// the properties. `item_el` writes this element even for a default wrap, whereas `image_el` leaves
// a default one out.
xml::El text_wrap_pref(const doc::TextWrap& wrap) {
  std::vector<xml::El> props;
  if (wrap.path && !wrap.path->is_empty()) props.push_back(path_geometry(*wrap.path));
  props.push_back(xml::El::make("TextWrapOffset")
                      .attr("Top", values::num(wrap.offsets[0]))
                      .attr("Left", values::num(wrap.offsets[1]))
                      .attr("Bottom", values::num(wrap.offsets[2]))
                      .attr("Right", values::num(wrap.offsets[3])));
  xml::El e = xml::El::make("TextWrapPreference")
                  .attr("Inverse", bool_s(wrap.invert))
                  .attr("ApplyToMasterPageOnly", "false")
                  .attr("TextWrapSide", names::wrap_side_out(wrap.side))
                  .attr("TextWrapMode", names::wrap_mode_out(wrap.mode));
  e = with_props(std::move(e), std::move(props));
  e.push(xml::El::make("ContourOption")
             .attr("ContourType", names::contour_type_out(wrap.contour))
             .attr("IncludeInsideEdges", "false"));
  return e;
}

// A stroke that is none still gets the full set of attributes, but its weight is written as 0
// whatever `s.weight` holds.
void stroke_attrs(const Ex& ex, xml::El& e, const doc::Stroke& s) {
  e.set("StrokeColor", ex.sw(s.swatch));
  e.set("StrokeWeight", s.is_none() ? std::string("0") : values::num(s.weight));
  e.set("StrokeTint", pct(s.tint));
  e.set("StrokeType", ex.stroke_ref(s.kind));
  e.set("StrokeAlignment", names::stroke_align_out(s.align));
  e.set("EndCap", names::cap_out(s.cap));
  e.set("EndJoin", names::join_out(s.join));
  e.set("MiterLimit", values::num(s.miter_limit));
  e.set("LeftLineEnd", names::arrow_out(s.start));
  e.set("RightLineEnd", names::arrow_out(s.end));
  e.set("GapColor", ex.sw(s.gap_swatch));
  e.set("GapTint", pct(s.gap_tint));
  e.set("OverprintStroke", bool_s(s.overprint));
  e.set("OverprintGap", bool_s(s.gap_overprint));
}

// When the object style has effects, shadow and feather are written even if the item has them off,
// with mode "None", so that the item states its own choice instead of taking the style's.
// Otherwise just the ones in use appear.
std::vector<xml::El> effect_els(const Ex& ex, const doc::Effects& fx, bool style_has_effects) {
  std::vector<xml::El> out;
  const doc::DropShadow& d = fx.drop_shadow;
  if (style_has_effects || d.on) {
    // The angle points toward the light, so the shadow falls the other way. At 120 degrees and
    // distance 7, x is -7 * -0.5 = 3.5 and y is 7 * 0.866 = 6.06: to the right and, with y
    // pointing down, below.
    const double a = ex.document.light_angle(d.global_light, d.angle) / k_degrees;
    out.push_back(xml::El::make("DropShadowSetting")
                      .attr("Mode", d.on ? "Drop" : "None")
                      .attr("XOffset", values::num(-d.distance * std::cos(a)))
                      .attr("YOffset", values::num(d.distance * std::sin(a)))
                      .attr("Size", values::num(d.size))
                      .attr("Spread", values::num(d.spread))
                      .attr("Opacity", pct(d.opacity))
                      .attr("EffectColor", ex.sw(d.color)));
  }
  if (style_has_effects || fx.feather > 0.0)
    out.push_back(xml::El::make("FeatherSetting")
                      .attr("Mode", fx.feather > 0.0 ? "Standard" : "None")
                      .attr("Width", values::num(fx.feather))
                      .attr("ChokeAmount", values::num(fx.feather_options.choke))
                      .attr("CornerType", feather_corners(fx.feather_options.corners)));
  return out;
}

// Adds nothing when opacity is full, blending normal, no effect on and the style has none. A plain
// item whose style has effects still gets the element, because `effect_els` must then write the
// "None" modes.
void append_transparency(const Ex& ex, xml::El& element, const doc::Item& item) {
  const bool style_has_effects = ex.document.styles->object_effects(*item.object_style) != nullptr;
  const doc::Effects& fx = *item.effects;
  if (item.opacity >= 1.0f && item.blend == color::BlendMode::normal && !fx.drop_shadow.on && !(fx.feather > 0.0) &&
      !fx.gradient_feather.on && !fx.directional_feather.on && !style_has_effects)
    return;
  xml::El t = xml::El::make("TransparencySetting");
  t.push(xml::El::make("BlendingSetting").attr("BlendMode", names::blend_out(item.blend)).attr("Opacity", pct(item.opacity)));
  for (xml::El& effect : effect_els(ex, fx, style_has_effects)) t.push(std::move(effect));
  // Widths are held as top, left, bottom, right, hence the indexes 1, 3, 0, 2 below.
  if (const doc::DirectionalFeather& df = fx.directional_feather; df.on)
    t.push(xml::El::make("DirectionalFeatherSetting")
               .attr("Applied", "true")
               .attr("LeftWidth", values::num(df.widths[1]))
               .attr("RightWidth", values::num(df.widths[3]))
               .attr("TopWidth", values::num(df.widths[0]))
               .attr("BottomWidth", values::num(df.widths[2])));
  if (fx.gradient_feather.on) t.push(gradient_feather_el(item, fx.gradient_feather));
  element.push(std::move(t));
}

// The outer transform comes from the caller, not from `item.xf`, so the caller decides the space
// the item is placed in. Members of a group are written with their own `xf`.
xml::El item_el(Ex& ex, const doc::Item& item, const geom::Affine& xf) {
  const std::string_view name = item_element_name(item);
  const bool group_element = is_group_element(name);
  const doc::TextFrame* frame = item.content.text_frame();
  const doc::Graphic* graphic = item.content.graphic();
  // 1. Attributes.
  xml::El e = xml::El::make(name).attr("Self", uid(item.id.value));
  if (const auto& overrides = item.extras->overrides) e.set("OverriddenPageItem", uid(overrides->value));
  // Text on a path has the name of its shape and skips this block; its `TextPath` child carries
  // the story instead.
  if (frame && name == "TextFrame") {
    e.set("ParentStory", uid(frame->story.value));
    const auto thread = ex.threads.find(item.id);
    // "n" means no neighbour, whether the frame is absent from the thread table or stands at an
    // end of its chain. In a chain A, B, C, frame A gets "n" as previous and B as next.
    const auto neighbour = [&](const std::optional<doc::ItemId>& id) { return id ? uid(id->value) : std::string("n"); };
    e.set("PreviousTextFrame", thread == ex.threads.end() ? std::string("n") : neighbour(thread->second.previous));
    e.set("NextTextFrame", thread == ex.threads.end() ? std::string("n") : neighbour(thread->second.next));
  }
  if (!group_element) e.set("ContentType", graphic ? "GraphicType" : frame ? "TextType" : "Unassigned");
  e.set("Name", item.name.empty() ? std::string("$ID/") : std::string(std::string_view(item.name)));
  e.set("ItemLayer", uid(item.layer.value));
  e.set("Visible", bool_s(!item.hidden));
  e.set("Locked", bool_s(item.locked));
  e.set("Nonprinting", bool_s(item.nonprinting));
  e.set("AppliedObjectStyle", object_style_self(*item.object_style));
  e.set("ItemTransform", affine_s(xf.a, xf.b, xf.c, xf.d, xf.e, xf.f));
  const doc::Fill& fill = *item.fill;
  e.set("FillColor", ex.sw(fill.swatch));
  e.set("FillTint", pct(fill.tint));
  e.set("OverprintFill", bool_s(fill.overprint));
  gradient_attrs(e, "Fill", fill.gradient_angle, fill.gradient_vector ? &*fill.gradient_vector : nullptr);
  const doc::Stroke& stroke = *item.stroke;
  gradient_attrs(e, "Stroke", stroke.gradient_angle, stroke.gradient_vector ? &*stroke.gradient_vector : nullptr);
  stroke_attrs(ex, e, stroke);
  if (!item.corners->is_none()) {
    // The attribute prefixes come from the path, and prefix i is paired with stored corner i, so
    // both must keep the same order.
    const auto corner = corner_names(item.path);
    for (std::size_t i = 0; i < 4; ++i) {
      e.set(fmt::format("{}CornerOption", corner[i]), names::corner_out(item.corners->corners[i].shape));
      e.set(fmt::format("{}CornerRadius", corner[i]), values::num(item.corners->corners[i].size));
    }
  }
  // 2. Children; `Properties` is put first whatever was appended before it.
  std::vector<xml::El> props;
  // A `Group` element gets no geometry of its own; its members bring theirs.
  if (!group_element && !item.path.is_empty()) props.push_back(path_geometry(item.path));
  if (frame && frame->options.path) e.push(text_path_el(item, *frame, *frame->options.path));
  append_transparency(ex, e, item);
  if (frame) {
    e.push(text_frame_pref(frame->options, ex.sw(frame->options.column_rule_color)));
    if (const auto& grid = frame->options.baseline_grid)
      e.push(xml::El::make("BaselineFrameGridOption")
                 .attr("UseCustomBaselineFrameGrid", "true")
                 .attr("StartingOffsetForBaselineFrameGrid", values::num(grid->start))
                 .attr("BaselineFrameGridRelativeOption", grid_relative(grid->relative_to))
                 .attr("BaselineFrameGridIncrement", values::num(grid->increment)));
  }
  e.push(text_wrap_pref(*item.wrap));
  if (graphic) {
    if (needs_fitting(*graphic)) e.push(fitting_el(*graphic));
    // An asset id missing from the table leaves out the image alone; the frame and its fitting
    // options are still written.
    if (const auto asset = ex.document.assets->find(graphic->asset); asset != ex.document.assets->end())
      e.push(image_el(ex, *asset->second, *graphic));
  }
  if (const doc::Content::Group* group = item.content.group())
    for (const auto& member : group->items) e.push(item_el(ex, *member, member->xf));
  return with_props(std::move(e), std::move(props));
}

// Files an element by the pieces before its last slash: "Body/Lists/Bullet" goes into Lists inside
// Body, and groups are made on first use. The last piece plays no part here. A name starting with
// "[" stays at this level even if it holds a slash.
void StyleGroup::insert(std::string_view style_name, xml::El element) {
  StyleGroup* at = this;
  if (!style_name.starts_with('[')) {
    std::size_t from = 0;
    // `from` moves past the slash before the next search starts there. In "Body/Lists/Bullet" the
    // slashes at 4 and 10 give the pieces 0 to 4 and 5 to 10, ends excluded; then none is left and
    // the loop stops.
    for (std::size_t slash = style_name.find('/'); slash != std::string_view::npos;
         from = slash + 1, slash = style_name.find('/', from)) {
      const std::string_view piece = style_name.substr(from, slash - from);
      auto found = std::ranges::find(at->groups_, piece, &std::pair<std::string, StyleGroup>::first);
      if (found == at->groups_.end()) {
        at->groups_.emplace_back(std::string(piece), StyleGroup{});
        // `found` was the end position, so it is set to the new last entry. `at` stays valid,
        // since the list that grows is the one it owns, not the one it lies in.
        found = std::prev(at->groups_.end());
      }
      at = &found->second;
    }
  }
  at->elements_.push_back(std::move(element));
}

// Needs an rvalue, because it moves the elements out and leaves the group spent. At each level
// elements come first, in order of insertion, then subgroups in order of first use.
void StyleGroup::emit(xml::El& parent, std::string_view group_element, std::string_view parent_path) && {
  for (xml::El& element : elements_) parent.push(std::move(element));
  for (auto& [name, group] : groups_) {
    // The path joins the names from the top with ":", so Lists inside Body has the path
    // "Body:Lists". `Self` uses this path, escaped, which keeps groups of the same name under
    // different parents apart; `Name` holds just "Lists".
    const std::string path = parent_path.empty() ? name : fmt::format("{}:{}", parent_path, name);
    xml::El g = xml::El::make(group_element)
                    .attr("Self", fmt::format("{}/{}", group_element, base::escape_name(path)))
                    .attr("Name", name);
    std::move(group).emit(g, group_element, path);
    parent.push(std::move(g));
  }
}

}  // namespace vt::idml::exporter
