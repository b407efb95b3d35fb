// A page item's settings resolved against its object style and that style's based-on chain.
#include <algorithm>
#include <cctype>
#include <cmath>

#include <fmt/format.h>

#include "idml/import/object_style.h"

#include <numbers>

#include "base/name_escape.h"
#include "idml/import/importer.h"
#include "idml/names/enums.h"
#include "idml/values/format.h"
#include "idml/values/parse.h"

namespace vt::idml::import {

namespace {

// Works out the settings a page item ends up with from its own attributes and elements, its object
// style and the styles that one is based on. The chain of styles is listed nearest first. Single
// attributes are taken from the first place that has them, while whole settings elements are
// merged from the farthest style inwards, with the item's own on top. The merged element is then
// read into document values such as effects. Merges are cached per style and setting, so the
// object styles must be complete before the first one is made.
constexpr std::size_t k_max_bases = 16;
constexpr std::string_view k_prefix = "ObjectStyle/";
constexpr std::string_view k_none_style = "ObjectStyle/$ID/[None]";

// Missing, malformed, infinite and not-a-number input all give no value, so callers can keep their
// default and no such value reaches the geometry.
std::optional<double> finite_number(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  const auto v = xml::read_number(xml::trim(*text));
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return v;
}

// Pairs each effect's settings element with the attribute that switches it on or off in a style's
// category settings.
constexpr std::pair<std::string_view, std::string_view> k_effect_flags[] = {
    {"BlendingSetting", "EnableTransparency"},           {"DropShadowSetting", "EnableDropShadow"},
    {"FeatherSetting", "EnableFeather"},                 {"InnerShadowSetting", "EnableInnerShadow"},
    {"OuterGlowSetting", "EnableOuterGlow"},             {"InnerGlowSetting", "EnableInnerGlow"},
    {"BevelAndEmbossSetting", "EnableBevelEmboss"},      {"SatinSetting", "EnableSatin"},
    {"DirectionalFeatherSetting", "EnableDirectionalFeather"}, {"GradientFeatherSetting", "EnableGradientFeather"},
};

// Text of white space alone, such as the indentation between elements, does not count.
bool has_text(const xml::El& e) {
  return std::ranges::any_of(e.children, [](const xml::Node& n) {
    const std::string* t = nullptr;
    if (const auto* text = std::get_if<xml::Text>(&n.value)) t = &text->text;
    else if (const auto* cdata = std::get_if<xml::CData>(&n.value)) t = &cdata->text;
    return t && !xml::trim(*t).empty();
  });
}

bool is_text(const xml::Node& n) { return std::holds_alternative<xml::Text>(n.value) || std::holds_alternative<xml::CData>(n.value); }

// The pointer leads into the element's child list and is valid only until that list changes.
xml::El* properties_of(xml::El& e) {
  for (xml::Node& n : e.children)
    if (xml::El* child = n.el(); child && child->local() == "Properties") return child;
  return nullptr;
}

// Only these two settings have category switches; for any other one `enabled` keeps all children.
std::optional<std::string_view> category_of(std::string_view setting) {
  if (setting == "TransparencySetting") return "ObjectStyleObjectEffectsCategorySettings";
  if (setting == "FillTransparencySetting") return "ObjectStyleFillEffectsCategorySettings";
  return std::nullopt;
}

/// Whether a child of a style's settings element survives its category's switches.
bool enabled(const xml::Node& node, std::optional<std::string_view> category, const std::vector<const xml::El*>& chain) {
  // 1.
  const xml::El* e = node.el();
  if (!e || !category) return true;
  // 2.
  const auto flag = effect_flag(e->local());
  // An element without a switch always survives. For the others the nearest style that states the
  // switch decides, even against a farther one, and only the text "false" turns the effect off.
  if (!flag) return true;
  // 3.
  for (const xml::El* style : chain)
    if (const xml::El* settings = style->find(*category))
      if (const auto v = settings->get(*flag)) return *v != "false";
  // 4.
  return true;
}

}  // namespace

// Merges `other` into `base`, with `other` winning wherever both state something. It must not be a
// part of `base`, whose child list changes while `other` is being read.
void overlay(xml::El& base, const xml::El& other, int depth) {
  // 1.
  if (depth > k_max_overlay_depth) {
    // Past the depth limit the merge stops and `base` is replaced as a whole, which bounds the
    // recursion.
    base = other;
    return;
  }
  // 2.
  for (const auto& [name, value] : other.attrs) {
    base.set(name.view(), value);
    // A setting can be written as an attribute or as a child of "Properties". Setting the
    // attribute removes the other form from `base`, so an old value cannot survive beside the new
    // one.
    if (xml::El* props = properties_of(base))
      std::erase_if(props->children, [&](const xml::Node& n) { return n.el() && n.el()->local() == name.view(); });
  }
  // 3.
  if (const xml::El* props = other.find("Properties")) {
    // The same rule in the other direction: a property in `other` removes the attribute of that
    // name from `base`. As this runs after the attributes are copied, the property form wins if
    // `other` has both. The properties themselves arrive with the child merge below.
    std::vector<std::string> names;
    for (const xml::El& p : props->elements()) names.emplace_back(p.local());
    std::erase_if(base.attrs, [&](const auto& a) { return std::ranges::find(names, a.first.view()) != names.end(); });
  }
  // 4.
  const bool replace_text = has_text(other);
  // The old text goes only when `other` brings real text; otherwise the indentation in `other`
  // would wipe out a value in `base`.
  if (replace_text) std::erase_if(base.children, is_text);
  // 5.
  std::vector<std::pair<std::string_view, std::size_t>> seen;
  for (const xml::Node& node : other.children) {
    if (const xml::El* child = node.el()) {
      const std::string_view local = child->local();
      auto counted = std::ranges::find(seen, local, &std::pair<std::string_view, std::size_t>::first);
      if (counted == seen.end()) counted = seen.insert(seen.end(), {local, 0});
      // Repeated children are paired by position among those of the same name. If `base` has two
      // stops and `other` three, the first two are merged pairwise and the third is appended.
      const std::size_t k = counted->second++;
      xml::El* match = nullptr;
      std::size_t at = 0;
      for (xml::Node& mine : base.children)
        if (xml::El* e = mine.el(); e && e->local() == local && at++ == k) {
          match = e;
          break;
        }
      if (match) overlay(*match, *child, depth + 1);
      else base.push(*child);
    } else if (is_text(node) && replace_text) {
      // New text is appended behind the elements already there, blank pieces included.
      base.children.push_back(node);
    }
  }
}

std::optional<std::string_view> effect_flag(std::string_view local_name) {
  for (const auto& [setting, flag] : k_effect_flags)
    if (setting == local_name) return flag;
  return std::nullopt;
}

// Turns a shadow offset, with y growing downwards, into the angle the light comes from, between 0
// and 360 degrees. An offset of (5, 5) gives 135 and (0, -5) gives 270.
double names_angle(double x, double y) {
  // No offset has no direction, and `atan2` would report 180 here, so the angle of an equal offset
  // right and down is used.
  if (x == 0.0 && y == 0.0) return 135.0;
  const double degrees = std::atan2(y, -x) * 180.0 / std::numbers::pi;
  return degrees < 0.0 ? degrees + 360.0 : degrees;
}

doc::GradientFeather gradient_feather_in(const xml::El& e) {
  // 1.
  doc::GradientFeather g;
  g.on = true;
  // 2.
  g.angle = e.num("Angle").value_or(0.0);
  // 3.
  std::vector<std::pair<double, double>> stops;
  for (const xml::El& stop : e.find_all("OpacityGradientStop")) {
    const auto location = stop.num("Location"), opacity = stop.num("Opacity");
    // A stop needs both values; one that lacks either is left out rather than given a default.
    if (!location || !opacity) continue;
    stops.emplace_back(std::clamp(*location, 0.0, 100.0) / 100.0, std::clamp(*opacity, 0.0, 100.0) / 100.0);
  }
  // Stable, so stops at the same location keep their document order, which decides the first and
  // last opacity below.
  std::ranges::stable_sort(stops, [](const auto& a, const auto& b) { return a.first < b.first; });
  // 4.
  if (!stops.empty()) {
    // Only the outermost stops count: opacities of 100, 40 and 0 along the gradient give a start
    // of 1 and an end of 0.
    g.start = static_cast<float>(stops.front().second);
    g.end = static_cast<float>(stops.back().second);
  }
  // 5.
  g.radial = e.get("Type") == "Radial";
  // 6.
  const std::vector<std::string_view> start = values::words(e.get("GradientStart").value_or(""));
  const auto length = e.num("Length");
  // Without a two-number start point and a positive length the feather is still returned, just
  // with no vector. The negated comparison also turns away a length that is not a number.
  if (start.size() != 2 || !length || !(*length > 0.0)) return g;
  const auto sx = finite_number(start[0]), sy = finite_number(start[1]);
  if (!sx || !sy) return g;
  const double theta = g.angle * 0.017453292519943295;
  // The y part is negated because angles run counter-clockwise while y grows downwards: 90 degrees
  // and length 100 point straight up, to about (0, -100).
  const double dx = *length * std::cos(theta), dy = -*length * std::sin(theta);
  double t0 = 0.0, t1 = 1.0;
  // A linear vector is narrowed to the span between the outer stops. From (0, 0) with length 100,
  // angle 0 and stops at 20% and 80% it runs from (20, 0) to (80, 0). If the stops coincide the
  // full length is kept, as the vector would otherwise have no extent.
  if (!g.radial && !stops.empty() && stops.back().first > stops.front().first) {
    t0 = stops.front().first;
    t1 = stops.back().first;
  }
  g.vector = std::array<double, 4>{*sx + t0 * dx, *sy + t0 * dy, *sx + t1 * dx, *sy + t1 * dy};
  return g;
}

// Takes the effects by value, changes those that the settings element turns on and returns the
// result; an absent or inactive effect keeps what was passed in.
doc::Effects Importer::effects_in(const xml::El& settings, doc::Effects effects) {
  // 1.
  if (const xml::El* shadow = settings.find("DropShadowSetting"); shadow && shadow->get("Mode") == "Drop") {
    const double x = shadow->num("XOffset").value_or(4.95), y = shadow->num("YOffset").value_or(4.95);
    doc::DropShadow d;
    if (const auto color = shadow->get("EffectColor")) {
      const bool known = swatch_refs.contains(std::string(*color));
      const std::string name = swatch_ref(*color);
      // A reference that is not known and resolves to the none swatch leaves the shadow's default
      // colour, whereas a known reference is applied even if it means none.
      if (known || name != color::k_none_swatch) d.color = name;
    }
    if (const auto v = shadow->num("Opacity")) d.opacity = static_cast<float>(*v / 100.0);
    if (const auto v = shadow->num("Size")) d.size = *v;
    if (const auto v = shadow->num("Spread")) d.spread = *v;
    // The offset is stored as angle and distance: the default 4.95 both ways becomes 135 degrees
    // and about 7. The angle is the shadow's own, hence the global light is switched off for it.
    d.angle = names_angle(x, y);
    d.distance = std::hypot(x, y);
    d.on = true;
    d.global_light = false;
    effects.drop_shadow = std::move(d);
  }
  // 2.
  if (const xml::El* feather = settings.find("FeatherSetting"); feather && feather->get("Mode") && feather->get("Mode") != "None") {
    effects.feather = feather->num("Width").value_or(9.0);
    effects.feather_options.choke = std::clamp(feather->num("ChokeAmount").value_or(0.0), 0.0, 100.0);
    // A missing or unknown corner type gives diffused corners.
    const auto corners = feather->get("CornerType");
    effects.feather_options.corners = corners == "Sharp"     ? doc::FeatherCorners::sharp
                                      : corners == "Rounded" ? doc::FeatherCorners::rounded
                                                             : doc::FeatherCorners::diffused;
  }
  // 3.
  if (const xml::El* gradient = settings.find("GradientFeatherSetting"); gradient && gradient->get("Applied") == "true")
    effects.gradient_feather = gradient_feather_in(*gradient);
  // 4.
  if (const xml::El* directional = settings.find("DirectionalFeatherSetting");
      directional && directional->get("Applied") == "true") {
    // The order of the names fixes the order of the stored widths: top, left, bottom, right.
    // Missing and negative widths become 0.
    const std::string_view names[] = {"TopWidth", "LeftWidth", "BottomWidth", "RightWidth"};
    for (std::size_t i = 0; i < 4; ++i)
      effects.directional_feather.widths[i] = std::max(directional->num(names[i]).value_or(0.0), 0.0);
    effects.directional_feather.on = true;
  }
  return effects;
}

// Gives no value when none of the four corners states a shape or radius, which lets the caller
// tell "not stated" from "square".
std::optional<std::array<geom::Corner, 4>> corners(const xml::El& e, std::string_view prefix) {
  static constexpr std::array<std::string_view, 4> k_names = {"TopLeft", "TopRight", "BottomRight", "BottomLeft"};
  std::array<geom::Corner, 4> out{};
  bool any = false;
  for (std::size_t i = 0; i < k_names.size(); ++i) {
    const auto shape = e.prop(fmt::format("{}{}CornerOption", prefix, k_names[i]));
    const auto radius = e.num(fmt::format("{}{}CornerRadius", prefix, k_names[i]));
    // One attribute is enough to fill all four corners. With just a top left radius of 5 that
    // corner gets size 5 and the others 12, all of them with shape none.
    any = any || shape || radius;
    out[i].shape = shape ? names::corner_in(xml::trim(*shape)) : geom::CornerShape::none;
    out[i].size = radius ? std::max(0.0, *radius) : 12.0;
  }
  if (!any) return std::nullopt;
  return out;
}

// Returns the item's settings merged over its style's. With own settings the result holds a merged
// element of its own; otherwise it points at the cached merge, or is empty if no style has the
// setting.
StyledSettings Importer::with_style(const xml::El& item, std::string_view setting) {
  const xml::El* own = item.find(setting);
  // Items without their own settings share the merge of their style, made once per style.
  std::string key(item.get("AppliedObjectStyle").value_or(""));
  // The line break keeps the style reference and the setting name apart in the key.
  key += '\n';
  key += setting;
  auto memo = merged_settings_.find(key);
  // The cache also stores that a style has no such setting, so the chain is not walked again to
  // find out.
  if (memo == merged_settings_.end()) {
    std::optional<xml::El> merged;
    // 1., 2.
    const std::vector<const xml::El*> chain = object_style_chain(item);
    const auto category = category_of(setting);
    // 3.
    for (auto style = chain.rbegin(); style != chain.rend(); ++style) {
      // The chain is walked from its far end, so each nearer style is laid over what the farther
      // ones gave.
      const xml::El* settings = (*style)->find(setting);
      if (!settings) continue;
      xml::El copy = *settings;
      // Works on a copy, so the style itself stays intact. Effects that the chain switches off are
      // removed before merging, so they cannot come through from a base style.
      std::erase_if(copy.children, [&](const xml::Node& n) { return !enabled(n, category, chain); });
      if (merged) overlay(*merged, copy);
      else merged = std::move(copy);
    }
    memo = merged_settings_.emplace(std::move(key), std::move(merged)).first;
  }
  const std::optional<xml::El>& style = memo->second;
  // 4.
  if (own) {
    xml::El out = style ? *style : *own;
    // The item's own settings are laid on top without the switch filter: an effect the style has
    // switched off can still be set on the item.
    if (style) overlay(out, *own);
    return StyledSettings(std::move(out));
  }
  return style ? StyledSettings(&*style) : StyledSettings();
}

// Follows "BasedOn" from the given style and lists the styles nearest first. The walk ends at a
// style that is not found, one with no base, or after 16 styles.
std::vector<const xml::El*> Importer::object_style_bases(std::optional<std::string_view> reference) const {
  std::vector<const xml::El*> out;
  std::optional<std::string> current = reference ? std::optional<std::string>(*reference) : std::nullopt;
  while (current) {
    // 1.
    if (object_styles.empty() || out.size() == k_max_bases) break;
    const auto found = object_styles.find(*current);
    // A style already in the list means the chain loops: A based on B based on A gives A, B and
    // stops. The comparison is by address, so the map must not change while the list is in use.
    if (found == object_styles.end() || std::ranges::find(out, &found->second) != out.end()) break;
    out.push_back(&found->second);
    // 2.
    const auto based_on = found->second.prop("BasedOn");
    if (!based_on) break;
    const std::string_view trimmed = xml::trim(*based_on);
    // "BasedOn" may hold a full reference or a bare name; the bare name is escaped and given the
    // prefix, so that it matches the keys of the style map.
    current = trimmed.starts_with(k_prefix) ? std::string(trimmed) : std::string(k_prefix) + base::escape_name(trimmed);
  }
  return out;
}

// Adds the "[None]" style at the far end unless the chain already has it, so it supplies what no
// nearer style states. An item that names no style gets it as well.
std::vector<const xml::El*> Importer::object_style_chain(const xml::El& item) const {
  // 1.
  std::vector<const xml::El*> chain = object_style_bases(item.get("AppliedObjectStyle"));
  // 2.
  if (const auto none = object_styles.find(std::string(k_none_style));
      none != object_styles.end() && std::ranges::find(chain, &none->second) == chain.end())
    chain.push_back(&none->second);
  return chain;
}

std::optional<std::string_view> Importer::attr_or_style(const xml::El& item, std::string_view name) const {
  // An attribute on the item wins even if its value is empty.
  if (const auto own = item.get(name)) return own;
  for (const xml::El* style : object_style_chain(item))
    if (const auto v = style->get(name)) return v;
  return std::nullopt;
}

// With `with_styles` false the chain is empty, so only the element's own attributes are read.
doc::Stroke Importer::stroke_from(const xml::El& e, bool with_styles) {
  // The chain is walked once for all fourteen attributes.
  const std::vector<const xml::El*> chain = with_styles ? object_style_chain(e) : std::vector<const xml::El*>{};
  const auto read = [&](std::string_view name) -> std::optional<std::string_view> {
    if (const auto own = e.get(name)) return own;
    for (const xml::El* style : chain)
      if (const auto v = style->get(name)) return v;
    return std::nullopt;
  };
  const auto tint = [](std::string_view text) -> std::optional<float> {
    const auto v = finite_number(text);
    if (!v) return std::nullopt;
    // A percentage becomes a fraction of at most 1: 50 gives 0.5 and 150 gives 1. Any negative
    // tint means full strength, so -1 gives 1.
    return *v < 0.0 ? 1.0f : static_cast<float>(std::min(*v / 100.0, 1.0));
  };
  // The starting values stay for each attribute that is missing or, for the numeric ones,
  // malformed.
  doc::Stroke s = doc::Stroke::none();
  if (const auto v = read("StrokeColor")) s.swatch = swatch_ref(*v);
  // The nearest value is picked before it is parsed, so a malformed weight leaves the default and
  // does not fall through to a farther style.
  if (const auto v = finite_number(read("StrokeWeight"))) s.weight = *v;
  if (const auto v = read("StrokeTint"))
    if (const auto t = tint(*v)) s.tint = *t;
  if (const auto v = read("StrokeType")) s.kind = values::stroke_type_in(*v);
  if (const auto v = read("StrokeAlignment")) s.align = names::stroke_align_in(*v);
  if (const auto v = read("EndCap")) s.cap = names::cap_in(*v);
  if (const auto v = read("EndJoin")) s.join = names::join_in(*v);
  if (const auto v = finite_number(read("MiterLimit"))) s.miter_limit = *v;
  if (const auto v = read("LeftLineEnd")) s.start = names::arrow_in(*v);
  if (const auto v = read("RightLineEnd")) s.end = names::arrow_in(*v);
  if (const auto v = read("GapColor")) s.gap_swatch = swatch_ref(*v);
  if (const auto v = read("GapTint"))
    if (const auto t = tint(*v)) s.gap_tint = *t;
  // Unlike the attributes above, the two overprint flags are always assigned, and are false unless
  // the nearest value is "true".
  s.overprint = read("OverprintStroke") == "true";
  s.gap_overprint = read("OverprintGap") == "true";
  return s;
}

}  // namespace vt::idml::import
