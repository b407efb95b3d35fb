// Equal dimensions and equal rotation angles: a length being drawn or resized matches the width or
// height of another object, a rotation matches another object's angle. Both walk groups to their
// leaves with one visited set and the depth limit.

#include <cmath>
#include <cstdio>

#include "doc/paint.h"
#include "geom/decompose.h"
#include "geom/units.h"
#include "tools/layout.h"
#include "tools/snap/snap.h"

namespace vt::tools::snap {
namespace {

// Refuses zero, negative, subnormal, infinite and NaN lengths, so a line or an empty box never
// becomes a size to match.
bool positive_normal(double v) noexcept { return v > 0.0 && std::isnormal(v); }

bool linear_finite(const geom::Affine& m) noexcept {
  return std::isfinite(m.a) && std::isfinite(m.b) && std::isfinite(m.c) && std::isfinite(m.d);
}

/// How far a leaf's stroke reaches beyond its path.
double stroke_reach(const doc::Item& item) {
  const doc::Stroke& s = item.stroke;
  if (s.is_none()) return 0.0;
  // A centred stroke of weight 4 reaches 2 beyond the path and an outside one 4; the remaining
  // alignment adds nothing.
  double reach = s.align == doc::StrokeAlign::center ? s.weight / 2.0
                 : s.align == doc::StrokeAlign::outside ? s.weight
                                                         : 0.0;
  // On an open path the larger reach wins, they are not added: a centred weight of 4 with an
  // extent of 10 gives max(2, 6) = 6.
  if (!item.path.is_closed()) reach = std::fmax(reach, s.extent() - s.weight);
  return reach;
}

}  // namespace

// Adds the width and height of each visible leaf under `item`, measured along the leaf's own axes
// and not as an upright bounding box: a 100 by 50 rectangle turned by 30° still offers 100 and 50.
// `visited` must be shared by the whole walk, as it is what stops an id from being counted twice.
void push_own_lengths(std::vector<double>& lengths, const Exclusion& exclusion, const doc::Item& item,
                      const geom::Affine& parent, int depth, bool excluded, Visited& visited) {
  // 2.
  if (depth >= k_max_group_depth) return;
  if (!visited.insert(item.id) || item.hidden) return;
  const geom::Affine combined = parent * item.xf;
  if (!combined.is_finite()) return;
  // Exclusion passes down: below an excluded group `out` stays true, so its leaves are walked and
  // marked as visited but add no length.
  const bool out = excluded || exclusion.excludes(item.id);
  // Only a group with children is skipped as a shape of its own; an empty one goes on and is
  // measured by its path like a leaf.
  if (item.is_group() && !item.children().empty()) {
    for (const auto& child : item.children())
      push_own_lengths(lengths, exclusion, *child, combined, depth + 1, out, visited);
    return;
  }
  if (out) return;
  const std::optional<geom::Rect> bounds = item.path.bounds();
  if (!bounds) return;
  const double reach = stroke_reach(item);
  // The stroke is added before scaling, so it grows with the item. The absolute values below keep
  // mirrored items, whose scale may be negative, usable.
  const geom::Rect wide = bounds->inflate(reach, reach);
  const geom::decompose::Decomposition d = geom::decompose::decompose(combined);
  lengths.push_back(std::fabs(wide.width() * d.scale_x));
  lengths.push_back(std::fabs(wide.height() * d.scale_y));
}

// Gives the line that shows the new size: along the `y1` side for a width, along the `x1` side for
// a height, taking the larger value if the box is inverted. `box` is the box before the change.
// With 10..50 and a change of 6, the high edge alone gives 10..56, the low edge alone 4..50, and
// both without the centre 7..53.
std::optional<Segment> dimension_segment(const geom::Rect& box, Axis axis, std::uint32_t mask,
                                         double change) noexcept {
  if (!std::isfinite(change) || !box.is_finite()) return std::nullopt;
  const std::array<double, 3> t = axis_triple(box, axis);
  double low = std::fmin(t[0], t[2]), high = std::fmax(t[0], t[2]);
  const bool lo = (mask & k_low) != 0, hi = (mask & k_high) != 0, mid = (mask & k_center) != 0;
  if (!lo) {
    high += change;
  } else if (!hi) {
    low -= change;
  } else if (mid) {
    high += change;
  } else {
    const double middle = (low + high) / 2.0;
    const double half = change / 2.0 + (high - low) / 2.0;
    low = middle - half;
    high = middle + half;
  }
  if (axis == Axis::x) {
    const double bottom = std::fmax(box.y0, box.y1);
    return Segment{{low, bottom}, {high, bottom}};
  }
  const double right = std::fmax(box.x0, box.x1);
  return Segment{{right, low}, {right, high}};
}

Best pass_dimensions(const Scene& scene, Axis axis, double tol) {
  Best best;
  const SnapQuery& q = scene.query;
  const std::optional<double> own = axis == Axis::x ? q.width : q.height;
  // A query without a size on this axis has nothing to compare, so the scene's lengths are not
  // even collected.
  if (!own || !std::isfinite(*own)) return best;
  // 1., 2.
  const std::vector<double>& lengths = scene.lengths();
  // 3.
  std::optional<double> matched;
  double nearest = 0.0;
  for (const double length : lengths) {
    if (!positive_normal(length)) continue;
    const double distance = std::fabs(length - *own);
    if (!(distance <= tol)) continue;
    // Strictly nearer only, so the first of equally near lengths stays: for 50 with a tolerance of
    // 3, 48 listed before 52 wins.
    if (matched && !(distance < nearest)) continue;
    matched = length;
    nearest = distance;
  }
  if (!matched) return best;
  // 4.
  const double change = *matched - *own;
  if (!std::isfinite(change)) return best;
  // 5.
  const std::uint32_t mask = mask_of(axis == Axis::x ? q.x_edges : q.y_edges);
  const bool lo = (mask & k_low) != 0, hi = (mask & k_high) != 0, mid = (mask & k_center) != 0;
  // Turns the change of length into an edge move. Growing by 6 moves a lone high edge by 6 and a
  // lone low edge by -6; with both edges and no centre each moves by 3, outward, as `nudge_edges`
  // applies it.
  const double delta = !lo ? change : !hi ? -change : !mid ? change / 2.0 : change;
  // 6., 7.
  best.kind = HitKind::line;
  best.delta = delta;
  // This is the edge's move, while the tolerance above was tested on the length; the two differ
  // when both edges share the change.
  best.distance = std::fabs(delta);
  best.target = *matched;
  best.size_change = change;
  best.label = geom::format_measure(*matched, scene.ctx.unit);
  best.dimension_segment = dimension_segment(q.rect, axis, mask, change);
  return best;
}

void push_rotations(std::vector<double>& rotations, const Exclusion& exclusion, const doc::Item& item,
                    const geom::Affine& parent, int depth, bool excluded, Visited& visited) {
  // 4.
  if (depth >= k_max_group_depth) return;
  if (!visited.insert(item.id) || item.hidden) return;
  const geom::Affine combined = parent * item.xf;
  const bool out = excluded || exclusion.excludes(item.id);
  // Unlike lengths, a group gives its own angle besides those of its children. Only the linear
  // part has to be finite here, as the offset has no bearing on the angle; the next test then
  // stops the descent if the offset is not.
  if (!out && linear_finite(combined)) rotations.push_back(geom::decompose::decompose(combined).rotation);
  if (!combined.is_finite()) return;
  for (const auto& child : item.children())
    push_rotations(rotations, exclusion, *child, combined, depth + 1, out, visited);
}

namespace {

void weigh_rotation(RotationBest& best, double r, double angle, double tol_degrees) {
  // Measures the shorter way round the circle: for 359 and 1 the remainder is 358, and the smaller
  // of 358 and 2 is 2. The tie rule is that of lengths, first come first kept.
  double d = std::fmod(angle - r, 360.0);
  if (d < 0.0) d += 360.0;
  const double distance = std::fmin(d, 360.0 - d);
  if (std::isfinite(distance) && distance <= tol_degrees && (!best.rotation || distance < best.distance)) {
    best.rotation = r;
    best.distance = distance;
  }
}

}  // namespace

std::string angle_label(double degrees) {
  const double whole = std::round(degrees);
  char text[64];
  // The test for zero turns a rounded -0.0 into 0.0, which would otherwise print as "-0°".
  if (std::fabs(degrees - whole) <= k_mark_epsilon) std::snprintf(text, sizeof text, "%.0f°", whole == 0.0 ? 0.0 : whole);
  else std::snprintf(text, sizeof text, "%.1f°", degrees);
  return text;
}

Snap match_rotation(const engine::ToolContext& ctx, const SnapQuery& q, double tol) {
  // 1.
  Snap out;
  if (!ctx.snap.smart_guides || !ctx.snap.smart_dimensions) return out;
  // The radius must be at least 1, which also keeps the division below away from zero.
  if (!q.angle || !std::isfinite(*q.angle) || !std::isfinite(q.radius) || !(q.radius >= 1.0)) return out;
  // 2. Farther from the centre, the same pixels span a finer angle.
  const double tol_degrees = std::atan(tol / q.radius) * 57.29577951308232;
  if (!std::isfinite(tol_degrees)) return out;
  // 3.
  const Scene scene(ctx, q);
  RotationBest best;
  for (const double r : scene.rotations()) weigh_rotation(best, r, *q.angle, tol_degrees);
  if (!best.rotation) return out;
  // 5.
  out.angle = best.rotation;
  const geom::Point at = layout_of(ctx).xf(q.spread).apply(q.anchor);
  if (std::isfinite(at.x) && std::isfinite(at.y)) out.overlays.emplace_back(engine::overlay::Label{at, angle_label(*best.rotation)});
  return out;
}

}  // namespace vt::tools::snap
