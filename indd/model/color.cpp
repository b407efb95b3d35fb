#include "indd/model/color.h"

#include <cmath>

#include <fmt/format.h>

#include "indd/idml/format.h"

namespace vt::indd::model::color {

Space space_of(std::uint32_t space_code) {
  switch (space_code) {
    case 5: return Space::rgb;
    case 6: return Space::cmyk;
    case 7: return Space::lab;
    case 14: return Space::hsb;
    default: return Space::other;
  }
}

std::string Color::reference() const {
  if (name.empty()) return fmt::format("Color/u{:x}", uid);
  return "Color/" + idml::format::self_name(name);
}

std::vector<double> Color::idml_values() const {
  std::vector<double> out = values;
  switch (space()) {
    case Space::rgb:
      for (double& v : out) v *= 255;
      break;
    case Space::cmyk:
      for (double& v : out) v *= 100;
      break;
    case Space::hsb: {
      if (values.size() != 3) break;
      // Non-finite values would make the integer steps undefined: they count as 0.
      const auto finite = [](double x) { return std::isfinite(x) ? x : 0.0; };
      double h = finite(values[0]) - std::trunc(finite(values[0]));
      if (h < 0) h += 1;
      const double s = finite(values[1]), v = finite(values[2]);
      const double h6 = h * 6;
      const double whole = std::trunc(h6);
      const int i = whole < 0 ? 0 : whole > 5 ? 5 : static_cast<int>(whole);
      const double f = h6 - whole;
      const double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
      double r = v, g = p, b = q;
      switch (i) {
        case 0: r = v, g = t, b = p; break;
        case 1: r = q, g = v, b = p; break;
        case 2: r = p, g = v, b = t; break;
        case 3: r = p, g = q, b = v; break;
        case 4: r = t, g = p, b = v; break;
        default: break;
      }
      out = {r * 255, g * 255, b * 255};
      break;
    }
    case Space::lab:
    case Space::other: break;
  }
  return out;
}

std::string Tint::named(double value, std::string_view name) {
  return std::string(name) + " " + idml::format::num(value) + "%";
}

std::string Tint::reference_of(std::string_view name) { return "Tint/" + idml::format::self_name(name); }

}  // namespace vt::indd::model::color
