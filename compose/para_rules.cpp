/*
 * Builds the outline of a paragraph rule and wraps it with its paint into decorations; a separate
 * small function picks the baselines for character rules. The document's stroke kind decides the
 * shape: rectangles for dashes, flattened circles for dots, and an outline of the middle line for
 * the other patterned kinds. What cannot be built that way falls through to one plain rectangle,
 * so a stroke is still returned.
 */
#include "compose/para_rules.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <variant>

#include "doc/document.h"
#include "doc/rules_lists.h"
#include "geom/bezpath.h"

namespace vt::compose {

namespace {

void add_rect(geom::BezPath& path, double x0, double y0, double x1, double y1) {
  path.move_to({x0, y0});
  path.line_to({x1, y0});
  path.line_to({x1, y1});
  path.line_to({x0, y1});
  path.close_path();
}

void append(geom::BezPath& to, const geom::BezPath& from) {
  for (const geom::PathEl& el : from.elements()) to.push(el);
}

}  // namespace

std::vector<Deco> rule_decos(const doc::Rule& rule, const geom::Rect& box, const RulePaint& paint,
                             const RulePaint& text, const doc::Document& doc) {
  std::vector<Deco> out;
  const doc::StrokeType kind = doc.stroke_kind(rule.type);
  const double left = box.x0, right = box.x1, top = box.y0, bottom = box.y1;
  const double width = right - left, h = bottom - top, y = (top + bottom) / 2;
  const bool solid = std::holds_alternative<doc::StrokeType::Solid>(kind.kind);
  if (!solid && width > 0 && h > 0 && rule.gap_color != "[None]") {
    Deco gap;
    const bool text_color = rule.gap_color == "Text Color";
    gap.color = text_color ? text.color : rule.gap_color;
    gap.tint = text_color ? text.tint : rule.gap_tint;
    gap.rect = box;
    out.push_back(std::move(gap));
  }
  geom::BezPath stroke;
  bool drawn = false;
  if (const auto* dashed = std::get_if<doc::StrokeType::Dashed>(&kind.kind)) {
    // The loop below indexes modulo the pattern's size and stops only once x reaches the right
    // edge, so an empty pattern or one adding up to nothing must be refused here.
    if (doc::StrokeType::expandable_dashes(dashed->pattern, width)) {
      const std::vector<double>& pattern = dashed->pattern;
      double x = left;
      for (std::size_t i = 0; x < right; ++i) {
        const double len = pattern[i % pattern.size()];
        // Parity is that of i, not of the place in the pattern, so an odd-length pattern swaps
        // dashes and gaps on its next pass. With {6, 3} over 0 to 20 the dashes are 0 to 6, 9 to
        // 15 and 18 to 20, the last cut at the edge.
        if (i % 2 == 0 && len > 0) add_rect(stroke, x, top, std::fmin(x + len, right), bottom);
        x += len;
      }
      drawn = true;
    }
  } else if (std::holds_alternative<doc::StrokeType::Dotted>(kind.kind)) {
    const std::array<double, 2> pattern{h, h};
    if (doc::StrokeType::expandable_dashes(pattern, width)) {
      // Gaps are as wide as the dots: h = 2 over 0 to 10 puts centres at 1, 5 and 9. The 1e-9
      // keeps the last dot when rounding carries cx just past the limit.
      for (double cx = left + h / 2; cx <= right - h / 2 + 1e-9; cx += 2 * h)
        append(stroke, geom::flattened(geom::circle({cx, y}, h / 2, 0.1), 0.1));
      drawn = true;
    }
  } else if (!solid) {
    geom::BezPath middle;
    middle.move_to({left, y});
    middle.line_to({right, y});
    if (auto outline = kind.outline(middle, h, 0.05)) {
      stroke = std::move(*outline);
      drawn = true;
    }
  }
  if (!drawn) add_rect(stroke, left, top, right, bottom);
  Deco d;
  d.color = paint.color;
  d.tint = paint.tint;
  d.rect = box;
  d.path = std::move(stroke);
  out.push_back(std::move(d));
  return out;
}

// With a line baseline of 100 and an offset of -4, a warichu glyph gets {96, 96} and another glyph
// {96, 100}.
std::pair<double, double> rule_baseline(double line_baseline, double y_offset, bool warichu) noexcept {
  const double own = line_baseline + y_offset;
  return {own, warichu ? own : line_baseline};
}

}  // namespace vt::compose
