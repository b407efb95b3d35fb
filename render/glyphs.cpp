// The glyph panel's grid and the font menu's sample line, each drawn on a context of its own.

#include "render/glyphs.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

#include "base/log.h"
#include "base/numeric.h"
#include "compose/shaping.h"

namespace vt::render {
namespace {

Rgba rgba_of(std::uint32_t c) {
  return {(c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, ((c >> 16) & 0xFF) / 255.0, ((c >> 24) & 0xFF) / 255.0};
}

std::uint32_t side(std::uint64_t n, std::uint32_t most) {
  return static_cast<std::uint32_t>(std::clamp<std::uint64_t>(n, 1, most));
}

/// A context of the size painting the colour, or none (logged) when it cannot be made.
std::optional<RasterContext> context(std::uint32_t w, std::uint32_t h, std::uint32_t color) {
  auto made = RasterContext::make(w, h, 0);
  if (!made) {
    base::log(base::LogLevel::warn, "vellumtrove_render::glyphs", made.error());
    return std::nullopt;
  }
  made->set_paint(SolidPaint{rgba_of(color)});
  return std::move(*made);
}

Rendered produce(RasterContext& rc) {
  rc.flush();
  Rendered out;
  out.width = rc.width();
  out.height = rc.height();
  out.pixels.assign(std::size_t{out.width} * out.height * 4, 0);
  rc.render_into(out.pixels);
  return out;
}

/// The vertical centring term of the face's em box at scale s.
double centring(const fonts::FontFace& face, double s) { return s * (face.ascent() - std::abs(face.descent())) / 2; }

}  // namespace

Rendered glyph_grid(const fonts::ScopedFonts& fonts, std::string_view family, std::string_view style,
                    std::span<const char32_t> chars, std::uint32_t columns, std::uint32_t cell, std::uint32_t color) {
  // 1. The face and the grid's size.
  const fonts::SharedFace face = fonts.face(family, style);
  const std::uint64_t c = std::max<std::uint32_t>(columns, 1);
  const std::uint64_t r = std::max<std::uint64_t>((chars.size() + c - 1) / c, 1);
  const std::uint32_t w = side(std::uint64_t{cell} * c, kGridMaxSide);
  const std::uint32_t h = side(std::uint64_t{cell} * r, kGridMaxSide);
  // 2. The context, scale and centring.
  auto rc = context(w, h, color);
  if (!rc) return {};
  const double s = cell * 0.62 / base::max_num(face->units_per_em(), 1.0);
  const double v = centring(*face, s);
  // 3. Each glyph centred in its cell.
  for (std::size_t i = 0; i < chars.size(); ++i) {
    const std::uint32_t glyph = face->glyph_for(chars[i]);
    if (glyph == 0) continue;
    const fonts::SharedPath outline = fonts.outline(*face, glyph);
    if (!outline || outline->is_empty()) continue;
    const double x = (cell - s * face->advance(glyph)) / 2 + double(cell) * double(i % c);
    const double y = v + cell / 2.0 + double(cell) * double(i / c);
    rc->set_transform(geom::Affine::translate({x, y}) * geom::Affine::scale(s));
    rc->fill_path(*outline, geom::FillRule::non_zero);
  }
  // 4. The pixels.
  return produce(*rc);
}

Rendered text_line(const fonts::ScopedFonts& fonts, std::string_view family, std::string_view style,
                   std::string_view text, std::uint32_t height, std::uint32_t color) {
  // 1. The face and scale.
  const fonts::SharedFace face = fonts.face(family, style);
  const double s = height * 0.72 / base::max_num(face->units_per_em(), 1.0);
  // 2. Shaping.
  const auto glyphs = compose::shape::shape(*face, text, {});
  // 3. The size.
  double advance = 0;
  for (const auto& g : glyphs) advance += g.x_advance;
  const double want = std::ceil(s * advance) + 2;
  const std::uint32_t w = want >= kLineMaxWidth ? kLineMaxWidth : side(want > 0 ? std::uint64_t(want) : 0, kLineMaxWidth);
  const std::uint32_t h = side(height, kLineMaxHeight);
  // 4. The paint, and glyph 0 left out when the face draws no missing glyph of its own.
  auto rc = context(w, h, color);
  if (!rc) return {};
  const bool skip_missing =
      std::any_of(glyphs.begin(), glyphs.end(), [](const auto& g) { return g.glyph == 0; }) &&
      fonts.missing_box(*face).has_value();
  // 5. The glyphs along the baseline.
  const double baseline = h / 2.0 + centring(*face, s);
  double pen = 1;
  for (const auto& g : glyphs) {
    if (!(skip_missing && g.glyph == 0)) {
      const fonts::SharedPath outline = fonts.outline(*face, g.glyph);
      if (outline && !outline->is_empty()) {
        rc->set_transform(geom::Affine::translate({pen + s * g.x_offset, baseline - s * g.y_offset}) *
                          geom::Affine::scale(s));
        rc->fill_path(*outline, geom::FillRule::non_zero);
      }
    }
    pen += s * g.x_advance;
  }
  // 6. The pixels.
  return produce(*rc);
}

}  // namespace vt::render
