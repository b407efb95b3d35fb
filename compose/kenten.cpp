/*
 * Gives emphasized glyphs their marks: the settings are read from character attributes with their
 * ranges enforced, the mark text is shaped at the origin, and the result is moved beside its base
 * glyph. The settings and the marks' own formatting take their size from the same function, so
 * they agree. The line pass finds a glyph's settings through its style index and reads its
 * position and advance, so it must run after the line is placed; glyphs moved later would leave
 * their marks behind.
 */
#include "compose/kenten.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/utf8.h"
#include "compose/composed.h"
#include "compose/shaping.h"
#include "doc/char_attrs.h"
#include "doc/emphasis_marks.h"
#include "fonts/db.h"

namespace vt::compose::kenten {

namespace {

// An empty string counts as blank too, which lets unset font names take the defaults.
bool blank(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
}

double finite_or(double v, double otherwise) { return std::isfinite(v) ? v : otherwise; }

// The character at a cluster, a space where the cluster is no character start of the text.
char32_t char_at(std::string_view text, std::uint64_t cluster) {
  if (cluster >= text.size() || !base::utf8::is_boundary(text, cluster)) return U' ';
  return base::utf8::decode(text, cluster).code_point;
}

// Starts inverted, so the first outline sets all four edges; the edges mean nothing until `any` is
// true.
struct Ink {
  double x0 = std::numeric_limits<double>::infinity();
  double y0 = std::numeric_limits<double>::infinity();
  double x1 = -std::numeric_limits<double>::infinity();
  double y1 = -std::numeric_limits<double>::infinity();
  bool any = false;
};

// The union of the mark glyphs' ink in line coordinates; outlines are font units, y down.
Ink ink_of(const fonts::ScopedFonts& fonts, std::span<const PlacedGlyph> marks) {
  Ink ink;
  for (const PlacedGlyph& m : marks) {
    fonts::SharedPath outline = fonts.outline(*m.face, m.glyph);
    if (!outline) continue;
    std::optional<geom::Rect> box = outline->bounding_box();
    // Only a box without both width and height is skipped; a plain stroke with one of them still
    // counts.
    if (!box || (box->x1 <= box->x0 && box->y1 <= box->y0)) continue;
    // A negative scale swaps the edges, so both are computed and then ordered by fmin and fmax.
    const double xa = m.x + box->x0 * m.scale_x, xb = m.x + box->x1 * m.scale_x;
    const double ya = m.y + box->y0 * m.scale_y, yb = m.y + box->y1 * m.scale_y;
    ink.x0 = std::fmin(ink.x0, std::fmin(xa, xb));
    ink.x1 = std::fmax(ink.x1, std::fmax(xa, xb));
    ink.y0 = std::fmin(ink.y0, std::fmin(ya, yb));
    ink.y1 = std::fmax(ink.y1, std::fmax(ya, yb));
    ink.any = true;
  }
  return ink;
}

}  // namespace

// Text of 12 points without a usable mark size gets marks of 6 points.
double mark_size(const doc::CharProps& p) noexcept {
  double size = 0;
  if (p.kenten_size && std::isfinite(*p.kenten_size) && *p.kenten_size > 0) {
    size = *p.kenten_size;
  } else {
    size = std::isfinite(p.size) ? p.size / 2 : 6.0;
  }
  return std::clamp(size, 0.1, 1296.0);
}

KentenMark KentenMark::of(const doc::CharProps& p, std::uint32_t mark_style) {
  KentenMark k;
  k.mark = doc::kenten_mark(p.kenten_kind, p.kenten_character);
  // Only a custom mark with a named family carries its own font; for others annotate uses the base
  // glyph's face.
  if (p.kenten_kind == doc::KentenKind::custom && !blank(p.kenten_font)) {
    k.font.emplace(p.kenten_font, blank(p.kenten_font_style) ? std::string("Regular") : p.kenten_font_style);
  }
  k.size = mark_size(p);
  // std::clamp lets NaN through, so non-finite values are replaced before clamping.
  k.x_scale = std::clamp(finite_or(p.kenten_x_scale, 1.0), 0.01, 10.0);
  k.y_scale = std::clamp(finite_or(p.kenten_y_scale, 1.0), 0.01, 10.0);
  k.distance = std::clamp(finite_or(p.kenten_distance, 0.0), -1296.0, 1296.0);
  k.style = mark_style;
  k.position = p.kenten_position == doc::KentenPosition::below_left ? 1 : 0;
  k.alignment = p.kenten_alignment == doc::KentenAlignment::start ? 1 : 0;
  return k;
}

// Starts from the text's own formatting, so an empty colour or an unset tint or weight keeps the
// text's value.
doc::CharProps mark_props(const doc::CharProps& p) {
  doc::CharProps m = p;
  m.size = mark_size(p);
  if (!p.kenten_fill.empty()) m.fill = p.kenten_fill;
  if (p.kenten_fill_tint && std::isfinite(*p.kenten_fill_tint)) m.fill_tint = std::clamp(*p.kenten_fill_tint, 0.0f, 1.0f);
  if (!p.kenten_stroke.empty()) m.stroke = p.kenten_stroke;
  if (p.kenten_stroke_tint && std::isfinite(*p.kenten_stroke_tint)) {
    m.stroke_tint = std::clamp(*p.kenten_stroke_tint, 0.0f, 1.0f);
  }
  if (p.kenten_stroke_weight && std::isfinite(*p.kenten_stroke_weight)) {
    m.stroke_weight = std::clamp(*p.kenten_stroke_weight, 0.0, 1000.0);
  }
  m.underline = false;
  m.strikethrough = false;
  // Without this the marks' own style would ask for marks in turn.
  m.kenten = false;
  m.warichu = false;
  m.skew = 0;
  m.shatai_magnification = 0;
  m.ruby.clear();
  m.xml_tag.clear();
  return m;
}

std::vector<PlacedGlyph> shape_mark(fonts::FaceRef face, std::string_view text, const KentenMark& mark,
                                    std::uint64_t line_offset) {
  // Font units to points: size 6 in a face of 1000 units gives 0.006 per unit. The floor of 1
  // avoids dividing by zero.
  const double s = mark.size / std::fmax(face->units_per_em(), 1.0);
  const double hs = mark.x_scale * s, vs = mark.y_scale * s;
  std::vector<PlacedGlyph> out;
  double pen = 0;
  for (const shape::ShapedGlyph& sg : shape::shape(*face, text, {})) {
    PlacedGlyph g;
    g.face = face;
    g.x = pen + sg.x_offset * hs;
    // Shaping offsets point up while line coordinates point down, hence the minus sign.
    g.y = -(sg.y_offset * vs);
    g.advance = sg.x_advance * hs;
    g.scale_x = hs;
    g.scale_y = vs;
    g.line_offset = line_offset;
    // With no text of their own, marks are passed over by annotate, which skips glyphs of zero
    // text length.
    g.text_len = 0;
    g.ch = char_at(text, sg.cluster);
    g.glyph = sg.glyph;
    g.style = mark.style;
    g.inked = true;
    g.upright = shape::upright_in_vertical(g.ch);
    pen += g.advance;
    out.push_back(std::move(g));
  }
  return out;
}

void annotate(const fonts::ScopedFonts& fonts, std::span<const RunStyle> styles, std::vector<PlacedGlyph>& glyphs,
              bool fallback) {
  auto mark_of = [&](const PlacedGlyph& g) -> const KentenMark* {
    if (g.style >= styles.size() || !styles[g.style].kenten) return nullptr;
    return &*styles[g.style].kenten;
  };
  if (std::none_of(glyphs.begin(), glyphs.end(), [&](const PlacedGlyph& g) { return mark_of(g) != nullptr; })) return;

  // Marks are collected apart because appending to `glyphs` inside the loop could reallocate it
  // and invalidate the iteration.
  std::vector<PlacedGlyph> marks;
  for (const PlacedGlyph& g : glyphs) {
    const KentenMark* k = mark_of(g);
    if (!k || g.text_len == 0 || !g.inked || !(g.advance > 0)) continue;
    // 1. White space has no outline and takes no mark.
    fonts::SharedPath base = fonts.outline(*g.face, g.glyph);
    if (!base || base->is_empty()) continue;
    // 2.
    fonts::FaceRef face = k->font ? fonts::FaceRef::of(fonts.face(k->font->first, k->font->second)) : g.face;
    // 3.
    std::vector<PlacedGlyph> shaped;
    // Only the mark's first character decides whether another face is sought. If shaping still
    // yields nothing or glyph 0, a bullet in the base glyph's face is used. Without fallback the
    // chosen face's result is kept as it is.
    if (fallback || styles[g.style].missing_font) {
      const char32_t first = base::utf8::decode(k->mark, 0).code_point;
      if (!face->covers(first)) {
        if (fonts::SharedFace other = fonts.fallback_for(first, face->id())) face = fonts::FaceRef::of(other);
      }
      shaped = shape_mark(face, k->mark, *k, g.line_offset);
      if (shaped.empty() || shaped.front().glyph == 0) shaped = shape_mark(g.face, "\u2022", *k, g.line_offset);
    } else {
      shaped = shape_mark(face, k->mark, *k, g.line_offset);
    }
    if (shaped.empty()) continue;
    // 4. The mark box beside the base glyph's em box (font units, y up).
    const fonts::VBox em = g.face->em_box();
    // The magnitude is used so that a flipped glyph still has its em box the right way up.
    const double v = std::fabs(g.scale_y);
    const double h = k->size * k->y_scale;
    double box_top = 0, box_bottom = 0;
    if (k->position == 0) {
      // Em values point up, so they are subtracted. With y = 100, em top 880, scale 0.012,
      // distance 1 and height 6, the box runs from 82.44 to 88.44.
      box_bottom = g.y - em.top * v - k->distance;
      box_top = box_bottom - h;
    } else {
      box_top = g.y - em.bottom * v + k->distance;
      box_bottom = box_top + h;
    }
    // 5.
    const double centre = g.x + (k->alignment == 0 ? g.advance / 2 : k->size * k->x_scale / 2);
    // 6.
    double dx = 0, dy = 0;
    // Centring on the ink, not the advance, puts marks drawn high, low or to one side of their em
    // square in the middle of the box. Without ink the advances are centred and the baseline goes
    // to the box's bottom.
    if (Ink ink = ink_of(fonts, shaped); ink.any) {
      dx = centre - (ink.x0 + ink.x1) / 2;
      dy = (box_top + box_bottom) / 2 - (ink.y0 + ink.y1) / 2;
    } else {
      double width = 0;
      for (const PlacedGlyph& m : shaped) width += m.advance;
      dx = centre - width / 2;
      dy = box_bottom;
    }
    // All glyphs of a mark move by the same amount, which keeps their spacing from shaping.
    for (PlacedGlyph& m : shaped) {
      m.x += dx;
      m.y += dy;
      marks.push_back(std::move(m));
    }
  }
  // 7.
  glyphs.insert(glyphs.end(), std::make_move_iterator(marks.begin()), std::make_move_iterator(marks.end()));
}

}  // namespace vt::compose::kenten
