/*
 * Builds an object style as a tree of nodes and writes it as an ObjectStyle element.
 * `object_style_node` starts from default values for the document's version and lays the style's
 * records over them, so a value that is missing or has no known name mostly leaves the default in
 * place. `object_style_element` then adds the transparency nodes, the name and the parent style,
 * and writes the tree with Properties ahead of the other children. The root [None] style takes its
 * own defaults and skips several steps. Version tests decide which attributes appear.
 */
#include "indd/idml/styles/object_style.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <string_view>

#include "base/name_escape.h"
#include "idml/xml/write.h"
#include "indd/document.h"
#include "indd/idml/attrs/kind.h"
#include "indd/idml/format.h"
#include "indd/idml/items/export_options.h"
#include "indd/idml/items/children.h"
#include "indd/idml/items/item.h"
#include "indd/idml/items/transparency.h"
#include "indd/idml/state.h"
#include "indd/idml/styles/text_style.h"
#include "indd/idml/write.h"
#include "indd/model/style.h"

namespace vt::indd::idml::styles {

namespace {

using model::style::ObjectStyle;
using values::Node;
using Pairs = std::vector<std::pair<std::string, std::string>>;
namespace v = model::attrs::v;

std::string boolean(bool b) { return b ? "true" : "false"; }

/// Whether (major, minor) is at least (a, b).
bool at_least(std::uint32_t major, std::uint32_t minor, std::uint32_t a, std::uint32_t b) {
  // The minor number counts only when the majors are equal: 8.0 is at least 7.5, but 7.4 is not.
  return major > a || (major == a && minor >= b);
}

/// The document's version, or else the last saving application's, is at least (a, b).
bool saved_at_least(const model::document::Document& d, std::uint32_t a, std::uint32_t b) {
  // One of the two versions is enough: a 12.0 document last saved by 13.1 passes a test for 13.1.
  // A document without a writer version is judged by its own.
  return at_least(d.major, d.minor, a, b) || (d.writer_version && at_least(d.writer_version->first, d.writer_version->second, a, b));
}

/// A 16- or 32-bit whole number.
std::optional<std::uint32_t> whole(const model::attrs::Value* value) {
  if (value == nullptr) return std::nullopt;
  // A negative number wraps to a large one, -1 to 4294967295, so a caller's test such as `> 1`
  // refuses it.
  if (const auto* i = std::get_if<v::I32>(&value->v)) return static_cast<std::uint32_t>(i->value);
  if (const auto* u = std::get_if<v::U32>(&value->v)) return u->value;
  if (const auto* s = std::get_if<v::U16>(&value->v)) return s->value;
  return std::nullopt;
}

std::optional<double> number(const model::attrs::Value* value) {
  // A missing value and a value of a kind not listed here both give none, which callers can tell
  // apart from a stored 0.
  if (value == nullptr) return std::nullopt;
  if (const auto* f = std::get_if<v::F64>(&value->v)) return f->value;
  if (const auto* i = std::get_if<v::I32>(&value->v)) return i->value;
  if (const auto* s = std::get_if<v::U16>(&value->v)) return s->value;
  return std::nullopt;
}

void set_on(Node& node, std::initializer_list<std::string_view> path, const Pairs& pairs) {
  // The names are views into `pairs`, which must outlive the call; the values are copied. An empty
  // path addresses the node itself, as step 6 of `object_style_node` does.
  std::vector<std::pair<std::string_view, std::string>> attrs;
  attrs.reserve(pairs.size());
  for (const auto& [name, value] : pairs) attrs.emplace_back(name, value);
  node.set(std::span<const std::string_view>(path.begin(), path.size()), attrs);
}

/// Sets the pairs on the child `name` only when the node has one.
void set_if_child(Node& node, std::string_view name, const Pairs& pairs) {
  if (node.child(name) != nullptr) set_on(node, {name}, pairs);
}

// One rule of the enable table: the category ids that must agree, the first document version that
// has the flags, and the attributes that all receive the same answer.
struct EnableRow {
  std::initializer_list<std::uint32_t> ids;
  std::uint32_t major, minor;
  std::initializer_list<std::string_view> names;
};
// A row with several ids gives an answer only when all or none of them are listed. A new flag
// needs just a row here, with the version it starts at.
const EnableRow k_enable_rows[] = {
    {{0x1B933}, 7, 0, {"EnableFill"}},
    {{0x1B934}, 7, 0, {"EnableStroke"}},
    {{0x1B935, 0x1B936}, 7, 0, {"EnableStrokeAndCornerOptions"}},
    {{0x1B93E}, 7, 0, {"EnableTextFrameGeneralOptions"}},
    {{0xADC8}, 7, 0, {"EnableTextFrameBaselineOptions"}},
    {{0xADC9}, 8, 0, {"EnableTextFrameAutoSizingOptions"}},
    {{0x1B940}, 7, 0, {"EnableStoryOptions"}},
    {{0x1B960}, 7, 0, {"EnableFrameFittingOptions"}},
    {{0x1B93F}, 7, 0, {"EnableParagraphStyle"}},
    {{0xADCB}, 15, 1, {"EnableTextFrameColumnRuleOptions"}},
    {{0xCA2F}, 7, 0, {"EnableAnchoredObjectOptions"}},
    {{0x1B942, 0x37C8, 0x37C9}, 7, 0, {"EnableTextWrapAndOthers"}},
    {{0xADCA}, 12, 0, {"EnableTextFrameFootnoteOptions"}},
    {{0x6EA1, 0x6EA2, 0x6EA3, 0x6EA4, 0x6EA5, 0x6EA6, 0x6EA7}, 13, 0, {"EnableTransformAttributes"}},
    {{0x1B97A, 0x1B97C, 0x1B97D, 0x1B97E},
     9,
     0,
     {"EnableExportTagging", "EnableObjectExportAltTextOptions", "EnableObjectExportEpubOptions",
      "EnableObjectExportTaggedPdfOptions"}},
};

bool listed(const std::vector<std::uint32_t>& list, std::uint32_t id) { return std::ranges::find(list, id) != list.end(); }

void enable_flags(const Writer& w, const std::vector<std::uint32_t>& categories, Pairs& out) {
  for (const EnableRow& row : k_enable_rows) {
    if (!at_least(w.document.major, w.document.minor, row.major, row.minor)) continue;
    // For the row 0x1B935, 0x1B936: both listed writes true, neither writes false, and one alone
    // writes nothing, so the node keeps the value it had.
    const auto in = std::ranges::count_if(row.ids, [&](std::uint32_t id) { return listed(categories, id); });
    if (in != 0 && static_cast<std::size_t>(in) != row.ids.size()) continue;
    for (const std::string_view name : row.names) out.emplace_back(std::string(name), boolean(in != 0));
  }
}

void effect_categories(const std::vector<std::uint32_t>& categories, Node& node) {
  // Sets the one attribute on a child of the style's node, named by a path of a single step.
  const auto set = [&](std::string_view child, bool on) {
    const std::array<std::pair<std::string_view, std::string>, 1> attr = {{{"EnableTransparency", boolean(on)}}};
    node.set(std::span<const std::string_view>(&child, 1), attr);
  };
  set("ObjectStyleObjectEffectsCategorySettings", listed(categories, 0x1B937));
  // The fill, stroke and content settings share one answer from three ids: all three listed gives
  // true, none gives false, and one or two leave the children as they are. The object setting
  // above depends on its own id alone.
  const std::size_t in = static_cast<std::size_t>(std::ranges::count_if(
      std::array<std::uint32_t, 3>{0x1B948, 0x1B950, 0x1B958}, [&](std::uint32_t id) { return listed(categories, id); }));
  if (in != 0 && in != 3) return;
  for (const std::string_view child : {"ObjectStyleFillEffectsCategorySettings", "ObjectStyleStrokeEffectsCategorySettings",
                                       "ObjectStyleContentEffectsCategorySettings"})
    set(child, in == 3);
}

template <std::size_t N>
std::optional<std::string> code_name(std::uint32_t code, const std::array<std::string_view, N>& names) {
  // A code past the end of the table gives none, and callers then leave the attribute out. With
  // the vertical alignments, 1 gives "CenterAlign" and 4 gives none.
  if (code >= N) return std::nullopt;
  return std::string(names[code]);
}

void text_frame(const Writer& w, const model::style::ObjectStyleFrame& f, Node& node) {
  const model::document::Document& d = w.document;
  // The attributes are gathered first and set in one go in step 1. Optional fields add a pair only
  // when the record holds them, so an absent field leaves the default untouched.
  Pairs attrs;
  attrs.emplace_back("TextColumnCount", std::to_string(f.column_count));
  attrs.emplace_back("TextColumnGutter", format::num(f.gutter));
  attrs.emplace_back("TextColumnFixedWidth", format::num(f.fixed_column_width));
  if (f.balance_columns) attrs.emplace_back("VerticalBalanceColumns", boolean(*f.balance_columns));
  if (f.use_fixed_column_width) attrs.emplace_back("UseFixedColumnWidth", boolean(*f.use_fixed_column_width));
  static constexpr std::array<std::string_view, 4> k_justification = {"TopAlign", "CenterAlign", "BottomAlign", "JustifyAlign"};
  if (f.vertical_justification)
    if (auto t = code_name(*f.vertical_justification, k_justification)) attrs.emplace_back("VerticalJustification", *t);
  static constexpr std::array<std::string_view, 5> k_baseline = {"LeadingOffset", "AscentOffset", "CapHeight", "EmboxHeight",
                                                                 "XHeight"};
  if (auto t = code_name(f.first_baseline, k_baseline)) attrs.emplace_back("FirstBaselineOffset", *t);
  // The automatic sizing attributes are written from version 8 on, whatever the record holds.
  if (d.major >= 8) {
    static constexpr std::array<std::string_view, 5> k_types = {"Off", "HeightOnly", "WidthOnly", "HeightAndWidth",
                                                                "HeightAndWidthProportionally"};
    static constexpr std::array<std::string_view, 9> k_points = {
        "TopLeftPoint",    "TopCenterPoint", "TopRightPoint",    "LeftCenterPoint",   "CenterPoint",
        "RightCenterPoint", "BottomLeftPoint", "BottomCenterPoint", "BottomRightPoint"};
    if (f.auto_sizing) {
      // Type and reference point are written together or not at all: codes 1 and 4 give
      // "HeightOnly" and "CenterPoint", while a known type with an unknown point writes neither.
      const auto type = code_name(f.auto_sizing->first, k_types), point = code_name(f.auto_sizing->second, k_points);
      if (type && point) {
        attrs.emplace_back("AutoSizingType", *type);
        attrs.emplace_back("AutoSizingReferencePoint", *point);
      }
    }
    if (f.no_line_breaks) attrs.emplace_back("UseNoLineBreaksForAutoSizing", boolean(*f.no_line_breaks));
    if (f.minimum) {
      attrs.emplace_back("UseMinimumHeightForAutoSizing", boolean(f.minimum->use_min_height));
      attrs.emplace_back("MinimumHeightForAutoSizing", format::num(f.minimum->min_height));
      attrs.emplace_back("UseMinimumWidthForAutoSizing", boolean(f.minimum->use_min_width));
      attrs.emplace_back("MinimumWidthForAutoSizing", format::num(f.minimum->min_width));
    }
  }
  // These attributes of the frame preference depend on the saving version as well as the
  // document's. The footnote options in step 4 depend on the child being there instead.
  const bool footnote_layout = saved_at_least(d, 13, 1);
  if (f.footnotes && footnote_layout) {
    attrs.emplace_back("FootnotesSpanAcrossColumns", boolean(f.footnotes->span));
    attrs.emplace_back("FootnotesMinimumSpacing", format::num(f.footnotes->min_spacing));
    attrs.emplace_back("FootnotesSpaceBetween", format::num(f.footnotes->space_between));
  }
  if (f.column_rule) {
    attrs.emplace_back("ColumnRuleStrokeWidth", format::num(f.column_rule->width));
    // Colour 0 is written as "n", meaning no object. A colour without a swatch reference is left
    // out, while the width and tint are still written.
    if (f.column_rule->color == 0) attrs.emplace_back("ColumnRuleStrokeColor", "n");
    else if (const auto ref = d.swatch_refs.find(f.column_rule->color); ref != d.swatch_refs.end())
      attrs.emplace_back("ColumnRuleStrokeColor", ref->second);
    attrs.emplace_back("ColumnRuleStrokeTint", format::num(f.column_rule->tint));
  }
  // 1.
  set_on(node, {"TextFramePreference"}, attrs);
  // 2. Only four equal insets are written; different ones leave the default spacing.
  if (std::ranges::all_of(f.insets, [&](double i) { return i == f.insets[0]; })) {
    // The dereference relies on step 1 having set attributes on this child. It must stay after
    // that call.
    Node& preference = *node.child("TextFramePreference");
    Node* properties = preference.child("Properties");
    if (properties == nullptr) {
      // Properties goes in as the first child. The insertion can move the other children in
      // memory, so the pointer is taken again from the front.
      preference.children.insert(preference.children.begin(), Node{"Properties", {}, {}, std::nullopt});
      properties = &preference.children.front();
    }
    // The default spacing is removed first, otherwise the preference would carry two InsetSpacing
    // lists.
    std::erase_if(properties->children, [](const Node& n) { return n.name == "InsetSpacing"; });
    Node spacing{"InsetSpacing", {{"type", "list"}}, {}, std::nullopt};
    for (const double inset : f.insets)
      spacing.children.push_back(Node{"ListItem", {{"type", "unit"}}, {}, format::num(inset)});
    properties->children.push_back(std::move(spacing));
  }
  // 3.
  if (f.baseline_grid && node.child("BaselineFrameGridOption") != nullptr) {
    static constexpr std::array<std::string_view, 4> k_relative = {"TopOfPage", "TopOfMargin", "TopOfFrame", "TopOfInset"};
    Pairs grid = {{"UseCustomBaselineFrameGrid", boolean(f.baseline_grid->custom)},
                  {"StartingOffsetForBaselineFrameGrid", format::num(f.baseline_grid->start)}};
    // An unknown code drops just the relative option; the other grid values are still set.
    if (auto t = code_name(f.baseline_grid->relative_to, k_relative)) grid.emplace_back("BaselineFrameGridRelativeOption", *t);
    grid.emplace_back("BaselineFrameGridIncrement", format::num(f.baseline_grid->increment));
    set_on(node, {"BaselineFrameGridOption"}, grid);
  }
  // 4.
  if (f.footnotes)
    set_if_child(node, "TextFrameFootnoteOptionsObject",
                 {{"SpanFootnotesAcross", boolean(f.footnotes->span)},
                  {"MinimumSpacingOption", format::num(f.footnotes->min_spacing)},
                  {"SpaceBetweenFootnotes", format::num(f.footnotes->space_between)}});
}

void text_wrap(const Writer& w, const ObjectStyle& s, Node& node) {
  // 1.
  if (node.child("TextWrapPreference") != nullptr) {
    // Without a wrap record the flag is false. With one, the stored word is inverted: 0 gives true
    // and 1 gives false. A larger word leaves the default.
    if (!s.wrap) set_on(node, {"TextWrapPreference"}, {{"ApplyToMasterPageOnly", "false"}});
    else if (s.wrap->master_word <= 1)
      set_on(node, {"TextWrapPreference"}, {{"ApplyToMasterPageOnly", boolean(s.wrap->master_word == 0)}});
  }
  // 2.
  std::string_view mode = "None";
  if (s.wrap) {
    // Codes outside these four end the function, so mode, offsets and contour all keep their
    // defaults; the flag from step 1 has already been set. A style without a wrap record goes on
    // with "None" and zero offsets.
    switch (s.wrap->mode) {
      case 0: mode = "None"; break;
      case 1: mode = "JumpObjectTextWrap"; break;
      case 3: mode = "BoundingBoxTextWrap"; break;
      case 6: mode = "Contour"; break;
      default: return;
    }
  }
  // 3.
  set_on(node, {"TextWrapPreference"}, {{"TextWrapMode", std::string(mode)}});
  // 4. The offsets are stored left, top, right, bottom.
  const std::array<double, 4> o = s.wrap ? s.wrap->offsets : std::array<double, 4>{};
  // Stored offsets 1, 2, 3, 4 are written as Left 1, Top 2, Right 3, Bottom 4. The indexes here do
  // the reordering, so they must change with the stored order.
  set_on(node, {"TextWrapPreference", "Properties", "TextWrapOffset"},
         {{"Top", format::num(o[1])}, {"Left", format::num(o[0])}, {"Bottom", format::num(o[3])}, {"Right", format::num(o[2])}});
  // 5. The reader keeps an inside-edges value other than 0 or 1 as unset, read here as the unset
  // record's "same as clipping".
  if (!s.contour) return;
  const bool unset = !s.contour->inside_edges;
  // An unset record gives type 5, "SameAsClipping", whatever kind it stores. Its inside edges are
  // written as false, because the test of `unset` below comes before the optional is read.
  const std::uint32_t type = unset ? 5 : s.contour->kind;
  if (type > 6) return;
  static constexpr std::array<std::string_view, 7> k_types = {"BoundingBox",  "DetectEdges",    "AlphaChannel", "PhotoshopPath",
                                                              "GraphicFrame", "SameAsClipping", "SelectSubject"};
  Pairs contour = {{"ContourType", std::string(k_types[type])},
                   {"IncludeInsideEdges", boolean(!unset && *s.contour->inside_edges)},
                   {"ContourPathName", "$ID/"}};
  // This test uses the numbers of the DOM being written, not the version of the document, and the
  // four values are fixed instead of read from the style.
  if (at_least(w.dom_numbers().first, w.dom_numbers().second, 21, 4)) {
    contour.emplace_back("ContourTolerance", "5");
    contour.emplace_back("ContourThreshold", "25");
    contour.emplace_back("ContourAlphaIndex", "0");
    contour.emplace_back("ContourPathIndex", "-1");
  }
  set_on(node, {"TextWrapPreference", "ContourOption"}, contour);
}

void story_settings(const ObjectStyle& s, Node& node) {
  Pairs attrs;
  if (s.story) {
    static constexpr std::array<std::string_view, 3> k_frames = {"Unknown", "TextFrameType", "FrameGridType"};
    static constexpr std::array<std::string_view, 2> k_orientations = {"Unknown", "Horizontal"};
    if (auto t = code_name(s.story->frame_type, k_frames)) attrs.emplace_back("FrameType", *t);
    if (auto t = code_name(s.story->orientation, k_orientations)) attrs.emplace_back("StoryOrientation", *t);
    attrs.emplace_back("OpticalMarginSize", format::num(s.story->optical_margin_size));
    // The stored word is read as a flag only when it is 0 or 1; otherwise the attribute is left
    // out.
    if (s.story->optical_margin_alignment <= 1) attrs.emplace_back("OpticalMarginAlignment", boolean(s.story->optical_margin_alignment == 1));
  }
  // The direction is a record of its own and can be present when the story record is not.
  if (s.story_direction) {
    static constexpr std::array<std::string_view, 2> k_directions = {"UnknownDirection", "LeftToRightDirection"};
    if (auto t = code_name(*s.story_direction, k_directions)) attrs.emplace_back("StoryDirection", *t);
  }
  // With neither record the node's default StoryPreference stays as it is.
  if (s.story || s.story_direction) set_on(node, {"StoryPreference"}, attrs);
}

/// Frame fitting: all seven codes a style may hold.
constexpr std::array<std::uint32_t, 7> k_fitting_codes = {0x6E83, 0x6E7E, 0x6E7F, 0x6E80, 0x6E81, 0x6E7C, 0x6E7D};

}  // namespace

// All three conditions are needed: a user's style that happens to be called [None], or a built-in
// one with a parent, is treated as an ordinary style.
bool root_object_style(const ObjectStyle& s) { return s.builtin && s.name == "[None]" && !s.based_on; }

// Gives the first match in the map's order, or null when the document has no such style. The
// pointer leads into the document and is valid only while that style stays there.
const ObjectStyle* document_root_object_style(const Writer& w) {
  for (const auto& [uid, s] : w.document.object_styles)
    if (root_object_style(s)) return &s;
  return nullptr;
}

// Later steps overwrite what earlier ones and the defaults have set, so their order is part of the
// result. Several steps test for a child first, and thereby act only where the defaults or an
// earlier step provided it.
Node object_style_node(const Writer& w, const ObjectStyle& s, bool root) {
  const model::document::Document& d = w.document;
  // 1.
  Node node = root ? values::root_style("ObjectStyle", d.major) : values::object_style(d.major);
  node.name = "ObjectStyle";
  // 2. The document's baseline frame-grid colour is not read yet.
  // 3.
  std::erase_if(node.children, [](const Node& n) { return n.name == "ObjectExportOption"; });
  if (auto options = exports::object_export_option(d.major, d.minor, s.export_options, 0, 0, {}, exports::Owner::object_style))
    node.children.insert(node.children.begin(), std::move(*options));
  // 4.
  if (s.transform && node.child("TransformAttributeOption") != nullptr) {
    // Each of the four parts is optional and is set on its own; a record with none of them leaves
    // the child unchanged.
    Pairs t;
    if (s.transform->x) t.emplace_back("TransformAttrX", format::num(*s.transform->x));
    if (s.transform->y) t.emplace_back("TransformAttrY", format::num(*s.transform->y));
    if (s.transform->height) t.emplace_back("TransformAttrHeight", format::num(*s.transform->height));
    if (s.transform->width) t.emplace_back("TransformAttrWidth", format::num(*s.transform->width));
    if (!t.empty()) set_on(node, {"TransformAttributeOption"}, t);
  }
  // 5.
  if (node.child("FlexLayoutAttributeOption") != nullptr) {
    // A style without a record gets padding 12 on all four sides and gaps of 20. The order is top,
    // right, bottom, left, then row and column gap.
    const model::style::FlexLayout flex = s.flex_layout.value_or(model::style::FlexLayout{12, 12, 12, 12, 20, 20});
    set_on(node, {"FlexLayoutAttributeOption"},
           {{"FlexPaddingTop", format::num(flex[0])}, {"FlexPaddingRight", format::num(flex[1])},
            {"FlexPaddingBottom", format::num(flex[2])}, {"FlexPaddingLeft", format::num(flex[3])},
            {"FlexGapRow", format::num(flex[4])}, {"FlexGapColumn", format::num(flex[5])}});
  }
  // 6.
  Pairs attrs = kind::attr_values(w, s.attrs, items::stroke_fill_rows());
  if (const auto a = number(s.attrs.get(0x551E))) attrs.emplace_back("GradientFillAngle", format::num(*a));
  if (const auto a = number(s.attrs.get(0x5524))) attrs.emplace_back("GradientStrokeAngle", format::num(*a));
  // Named grids are not written yet, so only "none" can be named.
  if (s.named_grid.kind == model::style::AppliedGrid::Kind::none) attrs.emplace_back("AppliedNamedGrid", "n");
  // The root flag is passed as `skip`, which withholds the overprint attributes from the root
  // style in documents older than 21.4.
  for (auto& p : overprint_attrs(w, s.attrs, root)) attrs.push_back(std::move(p));
  for (auto& p : export_flags(s.export_settings, w, false)) attrs.push_back(std::move(p));
  // A missing or zero style is written as "n". An id the document does not have writes nothing, so
  // the node keeps its default.
  if (!s.paragraph_style || *s.paragraph_style == 0) attrs.emplace_back("AppliedParagraphStyle", "n");
  else if (d.styles.contains(*s.paragraph_style)) attrs.emplace_back("AppliedParagraphStyle", w.style_ref(*s.paragraph_style, true));
  // The root style gets neither a shortcut, nor the next-style flag, nor the enable flags from its
  // categories.
  if (!root) {
    if (s.shortcut == 0u) attrs.emplace_back("KeyboardShortcut", "0 0");
    // A missing value and 0 both give false, 1 gives true, and larger values leave the attribute
    // out.
    if (!s.apply_next_paragraph_style || *s.apply_next_paragraph_style <= 1)
      attrs.emplace_back("ApplyNextParagraphStyle", boolean(s.apply_next_paragraph_style == 1));
    if (s.categories) enable_flags(w, *s.categories, attrs);
  }
  set_on(node, {}, attrs);
  // 7.
  if (!root && s.categories) effect_categories(*s.categories, node);
  // 8.
  if (s.text_frame) text_frame(w, *s.text_frame, node);
  // 9.
  if (saved_at_least(d, 13, 1)) {
    // This is merged in after the text frame step and applies to styles without a text frame
    // record too.
    Node overrides{"ObjectStyle", {}, {Node{"TextFramePreference", {{"FootnotesEnableOverrides", "false"}}, {}, std::nullopt}},
                   std::nullopt};
    node.merge(overrides);
  }
  // 10.
  story_settings(s, node);
  // 11.
  text_wrap(w, s, node);
  // 12.
  set_on(node, {"FrameFittingOption"}, items::fitting_attrs(w, s.frame_fitting_attrs, k_fitting_codes));
  // 13. Anchored-object settings are not written yet.
  // The graphic resources part holds no stroke styles yet, so a stroke type would name nothing.
  std::erase_if(node.attributes, [](const auto& a) { return a.second.starts_with("StrokeStyle/"); });
  return node;
}

// Must build the same text as the Self written by `object_style_element`, because a child style's
// BasedOn refers to its parent through it.
std::string object_style_self(const Writer& w, const ObjectStyle& s) {
  return "ObjectStyle/" + base::escape_name(w.grouped_name(s.uid, s.name, s.builtin));
}

void object_style_element(const Writer& w, vt::idml::xml::Xml& x, const ObjectStyle& s) {
  const bool root = root_object_style(s);
  Node node = object_style_node(w, s, root);
  // Transparency is worked out against the document's root style. The root itself, and all styles
  // of a document without a root, get no such nodes.
  if (const ObjectStyle* base = root ? nullptr : document_root_object_style(w)) {
    transparency::Settings t = transparency::style_settings(w, s, *base);
    // The nodes go before the category settings. If that child is missing, the search gives the
    // end and they are appended. The nodes are moved out of `t`, whose list of out-of-range values
    // is read only afterwards.
    const auto at = std::ranges::find(node.children, std::string_view("ObjectStyleObjectEffectsCategorySettings"), &Node::name);
    node.children.insert(at, std::make_move_iterator(t.nodes.begin()), std::make_move_iterator(t.nodes.end()));
    for (const transparency::OutOfRange& o : t.out_of_range) warn(w, transparency::out_of_range_warning("object style", s.uid, o));
  }
  // 1.
  const std::string name = w.grouped_name(s.uid, s.name, s.builtin);
  x.start("ObjectStyle").attr("Self", "ObjectStyle/" + base::escape_name(name)).attr("Name", name);
  // 2.
  for (const auto& [n, value] : node.attributes) x.attr(n, value);
  // 3.
  if (at_least(w.dom_numbers().first, w.dom_numbers().second, 21, 2))
    x.attr("EpubAriaLabel", "").attr("EpubAriaLabelSourceType", "NoneARIALabel");
  // 4.
  std::vector<Node> properties;
  // Works on a copy, so that the parent can be put first without changing the node.
  if (const Node* p = node.child("Properties")) properties = p->children;
  if (!root && s.based_on)
    if (const auto base = w.document.object_styles.find(*s.based_on); base != w.document.object_styles.end()) {
      // A built-in [None] parent is named by the fixed string "$ID/[None]"; other parents are
      // named by their Self as an object. A parent the document lacks gives no BasedOn.
      const bool none = base->second.builtin && base->second.name == "[None]";
      properties.insert(properties.begin(), none ? Node{"BasedOn", {{"type", "string"}}, {}, "$ID/[None]"}
                                                 : Node{"BasedOn", {{"type", "object"}}, {}, object_style_self(w, base->second)});
    }
  // Written only when there is something in it, to avoid an empty element. The loop in step 5
  // passes over the Properties child, which would otherwise appear twice.
  if (!properties.empty()) {
    x.start("Properties");
    for (const Node& p : properties) p.write(x);
    x.end();
  }
  // 5.
  for (const Node& c : node.children)
    if (c.name != "Properties") c.write(x);
  // 6.
  x.end();
}

// Gives the overprint flags for fill, stroke and gap. From 21.4 on, by the document's or the last
// saving version, a stored flag is written as it is. Before that it is written only for a style
// that is not skipped and whose own list holds a colour that carries ink, with a tint other than
// 0.
Pairs overprint_attrs(const Writer& w, const model::attrs::Attrs& list, bool skip) {
  struct Row {
    std::string_view name;
    std::uint32_t color, tint, overprint;
  };
  static constexpr Row k_rows[] = {{"OverprintFill", 0x6E68, 0x6E69, 0x6E6A},
                                   {"OverprintStroke", 0x6E64, 0x6E66, 0x6E67},
                                   {"OverprintGap", 0x6E89, 0x6E8A, 0x6E8B}};
  Pairs out;
  const bool current = saved_at_least(w.document, 21, 4);
  for (const Row& row : k_rows) {
    const auto overprint = whole(list.get(row.overprint));
    // An absent flag, or one that is neither 0 nor 1, gives no attribute.
    if (!overprint || *overprint > 1) continue;
    if (!current) {
      if (skip) continue;
      const auto tint = number(list.get(row.tint));
      const auto color = whole(list.get(row.color));
      // A missing tint does not equal 0.0 and so passes, while a missing colour stops the row.
      if (!color || !carries_ink(w, *color) || tint == 0.0) continue;
    }
    out.emplace_back(std::string(row.name), boolean(*overprint == 1));
  }
  return out;
}

// Answers false only for swatches known to print nothing; an id found nowhere counts as carrying
// ink.
bool carries_ink(const Writer& w, std::uint32_t swatch) {
  const model::document::Document& d = w.document;
  if (const auto ref = d.swatch_refs.find(swatch); ref != d.swatch_refs.end())
    if (ref->second == "Swatch/None" || ref->second == "Color/Paper") return false;
  for (const model::color::Color& c : d.colors) {
    // Colours with an override code are passed over, so their values have no say in the answer.
    if (c.uid != swatch || c.override_code != 0) continue;
    const auto space = c.space();
    // White is all ones in RGB but all zeros in CMYK, hence the opposite tests.
    if (space == model::color::Space::rgb && std::ranges::all_of(c.values, [](double x) { return x == 1; })) return false;
    if (space == model::color::Space::cmyk && std::ranges::all_of(c.values, [](double x) { return x == 0; })) return false;
  }
  return true;
}

}  // namespace vt::indd::idml::styles
