// The passes of one axis, tried in order until one finds a candidate: the document grid; ruler
// guides, margins, columns and bleed (weighed against the baseline grid); alignment with pages and
// objects; equal spacing; equal dimensions; the baseline grid.

#include <algorithm>
#include <cmath>

#include "doc/parents.h"
#include "geom/snap.h"
#include "tools/snap/snap.h"

namespace vt::tools::snap {
namespace {

std::uint32_t axis_mask(const SnapQuery& q, Axis axis) noexcept {
  return mask_of(axis == Axis::x ? q.x_edges : q.y_edges);
}

/// Each flagged coordinate against the target a rule maps it to, offered as lines.
template <class Rule>
void offer_enabled(Best& best, const std::array<double, 3>& moving, std::uint32_t mask, double tol, Rule rule) {
  const std::uint32_t bits[3] = {k_low, k_center, k_high};
  for (int k = 0; k < 3; ++k) {
    if (!(mask & bits[k])) continue;
    if (const std::optional<double> target = rule(moving[k])) offer(best, moving[k], *target, tol, HitKind::line, {});
  }
}

Best pass_grid(const doc::Document& d, const doc::Spread* spread, const SnapQuery& q, Axis axis, double tol) {
  Best best;
  // 1.
  const doc::DocumentGrid& grid = d.settings.grid;
  const double spacing = axis == Axis::x ? grid.vertical : grid.horizontal;
  if (!(spacing > 0.0) || !std::isfinite(spacing)) return best;
  const double step = spacing / static_cast<double>(std::max<std::uint32_t>(grid.subdivisions, 1));
  if (step == 0.0 || !std::isfinite(step)) return best;
  // 2. The x centre picks the page for both axes.
  if (!spread) return best;
  const std::optional<std::size_t> page = spread->page_at_x(q.rect.center().x);
  if (!page) return best;
  // 3.
  const geom::Rect pb = spread->pages[*page].bounds();
  const double origin = axis == Axis::x ? pb.x0 : pb.y0;
  if (!std::isfinite(origin)) return best;
  // 4.
  offer_enabled(best, axis_triple(q.rect, axis), axis_mask(q, axis), tol,
                [&](double v) -> std::optional<double> { return geom::snap::snap_to_grid(v, step, origin); });
  return best;
}

bool is_dragged(const SnapQuery& q, std::size_t page, std::size_t index) {
  return std::any_of(q.dragged_guides.begin(), q.dragged_guides.end(), [&](const doc::GuideSel& g) {
    return g.spread == q.spread && g.page == page && g.index == index;
  });
}

Best pass_guides(const doc::Document& d, const doc::Spread* spread, const SnapQuery& q, Axis axis, double tol) {
  Best best;
  if (!spread) return best;
  const std::array<double, 3> moving = axis_triple(q.rect, axis);
  const std::uint32_t mask = axis_mask(q, axis);
  const auto [cross_low, cross_high] = cross_extent(q.rect, axis);
  const doc::Orientation wanted = axis == Axis::x ? doc::Orientation::vertical : doc::Orientation::horizontal;
  const geom::Rect spread_box = spread->bounds();

  const auto offer_guide = [&](const doc::Guide& g, double position, const geom::Rect& page_box) {
    // 2.
    if (g.orientation != wanted || !g.visible_in(d.layers) || !std::isfinite(position)) return;
    // 3. Guides beyond the moving box's level do not snap.
    const auto [reach_low, reach_high] = cross_extent(g.spread ? spread_box : page_box, axis);
    if (!spans_overlap(reach_low, reach_high, cross_low, cross_high)) return;
    offer_line(best, moving, mask, position, tol);
  };

  for (std::size_t p = 0; p < spread->pages.size(); ++p) {
    const doc::Page& page = spread->pages[p];
    const geom::Rect page_box = page.bounds();
    // 1. Own guides, then the parent page's, whose vertical guides move onto this page.
    for (std::size_t i = 0; i < page.guides.size(); ++i) {
      if (is_dragged(q, p, i)) continue;
      offer_guide(page.guides[i], page.guides[i].position, page_box);
    }
    const doc::ParentGuides parent = doc::parent_guides(d, page);
    for (const doc::Guide& g : parent.guides) {
      const double shift = g.orientation == doc::Orientation::vertical ? parent.offset : 0.0;
      offer_guide(g, g.position + shift, page_box);
    }
    // 4.
    const std::array<double, 3> margin = axis_triple(page.margin_rect(), axis);
    offer_line(best, moving, mask, margin[0], tol);
    offer_line(best, moving, mask, margin[2], tol);
    // 5.
    if (axis == Axis::x) {
      for (const geom::Rect& column : page.column_rects()) {
        offer_line(best, moving, mask, column.x0, tol);
        offer_line(best, moving, mask, column.x1, tol);
      }
    }
  }
  const std::array<double, 4>& b = d.settings.bleed;
  if (const std::optional<geom::Rect> bleed = spread->outset_rect(doc::Margins{b[0], b[1], b[2], b[3]})) {
    const auto [low, high] = cross_extent(*bleed, axis);
    if (spans_overlap(low, high, cross_low, cross_high)) {
      const std::array<double, 3> edges = axis_triple(*bleed, axis);
      offer_line(best, moving, mask, edges[0], tol);
      offer_line(best, moving, mask, edges[2], tol);
    }
  }
  return best;
}

Best pass_alignment(const Scene& scene, Axis axis, double tol) {
  Best best;
  if (!scene.spread) return best;
  const SnapQuery& q = scene.query;
  const std::array<double, 3> moving = axis_triple(q.rect, axis);
  const std::uint32_t mask = axis_mask(q, axis);
  const bool edges = scene.ctx.snap.align_edges, centers = scene.ctx.snap.align_centers;
  // 1.
  for (const doc::Page& page : scene.spread->pages)
    offer_box(best, moving, mask, page.bounds(), axis, tol, edges, centers);
  // 2., 3.
  if (edges || centers) scene.align_targets(axis).offer_all(best, moving, mask, tol, edges, centers);
  return best;
}

}  // namespace

AlignTargets::AlignTargets(std::span<const std::optional<geom::Rect>> first,
                           std::span<const std::optional<geom::Rect>> then, Axis axis) {
  const auto add = [&](const std::optional<geom::Rect>& box) {
    const auto number = static_cast<std::uint32_t>(boxes_.size());
    boxes_.push_back(box.value_or(geom::Rect{}));
    if (!box) return;
    const std::array<double, 3> t = axis_triple(*box, axis);
    if (std::isfinite(t[0])) edges_.push_back({t[0], number, 0});
    if (std::isfinite(t[2])) edges_.push_back({t[2], number, 1});
    if (std::isfinite(t[1])) centres_.push_back({t[1], number, 0});
  };
  for (const auto& box : first) add(box);
  for (const auto& box : then) add(box);
  const auto order = [](const Target& a, const Target& b) {
    return a.value != b.value ? a.value < b.value : a.box != b.box ? a.box < b.box : a.side < b.side;
  };
  std::sort(edges_.begin(), edges_.end(), order);
  std::sort(centres_.begin(), centres_.end(), order);
}

void AlignTargets::offer_all(Best& best, const std::array<double, 3>& moving, std::uint32_t mask, double tol,
                             bool align_edges, bool align_centers) const {
  // `offer_box` offers, box by box, low against both edges, high against both, centre against
  // centre: the first of the nearest in that order wins, so each candidate carries its place.
  struct Pick {
    std::uint64_t place = 0;
    double delta = 0.0, target = 0.0, distance = 0.0;
    std::uint32_t box = 0;
  };
  std::optional<Pick> pick;
  const auto scan = [&](const std::vector<Target>& targets, double m, std::uint64_t offered) {
    if (!std::isfinite(m)) return;
    // |t − m| grows as t moves away from m either way, so the targets in the zone lie together.
    const auto from = std::partition_point(targets.begin(), targets.end(),
                                           [&](const Target& t) { return t.value < m && !(m - t.value <= tol); });
    for (auto it = from; it != targets.end(); ++it) {
      const double delta = it->value - m;
      const double distance = std::fabs(delta);
      if (!(distance <= tol)) {
        if (it->value > m) break;
        continue;
      }
      const std::uint64_t place = std::uint64_t{it->box} * 5 + offered + it->side;
      if (!pick || distance < pick->distance || (distance == pick->distance && place < pick->place))
        pick = Pick{place, delta, it->value, distance, it->box};
    }
  };
  if (align_edges && (mask & k_low)) scan(edges_, moving[0], 0);
  if (align_edges && (mask & k_high)) scan(edges_, moving[2], 2);
  if (align_centers && (mask & k_center)) scan(centres_, moving[1], 4);
  // Offered after what `best` holds: only a strictly nearer candidate replaces it.
  if (!pick || (best.found() && !(pick->distance < best.distance))) return;
  best = Best{};
  best.kind = HitKind::box;
  best.target_box = boxes_[pick->box];
  best.delta = pick->delta;
  best.target = pick->target;
  best.distance = pick->distance;
}

std::optional<double> nearest_baseline(double value, double first, double increment, double page_top,
                                       double page_bottom) noexcept {
  if (!std::isfinite(value) || !std::isfinite(first) || !(increment > 0.0) || !std::isfinite(increment) ||
      !std::isfinite(page_top) || !std::isfinite(page_bottom) || !(page_top < page_bottom))
    return std::nullopt;
  const auto line = [&](double k) { return first + k * increment; };
  // The page's lines: k ≥ 0 from the top down to just above the bottom. The estimates are put
  // right by a step either way, as rounding may leave them one line off.
  // Two steps at most, so huge counts, where k + 1 == k, cannot loop.
  double k_first = std::max(0.0, std::ceil((page_top - first) / increment));
  for (int i = 0; i < 2 && line(k_first) < page_top; ++i) k_first += 1.0;
  for (int i = 0; i < 2 && k_first > 0.0 && line(k_first - 1.0) >= page_top; ++i) k_first -= 1.0;
  double k_last = std::ceil((page_bottom - first) / increment) - 1.0;
  for (int i = 0; i < 2 && line(k_last) >= page_bottom; ++i) k_last -= 1.0;
  for (int i = 0; i < 2 && line(k_last + 1.0) < page_bottom; ++i) k_last += 1.0;
  if (line(k_first) < page_top || line(k_last) >= page_bottom) return std::nullopt;
  if (k_last < k_first || !std::isfinite(k_first) || !std::isfinite(k_last)) return std::nullopt;
  // The nearest line of the grid, kept to the page's own lines: a line before the first (k < 0)
  // may lie on the page when the grid starts below its top, but it is no baseline.
  const double nearest = geom::snap::snap_to_grid(value, increment, first);
  const double k = std::round((nearest - first) / increment);
  if (k_first <= k && k <= k_last && page_top <= nearest && nearest < page_bottom) return nearest;
  return line(std::clamp(k, k_first, k_last));
}

Best pass_baseline(const engine::ToolContext& ctx, const SnapQuery& q, double tol) {
  Best best;
  if (q.mode == Mode::ruler_guide) return best;
  const doc::Document& d = *ctx.document;
  // 1.
  const doc::BaselineGrid& grid = d.settings.baseline_grid;
  if (!(grid.increment > 0.0) || !std::isfinite(grid.increment) || !std::isfinite(grid.start)) return best;
  const doc::Spread* spread = d.spread(q.spread);
  if (!spread) return best;
  const std::array<double, 3> moving = axis_triple(q.rect, Axis::y);
  const std::uint32_t mask = axis_mask(q, Axis::y);
  // 2.
  for (const doc::Page& page : spread->pages) {
    const geom::Rect pb = page.bounds();
    if (!spans_overlap(pb.x0, pb.x1, q.rect.x0, q.rect.x1)) continue;
    const double first = pb.y0 + grid.origin(page);
    offer_enabled(best, moving, mask, tol,
                  [&](double v) { return nearest_baseline(v, first, grid.increment, pb.y0, pb.y1); });
  }
  return best;
}

AxisHit first_on_axis(const engine::ToolContext& ctx, const SnapQuery& q, Axis axis, double tol) {
  return first_on_axis(Scene(ctx, q), axis, tol);
}

AxisHit first_on_axis(const Scene& scene, Axis axis, double tol) {
  const engine::ToolContext& ctx = scene.ctx;
  const SnapQuery& q = scene.query;
  const doc::Document& d = *ctx.document;
  const engine::SnapView& v = ctx.snap;
  // 1.
  if (v.snap_to_document_grid)
    if (Best b = pass_grid(d, scene.spread, q, axis, tol); b.found()) return b;
  // 2. A strictly nearer baseline beats a guide.
  if (v.snap_to_guides && v.guides) {
    if (Best g = pass_guides(d, scene.spread, q, axis, tol); g.found()) {
      if (axis == Axis::y) {
        Best b = pass_baseline(ctx, q, tol);
        if (b.found() && b.distance < g.distance) return b;
      }
      return g;
    }
  }
  // 3.
  if (v.smart_guides && (v.align_edges || v.align_centers))
    if (Best b = pass_alignment(scene, axis, tol); b.found()) return b;
  // 4.
  if (q.mode == Mode::move && v.smart_guides && v.smart_spacing)
    if (Best b = pass_spacing(scene, axis, tol); b.found()) return b;
  // 5.
  if ((q.mode == Mode::resize || q.mode == Mode::draw) && v.smart_guides && v.smart_dimensions)
    if (Best b = pass_dimensions(scene, axis, tol); b.found()) return b;
  // 6.
  if (v.snap_to_guides && axis == Axis::y) return pass_baseline(ctx, q, tol);
  return {};
}

}  // namespace vt::tools::snap
