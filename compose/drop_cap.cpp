/*
 * Cuts a paragraph's leading glyphs out, scales them until their tallest cap height fills the
 * spanned lines, then walks them from the left indent to resolve tabs and sum the width. The
 * caller's vector shrinks, and what stays in it supplies the text's leading and cap height where
 * it can. Scaling must precede the bearing and tab steps, which read scaled values.
 */
#include "compose/drop_cap.h"

#include <algorithm>
#include <cmath>

#include "compose/justify.h"
#include "fonts/outline.h"
#include "geom/bezpath.h"

namespace vt::compose::dropcap {

using shape::Glyph;

namespace {

void scale_glyph(Glyph& g, double s) {
  for (double* v : {&g.x_offset, &g.advance, &g.space_width, &g.spacing_unit, &g.font_scale, &g.y_offset, &g.font_scale_v, &g.ascent,
                    &g.typo_ascent, &g.descent, &g.cap_height, &g.x_height, &g.size})
    *v *= s;
}

// The ink's left edge from the glyph origin. A glyph without a finite outline box, such as a
// space, falls back to its own offset.
double left_bearing(const Glyph& g) {
  const std::optional<geom::Rect> box = fonts::font_outline(*g.face, g.glyph).bounding_box();
  if (!box || !std::isfinite(box->x0)) return g.x_offset;
  return g.x_offset + box->x0 * g.font_scale;
}

}  // namespace

std::optional<DropCap> split_drop_cap(std::vector<Glyph>& glyphs, const Settings& set) {
  DropCap cap;
  cap.lines = std::clamp(set.lines, k_min_lines, k_max_lines);
  std::size_t chars = 0;
  while (chars < glyphs.size() && glyphs[chars].text_start < set.end) ++chars;
  if (chars == 0) return std::nullopt;
  std::size_t taken = chars;
  cap.end = set.end;
  while (taken < glyphs.size() && glyphs[taken].is_space()) {
    cap.end = std::max(cap.end, glyphs[taken].text_start + glyphs[taken].text_len);
    ++taken;
  }
  cap.glyphs.assign(glyphs.begin(), glyphs.begin() + std::ptrdiff_t(taken));
  glyphs.erase(glyphs.begin(), glyphs.begin() + std::ptrdiff_t(taken));

  double leading = set.leading, text_cap = set.cap_height;
  for (const Glyph& g : glyphs)
    if (g.text_len > 0 && g.cap_height > 0) {
      leading = g.leading;
      text_cap = g.cap_height;
      break;
    }
  // Rounds the leading up to whole grid steps: 14 on a grid of 12 becomes 24. The 1e-6 keeps a
  // rounding error just above 12 from costing another step.
  if (set.grid && *set.grid > 0) leading = *set.grid * std::fmax(std::ceil(leading / *set.grid - 1e-6), 1.0);
  // With a cap height of 8, a leading of 12 and 3 lines, this is 8 + 24 = 32.
  const double height = text_cap + leading * (cap.lines - 1);
  double c = 0;
  for (std::size_t i = 0; i < chars; ++i) c = std::fmax(c, cap.glyphs[i].cap_height);
  // The scale that brings the largest cap height to the height to fill, whatever size the drop
  // cap's own style gives it.
  double s = c > 0 ? height / c : 1;
  // A one-line drop cap may shrink but never grow.
  if (cap.lines == 1) s = std::fmin(s, 1.0);
  s = std::fmin(s, k_max_scale);
  if (!std::isfinite(s)) s = 1;
  for (Glyph& g : cap.glyphs) scale_glyph(g, s);

  if (set.align_left) cap.bearing = left_bearing(cap.glyphs.front());
  const double start = set.left_indent - cap.bearing;
  double pen = start;
  for (std::size_t i = 0; i < cap.glyphs.size(); ++i) {
    Glyph& g = cap.glyphs[i];
    if (g.ch == U'\t') g.advance = justify::tab_advance(set.tabs, cap.glyphs, i + 1, set.left_indent, pen);
    pen += g.advance;
    if (i < chars) cap.width += g.advance;
  }
  for (std::size_t i = 0; i < chars; ++i) cap.cap_height = std::fmax(cap.cap_height, cap.glyphs[i].cap_height);
  cap.baseline_offset = leading * (cap.lines - 1);
  return cap;
}

}  // namespace vt::compose::dropcap
