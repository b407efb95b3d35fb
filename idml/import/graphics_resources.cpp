/*
 * Fills the importer's swatches, colour groups, stroke styles and inks from IDML resource
 * elements. The passes of read_graphics build on one another: colours come first, tints name them
 * as bases, and gradient stops take their colour from both. Everything new waits in a list of
 * pairs until colour-group order and unique names are settled. swatch_refs maps each Self to a
 * name that is provisional until then, so tint bases, stops and group members are linked only
 * afterwards. Hidden or unnamed colours and gradients stay out of the swatch list, in
 * unnamed_colors and held_back.
 */
#include "idml/import/graphics_resources.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>

#include "idml/import/importer.h"
#include "idml/values/format.h"
#include "idml/values/parse.h"

namespace vt::idml::import {

namespace {

// Whatever is neither RGB nor CMYK is taken as gray; std::get would throw for any further
// alternative, so a new colour type needs a branch here.
bool finite_color(const color::Color& c) {
  const auto ok = [](float v) { return std::isfinite(v); };
  if (const auto* rgb = std::get_if<color::Color::Rgb>(&c.value)) return ok(rgb->r) && ok(rgb->g) && ok(rgb->b);
  if (const auto* cmyk = std::get_if<color::Color::Cmyk>(&c.value))
    return ok(cmyk->c) && ok(cmyk->m) && ok(cmyk->y) && ok(cmyk->k);
  return ok(std::get<color::Color::Gray>(c.value).k);
}

// A bare "$ID/" counts as no name, just like an empty one.
bool usable_name(std::optional<std::string_view> name) { return name && !name->empty() && *name != "$ID/"; }

// Compares exactly with zero. read_graphics uses it for Paper, where no ink at all is stored as
// RGB white.
bool is_cmyk_zero(const color::Color& c) {
  const auto* cmyk = std::get_if<color::Color::Cmyk>(&c.value);
  return cmyk && cmyk->c == 0 && cmyk->m == 0 && cmyk->y == 0 && cmyk->k == 0;
}

float unit(double v) { return static_cast<float>(std::clamp(v, 0.0, 1.0)); }

// A swatch waiting for its final name. The Self stays beside it because references in the package
// use that, not the name.
struct Pair {
  std::string self;
  color::Swatch swatch;
  /// A tint's `BaseColor`, mapped to the base's final name once names are unique.
  std::optional<std::string> base_ref;
};

}  // namespace

// Any space other than RGB and LAB, a missing one included, is read as CMYK and needs four
// numbers. Surplus numbers are ignored and too few give none. RGB "255 0 0" becomes 1, 0, 0 and
// CMYK "0 50 100 0" becomes 0, 0.5, 1, 0.
std::optional<color::Color> color_value_of(const xml::El& e) {
  const std::vector<double> v = values::nums(e.get("ColorValue").value_or(""));
  const std::string_view space = e.get("Space").value_or("");
  std::optional<color::Color> c;
  if (space == "RGB") {
    if (v.size() >= 3) c = color::Color::rgb(float(v[0] / 255), float(v[1] / 255), float(v[2] / 255));
  } else if (space == "LAB") {
    if (v.size() >= 3) c = values::lab_to_color(float(v[0]), float(v[1]), float(v[2]));
  } else if (v.size() >= 4) {
    c = color::Color::cmyk(float(v[0] / 100), float(v[1] / 100), float(v[2] / 100), float(v[3] / 100));
  }
  if (c && !finite_color(*c)) return std::nullopt;
  return c;
}

std::string tint_name(std::string_view base, double percent) { return fmt::format("{} {}%", base, values::num(percent)); }

void Importer::read_graphics(Elements all) {
  std::vector<Pair> pairs;
  const auto named = [](const xml::El& e, std::string_view local) { return e.local() == local; };

  // 1. Colours.
  for (const xml::El& e : all) {
    if (!named(e, "Color")) continue;
    const auto self = e.get("Self");
    if (!self) continue;
    const std::optional<color::Color> c = color_value_of(e);
    // A colour without a readable value leaves no trace, so a gradient stop that refers to it
    // falls back to black unless it is one of the built-in colours.
    if (!c) continue;
    const auto model = e.get("Model");
    const color::ColorType type = model == "Spot" ? color::ColorType::spot : color::ColorType::process;
    // Neither of these is collected; color_for_ref answers for them with fixed values.
    if (*self == "Color/Registration" || *self == "Color/Black") continue;
    if (*self == "Color/Paper") {
      // Paper changes the swatch already in the list instead of adding one. Without such a swatch
      // the value is dropped.
      const auto paper = std::ranges::find(swatches, color::k_paper_swatch, &color::Swatch::name);
      if (paper != swatches.end()) paper->value = color::SwatchPaper{is_cmyk_zero(*c) ? color::Color::rgb(1, 1, 1) : *c};
      continue;
    }
    const auto name = e.get("Name");
    // These colours get no swatch, but their value is kept by Self so that gradient stops can
    // still use it.
    if (e.get("Visible") == "false" || !usable_name(name) || model == "Registration") {
      unnamed_colors.insert_or_assign(std::string(*self), *c);
      continue;
    }
    // Provisional: the tint pass needs a name for its base now, and step 6 overwrites the entry
    // with the unique one.
    swatch_refs.insert_or_assign(std::string(*self), std::string(*name));
    Pair pair{std::string(*self), {}, std::nullopt};
    pair.swatch.name = std::string(*name);
    pair.swatch.value = color::SwatchColor{*c, type};
    // A name made of its own values, such as "C=0 M=50 Y=100 K=0", marks the swatch as not named.
    pair.swatch.named = !name->starts_with("C=") && !name->starts_with("R=");
    pairs.push_back(std::move(pair));
  }

  // 2. Tints, their values kept to the model's 0–1 (a negative or unreadable one is full).
  for (const xml::El& e : all) {
    if (!named(e, "Tint")) continue;
    const auto self = e.get("Self");
    if (!self) continue;
    const auto base_ref = e.get("BaseColor");
    // A tint without a BaseColor is a tint of black. The base is a provisional name here, and
    // base_ref keeps the reference so that it can be corrected later.
    const std::string base = base_ref ? swatch_ref(*base_ref) : std::string(color::k_black_swatch);
    double percent = e.num("TintValue").value_or(100.0);
    // Has to come before std::min: -5 and NaN both become 100, as does 120 on the next line, while
    // 35 stays.
    if (std::isnan(percent) || percent < 0) percent = 100.0;
    percent = std::min(percent, 100.0);
    const auto name = e.get("Name");
    Pair pair{std::string(*self), {}, base_ref ? std::optional<std::string>(*base_ref) : std::nullopt};
    pair.swatch.name = usable_name(name) ? std::string(*name) : tint_name(base, percent);
    pair.swatch.value = color::SwatchTint{base, values::tint(percent).value_or(1.0f)};
    pair.swatch.named = true;
    swatch_refs.insert_or_assign(pair.self, pair.swatch.name);
    pairs.push_back(std::move(pair));
  }

  // 3., 4.
  read_stroke_styles(all);
  read_inks(all);

  // 5. Gradients. A stop colour resolves against the pairs collected so far, by `Self`.
  std::unordered_map<std::string, std::size_t> pair_at;
  // The first pair keeps a repeated Self. The map is filled before any gradient joins the pairs,
  // so a stop that refers to a gradient finds nothing and is black.
  for (std::size_t i = 0; i < pairs.size(); ++i) pair_at.try_emplace(pairs[i].self, i);
  // What a tint stop resolves over: the swatches, then the colours and tints collected; gathered
  // for the first such stop only.
  std::optional<std::vector<color::Swatch>> known;
  const auto known_swatches = [&]() -> const std::vector<color::Swatch>& {
    if (!known) {
      known.emplace(swatches);
      for (const Pair& p : pairs) known->push_back(p.swatch);
    }
    return *known;
  };
  // The order matters: unnamed colours first, then the three fixed references, then the collected
  // pairs. A missing or unknown reference gives RGB black, which differs from the CMYK black of
  // Color/Black.
  const auto color_for_ref = [&](std::optional<std::string_view> ref) -> color::Color {
    const color::Color black = color::Color::rgb(0, 0, 0);
    if (!ref) return black;
    const std::string key(*ref);
    if (const auto u = unnamed_colors.find(key); u != unnamed_colors.end()) return u->second;
    if (key == "Color/Black") return color::Color::cmyk(0, 0, 0, 1);
    if (key == "Color/Paper") return color::Color::rgb(1, 1, 1);
    if (key == "Color/Registration") return color::Color::cmyk(1, 1, 1, 1);
    const auto at = pair_at.find(key);
    if (at == pair_at.end()) return black;
    const color::SwatchValue& value = pairs[at->second].swatch.value;
    if (const auto* c = std::get_if<color::SwatchColor>(&value)) return c->color;
    if (const auto* t = std::get_if<color::SwatchTint>(&value)) return color::resolve(known_swatches(), t->base, t->tint).value_or(black);
    return black;
  };
  for (const xml::El& e : all) {
    if (!named(e, "Gradient")) continue;
    const auto self = e.get("Self");
    if (!self) continue;
    color::Gradient gradient;
    for (const xml::El& s : e.find_all("GradientStop")) {
      const auto stop_color = s.get("StopColor");
      color::GradientStop stop =
          color::GradientStop::make(unit(s.num("Location").value_or(0.0) / 100), color_for_ref(stop_color));
      // A Midpoint belongs to the stop before the one that carries it, so it is written to the
      // last stop collected and ignored on the first. Stops at 0 and 100 with Midpoint 30 on the
      // second give the first a midpoint of 0.3. This follows document order, so it must be done
      // before the stops are sorted.
      if (const auto mid = s.num("Midpoint"); mid && !gradient.stops.empty())
        gradient.stops.back().midpoint = unit(*mid / 100);
      // Holds the Self for now; link_stops replaces it with the final name. A stop whose reference
      // has no swatch, or maps to the none swatch, keeps only its colour.
      if (stop_color)
        if (const auto mapped = swatch_refs.find(std::string(*stop_color));
            mapped != swatch_refs.end() && mapped->second != color::k_none_swatch)
          stop.swatch = std::string(*stop_color);
      gradient.stops.push_back(std::move(stop));
    }
    gradient.sort();
    gradient.kind = e.get("Type") == "Radial" ? color::GradientKind::radial : color::GradientKind::linear;
    color::Swatch swatch;
    swatch.value = color::SwatchGradient{std::move(gradient)};
    const auto name = e.get("Name");
    if (e.get("Visible") == "false" || !usable_name(name)) {
      swatch.name = "Gradient";
      held_back.insert_or_assign(std::string(*self), std::move(swatch));
      continue;
    }
    swatch.name = std::string(*name);
    swatch.named = true;
    swatch_refs.insert_or_assign(std::string(*self), swatch.name);
    pairs.push_back({std::string(*self), std::move(swatch), std::nullopt});
  }

  // 6. Colour-group order by each reference's first position, then names made unique.
  std::unordered_map<std::string, std::size_t> position;
  for (const xml::El& e : all) {
    if (!named(e, "ColorGroup")) continue;
    for (const xml::El& member : e.find_all("ColorGroupSwatch"))
      if (const auto ref = member.get("SwatchItemRef")) position.try_emplace(std::string(*ref), position.size());
  }
  if (!position.empty() && pairs.size() >= 2) {
    // Each rank is looked up once and the pairs placed by counting, in their order within a rank:
    // a comparison sort would hash both sides of every comparison.
    std::vector<std::size_t> rank(pairs.size());
    // One slot per rank, one for the pairs in no group, which come last, and one more because each
    // count is stored a slot higher than its rank.
    std::vector<std::size_t> start(position.size() + 2, 0);
    for (std::size_t i = 0; i < pairs.size(); ++i) {
      const auto at = position.find(pairs[i].self);
      rank[i] = at == position.end() ? position.size() : at->second;
      ++start[rank[i] + 1];
    }
    // The running sum turns counts into first positions. Ranks 1, 0, 1 over two references give
    // counts 0, 1, 2, 0 and then 0, 1, 3, 3, so the pairs land in slots 1, 0 and 2.
    for (std::size_t r = 1; r < start.size(); ++r) start[r] += start[r - 1];
    std::vector<Pair> ordered(pairs.size());
    for (std::size_t i = 0; i < pairs.size(); ++i) ordered[start[rank[i]]++] = std::move(pairs[i]);
    pairs = std::move(ordered);
  }
  // From here on pairs[i] and swatches[first_new + i] are the same entry. The loop that corrects
  // tint bases relies on it, so neither list may be reordered or added to in between.
  const std::size_t first_new = swatches.size();
  swatches.reserve(swatches.size() + pairs.size());
  for (Pair& p : pairs) {
    p.swatch.name = unique_swatch_name(p.swatch.name);
    swatch_refs.insert_or_assign(p.self, p.swatch.name);
    // Only the swatch is moved out; self and base_ref stay readable for the next loop.
    swatches.push_back(std::move(p.swatch));
  }
  // A tint names its base by the base's final name, so that each of two same-named colours keeps
  // its own tints.
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    if (!pairs[i].base_ref) continue;
    const auto base = swatch_refs.find(*pairs[i].base_ref);
    if (base == swatch_refs.end()) continue;
    if (auto* tint = std::get_if<color::SwatchTint>(&swatches[first_new + i].value)) tint->base = base->second;
  }

