/*
 * Turns stored swatch records into the names, references and numbers IDML expects. Stored codes
 * pass through small lookup functions, and component lists are tested for NaN and infinity before
 * they are scaled or converted. Color picks its conversion by its space, Tint builds its name from
 * the Color it is based on, and Gradient derives each midpoint from two neighbouring stops.
 * Nothing here changes a swatch or keeps state, so the calls can come in any order.
 */
#include "indd/model/color.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "base/name_escape.h"
#include "indd/idml/format.h"

namespace vt::indd::model::color {

namespace {

// An empty list counts as finite.
bool all_finite(const std::vector<double>& values) {
  return std::ranges::all_of(values, [](double v) { return std::isfinite(v); });
}

std::vector<double> scaled(const std::vector<double>& values, double factor) {
  std::vector<double> out = values;
  for (double& v : out) v *= factor;
  return out;
}

}  // namespace

Space space_of(std::uint32_t space_code) {
  switch (space_code) {
    case 5: return Space::rgb;
    case 6: return Space::cmyk;
    case 7: return Space::lab;
    case 14: return Space::hsb;
    default: return Space::other;
  }
}

std::string_view space_name(Space space) {
  switch (space) {
    case Space::rgb:
    case Space::hsb: return "RGB";
    case Space::lab: return "LAB";
    case Space::cmyk:
    case Space::other: break;
  }
  return "CMYK";
}

std::optional<std::string_view> model_name(std::uint32_t model) {
  switch (model) {
    case 0: return "Process";
    case 1: return "Spot";
    case 2: return "Registration";
    default: return std::nullopt;
  }
}

std::string_view override_name(std::uint32_t override_code) {
  switch (override_code) {
    case 1: return "Specialpaper";
    case 2: return "Specialblack";
    case 3: return "Specialregistration";
    case 4: return "Hiddenreserved";
    default: return "Normal";
  }
}

// Worked example: hue -0.25 with s and v 1 wraps to 0.75, so h6 is 4.5, the sector 4 and f 0.5.
// That gives t 0.5 and p 0, hence {0.5, 0, 1}.
std::vector<double> hsb_to_rgb(double h, double s, double v) {
  if (!std::isfinite(h) || !std::isfinite(s) || !std::isfinite(v)) return {0, 0, 0};
  h -= std::trunc(h);
  if (h < 0) h += 1;
  // A hue a hair below zero rounds up to a whole turn, which is red again, not the sixth sector.
  if (h >= 1) h = 0;
  const double h6 = h * 6;
  const double whole = std::trunc(h6);
  // h6 lies in [0, 6): the sector fits an int.
  const int i = whole < 0 ? 0 : whole > 5 ? 5 : static_cast<int>(whole);
  const double f = h6 - whole;
  // p is the lowest channel, q falls and t rises as f crosses a sector; v is always the highest.
  const double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
  switch (i) {
    case 0: return {v, t, p};
    case 1: return {q, v, p};
    case 2: return {p, v, t};
    case 3: return {p, q, v};
    case 4: return {t, p, v};
    default: return {v, p, q};
  }
}

// Covers both lists, whereas idml_values and idml_alternate each test only their own, so a NaN in
// one does not zero the other.
bool Color::finite() const { return all_finite(values) && (!alternate || all_finite(alternate->values)); }

std::string Color::idml_name() const { return builtin ? object::builtin_key(name) : name; }

std::string Color::reference() const {
  // The uid keeps unnamed colours apart: uid 31 gives "Color/u1f".
  if (name.empty()) return fmt::format("Color/u{:x}", uid);
  return "Color/" + base::escape_name(name);
}

std::vector<double> Color::idml_values() const {
  // The zeros keep the stored component count.
  if (!all_finite(values)) return std::vector<double>(values.size(), 0.0);
  switch (space()) {
    case Space::rgb: return scaled(values, 255);
    case Space::cmyk: return scaled(values, 100);
    case Space::hsb:
      // The conversion indexes three components, so an HSB list of any other length leaves the
      // switch and is returned as stored.
      if (values.size() != 3) break;
      return scaled(hsb_to_rgb(values[0], values[1], values[2]), 255);
    case Space::lab:
    case Space::other: break;
  }
  return values;
}

std::optional<std::pair<std::string, std::vector<double>>> Color::idml_alternate() const {
  if (!alternate || alternate->code == 3) return std::pair{std::string("NoAlternateColor"), std::vector<double>{}};
  const std::vector<double>& v = alternate->values;
  const bool ok = all_finite(v);
  if (alternate->code == 7) return std::pair{std::string("LAB"), ok ? v : std::vector<double>(v.size(), 0.0)};
  if (alternate->code == 6) return std::pair{std::string("CMYK"), ok ? scaled(v, 100) : std::vector<double>(v.size(), 0.0)};
  return std::nullopt;
}

std::string Tint::named(double value, std::string_view name) {
  return std::string(name) + " " + idml::format::num(value) + "%";
}

std::string Tint::reference_of(std::string_view name) { return "Tint/" + base::escape_name(name); }

std::string Tint::idml_name(const Tint& tint, const Color& base) {
  // The brackets become part of the tint's name, so they also reach its reference.
  return named(tint.value, base.override_code == 2 ? "[" + base.name + "]" : base.name);
}

std::string Tint::reference(const Tint& tint, const Color& base) { return reference_of(idml_name(tint, base)); }

std::string Gradient::idml_name() const { return builtin ? object::builtin_key(name) : name; }

std::string Gradient::reference() const {
  if (name.empty()) return fmt::format("Gradient/u{:x}", uid);
  return "Gradient/" + base::escape_name(name);
}

std::optional<double> Gradient::idml_midpoint(std::size_t index) const {
  if (index == 0 || index >= stops.size()) return std::nullopt;
  const GradientStop& a = stops[index - 1];
  const GradientStop& b = stops[index];
  // The midpoint is kept on the earlier stop as an absolute position: stops at 0.2 and 0.6 with
  // midpoint 0.4 give 50. Rounding comes before the range test, so tiny floating-point errors at
  // 13 or 87 do not drop the value. Stops at the same location divide by zero, and the resulting
  // NaN or infinity is rejected below.
  const double m = std::round((a.midpoint - a.location) / (b.location - a.location) * 100 * 1e9) / 1e9;
  // NaN fails both comparisons.
  if (!(m >= 13 && m <= 87)) return std::nullopt;
  return m;
}

std::string MixedInk::reference() const { return (is_group ? "MixedInkGroup/" : "MixedInk/") + base::escape_name(name); }

}  // namespace vt::indd::model::color
