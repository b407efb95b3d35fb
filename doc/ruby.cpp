/*
 * Turns the loosely typed ruby attributes of a run into a RubySpec whose numbers are finite and in
 * range, and splits a reading into one piece per base character. RubySpec::of sends its
 * floating-point fields through two helpers, one for numbers with a default and one for optional
 * numbers. The size fallback is left to size_for, because it needs the base size.
 */
#include "doc/ruby.h"

#include <algorithm>
#include <cmath>

#include "base/numeric.h"
#include "doc/char_attrs.h"

namespace vt::doc {
namespace {

// A stored document may hold any double; composition needs every ruby number finite and in range.
double finite_or(double v, double fallback, double lo, double hi) noexcept {
  // The finite test comes before the clamp, so an infinite x scale gives the default 1.0 and not
  // the bound 10, while a finite 50 does give 10.
  return base::clamp_num(std::isfinite(v) ? v : fallback, lo, hi);
}

template <class F>
std::optional<F> kept_if_finite(std::optional<F> v, F lo, F hi) noexcept {
  // Unset stays unset, and NaN or infinity becomes unset too, so no clamped number is made up for
  // a value nobody gave.
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return static_cast<F>(base::clamp_num(static_cast<double>(*v), lo, hi));
}

constexpr std::string_view k_ideographic_space = "\u3000";

}  // namespace

RubySpec RubySpec::of(const CharProps& p) {
  RubySpec s;
  s.type = p.ruby_type;
  s.alignment = p.ruby_alignment;
  s.position = p.ruby_position;
  s.offset = {finite_or(p.ruby_x_offset, 0.0, -1000.0, 1000.0), finite_or(p.ruby_y_offset, 0.0, -1000.0, 1000.0)};
  s.font = p.ruby_font;
  s.font_style = p.ruby_font_style;
  // Zero and negative sizes mean "not given", so the size follows the base text.
  if (p.ruby_font_size && *p.ruby_font_size > 0.0) s.font_size = kept_if_finite(p.ruby_font_size, 0.1, 1296.0);
  s.scale = {finite_or(p.ruby_x_scale, 1.0, 0.01, 10.0), finite_or(p.ruby_y_scale, 1.0, 0.01, 10.0)};
  s.open_type_pro = p.ruby_open_type_pro;
  s.auto_tcy_digits = std::min(p.ruby_auto_tcy_digits, std::uint32_t{9});
  s.auto_tcy_include_roman = p.ruby_auto_tcy_include_roman;
  s.auto_tcy_auto_scale = p.ruby_auto_tcy_auto_scale;
  s.overhang_amount = p.ruby_overhang_amount;
  s.parent_spacing = p.ruby_parent_spacing;
  s.auto_align = p.ruby_auto_align;
  s.auto_scaling = p.ruby_auto_scaling;
  s.scaling_min = finite_or(p.ruby_scaling_min, 0.66, 0.1, 1.0);
  s.fill = p.ruby_fill;
  s.fill_tint = kept_if_finite(p.ruby_fill_tint, 0.0f, 1.0f);
  s.stroke = p.ruby_stroke;
  s.stroke_tint = kept_if_finite(p.ruby_stroke_tint, 0.0f, 1.0f);
  s.stroke_weight = kept_if_finite(p.ruby_stroke_weight, 0.0, 800.0);
  s.overprint_fill = p.ruby_overprint_fill;
  s.overprint_stroke = p.ruby_overprint_stroke;
  return s;
}

// With no size of its own, ruby over 12 point text is 6 points; this result is not clamped.
double RubySpec::size_for(double base_size) const noexcept { return font_size ? *font_size : base_size * 0.5; }

std::optional<std::vector<std::string_view>> mono_readings(std::string_view reading, std::size_t count) {
  if (count == 0) return std::nullopt;
  std::vector<std::string_view> pieces;
  // UTF-8 synchronises itself: the separator's bytes cannot occur inside another character.
  for (std::size_t start = 0;;) {
    const std::size_t at = reading.find(k_ideographic_space, start);
    // Tested before either push, so a reading with too many pieces stops early.
    if (pieces.size() == count) return std::nullopt;  // more pieces than characters
    if (at == std::string_view::npos) {
      pieces.push_back(reading.substr(start));
      break;
    }
    pieces.push_back(reading.substr(start, at - start));
    // A separator at the very end leaves start equal to the length, and the next pass adds an
    // empty last piece.
    start = at + k_ideographic_space.size();
  }
  if (pieces.size() != count) return std::nullopt;
  return pieces;
}

}  // namespace vt::doc