  // 7. Stop links.
  const auto link_stops = [&](color::Swatch& s) {
    auto* g = std::get_if<color::SwatchGradient>(&s.value);
    if (!g) return;
    for (color::GradientStop& stop : g->gradient.stops) {
      if (!stop.swatch) continue;
      // A reference that has no entry clears the link, and the stop goes on with its own colour.
      const auto mapped = swatch_refs.find(*stop.swatch);
      stop.swatch = mapped == swatch_refs.end() ? std::nullopt : std::optional<std::string>(mapped->second);
    }
  };
  for (std::size_t i = first_new; i < swatches.size(); ++i) link_stops(swatches[i]);
  for (auto& [self, swatch] : held_back) link_stops(swatch);

  // 8. Colour groups.
  for (const xml::El& e : all) {
    // The root group is left out as a group, although its members counted for the order in step 6.
    if (!named(e, "ColorGroup") || e.get("IsRootColorGroup") == "true") continue;
    // Members whose reference is unknown are skipped, and a group left empty by that is still
    // added.
    doc::ColorGroup group{std::string(e.get("Name").value_or("Color Group")), {}};
    for (const xml::El& member : e.find_all("ColorGroupSwatch"))
      if (const auto ref = member.get("SwatchItemRef"))
        if (const auto found = swatch_refs.find(std::string(*ref)); found != swatch_refs.end())
          group.swatches.push_back(found->second);
    color_groups.push_back(std::move(group));
  }
  report_mixed_inks(all);
}

