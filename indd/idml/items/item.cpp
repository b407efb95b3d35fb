/*
 * Writes page items as IDML elements and works out which of their values need writing at all.
 * page_item leads: it fetches the object style's values, writes the attributes in numbered steps,
 * and hands over to children() before closing the element. Stroke and fill values are compared
 * with the style and mostly left out where it already gives the same. A group has no values of its
 * own here; it gets what its members agree on, found by recursion. Resolved styles are cached in
 * the Writer, and the row table sets which names are handled and in what order.
 */
#include "indd/idml/items/item.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "base/ascii.h"
#include "idml/xml/write.h"
#include "indd/document.h"
#include "indd/idml/format.h"
#include "indd/idml/items/forms.h"
#include "indd/idml/items/children.h"
#include "indd/idml/layers_sections.h"
#include "indd/idml/spreads/spread.h"
#include "indd/idml/state.h"
#include "indd/idml/styles/object_style.h"
#include "indd/idml/styles/style_values.h"
#include "indd/idml/write.h"

namespace vt::indd::idml::items {

namespace {

using kind::Case;
using kind::EnumEntry;
using kind::Kind;
using kind::Row;
using model::item::PageItem;

// Each table pairs a stored code with its IDML name; the rows of k_rows point to them.
constexpr EnumEntry k_corners[] = {{0, "None"},         {23061, "RoundedCorner"}, {23062, "InverseRoundedCorner"},
                                   {23063, "InsetCorner"}, {23064, "BevelCorner"},  {23065, "FancyCorner"}};
constexpr EnumEntry k_arrowheads[] = {{0, "None"},
                                      {23043, "SimpleArrowHead"},
                                      {23044, "SimpleWideArrowHead"},
                                      {23045, "TriangleArrowHead"},
                                      {23046, "TriangleWideArrowHead"},
                                      {23047, "BarbedArrowHead"},
                                      {23048, "CurvedArrowHead"},
                                      {23049, "CircleArrowHead"},
                                      {23050, "CircleSolidArrowHead"},
                                      {23052, "SquareSolidArrowHead"},
                                      {23053, "BarArrowHead"}};
constexpr EnumEntry k_alignment[] = {{0, "CenterAlignment"}, {1, "InsideAlignment"}, {2, "OutsideAlignment"}};
constexpr EnumEntry k_caps[] = {{0, "ButtEndCap"}, {1, "RoundEndCap"}, {2, "ProjectingEndCap"}};
constexpr EnumEntry k_joins[] = {{0, "MiterEndJoin"}, {1, "RoundEndJoin"}, {2, "BevelEndJoin"}};
constexpr EnumEntry k_arrow_alignment[] = {{0, "InsidePath"}, {1, "OutsidePath"}};

constexpr Kind k_number = Kind::of(Case::number), k_swatch = Kind::of(Case::swatch),
               k_tint = Kind::of(Case::minus_one_for_hundred);
constexpr Kind k_corner = Kind::enumeration(k_corners);

// Some codes feed two names: 28271 and 28272 serve both the general corner and the top left one,
// and 23093 serves both dash rows. StrokeType has to stay ahead of the dash rows, because
// values_in_effect looks for it among the values already collected when it reaches them.
const std::array<Row, 31> k_rows = {{
    {"FillColor", 28264, k_swatch},
    {"FillTint", 28265, k_tint},
    {"StrokeColor", 28260, k_swatch},
    {"StrokeWeight", 28261, k_number},
    {"MiterLimit", 28269, k_number},
    {"CornerOption", 28271, k_corner},
    {"CornerRadius", 28272, k_number},
    {"TopLeftCornerRadius", 28272, k_number},
    {"TopRightCornerRadius", 28308, k_number},
    {"BottomLeftCornerRadius", 28306, k_number},
    {"BottomRightCornerRadius", 28307, k_number},
    {"TopLeftCornerOption", 28271, k_corner},
    {"TopRightCornerOption", 28305, k_corner},
    {"BottomLeftCornerOption", 28303, k_corner},
    {"BottomRightCornerOption", 28304, k_corner},
    {"GradientFillLength", 21791, k_number},
    {"GradientFillStart", 21792, Kind::of(Case::point)},
    {"GradientStrokeLength", 21797, k_number},
    {"GradientStrokeStart", 21798, Kind::of(Case::point)},
    {"StrokeType", 28270, Kind::stroke_type("StrokeStyle/$ID/", kind::k_stroke_styles)},
    {"StrokeAlignment", 28300, Kind::enumeration(k_alignment)},
    {"StrokeTint", 28262, k_tint},
    {"StrokeDashAndGap", 23093, Kind::of(Case::numbers)},
    {"StrokeCornerAdjustment", 23093, Kind::of(Case::dashes_and_gaps)},
    {"GapColor", 28297, k_swatch},
    {"GapTint", 28298, k_tint},
    {"EndCap", 28267, Kind::enumeration(k_caps)},
    {"EndJoin", 28268, Kind::enumeration(k_joins)},
    {"LeftLineEnd", 28273, Kind::enumeration(k_arrowheads)},
    {"RightLineEnd", 28274, Kind::enumeration(k_arrowheads)},
    {"ArrowHeadAlignment", 28292, Kind::enumeration(k_arrow_alignment)},
}};

// The stroke type under which the two dash rows count; with any other they are dropped, even if
// the item stores them.
constexpr std::string_view k_dashed = "StrokeStyle/$ID/Dashed";

// Rows named this way are written whenever the item has them, whatever the style gives, and
// managed_name excludes them from what a group shares.
bool gradient_row(std::string_view name) { return name.starts_with("Gradient"); }
bool dash_row(std::string_view name) { return name == "StrokeDashAndGap" || name == "StrokeCornerAdjustment"; }

// The first match wins, and the view is valid only as long as `pairs` is unchanged.
std::optional<std::string_view> find(const Pairs& pairs, std::string_view name) {
  for (const auto& [n, v] : pairs)
    if (n == name) return v;
  return std::nullopt;
}

// Reads a text as a number only if all of it is one: "-1.5" and "1E3" pass, "12pt" and the point
// "0 0" do not. A number out of double's range gives nothing as well.
std::optional<double> decimal(std::string_view text) {
  const std::string lower = base::ascii_lowered(text);
  std::string_view t = lower;
  const bool negative = !t.empty() && t.front() == '-';
  // One sign is taken off here, since std::from_chars does not accept a leading plus.
  if (!t.empty() && (t.front() == '-' || t.front() == '+')) t.remove_prefix(1);
  if (t == "inf" || t == "infinity") return negative ? -INFINITY : INFINITY;
  if (t == "nan") return std::nan("");
  // Turns away a second sign, as in "--1", which from_chars would otherwise read as a negative
  // number.
  if (t.empty() || !(base::ascii_digit(t.front()) || t.front() == '.')) return std::nullopt;
  double v = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (ec != std::errc{} || end != t.data() + t.size()) return std::nullopt;
  return negative ? -v : v;
}

/// The whole number an attribute stores, in any of the integer forms.
std::optional<std::uint32_t> whole(const model::attrs::Value* value) {
  if (value == nullptr) return std::nullopt;
  namespace v = model::attrs::v;
  if (const auto* u = std::get_if<v::U32>(&value->v)) return u->value;
  if (const auto* h = std::get_if<v::U16>(&value->v)) return h->value;
  // A negative number wraps, so -1 becomes 4294967295 and matches neither 0 nor 1 where overprint
  // values are tested.
  if (const auto* i = std::get_if<v::I32>(&value->v)) return static_cast<std::uint32_t>(i->value);
  return std::nullopt;
}

// The signed form is tested before whole() is asked, so -1 stays -1 and is not wrapped to a large
// positive tint.
std::optional<double> tint_of(const model::attrs::Value* value) {
  if (value == nullptr) return std::nullopt;
  namespace v = model::attrs::v;
  if (const auto* f = std::get_if<v::F64>(&value->v)) return f->value;
  if (const auto* i = std::get_if<v::I32>(&value->v)) return i->value;
  if (const auto n = whole(value)) return *n;
  return std::nullopt;
}

// Null if the item has no attribute list. whole() and tint_of() take null as "no value", so their
// callers need no check.
const model::attrs::Value* own(const PageItem& item, std::uint32_t code) { return item.attrs ? item.attrs->get(code) : nullptr; }

/// At or after 21.4 by the header's version or the last saving application's.
bool since_21_4(const model::document::Document& d) {
  const auto at_least = [](std::uint32_t major, std::uint32_t minor) { return major > 21 || (major == 21 && minor >= 4); };
  return at_least(d.major, d.minor) || (d.writer_version && at_least(d.writer_version->first, d.writer_version->second));
}

std::string_view boolean(bool b) { return b ? "true" : "false"; }

std::string matrix(const model::item::Matrix& m) { return format::matrix(m.a, m.b, m.c, m.d, m.tx, m.ty); }

/// Stroke and fill: what the item writes itself, against what its style gives.
void stroke_and_fill(const Writer& w, vt::idml::xml::Xml& x, const PageItem& item, const StyleValues* style) {
  // The style's categories are looked at only if the style says they count; otherwise the span
  // stays empty and its pointer is not followed.
  const bool counts = style != nullptr && style->categories_count();
  const std::span<const std::uint32_t> categories =
      counts ? std::span<const std::uint32_t>(*style->categories) : std::span<const std::uint32_t>();
  const auto style_text = [&](std::string_view name) { return style ? style->item(name) : std::nullopt; };
  if (std::holds_alternative<model::item::Group>(item.kind)) {
    // 3.
    for (const InEffect& v : shared_values(w, item.children)) {
      const auto s = style_text(v.name);
      // A shared value is left out only if the style gives the same one, its category is not
      // switched off, and it is not marked as a full tint. Failing one of these, the group writes
      // it.
      const bool left = style != nullptr && !v.full_tint && !(counts && spreads::category_off(v.name, categories)) && s &&
                        same_value(*s, v.text);
      if (!left) x.attr(v.name, v.text);
    }
    for (const Paint* paint : {&k_fill, &k_stroke}) {
      const Overprint o = overprint_in_effect(w, item, *paint);
      // Members that disagree, or to which the paint does not apply, leave the group without the
      // attribute. For the others a style that gives no overprint counts as "false", so "off" is
      // then left out.
      if (o != Overprint::on && o != Overprint::off) continue;
      const std::string_view text = boolean(o == Overprint::on);
      if (style == nullptr || text != style_text(paint->overprint_name).value_or("false")) x.attr(paint->overprint_name, text);
    }
    return;
  }
  // 1.
  const std::vector<InEffect> effect = values_in_effect(w, item);
  // Looks at the values in effect, not just the item's own, so an item's dash pattern is still
  // written when the dashed stroke type comes from its style.
  const bool dashed = std::ranges::any_of(effect, [](const InEffect& v) { return v.name == "StrokeType" && v.text == k_dashed; });
  if (item.attrs)
    for (const auto& [name, text] : kind::attr_values(w, *item.attrs, k_rows)) {
      if (dash_row(name) && !dashed) continue;
      const auto s = style_text(name);
      // The item's value is dropped only when the style gives an equal one: a weight of "1"
      // against "1.0" is left out. Gradient rows, full tints and rows of a switched-off category
      // are written even when equal.
      const bool write = gradient_row(name) || (counts && spreads::category_off(name, categories)) || style == nullptr ||
                         spreads::full_tint(item, name) || !s || !same_value(*s, text);
      if (write) x.attr(name, text);
    }
  // 2. The document's page-item defaults are not read yet.
  // 4.
  for (const Paint* paint : {&k_fill, &k_stroke}) {
    // Overprint is not written for a paint that leaves no ink.
    if (!puts_ink(w, item, style, *paint)) continue;
    const auto value = whole(own(item, paint->overprint));
    const bool off = counts && spreads::category_off(paint->overprint_name, categories);
    // Stored values above 1 write nothing. Unlike in the group branch, a style without this value
    // does not count as "false": the item's "false" is then written.
    if (value && *value <= 1) {
      const std::string_view text = boolean(*value == 1);
      const auto s = style_text(paint->overprint_name);
      if (off || !s || *s != text) x.attr(paint->overprint_name, text);
    } else if (!value && off) {
      x.attr(paint->overprint_name, "false");
    }
  }
}

}  // namespace

std::optional<std::string_view> StyleValues::item(std::string_view name) const { return find(values, name); }
std::optional<std::string_view> StyleValues::frame(std::string_view name) const { return find(frame_values, name); }

// Results are kept in the Writer, so items with the same style share one resolved copy. A style
// that does not resolve is not cached and is tried again on the next call. Callers must expect
// null, both for that and for an item without a style.
SharedStyle style_values(const Writer& w, std::optional<std::uint32_t> uid) {
  if (!uid) return nullptr;
  if (const auto it = w.object_style_values.find(*uid); it != w.object_style_values.end()) return it->second;
  SharedStyle resolved = styles::resolve_style_values(w, *uid);
  if (resolved) w.object_style_values.emplace(*uid, resolved);
  return resolved;
}

bool same_value(std::string_view a, std::string_view b) {
  if (a == b) return true;
  const auto x = decimal(a), y = decimal(b);
  if (!x || !y) return false;
  return std::fabs(*x - *y) <= std::fmax(std::fabs(*x), std::fabs(*y)) * 5e-7;
}

std::span<const Row> stroke_fill_rows() { return k_rows; }

bool managed_name(std::string_view name) {
  return std::ranges::any_of(k_rows, [&](const Row& r) { return r.name == name; }) && !gradient_row(name);
}

// Collects the values an item shows, its own ahead of its style's, in the order of k_rows. Groups
// and shared_values call each other, so nested groups are resolved from the inside out. A form
// yields nothing.
std::vector<InEffect> values_in_effect(const Writer& w, const PageItem& item) {
  // 1.–2.
  if (std::holds_alternative<model::item::Group>(item.kind)) return shared_values(w, item.children);
  if (std::holds_alternative<model::item::Form>(item.kind)) return {};
  // 3. The document's page-item defaults are not read yet.
  const SharedStyle style = style_values(w, item.object_style);
  const Pairs own_pairs = item.attrs ? kind::attr_values(w, *item.attrs, k_rows) : Pairs{};
  const bool eps = std::holds_alternative<model::item::EpsText>(item.kind);
  std::vector<InEffect> out;
  for (const Row& row : k_rows) {
    if (!managed_name(row.name)) continue;
    // The test is for "Corner" anywhere in the name, so it drops StrokeCornerAdjustment as well as
    // the corner options and radii.
    if (eps && row.name.find("Corner") != std::string_view::npos) continue;
    if (dash_row(row.name) &&
        !std::ranges::any_of(out, [](const InEffect& v) { return v.name == "StrokeType" && v.text == k_dashed; }))
      continue;
    // The full-tint mark is taken from the item's own value only; a value from the style carries
    // false.
    if (const auto mine = find(own_pairs, row.name)) {
      out.push_back({std::string(row.name), std::string(*mine), spreads::full_tint(item, row.name)});
    } else if (style) {
      if (const auto s = style->item(row.name)) out.push_back({std::string(row.name), std::string(*s), false});
    }
  }
  return out;
}

// Keeps a row only if every member has it with an equal value: weights "1" and "1.0" are shared, a
// further "2" ends that. EPS text is not asked about corner rows. A form has no values in effect,
// so a group that directly holds one shares nothing.
std::vector<InEffect> shared_values(const Writer& w, std::span<const PageItem> items) {
  std::vector<std::vector<InEffect>> each;
  each.reserve(items.size());
  // Done once per member ahead of the row loop, because each call may descend through a whole
  // nested group.
  for (const PageItem& i : items) each.push_back(values_in_effect(w, i));
  std::vector<InEffect> out;
  for (const Row& row : k_rows) {
    if (!managed_name(row.name)) continue;
    std::optional<InEffect> first;
    bool shared = true;
    for (std::size_t k = 0; k < items.size() && shared; ++k) {
      if (std::holds_alternative<model::item::EpsText>(items[k].kind) && row.name.find("Corner") != std::string_view::npos) continue;
      const auto at = std::ranges::find(each[k], row.name, &InEffect::name);
      // The first member's text stands for all. Its full-tint mark survives only if every member
      // compared carries it.
      if (at == each[k].end()) shared = false;
      else if (!first) first = *at;
      else if (!same_value(first->text, at->text)) shared = false;
      else first->full_tint = first->full_tint && at->full_tint;
    }
    if (first && shared) out.push_back(*first);
  }
  return out;
}

// Folds a group's members into one answer: on, not_applicable, on gives on; on, off gives mixed. A
// group that is empty, or whose members all report not_applicable, reports that too.
Overprint overprint_in_effect(const Writer& w, const PageItem& item, const Paint& paint) {
  if (std::holds_alternative<model::item::Group>(item.kind)) {
    std::optional<Overprint> found;
    for (const PageItem& c : item.children) {
      const Overprint o = overprint_in_effect(w, c, paint);
      if (o == Overprint::mixed) return o;
      if (o == Overprint::not_applicable) continue;
      if (found && *found != o) return Overprint::mixed;
      found = o;
    }
    return found.value_or(Overprint::not_applicable);
  }
  // One form is therefore enough to make the groups around it mixed, and stroke_and_fill then
  // writes no overprint for them.
  if (std::holds_alternative<model::item::Form>(item.kind)) return Overprint::mixed;
  const SharedStyle style = style_values(w, item.object_style);
  // Before 21.4 a paint without ink is ignored in the comparison; from 21.4 on its stored or style
  // value takes part.
  if (!since_21_4(w.document) && !puts_ink(w, item, style.get(), paint)) return Overprint::not_applicable;
  // The item's own value wins over the style, and a number other than 0 or 1 counts as mixed.
  if (const auto v = whole(own(item, paint.overprint))) return *v == 0 ? Overprint::off : *v == 1 ? Overprint::on : Overprint::mixed;
  return style && style->item(paint.overprint_name) == "true" ? Overprint::on : Overprint::off;
}

// Decides whether a paint marks the page, from its swatch and then its tint, each taken from the
// item first and from the style if the item has none.
bool puts_ink(const Writer& w, const PageItem& item, const StyleValues* style, const Paint& paint) {
  const auto& refs = w.document.swatch_refs;
  // 1.
  std::optional<std::string_view> ref;
  // An own colour settles the question even if its swatch is unknown: `ref` then stays empty and
  // the answer is no, without a look at the style.
  if (const auto uid = whole(own(item, paint.color))) {
    if (const auto it = refs.find(*uid); it != refs.end()) ref = it->second;
  } else if (style) {
    // The style holds the swatch as text, so the table is searched by value. A name the document
    // does not list leaves `ref` empty.
    if (const auto text = style->item(paint.color_name))
      for (const auto& [uid, r] : refs)
        if (r == *text) {
          ref = r;
          break;
        }
  }
  if (!ref) return false;
  // 2. Of the swatches only "None" prints nothing.
  const bool carries = *ref != "Swatch/None";
  // 3.
  if (const auto tint = tint_of(own(item, paint.tint))) return carries && *tint != 0;
  if (style)
    if (const auto text = style->item(paint.tint_name))
      if (const auto t = decimal(*text)) return carries && *t != 0;
  return carries;
}

std::string_view element_name(const Writer& w, const PageItem& item) {
  if (const auto* form = std::get_if<model::item::Form>(&item.kind)) {
    // Indexed by FormKind, so the order here has to follow that enumeration.
    static constexpr std::array<std::string_view, 7> k_forms = {"Button",   "CheckBox",       "RadioButton",     "TextBox",
                                                                "ComboBox", "SignatureField", "MultiStateObject"};
    return k_forms[static_cast<std::size_t>(form->kind)];
  }
  if (const auto* frame = std::get_if<model::item::TextFrame>(&item.kind)) {
    // Depends on endnote_stories being filled before items are written; a frame whose story is not
    // in it is a plain TextFrame.
    return frame->story && w.endnote_stories.contains(*frame->story) ? "EndnoteTextFrame" : "TextFrame";
  }
  if (const auto* shape = std::get_if<model::item::Shape>(&item.kind)) {
    static constexpr std::array<std::string_view, 4> k_shapes = {"Rectangle", "Oval", "Polygon", "GraphicLine"};
    // Shape codes above 3 are written as GraphicLine.
    return k_shapes[std::min<std::size_t>(shape->code, 3)];
  }
  if (std::holds_alternative<model::item::Group>(item.kind)) return "Group";
  return "EPSText";
}

// Gives nothing for a style the document does not hold. page_item then writes "n", except for
// forms, and placed_graphic leaves the attribute out.
std::optional<std::string> object_style_ref(const Writer& w, std::uint32_t uid) {
  const auto it = w.document.object_styles.find(uid);
  if (it == w.document.object_styles.end()) return std::nullopt;
  return styles::object_style_self(w, it->second);
}

// Writes the attributes that page items and placed graphics have in common. It adds to the element
// now open, so it has to be called before that element's first child.
void settings(const Writer& w, vt::idml::xml::Xml& x, const model::item::ItemProps& props, Locked locked) {
  // 1.
  std::string name = "$ID/";
  // Built-in names get the "$ID/" prefix, names given by a user go out as they are, and an item
  // without a name gets the bare prefix.
  if (props.name) name = props.name->builtin ? "$ID/" + props.name->text : props.name->text;
  x.attr("Name", name);
  // 2.–4.
  x.attr("Visible", boolean(!props.hidden));
  if (locked != Locked::left_out) x.attr("Locked", boolean(locked == Locked::yes));
  if (props.allow_overrides) x.attr("AllowOverrides", boolean(*props.allow_overrides));
  // 5.
  if (w.document.major < 8) return;
  // From here on the attributes belong to documents of major version 8 and later; anything older
  // documents need has to come before the return above.
  x.attr("ParentInterfaceChangeCount", spreads::join_numbers(props.parent_change_counts));
  x.attr("TargetInterfaceChangeCount", spreads::join_numbers(props.target_change_counts));
  x.attr("LastUpdatedInterfaceChangeCount", spreads::join_numbers(props.last_updated_change_counts));
  // The list is written empty both when it is missing and when its leading number is 0.
  x.attr("OverriddenPageItemProps",
         props.overridden_props && props.overridden_props->first != 0 ? spreads::join_numbers(props.overridden_props->second) : "");
  if (const auto c = layout_constraints(props.layout_constraints.value_or(34))) {
    x.attr("HorizontalLayoutConstraints", c->first).attr("VerticalLayoutConstraints", c->second);
  }
}

void label(vt::idml::xml::Xml& x, std::span<const std::pair<std::string, std::string>> pairs) {
  if (pairs.empty()) return;
  x.start("Label");
  for (const auto& [key, value] : pairs) x.start("KeyValuePair").attr("Key", key).attr("Value", value).end();
  x.end();
}

// The named element is written even for an empty list, so a caller that wants none has to check
// first, as the one for clipping paths does.
void geometry_paths(vt::idml::xml::Xml& x, std::string_view name, std::span<const model::item::Path> paths) {
  x.start(name);
  for (const model::item::Path& path : paths) {
    x.start("GeometryPathType").attr("PathOpen", boolean(path.open)).start("PathPointArray");
    for (const model::item::PathPoint& p : path.points) {
      const auto pair = [](model::item::XY xy) { return format::nums(std::array<double, 2>{xy.x, xy.y}); };
      x.start("PathPointType").attr("Anchor", pair(p.anchor)).attr("LeftDirection", pair(p.left));
      x.attr("RightDirection", pair(p.right)).end();
    }
    // Closes PathPointArray, then GeometryPathType.
    x.end().end();
  }
  x.end();
}

// The upper half of the byte holds the horizontal and the lower half the vertical words, lowest
// bit first. The default 34 is 0x22, which gives "FlexibleDimension FixedDimension
// FlexibleDimension" for both. If bit 3 or bit 7 is set there is no result, and settings() omits
// both attributes.
std::optional<std::pair<std::string, std::string>> layout_constraints(std::uint8_t byte) {
  if ((byte & 0x88) != 0) return std::nullopt;
  const auto words = [](unsigned bits) {
    std::string out;
    for (unsigned i = 0; i < 3; ++i) out += fmt::format("{}{}", i ? " " : "", (bits >> i) & 1 ? "FixedDimension" : "FlexibleDimension");
    return out;
  };
  return std::pair{words((byte >> 4) & 7u), words(byte & 7u)};
}

// A single item yields all ten names, with a fallback for what it does not store; a group or form
// yields the names on which its members agree. page_item adds them after stroke_and_fill and skips
// those already present.
Pairs gradients(const Writer& w, const PageItem& item) {
  struct GradientRow {
    std::string_view name;
    std::uint32_t code;
    std::string_view fallback;
  };
  static constexpr std::array<GradientRow, 10> k_gradient = {{{"GradientFillStart", 21792, "0 0"},
                                                             {"GradientFillLength", 21791, "0"},
                                                             {"GradientFillAngle", 21790, "0"},
                                                             {"GradientStrokeStart", 21798, "0 0"},
                                                             {"GradientStrokeLength", 21797, "0"},
                                                             {"GradientStrokeAngle", 21796, "0"},
                                                             {"GradientFillHiliteLength", 21794, "0"},
                                                             {"GradientFillHiliteAngle", 21795, "0"},
                                                             {"GradientStrokeHiliteLength", 21800, "0"},
                                                             {"GradientStrokeHiliteAngle", 21801, "0"}}};
  // 1.
  std::vector<const PageItem*> members;
  if (const auto* form = std::get_if<model::item::Form>(&item.kind)) {
    // These three kinds keep their content as children. For the other kinds the items of all
    // states are compared together.
    const bool own_children = form->kind == model::item::FormKind::text_box || form->kind == model::item::FormKind::combo_box ||
                              form->kind == model::item::FormKind::signature_field;
    if (own_children)
      for (const PageItem& c : item.children) members.push_back(&c);
    else
      for (const auto& state : form->states)
        for (const PageItem& c : state.items) members.push_back(&c);
  } else if (std::holds_alternative<model::item::Group>(item.kind)) {
    for (const PageItem& c : item.children) members.push_back(&c);
  } else {
    // 2.
    Pairs out;
    namespace v = model::attrs::v;
    for (const GradientRow& row : k_gradient) {
      const model::attrs::Value* value = own(item, row.code);
      std::string text(row.fallback);
      // A stored value of a type not listed here leaves the fallback in place.
      if (value != nullptr) {
        if (const auto* f = std::get_if<v::F64>(&value->v)) text = format::num(f->value);
        else if (const auto* i = std::get_if<v::I32>(&value->v)) text = format::num(i->value);
        else if (const auto* h = std::get_if<v::U16>(&value->v)) text = format::num(h->value);
        else if (const auto* p = std::get_if<v::Point>(&value->v)) text = format::nums(std::array<double, 2>{p->x, p->y});
      }
      out.emplace_back(row.name, std::move(text));
    }
    return out;
  }
  // 3. Members nest no deeper than the reader reads them.
  if (members.empty()) return {};
  std::vector<Pairs> lists;
  for (const PageItem* m : members) lists.push_back(gradients(w, *m));
  Pairs out;
  // Texts are compared exactly, not through same_value. The first member sets the order, and a
  // member that yields nothing, such as an empty group, leaves nothing shared.
  for (const auto& [name, text] : lists.front())
    if (std::ranges::all_of(lists, [&](const Pairs& l) { return find(l, name) == std::optional<std::string_view>(text); }))
      out.emplace_back(name, text);
  return out;
}

// Applies `m` first and `p` second, so the order of the arguments matters: a shift by 10 followed
// by a scale of 2 gives a tx of 20, the reverse gives 10.
model::item::Matrix compose(const model::item::Matrix& m, const model::item::Matrix& p) {
  return {m.a * p.a + m.b * p.c,          m.a * p.b + m.b * p.d,          m.c * p.a + m.d * p.c,
          m.c * p.b + m.d * p.d, m.tx * p.a + m.ty * p.c + p.tx, m.tx * p.b + m.ty * p.d + p.ty};
}

// Writes one item with all it holds. For a nested item the layer and the locked state are left
// out.
void page_item(const Writer& w, vt::idml::xml::Xml& x, const PageItem& item, bool nested, const model::item::Matrix& parent,
               std::size_t depth) {
  // Checked before the element is opened, so an item nested too deeply is dropped whole, with a
  // warning, and the surrounding elements stay balanced.
  if (depth > k_max_write_depth) {
    warn(w, fmt::format("item {}: nested deeper than {}; left out", item.uid, k_max_write_depth));
    return;
  }
  const model::document::Document& d = w.document;
  const std::string_view element = element_name(w, item);
  const bool form = std::holds_alternative<model::item::Form>(item.kind);
  // Held until the end of the function, which keeps the plain pointer passed to stroke_and_fill
  // and children valid.
  const SharedStyle style = style_values(w, item.object_style);
  x.start(element);
  // 1.
  x.attr("Self", format::uref(item.uid));
  // 2.
  if (item.article_children) {
    std::string list;
    std::vector<std::uint32_t> left;
    // Only direct children may be listed: with article children 5 and 9 and an item that holds
    // just 5, the attribute names 5 and the warning names 9. The stored order is kept.
    for (const std::uint32_t uid : *item.article_children) {
      if (std::ranges::find(item.children, uid, &PageItem::uid) != item.children.end())
        list += (list.empty() ? "" : " ") + format::uref(uid);
      else
        left.push_back(uid);
    }
    x.attr("ArticleChildrenList", list);
    if (!left.empty())
      warn(w, fmt::format("group {}: article children [{}] left out: not written in the group", item.uid, fmt::join(left, ", ")));
  }
  // 3.
  if (std::holds_alternative<model::item::Shape>(item.kind)) {
    // An empty shape still counts as a graphic frame if its properties say so.
    x.attr("ContentType", !item.graphics.empty() || item.props.graphic_frame ? "GraphicType" : "Unassigned");
  } else if (const auto* frame = std::get_if<model::item::TextFrame>(&item.kind)) {
    x.attr("ParentStory", format::uref(frame->story)).attr("PreviousTextFrame", format::uref(frame->previous));
    x.attr("NextTextFrame", format::uref(frame->next)).attr("ContentType", "TextType");
    if (const auto id = d.link_source_ids.find(item.uid); id != d.link_source_ids.end())
      x.attr("LinkResourceId", fmt::format("{}", id->second));
  }
  // 4.
  if (!form) stroke_and_fill(w, x, item, style.get());
  // 5.
  const std::optional<std::string> style_ref = item.object_style ? object_style_ref(w, *item.object_style) : std::nullopt;
  if (style_ref) x.attr("AppliedObjectStyle", *style_ref);
  else if (!form) x.attr("AppliedObjectStyle", "n");
  // 6. A layer the package does not hold would name nothing.
  if (!nested && item.layer && w.written_layers.contains(*item.layer)) x.attr("ItemLayer", format::uref(*item.layer));
  // 7.
  x.attr("ItemTransform", matrix(item.transform));
  // 8.
  if (since_21_4(d)) {
    if (item.props.grouping_layer) x.attr("BeforeGroupingLayerReference", format::uref(*item.props.grouping_layer));
    x.attr("BeforeGroupingLayerPosition", fmt::format("{}", item.props.grouping_position.value_or(-1)));
  }
  // 9.
  settings(w, x, item.props, nested ? Locked::left_out : item.props.locked ? Locked::yes : Locked::no);
  // 10.
  for (const auto& [name, text] : gradients(w, item))
    if (!x.has_attr(name)) x.attr(name, text);
  // 11.
  if (const auto* f = std::get_if<model::item::Form>(&item.kind)) form_attrs(x, *f);
  // 12.
  add_missing(x, *w.observed(element == "EndnoteTextFrame" ? std::string_view("TextFrame") : element));
  // Passes down this item's transform combined with its parents', so that scales further down,
  // such as an image's effective resolution, take in every level above.
  children(w, x, item, style.get(), compose(item.transform, parent), depth);
  x.end();
}

}  // namespace vt::indd::idml::items
