// The marks that show a snap on the canvas, and the helpers that keep dimension marks on the box
// or line a tool finally uses after constraining the snapped one.

#include <cmath>
#include <variant>

#include "tools/layout.h"
#include "tools/snap/snap.h"

namespace vt::tools::snap {
namespace {

bool finite(geom::Point p) noexcept { return std::isfinite(p.x) && std::isfinite(p.y); }

// Compares each coordinate by itself, so small rounding differences between two computations of
// the same mark still count as a match.
bool near(geom::Point a, geom::Point b) noexcept {
  return std::fabs(a.x - b.x) <= k_mark_epsilon && std::fabs(a.y - b.y) <= k_mark_epsilon;
}

/// The guide overlay with these ends in either order, if any.
engine::overlay::Guide* find_guide(std::vector<engine::Overlay>& overlays, geom::Point a, geom::Point b) {
  // The pointer returned leads into the vector, so it is good only until an overlay is added or
  // removed.
  for (engine::Overlay& o : overlays) {
    auto* g = std::get_if<engine::overlay::Guide>(&o);
    // Both orders are tried because callers may name the ends the other way round than the guide
    // was drawn.
    if (g && ((near(g->from, a) && near(g->to, b)) || (near(g->from, b) && near(g->to, a)))) return g;
  }
  return nullptr;
}

/// Replaces the guide at `old_a`–`old_b` by `a`–`b`, or appends one.
void move_or_add_guide(std::vector<engine::Overlay>& overlays, geom::Point old_a, geom::Point old_b, geom::Point a,
                       geom::Point b) {
  if (engine::overlay::Guide* g = find_guide(overlays, old_a, old_b)) {
    g->from = a;
    g->to = b;
  } else {
    overlays.emplace_back(engine::overlay::Guide{a, b});
  }
}

}  // namespace

// Draws one axis's hit in canvas coordinates. `snapped` must be the box after both axes have moved
// it, so that the guide spans the place where the box ends up.
void push_hit_guides(std::vector<engine::Overlay>& overlays, const engine::CanvasLayout& layout,
                     const SnapQuery& query, Axis axis, const AxisHit& hit, const geom::Rect& snapped) {
  const geom::Affine xf = layout.xf(query.spread);
  // 1. Grid, guide, margin, column, bleed and baseline lines are on the canvas already.
  if (hit.kind == HitKind::box) {
    const auto [sl, sh] = cross_extent(snapped, axis);
    const auto [tl, th] = cross_extent(hit.target_box, axis);
    // The guide covers both boxes and the gap between them: for 10..30 and 50..80 it runs from 10
    // to 80, plus the overhang at either end.
    const double low = std::fmin(sl, tl) - k_guide_overhang, high = std::fmax(sh, th) + k_guide_overhang;
    const geom::Point a = axis == Axis::x ? geom::Point{hit.target, low} : geom::Point{low, hit.target};
    const geom::Point b = axis == Axis::x ? geom::Point{hit.target, high} : geom::Point{high, hit.target};
    overlays.emplace_back(engine::overlay::Guide{xf.apply(a), xf.apply(b)});
  }
  // 2.
  for (const GapMark& m : hit.gap_marks) {
    const geom::Point a = xf.apply(m.from), b = xf.apply(m.to);
    if (finite(a) && finite(b)) overlays.emplace_back(engine::overlay::Measure{a, b, m.label});
  }
  // 3.
  if (hit.label) {
    // The size line is drawn only along with its label, and pushed first, so the label comes later
    // in the list.
    if (hit.dimension_segment) {
      const geom::Point a = xf.apply(hit.dimension_segment->first), b = xf.apply(hit.dimension_segment->second);
      if (finite(a) && finite(b)) overlays.emplace_back(engine::overlay::Guide{a, b});
    }
    // The label stands at the query's anchor as given, without the snap's offset.
    const geom::Point at = xf.apply(query.anchor);
    if (finite(at)) overlays.emplace_back(engine::overlay::Label{at, *hit.label});
  }
}

// Moves the size lines drawn by `push_hit_guides` onto the box finally used. They are found by
// computing them again, so `before`, the masks, the changes and `canvas_xf` have to be those of
// the snap; with other values nothing matches and a second guide is appended.
void lay_dimension_guides(std::vector<engine::Overlay>& overlays, const geom::Affine& canvas_xf,
                          const geom::Rect& before, const geom::Rect& final_box, std::uint32_t x_mask,
                          std::uint32_t y_mask, std::optional<double> size_change_x,
                          std::optional<double> size_change_y) {
  const auto lay = [&](Axis axis, std::uint32_t mask, std::optional<double> change) {
    // An axis without a size change has no size line to move.
    if (!change) return;
    const std::optional<Segment> old_segment = dimension_segment(before, axis, mask, *change);
    // The final box already has its new size, hence the change of 0. If 10..50 snapped by 6 at its
    // high edge and was then constrained to 10..60, the guide 10..56 is found and becomes 10..60.
    const std::optional<Segment> new_segment = dimension_segment(final_box, axis, mask, 0.0);
    if (!old_segment || !new_segment) return;
    const geom::Point oa = canvas_xf.apply(old_segment->first), ob = canvas_xf.apply(old_segment->second);
    const geom::Point na = canvas_xf.apply(new_segment->first), nb = canvas_xf.apply(new_segment->second);
    if (!finite(oa) || !finite(ob) || !finite(na) || !finite(nb)) return;
    move_or_add_guide(overlays, oa, ob, na, nb);
  };
  lay(Axis::x, x_mask, size_change_x);
  lay(Axis::y, y_mask, size_change_y);
}

// The same for a line: the drawn size line is rebuilt from its start and the signed change, then
// laid on the line itself.
void lay_line_dimension(std::vector<engine::Overlay>& overlays, const geom::Affine& canvas_xf, geom::Point line_start,
                        geom::Point dimension_start, geom::Point line_end, double change) {
  // The size line is horizontal, so only x differs: a start at x 20 and a change of 30 look for
  // the guide from 20 to 50.
  const geom::Point dimension_end{dimension_start.x + change, dimension_start.y};
  const geom::Point oa = canvas_xf.apply(dimension_start), ob = canvas_xf.apply(dimension_end);
  const geom::Point na = canvas_xf.apply(line_start), nb = canvas_xf.apply(line_end);
  // All values are tested before the first write, so bad input leaves the overlays as they were.
  if (!std::isfinite(change) || !finite(oa) || !finite(ob) || !finite(na) || !finite(nb)) return;
  move_or_add_guide(overlays, oa, ob, na, nb);
}

}  // namespace vt::tools::snap