void Importer::read_stroke_styles(Elements all) {
  for (const xml::El& e : all) {
    const std::string_view local = e.local();
    const auto name = e.get("Name");
    // Self must be present although it is not stored; the style is kept by its name.
    if (!e.get("Self") || !name) continue;
    doc::StrokeStyleDef def{std::string(*name), {}};
    if (local == "DashedStrokeStyle") {
      def.kind.kind = doc::StrokeType::Dashed{values::nums(e.get("DashArray").value_or(""))};
    } else if (local == "DottedStrokeStyle") {
      def.kind.kind = doc::StrokeType::Dotted{};
    } else if (local == "StripedStrokeStyle") {
      // Each pair is a band's start and end across the stroke, in percent.
      const std::vector<double> v = values::nums(e.get("StripeArray").value_or(""));
      doc::StrokeType::Stripes stripes;
      // Turns start and end into start and width: "0 25 75 100" gives the bands 0 with 0.25 and
      // 0.75 with 0.25. A last number without a partner is ignored.
      for (std::size_t i = 0; i + 1 < v.size(); i += 2) stripes.bands.push_back({v[i] / 100, (v[i + 1] - v[i]) / 100});
      def.kind.kind = std::move(stripes);
    } else {
      continue;
    }
    stroke_styles.push_back(std::move(def));
  }
}

void Importer::read_inks(Elements all) {
  static constexpr std::string_view k_process[] = {"Process Cyan", "Process Magenta", "Process Yellow", "Process Black"};
  for (const xml::El& e : all) {
    if (e.local() != "Ink") continue;
    const auto name = e.get("Name");
    // The four process inks are skipped whole, so neither a conversion nor an alias is recorded
    // for them.
    if (!name || name->starts_with("$ID/") || std::ranges::find(k_process, *name) != std::end(k_process)) continue;
    if (e.get("ConvertToProcess") == "true") inks.to_process.emplace_back(*name);
    // Independent of the test above, so one ink may be both converted and aliased. An alias to the
    // ink's own name is dropped.
    if (const auto alias = e.get("AliasInkName"); alias && !alias->empty() && *alias != *name && !alias->starts_with("$ID/"))
      inks.aliases.push_back({std::string(*name), std::string(*alias)});
  }
}

}  // namespace vt::idml::import
