/*
 * Turns a CMYK or grey colour into four process ink amounts, each limited by held, and gives no
 * value for other colours.
 */
#include "pdf/gradient_inks.h"

#include <cmath>

namespace vt::pdf::gradient_inks {

namespace {

// The finite test comes first, so positive infinity gives 0 instead of being limited to 1.
float held(float v) {
  return std::isfinite(v) ? std::fmin(std::fmax(v, 0.0f), 1.0f) : 0.0f;
}

}  // namespace

std::optional<Process> process_inks(const color::Color& color) {
  if (const auto* c = std::get_if<color::Color::Cmyk>(&color.value)) {
    return Process{{held(c->c), held(c->m), held(c->y), held(c->k)}};
  }
  if (const auto* g = std::get_if<color::Color::Gray>(&color.value)) return Process{{0, 0, 0, held(g->k)}};
  return std::nullopt;
}

}  // namespace vt::pdf::gradient_inks
