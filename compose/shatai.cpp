/*
 * Turns a character's shatai settings into a 2×2 matrix that squeezes the glyph along one slanted
 * axis, optionally followed by a rotation. The settings are first brought into range, and both
 * users build on the same matrix: `fit_advances` widens or narrows advances to the squeezed em
 * box, and `shatai_xf` makes the drawing transform about the box's centre.
 */
#include "compose/shatai.h"

#include <cmath>
#include <numbers>

#include "compose/composed.h"
#include "compose/shape.h"
#include "doc/char_attrs.h"

namespace vt::compose {

namespace shatai {

namespace {

bool is_control(char32_t c) noexcept { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

bool is_white_space(char32_t c) noexcept {
  return c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
         c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || (c >= 0x09 && c <= 0x0D);
}

}  // namespace

std::optional<Shatai> Shatai::of(const doc::CharProps& p) {
  if (!std::isfinite(p.shatai_magnification) || !(p.shatai_magnification > 0)) return std::nullopt;
  Shatai s;
  // A percentage becomes a fraction, 40 giving 0.4; the cap keeps at least a tenth of the size
  // along the squeezed axis, so the matrix stays invertible.
  s.magnification = std::fmin(p.shatai_magnification / 100, 0.9);
  if (std::isfinite(p.shatai_angle)) {
    // fmod keeps the sign of the dividend; a tiny negative remainder plus 180 can round to 180.
    double a = std::fmod(p.shatai_angle, 180.0);
    // The squeeze repeats every 180 degrees, so -30 becomes 150.
    if (a < 0) a += 180.0;
    s.angle = a >= 180.0 ? 0.0 : a;
  } else {
    s.angle = 45;
  }
  s.adjust_rotation = p.shatai_adjust_rotation;
  s.adjust_tsume = p.shatai_adjust_tsume;
  return s;
}

Matrix Shatai::linear(const Shatai& sh, bool upright) noexcept {
  const double k = sh.magnification;
  const double rad = sh.angle * std::numbers::pi / 180.0;
  const double s = std::sin(rad), c = std::cos(rad);
  // Scales by 1 - k along (s, -c) and leaves (c, s) unchanged: 45 degrees with k = 0.4 gives a = d
  // = 0.8, b = 0.2.
  const double a = 1 - k * s * s, b = k * s * c, d = 1 - k * c * c;
  if (!sh.adjust_rotation) return {a, b, b, d};
  // Turns the result so that one axis keeps its direction: the vertical one for upright glyphs
  // (m[2] becomes 0), the horizontal one otherwise (m[1] becomes 0).
  const double phi = upright ? std::atan2(b, d) : -std::atan2(b, a);
  const double sg = std::sin(phi), kp = std::cos(phi);
  return {a * kp - b * sg, a * sg + b * kp, b * kp - d * sg, b * sg + d * kp};
}

void fit_advances(std::span<shape::Glyph> glyphs, const doc::CharProps& props) {
  const std::optional<Shatai> sh = Shatai::of(props);
  if (!sh || !sh->adjust_tsume) return;
  for (shape::Glyph& g : glyphs) {
    if (!(g.advance > 0) || is_control(g.ch) || is_white_space(g.ch)) continue;
    const Matrix m = Shatai::linear(*sh, g.upright);
    const fonts::VBox em = g.face->em_box();
    const double w = g.face->advance(g.glyph) * g.font_scale;
    const double h = (em.top - em.bottom) * g.font_scale_v;
    double r = 1;
    if (g.upright) {
      if (h > 0) r = (w * std::fabs(m[1]) + h * std::fabs(m[3])) / h;
    } else {
      // Extent of the transformed box along the line: w = 500, h = 1000 with 0.8 and 0.2 gives
      // 600, so r = 1.2 and delta = 100.
      if (w > 0) r = (w * std::fabs(m[0]) + h * std::fabs(m[2])) / w;
    }
    const double delta = (g.upright ? h : w) * (r - 1);
    if (!std::isfinite(delta)) continue;
    // Adding the difference, rather than scaling, leaves spacing already in the advance unscaled.
    g.advance = std::fmax(g.advance + delta, 0.0);
    g.x_offset += delta / 2;
  }
}

}  // namespace shatai

std::optional<geom::Affine> RunStyle::shatai_xf(const PlacedGlyph& g, double baseline) const {
  if (!shatai) return std::nullopt;
  const shatai::Matrix m = shatai::Shatai::linear(*shatai, g.upright);
  const fonts::FontFace& face = *g.face;
  const fonts::VBox em = face.em_box();
  const double cx = g.x + face.advance(g.glyph) * g.scale_x / 2;
  const double cy = baseline + g.y - (em.top + em.bottom) / 2 * g.scale_y;
  // The matrix is y up; placed glyphs are y down, which flips the sign of the off-diagonal terms.
  const geom::Affine lin{m[0], -m[1], -m[2], m[3], 0, 0};
  // Moving the centre to the origin and back keeps it fixed under the matrix.
  return geom::Affine::translate({cx, cy}) * lin * geom::Affine::translate({-cx, -cy});
}

}  // namespace vt::compose
