// The conversions of Color through the active colour settings.

#include <cmath>

#include <fmt/format.h>

#include "base/numeric.h"
#include "color/color.h"
#include "color/settings.h"

namespace vt::color {
namespace {

std::uint8_t to_byte(float v) {
  // The clamp comes before the scaling, so infinities and overshoot land on 0 or 255. std::round
  // takes halves away from zero: 0.5 becomes 127.5 and then 128.
  const auto unit = static_cast<float>(base::clamp_num(v, 0.0, 1.0));
  return base::sat_cast<std::uint8_t>(std::fmin(std::round(unit * 255.0f), 255.0f));
}

// A t outside 0 to 1 extrapolates: from 0.2 to 0.6, t = 1.5 gives 0.8.
float mix(float a, float b, float t) {
  return a + t * (b - a);
}

}  // namespace

// Grey is answered first, without a look at the settings. RGB outside plain sRGB and CMYK outside
// device CMYK fall through to the active settings; the else branch is reached only by CMYK, so
// std::get cannot throw.
Float3 Color::to_rgb() const {
  if (const auto* g = std::get_if<Gray>(&value)) return {1 - g->k, 1 - g->k, 1 - g->k};
  if (const auto* rgb = std::get_if<Rgb>(&value)) {
    if (rgb_is_srgb()) return {rgb->r, rgb->g, rgb->b};
  } else if (cmyk_is_device()) {
    const auto& v = std::get<Cmyk>(value);
    return naive_cmyk_to_rgb(v.c, v.m, v.y, v.k);
  }
  return active()->display_rgb(*this);
}

Float3 Color::to_rgb_uncalibrated() const {
  if (const auto* rgb = std::get_if<Rgb>(&value)) return {rgb->r, rgb->g, rgb->b};
  if (const auto* v = std::get_if<Cmyk>(&value)) return naive_cmyk_to_rgb(v->c, v->m, v->y, v->k);
  const float k = std::get<Gray>(value).k;
  return {1 - k, 1 - k, 1 - k};
}

// CMYK returns early, because a trip through RGB would lose its split between black and the other
// inks.
std::array<float, 4> Color::to_cmyk() const {
  if (const auto* v = std::get_if<Cmyk>(&value)) return {v->c, v->m, v->y, v->k};
  return naive_rgb_to_cmyk(to_rgb());
}

std::array<float, 4> Color::to_cmyk_managed(cms::Intent intent) const {
  return active()->to_cmyk(*this, intent);
}

Lab Color::to_lab() const {
  return active()->lab(*this);
}

std::array<std::uint8_t, 4> Color::to_rgba8(float alpha) const {
  const Float3 rgb = to_rgb();
  return {to_byte(rgb[0]), to_byte(rgb[1]), to_byte(rgb[2]), to_byte(alpha)};
}

std::string Color::to_hex() const {
  const auto v = to_rgba8(1.0f);
  return fmt::format("#{:02x}{:02x}{:02x}", v[0], v[1], v[2]);
}

Color Color::lerp(const Color& other, float t) const {
  // 1-3. CMYK with CMYK or grey (grey k as (0, 0, 0, k)), grey with grey.
  const auto as_cmyk = [](const Color& c) -> std::optional<Cmyk> {
    if (const auto* v = std::get_if<Cmyk>(&c.value)) return *v;
    if (const auto* g = std::get_if<Gray>(&c.value)) return Cmyk{0, 0, 0, g->k};
    return std::nullopt;
  };
  const auto* ga = std::get_if<Gray>(&value);
  const auto* gb = std::get_if<Gray>(&other.value);
  // Two greys must be caught before as_cmyk, which accepts grey as well and would turn the result
  // into CMYK.
  if (ga && gb) return gray(mix(ga->k, gb->k, t));
  const auto a = as_cmyk(*this), b = as_cmyk(other);
  // Grey 0.4 and pure cyan at t = 0.5 give (0.5, 0, 0, 0.2).
  if (a && b) return cmyk(mix(a->c, b->c, t), mix(a->m, b->m, t), mix(a->y, b->y, t), mix(a->k, b->k, t));
  // 4.
  const Float3 x = to_rgb(), y = other.to_rgb();
  // Reached when at least one side is RGB; the other is converted to display RGB before mixing.
  return rgb(mix(x[0], y[0], t), mix(x[1], y[1], t), mix(x[2], y[2], t));
}

}  // namespace vt::color
