/*
 * Writes what goes inside a page item's element and supplies the attribute pairs for frame fitting
 * and anchored objects. `children` works through the numbered steps in a fixed order, from the
 * properties and text paths to nested items, form states, graphics and media. Nested items and the
 * members of form states go back through `page_item`, one level deeper and with the same composed
 * matrix. Coded values are turned into text through small tables, and an anchor code without an
 * entry simply yields no attribute.
 */
#include "indd/idml/items/children.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "idml/xml/write.h"
#include "indd/document.h"
#include "indd/idml/format.h"
#include "indd/idml/items/animation.h"
#include "indd/idml/items/export_options.h"
#include "indd/idml/items/forms.h"
#include "indd/idml/items/frame_prefs.h"
#include "indd/idml/items/graphics.h"
#include "indd/idml/items/media.h"
#include "indd/idml/items/transparency.h"
#include "indd/idml/spreads/spread.h"
#include "indd/idml/state.h"
#include "indd/idml/write.h"

namespace vt::indd::idml::items {

namespace {

using kind::Case;
using kind::EnumEntry;
using kind::Kind;
using model::item::PageItem;

constexpr EnumEntry k_auto_fit[] = {{0, "false"}, {1, "true"}};
constexpr EnumEntry k_on_empty[] = {{0, "None"}, {1, "ContentToFrame"}, {2, "Proportionally"}, {3, "FillProportionally"}};
constexpr EnumEntry k_fit_alignment[] = {{0, "TopLeftAnchor"}, {1, "TopCenterAnchor"}, {3, "LeftCenterAnchor"}, {4, "CenterAnchor"}};

// Attribute name, attribute code and value kind of each fitting setting. Both `fitting_attrs`
// overloads and step 6 of `children` read this table, so a row added here takes effect in all of
// them.
const std::array<kind::Row, 7> k_fitting = {{
    {"AutoFit", 28291, Kind::enumeration(k_auto_fit)},
    {"LeftCrop", 28286, Kind::of(Case::number)},
    {"TopCrop", 28287, Kind::of(Case::number)},
    {"RightCrop", 28288, Kind::of(Case::number)},
    {"BottomCrop", 28289, Kind::of(Case::number)},
    {"FittingOnEmptyFrame", 28284, Kind::enumeration(k_on_empty)},
    {"FittingAlignment", 28285, Kind::enumeration(k_fit_alignment)},
}};

// Shape codes from 3 up count as lines. They get neither FrameFittingOption nor
// InCopyExportOption.
bool line(const PageItem& item) {
  const auto* shape = std::get_if<model::item::Shape>(&item.kind);
  return shape != nullptr && shape->code >= 3;
}

/// A plain rectangle without corner effects, whose insets go side by side.
bool plain_frame(const Writer& w, const PageItem& item) {
  // Two conditions: the paths form a plain rectangle, and no value in effect whose name ends in
  // "CornerOption" is other than "None". An item with no corner values at all passes the second.
  if (!spreads::plain_rectangle(item.paths)) return false;
  return std::ranges::all_of(values_in_effect(w, item),
                             [](const InEffect& v) { return !v.name.ends_with("CornerOption") || v.text == "None"; });
}

void text_path(vt::idml::xml::Xml& x, const model::item::TextPath& t) {
  x.start("TextPath").attr("Self", format::uref(t.uid)).attr("ParentStory", format::uref(t.story));
  // The standard effect brings a fixed set of attributes, PathSpacing below among them. Without it
  // they are left out and only the flip, brackets and references remain.
  if (t.standard_effect)
    x.attr("PathAlignment", "CenterPathAlignment").attr("TextAlignment", "BaselineTextAlignment").attr("PathEffect", "RainbowPathEffect");
  x.attr("FlipPathEffect", t.flipped ? "Flipped" : "NotFlipped");
  if (t.standard_effect) x.attr("PathSpacing", "0");
  x.attr("StartBracket", format::num(t.start)).attr("EndBracket", format::num(t.end));
  x.attr("PreviousTextFrame", format::uref(t.previous)).attr("NextTextFrame", format::uref(t.next)).end();
}

// Writes one state with its members. The type is the plain state number for a multi-state object,
// and a name from the table for other forms.
void form_state(const Writer& w, vt::idml::xml::Xml& x, const PageItem& item, bool multi_state,
                const model::item::FormState& state, const model::item::Matrix& composed, std::size_t depth) {
  // Indexed by state number. The empty entry at 5 holds the place so that 6 is still
  // "RolloverOff"; state 5 itself is treated as unknown, like 9 and above.
  static constexpr std::array<std::string_view, 9> k_types = {"Up", "Rollover", "Down", "UpOn", "UpOff", "", "RolloverOff", "DownOn", "DownOff"};
  std::string type;
  if (multi_state) type = fmt::format("{}", state.state);
  else if (state.state < k_types.size() && !k_types[state.state].empty()) type = k_types[state.state];
  else {
    // Returns before the element is started, so the state disappears together with its members.
    warn(w, fmt::format("item {}: state type {} is not known; state left out", item.uid, state.state));
    return;
  }
  // State 2 of item 0x1f gets the Self "u1fi2".
  x.start("State").attr("Self", fmt::format("{}i{:x}", format::uref(item.uid), state.state));
  x.attr("Active", state.active ? "true" : "false").attr("Enabled", state.enabled ? "true" : "false");
  x.start("Properties").start("Statetype").attr("type", multi_state ? "long" : "enumeration").text(type).end().end();
  for (const PageItem& member : state.items) page_item(w, x, member, true, composed, depth + 1);
  x.end();
}

}  // namespace

// Limits the result to the settings named in `codes`. Rows follow the table's order, not that of
// `codes`, and a code without a row is ignored.
Pairs fitting_attrs(const Writer& w, const model::attrs::Attrs& attrs, std::span<const std::uint32_t> codes) {
  std::vector<kind::Row> rows;
  for (const kind::Row& r : k_fitting)
    if (std::ranges::find(codes, r.code) != codes.end()) rows.push_back(r);
  return kind::attr_values(w, attrs, rows);
}

Pairs fitting_attrs(const Writer& w, const model::attrs::Attrs& attrs) { return kind::attr_values(w, attrs, k_fitting); }

// Only settings that are present and known yield a pair, so an empty result is possible. The pairs
// follow the order of the calls below.
Pairs anchored_settings(const model::style::AnchorSettings& s) {
  Pairs out;
  // Skips an absent code and one the table does not list alike, without a warning.
  const auto pick = [&](std::string_view name, const std::optional<std::uint16_t>& code, std::span<const EnumEntry> names) {
    if (!code) return;
    const auto it = std::ranges::find(names, std::uint32_t{*code}, &EnumEntry::value);
    if (it != names.end()) out.emplace_back(name, it->name);
  };
  static constexpr EnumEntry k_position[] = {{0, "InlinePosition"}, {1, "Anchored"}, {2, "AboveLine"}};
  static constexpr EnumEntry k_flag[] = {{0, "false"}, {1, "true"}};
  // Code 0 is the right side.
  static constexpr EnumEntry k_horizontal[] = {{0, "RightAlign"}, {1, "CenterAlign"}, {2, "LeftAlign"}};
  // The codes have gaps: 0 has no entry here, so the reference point is left out for it rather
  // than given a default.
  static constexpr EnumEntry k_horizontal_ref[] = {{1, "TextFrame"}, {2, "PageMargins"}, {3, "PageEdge"}, {4, "AnchorLocation"}};
  static constexpr EnumEntry k_vertical[] = {{0, "TopAlign"}, {1, "CenterAlign"}, {2, "BottomAlign"}};
  static constexpr EnumEntry k_vertical_ref[] = {{2, "PageMargins"}, {3, "PageEdge"}, {4, "LineBaseline"}, {6, "Capheight"}};
  pick("AnchoredPosition", s.position, k_position);
  pick("SpineRelative", s.spine_relative, k_flag);
  pick("PinPosition", s.pin_position, k_flag);
  if (s.anchor_point) {
    // The first number picks the side, 2 for left and 0 for right; the second runs from top to
    // bottom. (2, 1) gives "LeftCenterAnchor" and (0, 2) "BottomRightAnchor". Other pairs, such as
    // (0, 1) or any with a first number of 1, write no AnchorPoint.
    const auto [p, q] = *s.anchor_point;
    std::string_view point;
    // The test on `q` also keeps the index within the three names.
    if (p == 2 && q <= 2)
      point = std::array<std::string_view, 3>{"TopLeftAnchor", "LeftCenterAnchor", "BottomLeftAnchor"}[q];
    else if (p == 0 && q == 0)
      point = "TopRightAnchor";
    else if (p == 0 && q == 2)
      point = "BottomRightAnchor";
    if (!point.empty()) out.emplace_back("AnchorPoint", point);
  }
  pick("HorizontalAlignment", s.horizontal_alignment, k_horizontal);
  pick("HorizontalReferencePoint", s.horizontal_reference, k_horizontal_ref);
  pick("VerticalAlignment", s.vertical_alignment, k_vertical);
  pick("VerticalReferencePoint", s.vertical_reference, k_vertical_ref);
  if (s.x_offset) out.emplace_back("AnchorXoffset", format::num(*s.x_offset));
  if (s.y_offset) out.emplace_back("AnchorYoffset", format::num(*s.y_offset));
  return out;
}

// Expects the item's own element to be open in `x` and leaves it open; each step closes what it
// starts. `composed` is handed on unchanged to nested items, graphics and media, while `depth`
// grows by one for nested items.
void children(const Writer& w, vt::idml::xml::Xml& x, const PageItem& item, const StyleValues* style,
              const model::item::Matrix& composed, std::size_t depth) {
  const std::string_view element = element_name(w, item);
  const bool form = std::holds_alternative<model::item::Form>(item.kind);
  const bool shape = std::holds_alternative<model::item::Shape>(item.kind);
  // 1. The reader keeps no form bounds yet.
  if (!item.label.empty() || (!form && !item.paths.empty())) {
    x.start("Properties");
    label(x, item.label);
    if (!form && !item.paths.empty()) geometry_paths(x, "PathGeometry", item.paths);
    x.end();
  }
  // 2. The document's story grid data is not read yet, so no frame grid is written.
  // 3.
  for (const model::item::TextPath& t : item.text_paths) text_path(x, t);
  // 4. EPS text data is not read yet.
  // 5.
  if (const auto* frame = std::get_if<model::item::TextFrame>(&item.kind); frame && frame->prefs)
    text_frame_preference(w, x, *frame->prefs, style, plain_frame(w, item));
  // 6. Object styles are not read, so only the item's own fitting values count.
  if (shape && !line(item) && item.attrs) {
    // Collects only the fitting codes the item itself sets, so that settings it lacks do not
    // appear.
    std::vector<std::uint32_t> codes;
    for (const kind::Row& r : k_fitting)
      if (item.attrs->get(r.code) != nullptr) codes.push_back(r.code);
    const Pairs fitting = fitting_attrs(w, *item.attrs, codes);
    // Checked before starting the element, so no empty FrameFittingOption is written.
    if (!fitting.empty()) {
      x.start("FrameFittingOption");
      for (const auto& [name, text] : fitting) x.attr(name, text);
      x.end();
    }
  }
  // 7. The reader keeps no EPUB size or alt-text crop record, so the defaults stand for them.
  if (!form && !std::holds_alternative<model::item::EpsText>(item.kind)) {
    // Groups are told apart from other items here. Forms and EPS text items do not reach this call
    // and get no export options.
    const auto owner = std::holds_alternative<model::item::Group>(item.kind) ? exports::Owner::group : exports::Owner::item;
    if (const auto node = exports::object_export_option(w.document.major, w.document.minor, item.export_options, 0, 0, {}, owner))
      node->write(x);
  }
  // 8. Anchored-object settings are not read yet.
  // 9.
  std::optional<model::item::Contour> contour;
  // A contour is taken only when exactly one graphic is placed; with none or several it stays
  // empty, and the text wrap is written without it.
  if (item.graphics.size() == 1) contour = graphic_contour(w, item.graphics.front());
  text_wrap_preference(x, item.text_wrap, contour);
  // 10.
  if (shape && !line(item)) {
    const SharedAttrs incopy = w.observed(fmt::format("{}/InCopyExportOption", element));
    // With nothing observed for this element name the whole option is omitted instead of written
    // empty.
    if (!incopy->empty()) {
      x.start("InCopyExportOption");
      for (const auto& [name, text] : *incopy) x.attr(name, text);
      x.end();
    }
  }
  // 11.
  if (item.attrs) {
    // Stays null when the item names no object style or names one the document does not have;
    // `transparency::write` then gets the item's attributes alone.
    const model::attrs::Attrs* applied = nullptr;
    if (item.object_style)
      if (const auto s = w.document.object_styles.find(*item.object_style); s != w.document.object_styles.end())
        applied = &s->second.transparency_attrs;
    // The call writes the settings and returns the values it found out of range, each of which
    // becomes a warning naming the item.
    for (const transparency::OutOfRange& o : transparency::write(w, x, *item.attrs, applied, format::uref(item.uid)))
      warn(w, transparency::out_of_range_warning("item", item.uid, o));
  }
  // 12.
  const auto* f = std::get_if<model::item::Form>(&item.kind);
  // Decides where the animation goes: most items have it here, ahead of the timing, but a
  // multi-state object has it after its states and behaviours in step 14. The two conditions
  // exclude each other, so it is written once.
  const bool multi_state = f != nullptr && f->kind == model::item::FormKind::multi_state;
  if (item.animation && !multi_state) animation::animation_setting(w, x, item.uid, *item.animation);
  if (f != nullptr) animation::timing_setting(w, x, format::uref(item.uid), f->timing);
  // 13. Items pasted into a frame are its children as a group's members are: the designmap counts
  // them as written and the import reads them nested, so they are written alike.
  if (!form)
    for (const PageItem& member : item.children) page_item(w, x, member, true, composed, depth + 1);
  // 14.
  if (f != nullptr) {
    // States come first, then behaviours. A form's members are reached only through its states,
    // since step 13 passes forms over.
    for (const model::item::FormState& state : f->states) form_state(w, x, item, multi_state, state, composed, depth);
    form_behaviors(w, x, item, *f);
    if (multi_state && item.animation) animation::animation_setting(w, x, item.uid, *item.animation);
  }
  // 15.
  for (const model::item::Graphic& g : item.graphics) placed_graphic(w, x, g, composed);
  // 16.
  for (const model::media::Media& m : item.media) media(w, x, m, composed);
}

}  // namespace vt::indd::idml::items
