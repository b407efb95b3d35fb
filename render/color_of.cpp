/*
 * Turns document colours, fixed screen colours and fills into what the rasteriser paints, and
 * answers the overprint, overlap and blend questions asked while drawing. Solid colours and
 * gradient stops both end in `color_of`, which reads the plate cell first and the rich black cell
 * second, so the cells must be set before a colour is asked for. Screen colours join that path
 * only while a plate is set. The cells are per thread: a value set on one thread is not seen on
 * another.
 */
#include "render/color.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "base/numeric.h"
#include "color/gradient.h"
#include "color/swatch.h"
#include "render/color_tables.h"
#include "render/renderer.h"

namespace vt::render {

namespace cells {
namespace {
thread_local std::optional<std::uint8_t> t_plate;
thread_local bool t_rich_black = false;
thread_local std::optional<std::vector<std::string>> t_hidden_layers;
}  // namespace

std::optional<std::uint8_t>& plate() { return t_plate; }
bool& rich_black() { return t_rich_black; }
std::optional<std::vector<std::string>>& hidden_layers() { return t_hidden_layers; }

// The old value is held here until the destructor, so nested scopes must end in reverse order, as
// locals do.
HiddenLayersScope::HiddenLayersScope(std::optional<std::vector<std::string>> value)
    : previous_(std::exchange(t_hidden_layers, std::move(value))) {}
HiddenLayersScope::~HiddenLayersScope() { t_hidden_layers = std::move(previous_); }
}  // namespace cells

std::uint8_t alpha8(float alpha) {
  // NaN is tested first because `clamp` would pass it through, and casting it to a byte is
  // undefined.
  const double a = std::isnan(alpha) ? 0.0 : std::clamp(static_cast<double>(alpha), 0.0, 1.0);
  return static_cast<std::uint8_t>(std::min(std::round(255.0 * a), 255.0));
}

namespace {
/// A plate shows ink coverage as darkness: 1 − v in whole bytes.
double plate_level(float v) {
  const double u = std::isnan(v) ? 0.0 : std::clamp(static_cast<double>(v), 0.0, 1.0);
  // Coverage 0.5 gives 127.5, rounded to 128, so the level is 128/255; full coverage gives 0.
  return std::min(std::round(255.0 * (1.0 - u)), 255.0) / 255.0;
}
}  // namespace

Rgba color_of(const color::Color& c, float alpha) {
  if (const auto plate = cells::plate()) {
    const auto* k = std::get_if<color::Color::Cmyk>(&c.value);
    // CMYK inks are taken as they are; other colours are converted first.
    const std::array<float, 4> ink =
        k ? std::array{k->c, k->m, k->y, k->k} : c.to_cmyk_managed(color::Intent::relative_colorimetric);
    const double a = alpha8(alpha) / 255.0;
    // The composite puts cyan, magenta and yellow in red, green and blue and leaves black out,
    // which plate 3 shows.
    if (*plate == 4) return {plate_level(ink[0]), plate_level(ink[1]), plate_level(ink[2]), a};
    // The cap keeps the index inside the four inks: a plate above 4 reads as black.
    const double g = plate_level(ink[std::min<std::uint8_t>(*plate, 3)]);
    return {g, g, g, a};
  }
  // Black ink alone becomes pure 0, 0, 0 instead of its converted colour. `recombine` applies the
  // same thresholds, so both paths agree.
  if (cells::rich_black()) {
    if (const auto* k = std::get_if<color::Color::Cmyk>(&c.value);
        k && k->c <= 0.001f && k->m <= 0.001f && k->y <= 0.001f && k->k >= 0.999f)
      return {0, 0, 0, alpha8(alpha) / 255.0};
  }
  const auto b = c.to_rgba8(alpha);
  return {b[0] / 255.0, b[1] / 255.0, b[2] / 255.0, b[3] / 255.0};
}

Rgba screen_color(std::uint32_t rgb, std::uint8_t alpha) {
  if (cells::plate()) {
    const auto k = cmyk_in(*cmyk_table(), {(rgb & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f, ((rgb >> 16) & 0xFF) / 255.0f});
    // Passed on as CMYK, the colour is not converted again, and the alpha byte survives the trip
    // through float.
    return color_of(color::Color::cmyk(k[0], k[1], k[2], k[3]), alpha / 255.0f);
  }
  return {(rgb & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, ((rgb >> 16) & 0xFF) / 255.0, alpha / 255.0};
}

bool overprints(const DrawCx& cx, std::string_view swatch, bool flag, float tint) {
  if (!cx.options->overprint_preview) return false;
  if (flag) return true;
  // Without the item's own flag, only the swatch with exactly this name counts, at practically
  // full tint.
  return cx.doc->settings.overprint_black && swatch == "[Black]" && tint >= 0.999f;
}

Mix blend_mode(color::BlendMode mode) {
  using B = color::BlendMode;
  switch (mode) {
    case B::normal: return Mix::normal;
    case B::darken: return Mix::darken;
    case B::multiply: return Mix::multiply;
    case B::color_burn: return Mix::color_burn;
    case B::lighten: return Mix::lighten;
    case B::screen: return Mix::screen;
    case B::color_dodge: return Mix::color_dodge;
    case B::overlay: return Mix::overlay;
    case B::soft_light: return Mix::soft_light;
    case B::hard_light: return Mix::hard_light;
    case B::difference: return Mix::difference;
    case B::exclusion: return Mix::exclusion;
    case B::hue: return Mix::hue;
    case B::saturation: return Mix::saturation;
    case B::color: return Mix::color;
    case B::luminosity: return Mix::luminosity;
  }
  return Mix::normal;
}

// When this returns false, `rc` is untouched. A gradient leaves its paint transform set, while a
// solid colour does not change the one in place.
bool set_fill_paint(RasterContext& rc, const doc::Document& doc, const doc::Fill& fill, const geom::Rect& rect,
                    const geom::Affine& to_device) {
  if (const auto* g = color::resolve_gradient(*doc.swatches, fill.swatch)) {
    std::vector<ColorStop> stops;
    for (const auto& e : g->display_stops()) stops.push_back({e.offset, color_of(e.color, e.opacity)});
    if (stops.empty()) return false;
    // Stable, so stops sharing an offset keep their order and a hard edge does not flip.
    std::stable_sort(stops.begin(), stops.end(), [](const ColorStop& a, const ColorStop& b) { return a.offset < b.offset; });
    if (g->kind != color::GradientKind::radial) {
      const auto axis = fill.linear_axis(rect);
      LinearPaint p{axis.start, axis.end, stops.front().color, stops.back().color};
      rc.set_paint_transform(to_device);
      rc.set_gradient(p, std::move(stops));
    } else {
      const auto e = fill.radial_ellipse(rect);
      const double r = base::max_num(e.rx, 0.001);
      // A flat ellipse (ry 0) would make the paint transform singular and paint nothing: it is
      // read as the circle of radius r.
      double k = e.ry / r;
      // Written as a negation so that NaN is caught too. With r 40, ry 10 and centre y 100, k is
      // 0.25 and the shift 75: the circle's edge at y 140 lands on 110.
      if (!(k > 0) || !std::isfinite(k)) k = 1;
      RadialPaint p{e.center, 0, e.center, r, stops.front().color, stops.back().color};
      // The circle of radius r squeezed about its centre's y into the ellipse.
      rc.set_paint_transform(to_device * geom::Affine{1, 0, 0, k, 0, e.center.y * (1 - k)});
      rc.set_gradient(p, std::move(stops));
    }
    return true;
  }
  const auto c = doc.resolve_color(fill.swatch, fill.tint);
  if (!c) return false;
  rc.set_paint(SolidPaint{color_of(*c, 1.0f)});
  return true;
}

bool rect_overlaps(const geom::Rect& a, const geom::Rect& b) {
  return a.x0 < b.x1 && a.x1 > b.x0 && a.y0 < b.y1 && a.y1 > b.y0;
}

namespace {
bool any_blends(const doc::ItemList& items) {
  bool found = false;
  for (const auto& it : items)
    it->walk([&](const doc::Item& i) { found = found || i.blend != color::BlendMode::normal; });
  return found;
}
}  // namespace

// Parents are searched whether or not this spread uses them, so true may come from a blend it does
// not show.
bool spread_blends(const doc::Document& doc, const doc::Spread& spread) {
  if (any_blends(spread.items)) return true;
  for (const auto& p : *doc.parents)
    if (any_blends(p->items)) return true;
  return false;
}

}  // namespace vt::render
