/*
 * Swatches are looked up by name in a caller's list and reduced to a plain colour or gradient. A
 * tint swatch only names another swatch, so resolve follows these links, multiplying the tints on
 * the way, and hands the end colour to apply_tint. The schemas in the unnamed namespace back the
 * JSON functions at the end, with the value schema built from the smaller ones. Nothing here keeps
 * a swatch list of its own; the schemas are the only state shared between calls.
 */
#include "color/swatch.h"

#include <cmath>

#include "base/numeric.h"
#include "color/names_internal.h"

namespace vt::color {

namespace json = base::json;

namespace {

// Indexed by the value of ColorType, so the order must follow the enum. These strings are also the
// stored form, and changing one would make saved swatches unreadable.
constexpr std::string_view k_color_type_names[] = {"process", "spot"};

/// More links than this and a chain counts as broken, which also ends tint cycles.
constexpr int k_max_tint_links = 8;


const json::Record<SwatchPaper>& paper_schema() {
  static const auto s =
      json::Record<SwatchPaper>("SwatchPaper").field("color", &SwatchPaper::color, json::required);
  return s;
}
const json::Record<SwatchColor>& color_schema() {
  static const auto s = json::Record<SwatchColor>("SwatchColor")
                            .field("color", &SwatchColor::color, json::required)
                            .field("color_type", &SwatchColor::color_type, json::required);
  return s;
}
const json::Record<SwatchTint>& tint_schema() {
  static const auto s = json::Record<SwatchTint>("SwatchTint")
                            .field("base", &SwatchTint::base, json::required)
                            .field("tint", &SwatchTint::tint, json::required);
  return s;
}
const json::Record<SwatchGradient>& gradient_schema() {
  static const auto s = json::Record<SwatchGradient>("SwatchGradient")
                            .field("gradient", &SwatchGradient::gradient, json::required);
  return s;
}
// The "kind" string decides which alternative is read. Each schema is a static inside a function,
// built on first use, so this one can safely call the others whatever the order of initialisation.
const json::Variant<SwatchValue>& value_schema() {
  static const auto s = json::Variant<SwatchValue>("SwatchValue", json::Internal{"kind"})
                            .unit<SwatchNone>("none")
                            .record("paper", paper_schema())
                            .unit<SwatchRegistration>("registration")
                            .record("color", color_schema())
                            .record("tint", tint_schema())
                            .record("gradient", gradient_schema());
  return s;
}
const json::Record<Swatch>& swatch_schema() {
  static const auto s = json::Record<Swatch>("Swatch")
                            .field("name", &Swatch::name, json::required)
                            .field("value", &Swatch::value, json::required)
                            .field("locked", &Swatch::locked)
                            .field("named", &Swatch::named)
                            .field("hidden", &Swatch::hidden, [](bool hidden) { return !hidden; });
  return s;
}

}  // namespace

Swatch Swatch::color(std::string name, Color color) {
  return {std::move(name), SwatchColor{color, ColorType::process}, false, true, false};
}

// Black is recognised by its name alone, whatever value it holds; the other three are recognised
// by their type, whatever their name.
bool Swatch::is_special() const {
  return std::holds_alternative<SwatchNone>(value) || std::holds_alternative<SwatchPaper>(value) ||
         std::holds_alternative<SwatchRegistration>(value) || name == k_black_swatch;
}

std::vector<Swatch> default_swatches() {
  std::vector<Swatch> list{
      {std::string(k_none_swatch), SwatchNone{}, true, true, false},
      {std::string(k_registration_swatch), SwatchRegistration{}, true, true, false},
      {std::string(k_paper_swatch), SwatchPaper{Color::rgb(1, 1, 1)}, true, true, false},
      {std::string(k_black_swatch), SwatchColor{Color::cmyk(0, 0, 0, 1), ColorType::process}, true, true,
       false},
  };
  // These swatches take their names from their own inks, so the fourth row is called "C=15 M=100
  // Y=100 K=0".
  constexpr float k_process[][4] = {{1, 0, 0, 0},     {0, 1, 0, 0},         {0, 0, 1, 0},
                                    {0.15f, 1, 1, 0}, {0.75f, 0.05f, 1, 0}, {1, 0.9f, 0.1f, 0}};
  for (const auto& c : k_process) {
    list.push_back({cmyk_name(c[0], c[1], c[2], c[3]), SwatchColor{Color::cmyk(c[0], c[1], c[2], c[3])},
                    false, false, false});
  }
  return list;
}

// Tinting moves a colour towards white, which is 1 in RGB but 0 in ink. At a tint of 0.5 an RGB
// channel of 0.2 becomes 1 − 0.5 × 0.8 = 0.6, while an ink of 0.8 becomes 0.4.
Color apply_tint(const Color& color, float tint) {
  // 1. Clamp; 2. a full tint leaves the colour as it is; 3. tint by model.
  const float t = static_cast<float>(base::clamp_num(tint, 0.0, 1.0));
  // Returning early keeps the components exact, where 1 − (1 − v) could change the last bits of an
  // RGB channel.
  if (std::abs(t - 1.0f) < 1.1920929e-7f) return color;
  if (const auto* v = std::get_if<Color::Rgb>(&color.value))
    return Color::rgb(1.0f - t * (1.0f - v->r), 1.0f - t * (1.0f - v->g), 1.0f - t * (1.0f - v->b));
  if (const auto* v = std::get_if<Color::Cmyk>(&color.value))
    return Color::cmyk(v->c * t, v->m * t, v->y * t, v->k * t);
  return Color::gray(std::get<Color::Gray>(color.value).k * t);
}

std::string cmyk_name(float c, float m, float y, float k) {
  const auto percent = [](float v) { return base::sat_round<std::int64_t>(v * 100.0f); };
  return fmt::format("C={} M={} Y={} K={}", percent(c), percent(m), percent(y), percent(k));
}

// Only CMYK colours are named by their inks; a gray is named by its RGB levels.
std::string value_name(const Color& color) {
  if (const auto* v = std::get_if<Color::Cmyk>(&color.value)) return cmyk_name(v->c, v->m, v->y, v->k);
  const Float3 rgb = color.to_rgb();
  // Integers cannot carry a negative zero.
  const auto level = [](float v) { return base::sat_round<std::int64_t>(v * 255.0f); };
  return fmt::format("R={} G={} B={}", level(rgb[0]), level(rgb[1]), level(rgb[2]));
}

// The first match wins if a name occurs twice, and null means that there is none.
const Swatch* SwatchView::find(std::string_view name) const {
  for (std::size_t i = 0; i < size_; ++i)
    if (const Swatch& s = (*this)[i]; s.name == name) return &s;
  return nullptr;
}

// A tint of 0.5 on a swatch that is itself 0.4 of its base gives 0.2 of the base. The product is
// clamped only at the end, in apply_tint. A missing name, at the start or along the chain, gives
// no colour.
std::optional<Color> resolve(SwatchView swatches, std::string_view name, float tint) {
  const Swatch* s = swatches.find(name);
  for (int links = 0; s != nullptr;) {
    if (const auto* t = std::get_if<SwatchTint>(&s->value)) {
      // Eight links are followed; a ninth tint swatch in the chain ends the search.
      if (links == k_max_tint_links) return std::nullopt;
      tint *= t->tint;
      s = swatches.find(t->base);
      ++links;
      continue;
    }
    // Paper is returned untinted, whatever tint has built up.
    if (const auto* p = std::get_if<SwatchPaper>(&s->value)) return p->color;
    if (std::holds_alternative<SwatchRegistration>(s->value))
      return apply_tint(Color::cmyk(1, 1, 1, 1), tint);
    if (const auto* c = std::get_if<SwatchColor>(&s->value)) return apply_tint(c->color, tint);
    if (const auto* g = std::get_if<SwatchGradient>(&s->value)) {
      // A gradient stands for its first stop where a single colour is wanted, so one without stops
      // has no answer.
      if (g->gradient.stops.empty()) return std::nullopt;
      return apply_tint(g->gradient.stops.front().color, tint);
    }
    return std::nullopt;  // none
  }
  return std::nullopt;
}

// Tint links are not followed here: a tint of a gradient gives null, although resolve finds a
// colour for it. The pointer leads into the caller's swatch and must not outlive it.
const Gradient* resolve_gradient(SwatchView swatches, std::string_view name) {
  const Swatch* s = swatches.find(name);
  if (s == nullptr) return nullptr;
  const auto* g = std::get_if<SwatchGradient>(&s->value);
  return g != nullptr ? &g->gradient : nullptr;
}

void write_json(json::Out& o, const ColorType& type) {
  o.string(k_color_type_names[static_cast<std::size_t>(type)]);
}
json::Status read_json(const json::Value& v, ColorType& out) {
  return detail::read_unit_enum(v, k_color_type_names, out);
}
void write_json(json::Out& o, const SwatchValue& value) {
  value_schema().write(o, value);
}
json::Status read_json(const json::Value& v, SwatchValue& out) {
  return value_schema().read(v, out);
}
void write_json(json::Out& o, const Swatch& s) {
  swatch_schema().write(o, s);
}
json::Status read_json(const json::Value& v, Swatch& out) {
  return swatch_schema().read(v, out);
}

}  // namespace vt::color
