// Paragraph boxes: merged runs of paragraphs, their pieces per column, shading and border outlines.

#include "compose/parabox.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <variant>

#include "doc/document.h"
#include "fonts/face.h"
#include "geom/corners.h"
#include "geom/stroke.h"

namespace vt::compose::parabox {
namespace {

constexpr double k_tolerance = 0.05;
// Upper bound for a border weight; of() clamps to it.
constexpr double k_max_weight = 1000.0;
// With this many dash periods or more along a path, stroke_outline draws a continuous line, which
// bounds the size of the outline.
constexpr double k_max_dash_periods = 20000.0;

// Also matters for merging: NaN does not equal itself, so two boxes alike but for a NaN offset
// would otherwise never compare equal.
doc::Sides finite_or_zero(doc::Sides s) {
  for (double& v : s)
    if (!std::isfinite(v)) v = 0;
  return s;
}

// Corners run top-left, top-right, bottom-right, bottom-left, so an edge where the box is cut
// loses its own pair and stays square.
doc::Corners trimmed(doc::Corners c, bool top_none, bool bottom_none) {
  if (top_none) c[0] = c[1] = geom::Corner{};
  if (bottom_none) c[2] = c[3] = geom::Corner{};
  return c;
}

bool is_solid(const doc::StrokeType& t) { return std::holds_alternative<doc::StrokeType::Solid>(t.kind); }

// Kinds that are asked for an outline of their own. A Style kind is not among them and is stroked
// as a continuous line.
bool is_patterned(const doc::StrokeType& t) {
  return !std::holds_alternative<doc::StrokeType::Solid>(t.kind) &&
         !std::holds_alternative<doc::StrokeType::Dashed>(t.kind) &&
         !std::holds_alternative<doc::StrokeType::Dotted>(t.kind) &&
         !std::holds_alternative<doc::StrokeType::Style>(t.kind);
}

geom::Cap cap_of(doc::Cap c) {
  switch (c) {
    case doc::Cap::round:
      return geom::Cap::round;
    case doc::Cap::projecting:
      return geom::Cap::square;
    case doc::Cap::butt:
      break;
  }
  return geom::Cap::butt;
}

geom::Join join_of(doc::Join j) {
  switch (j) {
    case doc::Join::round:
      return geom::Join::round;
    case doc::Join::bevel:
      return geom::Join::bevel;
    case doc::Join::miter:
      break;
  }
  return geom::Join::miter;
}

// The drawn sides in the order top, right, bottom, left, and whether their weights agree.
struct Sides {
  std::array<bool, 4> on{};  // top, right, bottom, left
  std::array<double, 4> weight{};
  [[nodiscard]] bool any() const { return on[0] || on[1] || on[2] || on[3]; }
  // The common weight of the drawn sides. None means either that they differ or that no side is
  // drawn, so callers ask any() as well. Sides that are off do not count.
  [[nodiscard]] std::optional<double> equal() const {
    std::optional<double> w;
    for (std::size_t i = 0; i < 4; ++i) {
      if (!on[i]) continue;
      if (w && std::abs(*w - weight[i]) > 1e-9) return std::nullopt;
      if (!w) w = weight[i];
    }
    return w;
  }
};

// Turns the document's order of top, left, bottom, right into clockwise order: weights 1, 2, 3, 4
// become 1, 4, 3, 2. A hidden top or bottom is off whatever its weight.
Sides drawn_sides(const Border& b, bool top_shown, bool bottom_shown) {
  const auto& w = b.weights;  // top, left, bottom, right
  Sides s;
  s.weight = {w[0], w[3], w[2], w[1]};
  s.on = {top_shown && w[0] > 0, w[3] > 0, bottom_shown && w[2] > 0, w[1] > 0};
  return s;
}

// A solid border is also plain when its drawn weights differ, even with shaped corners: those
// corners are then not drawn.
bool plain(const Border& b, bool top_hidden, bool bottom_hidden) {
  if (!is_solid(b.type)) return false;
  const auto c = trimmed(b.corners, top_hidden, bottom_hidden);
  if (std::ranges::all_of(c, [](const geom::Corner& k) { return k.is_none(); })) return true;
  const Sides s = drawn_sides(b, !top_hidden, !bottom_hidden);
  return !s.any() || !s.equal();
}

double em_top(const PlacedGlyph& g) {
  return g.face.get().em_box().top * std::abs(g.scale_y);
}
// The em box's bottom is negative below the baseline, so the sign is turned to give a positive
// depth: -0.12 at scale 10 gives 1.2.
double em_depth(const PlacedGlyph& g) { return -g.face.get().em_box().bottom * std::abs(g.scale_y); }
bool scaled(const PlacedGlyph& g) { return std::abs(g.scale_y) > 0 && std::isfinite(g.scale_y); }

void push_path_deco(std::vector<Deco>& out, geom::BezPath path, const std::string& color, float tint) {
  if (path.is_empty()) return;
  const auto box = path.bounding_box();
  if (!box) return;
  out.push_back({color, std::move(path), *box, tint, false});
}

// The gap goes in first as an unbroken line of the same weight, so the dashes or pattern follow it
// in the list. A solid type has no gaps to fill.
void border_paths(std::vector<Deco>& out, const Border& b, const geom::BezPath& path, double weight, double length) {
  if (!is_solid(b.type)) {
    geom::StrokeStyle gap;
    gap.width = weight;
    gap.join = join_of(b.join);
    gap.start_cap = gap.end_cap = geom::Cap::butt;
    push_path_deco(out, geom::stroke(path, gap, k_tolerance), b.gap_color, b.gap_tint);
  }
  push_path_deco(out, stroke_outline(path, b.type, b.cap, b.join, weight, length), b.color, b.tint);
}

// Negative values shrink the rectangle. Growing 0, 0, 100, 20 by 1, 2, 3, 4 gives -2, -1, 104, 23.
geom::Rect grown(const geom::Rect& r, const doc::Sides& by) {  // top, left, bottom, right
  return {r.x0 - by[1], r.y0 - by[0], r.x1 + by[3], r.y1 + by[2]};
}

// The box is the border's inner edge, and weights extend outward from it. Where the box is split,
// the cut edges are left open unless display_if_splits is set.
void draw_border(std::vector<Deco>& out, const Border& b, const geom::Rect& inner, bool first, bool last) {
  const bool top_shown = first || b.display_if_splits;
  const bool bottom_shown = last || b.display_if_splits;
  const geom::Rect box = grown(inner, b.offsets);
  const auto& w = b.weights;  // top, left, bottom, right
  if (plain(b, !top_shown, !bottom_shown)) {
    const auto rect = [&](geom::Rect r) { out.push_back({b.color, std::nullopt, r, b.tint, false}); };
    // Top and bottom take the corners and the sides stop at the box, so no two strips overlap. A
    // box 0, 0, 100, 20 with weights of 1 has its top at -1, -1, 101, 0 and its left at -1, 0, 0,
    // 20.
    if (top_shown && w[0] > 0) rect({box.x0 - w[1], box.y0 - w[0], box.x1 + w[3], box.y0});
    if (bottom_shown && w[2] > 0) rect({box.x0 - w[1], box.y1, box.x1 + w[3], box.y1 + w[2]});
    if (w[1] > 0) rect({box.x0 - w[1], box.y0, box.x0, box.y1});
    if (w[3] > 0) rect({box.x1, box.y0, box.x1 + w[3], box.y1});
    return;
  }
  const Sides s = drawn_sides(b, top_shown, bottom_shown);
  if (!s.any()) return;
  // The path runs half a weight outside the box, so that the stroke's inner edge meets it: weight
  // 2 around 0..100 follows -1..101. The length is the full perimeter even if sides are off or
  // corners cut; it serves just to count dash periods.
  if (const auto same = s.equal()) {
    const double h = *same / 2;
    const geom::Rect g{box.x0 - h, box.y0 - h, box.x1 + h, box.y1 + h};
    const auto corners = trimmed(b.corners, !top_shown, !bottom_shown);
    border_paths(out, b, geom::corners::box_outline(g, corners, s.on), *same, 2 * (g.width() + g.height()));
    return;
  }
  // Reached by types that are not solid and have unequal weights, as plain() has taken the solid
  // ones. Each side is stroked alone, and corner shapes are not used.
  const auto line = [&](geom::Point p0, geom::Point p1, double weight) {
    geom::BezPath p;
    p.move_to(p0);
    p.line_to(p1);
    border_paths(out, b, p, weight, std::hypot(p1.x - p0.x, p1.y - p0.y));
  };
  // The flags run clockwise but w is top, left, bottom, right, so flag 1 goes with w[3] and flag 3
  // with w[1].
  if (s.on[0]) line({box.x0 - w[1], box.y0 - w[0] / 2}, {box.x1 + w[3], box.y0 - w[0] / 2}, w[0]);
  if (s.on[1]) line({box.x1 + w[3] / 2, box.y0}, {box.x1 + w[3] / 2, box.y1}, w[3]);
  if (s.on[2]) line({box.x0 - w[1], box.y1 + w[2] / 2}, {box.x1 + w[3], box.y1 + w[2] / 2}, w[2]);
  if (s.on[3]) line({box.x0 - w[1] / 2, box.y0}, {box.x0 - w[1] / 2, box.y1}, w[1]);
}

// The area shading may be clipped to. A frame without a spec gives none, which leaves the shading
// unclipped.
std::optional<geom::Rect> frame_area(std::span<const FrameSpec> specs, std::size_t frame) {
  if (frame >= specs.size()) return std::nullopt;
  const FrameSpec& f = specs[frame];
  if (f.vertical) return f.rect;
  return grown(f.rect, finite_or_zero(f.options.inset));
}

void draw_shading(FrameText& out, const Shading& s, const geom::Rect& inner, bool first, bool last,
                  std::optional<geom::Rect> area) {
  geom::Rect r = grown(inner, s.offsets);
  if (s.clip && area) {
    r = {std::max(r.x0, area->x0), std::max(r.y0, area->y0), std::min(r.x1, area->x1), std::min(r.y1, area->y1)};
    // When the shading lies wholly outside the area, the intersection comes out inverted. This
    // flattens it to zero size, and the test below drops it.
    r.x1 = std::max(r.x1, r.x0);
    r.y1 = std::max(r.y1, r.y0);
  }
  if (!(r.x0 < r.x1 && r.y0 < r.y1)) return;
  const auto corners = trimmed(s.corners, !first, !last);
  std::optional<geom::BezPath> path;
  if (!std::ranges::all_of(corners, [](const geom::Corner& c) { return c.is_none(); }))
    path = geom::corners::box_outline(r, corners, {true, true, true, true});
  // Goes in at the front because the borders of earlier paragraphs may already be in the list, and
  // shading has to come before them.
  out.decos.insert(out.decos.begin(), Deco{s.color, std::move(path), r, s.tint, s.nonprinting});
}

}  // namespace

std::optional<ParaBox> ParaBox::of(const doc::Document& document, const doc::ParaProps& p) {
  if (!p.shading_on && !p.border_on) return std::nullopt;
  ParaBox box;
  box.merge = p.border_merge;
  if (p.shading_on) {
    box.shading = Shading{p.shading_color, p.shading_tint, finite_or_zero(p.shading_offsets), p.shading_corners,
                          p.shading_width,  p.shading_top,  p.shading_bottom,                 p.shading_clip,
                          p.shading_nonprinting};
  }
  if (p.border_on) {
    doc::Sides weights = finite_or_zero(p.border_weights);
    // Must follow finite_or_zero, since clamp lets NaN through. An infinite weight thus becomes 0,
    // not the maximum.
    for (double& w : weights) w = std::clamp(w, 0.0, k_max_weight);
    box.border = Border{document.stroke_kind(p.border_type),
                        p.border_color,
                        p.border_tint,
                        weights,
                        finite_or_zero(p.border_offsets),
                        p.border_cap,
                        p.border_join,
                        p.border_corners,
                        p.border_width,
                        p.border_top,
                        p.border_bottom,
                        p.border_display_if_splits,
                        p.border_gap_color,
                        p.border_gap_tint};
  }
  return box;
}

// Y grows downward. The first line sets the top and the last line the bottom, so the lines must
// come in reading order; the left and right edges look at all of them.
std::optional<geom::Rect> inner_rect(std::span<const Line* const> lines, doc::BoxWidth width, doc::BoxTop top,
                                     doc::BoxBottom bottom) {
  if (lines.empty()) return std::nullopt;
  const Line& first = *lines.front();
  const Line& last = *lines.back();
  geom::Rect r;
  switch (top) {
    case doc::BoxTop::ascent:
      r.y0 = first.baseline - first.ascent;
      break;
    case doc::BoxTop::baseline:
      r.y0 = first.baseline;
      break;
    case doc::BoxTop::em_box: {
      // The tallest em box among inked glyphs of usable scale; a line without such a glyph falls
      // back to its ascent.
      std::optional<double> best;
      for (const PlacedGlyph& g : first.glyphs)
        if (g.inked && scaled(g)) best = std::max(best.value_or(-std::numeric_limits<double>::infinity()), em_top(g));
      r.y0 = first.baseline - best.value_or(first.ascent);
      break;
    }
    case doc::BoxTop::leading:
      // Leading smaller than the ascent does not cut into the text: at baseline 100 with ascent
      // 10, leading 14 gives 86 and leading 8 gives 90.
      r.y0 = first.baseline - std::max(first.leading, first.ascent);
      break;
  }
  switch (bottom) {
    case doc::BoxBottom::descent:
      r.y1 = last.baseline + last.descent;
      break;
    case doc::BoxBottom::baseline:
      r.y1 = last.baseline;
      break;
    case doc::BoxBottom::em_box: {
      // Same search for the deepest em box, with the line's descent as the fallback.
      std::optional<double> best;
      for (const PlacedGlyph& g : last.glyphs)
        if (g.inked && scaled(g)) best = std::max(best.value_or(-std::numeric_limits<double>::infinity()), em_depth(g));
      r.y1 = last.baseline + best.value_or(last.descent);
      break;
    }
  }
  bool text_ok = false;
  if (width == doc::BoxWidth::text) {
    double left = std::numeric_limits<double>::infinity();
    double right = -std::numeric_limits<double>::infinity();
    for (const Line* l : lines) {
      bool inked = false;
      for (const PlacedGlyph& g : l->glyphs) {
        if (!g.inked) continue;
        inked = true;
        // Looks at both ends of the advance, since a negative one puts the glyph's left end at x
        // plus advance. The right edge comes from the line's own end.
        left = std::min({left, g.x, g.x + g.advance});
      }
      if (inked) right = std::max(right, l->end_x);
    }
    text_ok = std::isfinite(left) && std::isfinite(right) && right > left;
    if (text_ok) {
      r.x0 = left;
      r.x1 = right;
    }
  }
  // Used for column width, and for text width when no line has ink or the text has no extent.
  if (!text_ok) {
    r.x0 = std::numeric_limits<double>::infinity();
    r.x1 = -std::numeric_limits<double>::infinity();
    for (const Line* l : lines) {
      r.x0 = std::min(r.x0, l->x0);
      r.x1 = std::max(r.x1, l->x1);
    }
  }
  // A NaN or infinite metric in a line ends up in one of these edges; the caller then draws
  // nothing for the part.
  if (!std::isfinite(r.x0) || !std::isfinite(r.y0) || !std::isfinite(r.x1) || !std::isfinite(r.y1))
    return std::nullopt;
  return r;
}

bool is_plain(const ParaBox& box, bool top_hidden, bool bottom_hidden) {
  return box.border && plain(*box.border, top_hidden, bottom_hidden);
}

geom::BezPath stroke_outline(const geom::BezPath& path, const doc::StrokeType& type, doc::Cap cap, doc::Join join,
                             double width, double length) {
  // Written as a negation so that NaN is refused together with zero and negative widths.
  if (!(width > 0) || !std::isfinite(width)) return {};
  // A kind that returns no outline falls through to the ordinary stroke below.
  if (is_patterned(type)) {
    if (auto outline = type.outline(path, width, k_tolerance)) return std::move(*outline);
  }
  geom::StrokeStyle style;
  style.width = width;
  style.miter_limit = 4;
  style.join = join_of(join);
  style.start_cap = style.end_cap = cap_of(cap);
  std::vector<double> dashes;
  if (const auto* d = std::get_if<doc::StrokeType::Dashed>(&type.kind)) {
    for (double v : d->pattern)
      if (v >= 0 && std::isfinite(v)) dashes.push_back(v);
    double sum = 0;
    for (double v : dashes) sum += v;
    // A pattern with nothing usable in it becomes dashes of three widths and gaps of two: 6 and 4
    // at width 2.
    if (sum <= 0.001) dashes = {3 * width, 2 * width};
  } else if (std::holds_alternative<doc::StrokeType::Dotted>(type.kind)) {
    // A dash of no length with round caps is a dot as wide as the line, one every two widths. This
    // overrides the cap passed in.
    dashes = {0, 2 * width};
    style.start_cap = style.end_cap = geom::Cap::round;
  }
  double sum = 0;
  for (double v : dashes) sum += v;
  // Dots at width 1 repeat every 2, so a length of 400 has 200 periods and is dashed, while 100000
  // has 50000 and stays continuous. A NaN length also fails the test.
  if (sum > 0.001 && length / sum < k_max_dash_periods) style.dash_pattern = std::move(dashes);
  return geom::stroke(path, style, k_tolerance);
}

void draw(FrameList& frames, std::span<const std::optional<ParaBox>> boxes,
          std::span<const FrameSpec> specs) {
  // Handles one group of paragraphs at a time, i up to but not including j. A group is compared
  // with its first box, and a paragraph without a box ends it.
  for (std::size_t i = 0; i < boxes.size();) {
    if (!boxes[i]) {
      ++i;
      continue;
    }
    const ParaBox& box = *boxes[i];
    std::size_t j = i + 1;
    if (box.merge)
      while (j < boxes.size() && boxes[j] && boxes[j]->merge && boxes[j]->shading == box.shading &&
             boxes[j]->border == box.border)
        ++j;
    std::vector<Part> pieces;
    for (std::size_t f = 0; f < frames.size(); ++f) {
      const Line* prev = nullptr;
      for (const Line& l : frames[f].lines) {
        if (l.para < i || l.para >= j) continue;
        // A part ends where the column changes or the baseline stops moving down. Clearing prev
        // for each frame makes a frame's first line start a new part.
        if (prev == nullptr || l.column != prev->column || !(l.baseline > prev->baseline)) pieces.push_back({f, {}});
        pieces.back().lines.push_back(&l);
        prev = &l;
      }
    }
    for (std::size_t k = 0; k < pieces.size(); ++k) {
      const Part& part = pieces[k];
      // First and last count over the whole group, across columns and frames: a box split over two
      // columns has its top edge in one part and its bottom edge in the other.
      const bool first = k == 0;
      const bool last = k + 1 == pieces.size();
      FrameText& out = frames.mut(part.frame);
      if (box.shading) {
        const Shading& s = *box.shading;
        // Shading and border are measured separately, since each has its own width, top and bottom
        // setting.
        if (const auto r = inner_rect(part.lines, s.width, s.top, s.bottom))
          draw_shading(out, s, *r, first, last, frame_area(specs, part.frame));
      }
      if (box.border) {
        const Border& b = *box.border;
        if (const auto r = inner_rect(part.lines, b.width, b.top, b.bottom)) draw_border(out.decos, b, *r, first, last);
      }
    }
    i = j;
  }
}

}  // namespace vt::compose::parabox
