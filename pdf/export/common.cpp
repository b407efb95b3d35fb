/*
 * Converts document colours, transforms and paths into the forms the PDF writer takes, and
 * resolves swatch names to writer colours. Components pass through q to become bytes, and regular
 * picks the device colour space, with CMYK turned to RGB under PDF/A. Exporter::swatch_color
 * builds on these: it follows tints to a base swatch, then returns a device colour, a Separation,
 * or nothing when there is nothing to paint.
 */
#include "pdf/export/common.h"

#include <cmath>

#include "color/swatch.h"
#include "doc/document.h"
#include "pdf/export/exporter.h"
#include "pdf/export/paint.h"
#include "prepress/inks.h"

namespace vt::pdf {

namespace common {

double norm(double v) {
  // Minus infinity also gives 1 here, whereas q clamps it to 0.
  return std::isfinite(v) ? std::fmin(std::fmax(v, 0.0), 1.0) : 1.0;
}

std::uint8_t q(double v) {
  if (std::isnan(v)) return 0;
  return std::uint8_t(std::round(std::fmin(std::fmax(v, 0.0), 1.0) * 255));
}

geom::Affine tf(const geom::Affine& m) {
  auto f = [](double v) { return double(float(v)); };
  return {f(m.a), f(m.b), f(m.c), f(m.d), f(m.e), f(m.f)};
}

bool rects_overlap(const geom::Rect& a, const geom::Rect& b) {
  return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1;
}

std::optional<geom::BezPath> to_path(const geom::BezPath& path) {
  if (path.is_empty()) return std::nullopt;
  return path;
}

surface::Paint solid_fill(const surface::Color& color) {
  return surface::Paint(std::in_place_type<surface::Color>, color);
}

surface::DeviceColor regular(const color::Color& c, bool pdfa) {
  if (const auto* rgb = std::get_if<color::Color::Rgb>(&c.value)) {
    return surface::DeviceColor::rgb(q(rgb->r), q(rgb->g), q(rgb->b));
  }
  if (const auto* cmyk = std::get_if<color::Color::Cmyk>(&c.value)) {
    if (pdfa) {
      const auto rgb = c.to_rgb();
      return surface::DeviceColor::rgb(q(rgb[0]), q(rgb[1]), q(rgb[2]));
    }
    return surface::DeviceColor::cmyk(q(cmyk->c), q(cmyk->m), q(cmyk->y), q(cmyk->k));
  }
  // Document grey is an amount of ink and device grey an amount of light, hence the inversion: k
  // 0.25 gives 0.75, level 191.
  return surface::DeviceColor::gray(q(1.0 - double(std::get<color::Color::Gray>(c.value).k)));
}

surface::Color device(const color::Color& c, bool pdfa) {
  return regular(c, pdfa);
}

surface::Color registration(bool pdfa, float tint) {
  return surface::Separation::registration(regular(color::Color::cmyk(1, 1, 1, 1), pdfa), q(tint));
}

}  // namespace common

std::optional<surface::Color> Exporter::swatch_color(std::string_view name, float tint) {
  const color::Swatch* s = doc.swatch(name);
  if (!s) return std::nullopt;
  auto fallback = [&]() -> std::optional<surface::Color> {
    // Starts again from the requested name and tint, not from the base swatch and the running
    // product, so the chain's tints are not applied twice.
    auto c = doc.resolve_color(name, tint);
    if (!c) return std::nullopt;
    return common::device(*c, pdfa);
  };
  // 4. Tints multiply along the chain; a chain longer than the resolver follows (a tint cycle
  // among them) paints nothing rather than looping.
  float running = tint;
  // After this loop s is the base swatch and running the product: a request at 0.5 for a 0.4 tint
  // gives 0.2. A base name that is not found paints nothing.
  for (int visited = 1; const auto* t = std::get_if<color::SwatchTint>(&s->value); ++visited) {
    if (visited >= paint::kMaxTintChain) return std::nullopt;
    running *= t->tint;
    s = doc.swatch(t->base);
    if (!s) return std::nullopt;
  }
  const auto& value = s->value;
  // 1.
  if (std::holds_alternative<color::SwatchNone>(value)) return std::nullopt;
  // 2.
  if (std::holds_alternative<color::SwatchPaper>(value)) {
    // Paper is no ink in print work and under PDF/X, whatever colour the swatch resolves to
    // elsewhere.
    if (doc.settings.intent == doc::Intent::print || options.standard.is_pdfx()) {
      return common::device(color::Color::cmyk(0, 0, 0, 0), pdfa);
    }
    return fallback();
  }
  // 3.
  if (std::holds_alternative<color::SwatchRegistration>(value)) return common::registration(pdfa, running);
  // 5, 7.
  const auto* c = std::get_if<color::SwatchColor>(&value);
  if (!c || c->color_type != color::ColorType::spot) return fallback();
  // 6.
  const auto out = prepress::inks::spot_output(doc, inks, s->name);
  const color::Swatch* used = s;
  // The ink settings may send this spot to another ink. That swatch takes over just when it exists
  // and is itself a spot; otherwise the original stays.
  if (const color::Swatch* other = doc.swatch(out.name); other && prepress::inks::is_spot(*other)) used = other;
  const auto* uc = std::get_if<color::SwatchColor>(&used->value);
  if (!uc) return fallback();
  // A spot named after PDF's registration or no-ink colorant would print on every plate or on
  // none: it prints as process instead.
  if (out.to_process || surface::reserved_colorant(used->name)) return common::device(color::apply_tint(uc->color, running), pdfa);
  // The alternate colour is left at full strength because the tint travels separately; the process
  // branch above has to work the tint into the colour itself.
  return surface::Separation{used->name, common::regular(uc->color, pdfa), common::q(running)};
}

}  // namespace vt::pdf
