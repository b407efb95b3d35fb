/*
 * Folds the glyphs of a line into the heights and depths that place it, taking the largest of each
 * after the moves caused by baseline shift and character alignment. The glyph picked by
 * reference_glyph anchors both those alignment shifts and the CJK leading reference. Font boxes
 * arrive with y upwards, and the box helper turns them to y downwards before they are compared. No
 * state is kept between calls.
 */
#include "compose/line_metrics.h"

#include <algorithm>
#include <cmath>
#include <compare>

#include "doc/char_attrs.h"
#include "fonts/db.h"

namespace vt::compose {

using shape::Glyph;

// Sizes 10, 12, 12 give index 2. A positive NaN sorts above every number, so it would be picked.
std::optional<std::size_t> reference_glyph(std::span<const Glyph> glyphs) {
  std::optional<std::size_t> best;
  for (std::size_t i = 0; i < glyphs.size(); ++i)
    if (!best || std::strong_order(glyphs[i].size, glyphs[*best].size) >= 0) best = i;
  return best;
}

namespace {

// std::fmax as this platform's libm answers it (the second operand on ties, so -0 against +0 too,
// and the other operand for a NaN), inline: the calls cost more than the rest of the metrics.
inline double max_of(double a, double b) noexcept { return (a > b || b != b) ? a : b; }

double em_top_fraction(const fonts::FontFace& face) {
  const double f = face.em_box().top / face.units_per_em();
  return std::isfinite(f) ? f : 0.88;
}

/// (top, bottom) of the declared em box in points, y downwards.
std::pair<double, double> declared_box(const Glyph& g) {
  const double upm = g.face->units_per_em();
  // With 1000 units per em the fallback is 880 and -120; at a scale of 0.01 the returned pair is
  // (-8.8, 1.2).
  const fonts::VBox box = g.face->declared_em_box().value_or(fonts::VBox{0.88 * upm, -0.12 * upm});
  return {-box.top * g.font_scale_v, -box.bottom * g.font_scale_v};
}

}  // namespace

// The box cases subtract the reference's edge from the glyph's, so a positive result is how far
// the glyph must rise. With the fallback box, a 10-point glyph beside a 20-point reference has em
// tops -8.8 and -17.6, which gives 8.8; their centres -3.8 and -7.6 give 3.8.
double cjk_alignment_shift(const Glyph& g, const Glyph& reference) {
  using A = doc::CharacterAlignment;
  switch (g.character_alignment) {
    case A::baseline: return 0;
    case A::em_top: return declared_box(g).first - declared_box(reference).first;
    case A::em_center: {
      const auto [gt, gb] = declared_box(g);
      const auto [rt, rb] = declared_box(reference);
      return ((gt + gb) - (rt + rb)) / 2;
    }
    case A::em_bottom: return declared_box(g).second - declared_box(reference).second;
    case A::icf_top: return shape::cjk_icf_box(g).first - shape::cjk_icf_box(reference).first;
    case A::icf_bottom: return shape::cjk_icf_box(g).second - shape::cjk_icf_box(reference).second;
  }
  return 0;
}

LineMetrics line_metrics(std::span<const Glyph> line, std::span<const Glyph> para, std::size_t first,
                         const fonts::ScopedFonts& fonts, const doc::CharProps& first_char, double size,
                         double leading) {
  auto from_face = [&](LineMetrics& m, bool all) {
    const fonts::SharedFace face = fonts.face(first_char.font_family, first_char.font_style);
    const double f = size / face->units_per_em();
    m.typo_ascent = f * face->typo_ascender();
    m.em_top = size * em_top_fraction(*face);
    // A line of labels only already has its other measures from the label glyphs, and going on
    // would overwrite them.
    if (!all) return;
    m.cap_height = f * face->cap_height();
    m.x_height = f * face->x_height();
    m.ascent = f * face->ascent();
    m.descent = f * face->descent();
    m.leading = leading;
  };
  if (line.empty() && first < para.size()) line = para.subspan(first, 1);
  LineMetrics m;
  if (line.empty()) {
    from_face(m, true);
    return m;
  }
  const Glyph& ref = line[*reference_glyph(line)];
  // Two flags, since a label starts the general measures but leaves the typographic ascent and em
  // top waiting for the first other glyph.
  bool all_labels = true;
  bool started = false;
  // A line's glyphs mostly share one face.
  const fonts::FontFace* top_face = nullptr;
  double top_fraction = 0;
  for (const Glyph& g : line) {
    const double shift =
        g.character_alignment == doc::CharacterAlignment::baseline ? 0.0 : cjk_alignment_shift(g, ref);
    const double b = shift + g.baseline_shift;
    // A positive move adds only to the ascents and a negative one only to the descent: with ascent
    // 8 and descent 2, a move of 2 gives 10 and 2, a move of -3 gives 8 and 5.
    const double raise = max_of(b, 0.0);
    if (!g.list_label) {
      const double typo = raise + g.typo_ascent;
      if (&g.face.get() != top_face) {
        top_face = &g.face.get();
        top_fraction = em_top_fraction(*top_face);
      }
      const double em = max_of(shift, 0.0) + g.size * top_fraction;
      m.typo_ascent = all_labels ? typo : max_of(m.typo_ascent, typo);
      m.em_top = all_labels ? em : max_of(m.em_top, em);
      all_labels = false;
    }
    const double asc = raise + g.ascent, cap = raise + g.cap_height, xh = raise + g.x_height;
    const double desc = g.descent - std::fmin(b, 0.0);
    // The first glyph assigns instead of competing with the zero defaults, so a negative measure
    // survives.
    if (!started) {
      m.ascent = asc, m.cap_height = cap, m.x_height = xh, m.descent = desc, m.leading = g.leading;
      started = true;
    } else {
      m.ascent = max_of(m.ascent, asc);
      m.cap_height = max_of(m.cap_height, cap);
      m.x_height = max_of(m.x_height, xh);
      m.descent = max_of(m.descent, desc);
      m.leading = max_of(m.leading, g.leading);
    }
  }
  if (all_labels) from_face(m, false);
  return m;
}

CjkReference cjk_line_reference(std::span<const Glyph> line) {
  const auto r = reference_glyph(line);
  if (!r) return {};
  const Glyph& g = line[*r];
  const double s = g.face->units_per_em() * std::fabs(g.font_scale_v);
  // The em height s is split at the baseline in the ratio of ascent to descent: 10 with ascent 8.8
  // and descent 1.2 gives top -8.8, bottom 1.2 and centre -3.8. The floor keeps the divisor above
  // zero when both are 0.
  const double top = -s * g.ascent / std::fmax(g.ascent + g.descent, 1e-9);
  const double bottom = top + s;
  using L = doc::LeadingModel;
  switch (g.leading_model) {
    case L::roman: return {L::roman, 0};
    case L::aki_below: return {L::aki_below, top};
    case L::aki_above: return {L::aki_above, bottom};
    case L::center:
    case L::center_down: return {g.leading_model, (top + bottom) / 2};
  }
  return {};
}

GlyphExtents glyph_extents(const Glyph& g) {
  const auto [ascent, descent] = g.face->vertical_metrics();
  const double scale = std::fabs(g.font_scale_v);
  // The extents use the magnitude of the scale, while the third value keeps its sign.
  return {ascent * scale, descent * scale, g.font_scale_v};
}

}  // namespace vt::compose
