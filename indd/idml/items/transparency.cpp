/*
 * Turns stored transparency attributes into a tree of three outer elements, each with up to nine
 * effect elements inside, driven by one table of rows. Page items and object styles share the same
 * walk over that table and differ in which rows count and what they are compared with: an item
 * with its applied style, a style with its base. A value whose text equals the compared one is
 * left out. Values outside their range are also left out, but handed back so that the caller can
 * warn. Gradient stops are not table rows and are added by a separate step.
 */
#include "indd/idml/items/transparency.h"

#include <array>
#include <cmath>

#include <fmt/format.h>

#include "indd/document.h"
#include "indd/idml/format.h"
#include "indd/idml/state.h"
#include "indd/model/style.h"

namespace vt::indd::idml::transparency {

namespace {

using kind::Case;
using kind::EnumEntry;
using kind::Kind;
namespace v = model::attrs::v;

// The outer and inner numbers in the rows are indices into these two arrays, which also set the
// order of the written elements. Reordering a name means renumbering the rows, the gradient
// feather index and the stop codes, which are indexed by outer element.
constexpr std::array<std::string_view, 3> k_outer = {"TransparencySetting", "StrokeTransparencySetting", "FillTransparencySetting"};
constexpr std::array<std::string_view, 9> k_inner = {"BlendingSetting",      "DropShadowSetting", "FeatherSetting",
                                                     "InnerShadowSetting",   "OuterGlowSetting",  "InnerGlowSetting",
                                                     "BevelAndEmbossSetting", "SatinSetting",     "GradientFeatherSetting"};
constexpr std::uint8_t k_gradient_feather = 8;
constexpr std::array<std::uint32_t, 3> k_stop_codes = {0x1EB8C, 0x1EB95, 0x1EB9E};

constexpr EnumEntry k_blend[] = {{0, "Normal"},     {1, "Multiply"},   {2, "Screen"},      {3, "Overlay"},
                                 {4, "SoftLight"},  {5, "HardLight"},  {6, "ColorDodge"},  {7, "ColorBurn"},
                                 {8, "Darken"},     {9, "Lighten"},    {10, "Difference"}, {11, "Exclusion"},
                                 {12, "Hue"},       {13, "Saturation"}, {14, "Color"},     {15, "Luminosity"}};
constexpr EnumEntry k_shadow[] = {{0, "None"}, {1, "Drop"}};
// The codes need not be consecutive: only 0 and 3 are listed here.
constexpr EnumEntry k_feather[] = {{0, "None"}, {3, "Standard"}};

constexpr Kind blend = Kind::enumeration(k_blend);
constexpr Kind shadow = Kind::enumeration(k_shadow);
constexpr Kind feather = Kind::enumeration(k_feather);
constexpr Kind boolean = Kind::of(Case::boolean);
constexpr Kind swatch = Kind::of(Case::swatch);
constexpr Kind number = Kind::of(Case::number);
constexpr Kind point = Kind::of(Case::point);
// Both ends of a range are allowed: an opacity of 100 is written, 100.5 is left out and reported.
constexpr Kind percent = Kind::in_range(0, 100);
constexpr Kind offset = Kind::in_range(-1000, 1000);
constexpr Kind size = Kind::in_range(0, 1000);
constexpr Kind angle = Kind::in_range(-180, 180);
// Marks a row that is written for object styles only; page items skip it.
constexpr bool S = true;

// Outer: 0 item, 1 stroke, 2 fill. Inner: 0 blending, 1 drop shadow, 2 feather, 3 inner shadow,
// 4 outer glow, 5 inner glow, 6 bevel and emboss, 7 satin, 8 gradient feather.
const std::array<Row, 84> k_rows = {{
    {0, 0, "BlendMode", 0x10817, blend},
    {0, 0, "Opacity", 0x10816, percent},
    {0, 0, "IsolateBlending", 0x10819, boolean},
    {0, 1, "Mode", 0x1081A, shadow},
    {0, 1, "BlendMode", 0x1081F, blend},
    {0, 1, "Opacity", 0x1081E, percent},
    {0, 1, "XOffset", 0x1081B, offset},
    {0, 1, "YOffset", 0x1081C, offset},
    {0, 1, "Size", 0x10820, size},
    {0, 1, "Spread", 0x1084A, percent},
    {0, 1, "EffectColor", 0x10837, swatch},
    {0, 1, "KnockedOut", 0x1EB6F, boolean},
    {0, 2, "Mode", 0x10821, feather, S},
    {0, 3, "Applied", 0x1084D, boolean},
    {0, 3, "EffectColor", 0x1084E, swatch},
    {0, 3, "Opacity", 0x10850, percent, S},
    {0, 3, "Distance", 0x10852, size},
    {0, 3, "Size", 0x10855, size},
    {0, 4, "Applied", 0x10857, boolean},
    {0, 4, "BlendMode", 0x10858, blend},
    {0, 4, "Opacity", 0x10859, percent},
    {0, 4, "EffectColor", 0x1085B, swatch},
    {0, 4, "Spread", 0x1085D, percent},
    {0, 4, "Size", 0x1085E, size},
    {0, 5, "Applied", 0x1085F, boolean},
    {0, 5, "BlendMode", 0x10860, blend},
    {0, 5, "Size", 0x10866, size},
    {0, 6, "ShadowColor", 0x10875, swatch, S},
    {0, 8, "Applied", 0x1EB8A, boolean},
    {0, 8, "Angle", 0x1EB8D, angle},
    {0, 8, "Length", 0x1EB8E, number},
    {0, 8, "GradientStart", 0x1EB8F, point},
    {0, 8, "HiliteAngle", 0x1EB91, number},
    {0, 8, "HiliteLength", 0x1EB92, number},
    {1, 0, "BlendMode", 0x10892, blend, S},
    {1, 4, "Applied", 0x108AF, boolean, S},
    {1, 4, "Opacity", 0x108B1, percent, S},
    {1, 4, "EffectColor", 0x108B3, swatch, S},
    {1, 4, "Spread", 0x108B5, percent, S},
    {1, 8, "Applied", 0x1EB93, boolean},
    {1, 8, "Angle", 0x1EB96, angle},
    {1, 8, "Length", 0x1EB97, number},
    {1, 8, "GradientStart", 0x1EB98, point},
    {2, 0, "BlendMode", 0x108D9, blend, S},
    {2, 0, "Opacity", 0x108D8, percent},
    {2, 1, "Mode", 0x108DC, shadow, S},
    {2, 1, "XOffset", 0x108DD, offset, S},
    {2, 1, "YOffset", 0x108DE, offset, S},
    {2, 1, "UseGlobalLight", 0x108E5, boolean, S},
    {2, 3, "Applied", 0x108EC, boolean, S},
    {2, 3, "EffectColor", 0x108ED, swatch, S},
    {2, 3, "Opacity", 0x108EF, percent, S},
    {2, 3, "Angle", 0x108F0, angle, S},
    {2, 3, "Distance", 0x108F1, size, S},
    {2, 3, "ChokeAmount", 0x108F3, number, S},
    {2, 3, "Size", 0x108F4, size, S},
    {2, 4, "Applied", 0x108F6, boolean, S},
    {2, 4, "BlendMode", 0x108F7, blend, S},
    {2, 4, "EffectColor", 0x108FA, swatch, S},
    {2, 4, "Size", 0x108FD, size, S},
    {2, 5, "Applied", 0x108FE, boolean, S},
    {2, 5, "BlendMode", 0x108FF, blend, S},
    {2, 5, "Opacity", 0x1EB00, percent, S},
    {2, 5, "EffectColor", 0x1EB02, swatch, S},
    {2, 5, "Size", 0x1EB05, size, S},
    {2, 6, "Applied", 0x1EB07, boolean, S},
    {2, 6, "Size", 0x1EB0C, size, S},
    {2, 6, "Soften", 0x1EB0D, number, S},
    {2, 6, "Angle", 0x1EB0E, angle, S},
    {2, 6, "Altitude", 0x1EB0F, number, S},
    {2, 6, "HighlightOpacity", 0x1EB13, percent, S},
    {2, 6, "ShadowOpacity", 0x1EB16, percent, S},
    {2, 7, "Applied", 0x1EB17, boolean, S},
    {2, 7, "EffectColor", 0x1EB18, swatch, S},
    {2, 7, "BlendMode", 0x1EB19, blend, S},
    {2, 7, "Opacity", 0x1EB1A, percent, S},
    {2, 7, "Angle", 0x1EB1B, angle, S},
    {2, 7, "Distance", 0x1EB1C, size, S},
    {2, 7, "Size", 0x1EB1D, size, S},
    {2, 7, "InvertEffect", 0x1EB1E, boolean, S},
    {2, 8, "Applied", 0x1EB9C, boolean},
    {2, 8, "Angle", 0x1EB9F, angle},
    {2, 8, "Length", 0x1EBA0, number},
    {2, 8, "GradientStart", 0x1EBA1, point},
}};

// Stands in for a missing "KnockedOut" when an item is compared with a style.
const model::attrs::Value k_true{v::I32{1}};

/// The stored number a range is checked on; none for forms that are not checked.
std::optional<double> ranged_number(const model::attrs::Value& value) {
  if (const auto* f = std::get_if<v::F64>(&value.v)) return f->value;
  if (const auto* i = std::get_if<v::I32>(&value.v)) return i->value;
  if (const auto* h = std::get_if<v::U16>(&value.v)) return h->value;
  // None means there is nothing to check, not a failure: the caller goes on to format the value.
  return std::nullopt;
}

// Only a stored integer 1 counts as on; a missing attribute, another number or another stored form
// counts as off.
bool switched_on(const model::attrs::Attrs& attrs, std::uint32_t code) {
  const model::attrs::Value* value = attrs.get(code);
  if (value == nullptr) return false;
  if (const auto* i = std::get_if<v::I32>(&value->v)) return i->value == 1;
  if (const auto* h = std::get_if<v::U16>(&value->v)) return h->value == 1;
  return false;
}

// Null covers three cases: no attributes, no such code, or a value that is not a list of triples.
// The pointer refers into the attributes, so it must not outlive them.
const std::vector<std::array<double, 3>>* stop_list(const model::attrs::Attrs* attrs, std::uint32_t code) {
  if (attrs == nullptr) return nullptr;
  const model::attrs::Value* value = attrs->get(code);
  const auto* t = value ? std::get_if<v::Triples>(&value->v) : nullptr;
  return t ? &t->list : nullptr;
}

// Returns either the whole list or nothing. A list equal to the compared one is dropped as
// inherited, and a single pair of neighbours at one location, such as 0, 0.5, 0.5, drops the
// complete list, because `stops` divides by the distance between neighbours.
std::vector<Stop> written_stops(const model::attrs::Attrs& attrs, const model::attrs::Attrs* compare, std::size_t outer) {
  // 1.–2.
  const auto* own = stop_list(&attrs, k_stop_codes[outer]);
  if (own == nullptr) return {};
  if (const auto* other = stop_list(compare, k_stop_codes[outer]); other && *other == *own) return {};
  // 3. The midpoint of two stops at one place cannot be computed.
  if (own->empty()) return {};
  for (std::size_t k = 1; k < own->size(); ++k)
    if ((*own)[k][0] == (*own)[k - 1][0]) return {};
  return stops(*own);
}

}  // namespace

std::span<const Row> rows() { return k_rows; }
std::span<const std::string_view> outer_names() { return k_outer; }
std::span<const std::string_view> inner_names() { return k_inner; }

// Each triple holds a location, the absolute position of the midpoint towards the next stop, and
// an opacity. Neighbouring locations must differ.
std::vector<Stop> stops(std::span<const std::array<double, 3>> list) {
  std::vector<Stop> out;
  out.reserve(list.size());
  for (std::size_t k = 0; k < list.size(); ++k) {
    Stop s;
    // Rounding to nine decimals removes floating-point noise: 0.07 * 100 gives 7.000000000000001,
    // which becomes 7.
    s.location = std::round(list[k][0] * 100 * 1e9) / 1e9;
    s.opacity = list[k][2];
    // The midpoint is stored with the earlier stop but written on the later one, as a percentage
    // of the gap between them. With stops at 0 and 0.5 and a midpoint at 0.3, the second stop gets
    // 0.3 / 0.5 * 100 = 60; the first stop gets none.
    if (k > 0) s.midpoint = (list[k - 1][1] - list[k - 1][0]) / (list[k][0] - list[k - 1][0]) * 100;
    out.push_back(s);
  }
  return out;
}

// `compare` may be null, which for an item means that its values are written without comparison.
// In style mode a row needs a value on both sides, so a null `compare` yields no row attributes
// there.
Settings settings(const Writer& w, const model::attrs::Attrs& attrs, bool style_mode, const model::attrs::Attrs* compare,
                  std::string_view self) {
  Settings out;
  for (std::size_t o = 0; o < k_outer.size(); ++o) {
    values::Node outer{std::string(k_outer[o]), {}, {}, std::nullopt};
    for (std::size_t i = 0; i < k_inner.size(); ++i) {
      values::Node inner{std::string(k_inner[i]), {}, {}, std::nullopt};
      // The table is scanned once per outer and inner pair, so attributes follow row order within
      // their element even if the rows of one element are not adjacent.
      for (const Row& row : k_rows) {
        if (row.outer != o || row.inner != i) continue;
        const model::attrs::Value* value = attrs.get(row.code);
        const model::attrs::Value* other = compare ? compare->get(row.code) : nullptr;
        if (!style_mode) {
          // 1.–2.
          if (row.styles_only) continue;
          // With a style to compare, a missing "KnockedOut" on either side counts as true. An item
          // without it under a style that stores false therefore writes "true"; if both lack it,
          // the texts match and nothing is written.
          if (row.code == 0x1EB6F && compare != nullptr) {
            if (value == nullptr) value = &k_true;
            if (other == nullptr) other = &k_true;
          }
          if (value == nullptr) continue;
          // An item's inner shadow colour is written only while that shadow is applied.
          if (row.inner == 3 && row.kind.which == Case::swatch && !switched_on(attrs, 0x1084D)) continue;
        } else if (value == nullptr || other == nullptr) {
          // 3.
          continue;
        }
        // 4.
        if (row.kind.which == Case::number_in_range)
          if (const auto n = ranged_number(*value); n && !(row.kind.low <= *n && *n <= row.kind.high)) {
            // The check precedes the comparison, so a drop shadow size of 1200 is reported even if
            // the style holds the same number. The other attributes of the element are still
            // written.
            out.out_of_range.push_back({std::string(k_inner[i]), std::string(row.name), *n});
            continue;
          }
        // 5.
        const std::optional<std::string> text = kind::value_text(w, row.kind, *value);
        if (!text) {
          // A value without a text is left out; for enumeration kinds its code is also recorded on
          // the attributes.
          if (row.kind.enumeration_like()) attrs.unknown_code(row.code, *value);
          continue;
        }
        // 6.
        const std::optional<std::string> compared = other ? kind::value_text(w, row.kind, *other) : std::nullopt;
        // Texts are compared, not stored values, so two values that are stored differently but
        // written alike count as equal.
        if (compared && *compared == *text) continue;
        // When the style gives no drop shadow colour to compare, black is taken as the default and
        // left out; without a style it is written.
        if (!compared && compare != nullptr && row.code == 0x10837 && *text == "Color/Black") continue;
        // 7.
        inner.attributes.emplace_back(row.name, *text);
      }
      if (i == k_gradient_feather) {
        const std::vector<Stop> list = written_stops(attrs, compare, o);
        for (std::size_t k = 0; k < list.size(); ++k) {
          values::Node stop{"OpacityGradientStop", {}, {}, std::nullopt};
          // For a `self` of "u1a", the first stop of the item-level feather gets
          // "u1aTransparencySetting1GradientFeatherSetting1OpacityGradientStop0". The index keeps
          // stops of one list apart, and the outer name keeps apart those of item, stroke and
          // fill.
          stop.attributes.emplace_back(
              "Self", fmt::format("{}{}1{}1OpacityGradientStop{}", self, k_outer[o], k_inner[k_gradient_feather], k));
          stop.attributes.emplace_back("Opacity", format::num(list[k].opacity));
          stop.attributes.emplace_back("Location", format::num(list[k].location));
          if (list[k].midpoint) stop.attributes.emplace_back("Midpoint", format::num(*list[k].midpoint));
          inner.children.push_back(std::move(stop));
        }
      }
      // Effects with neither attributes nor stops are dropped, and so is an outer element left
      // without effects; a run with nothing to say yields no nodes.
      if (!inner.attributes.empty() || !inner.children.empty()) outer.children.push_back(std::move(inner));
    }
    if (!outer.children.empty()) out.nodes.push_back(std::move(outer));
  }
  return out;
}

std::vector<OutOfRange> write(const Writer& w, vt::idml::xml::Xml& x, const model::attrs::Attrs& attrs,
                              const model::attrs::Attrs* style, std::string_view self) {
  Settings s = settings(w, attrs, false, style, self);
  for (const values::Node& n : s.nodes) n.write(x);
  // The explicit move is needed because a member of a local object would otherwise be copied on
  // return.
  return std::move(s.out_of_range);
}

Settings style_settings(const Writer& w, const model::style::ObjectStyle& style, const model::style::ObjectStyle& base) {
  // Below major version 5 the result is empty, so out-of-range values are not reported either.
  if (w.dom_numbers().first < 5) return {};
  return settings(w, style.transparency_attrs, true, &base.transparency_attrs, format::uref(style.uid));
}

std::string out_of_range_warning(std::string_view what, std::uint32_t uid, const OutOfRange& o) {
  // Reads, for example, "media 12: DropShadowSetting Size 1200.5 is outside the IDML range; left
  // out".
  return fmt::format("{} {}: {} {} {} is outside the IDML range; left out", what, uid, o.inner, o.name, o.value);
}

}  // namespace vt::indd::idml::transparency
