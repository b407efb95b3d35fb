/*
 * Measures and edits the live corners of one selected rectangle. live_frame vets the selection and
 * copies its points, corners and own-to-canvas transform into a LiveFrame; the other methods work
 * on that copy alone. Radii and edge lengths are in own units, while diamonds, the switch and
 * pointer positions are on the canvas, so the methods convert between the two. dragged and cycled
 * hand back new corner sets without touching the document, and params packs such a set for the
 * command.
 */
#include "tools/corners/corners.h"

#include "base/json.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "doc/document.h"
#include "tools/context.h"

namespace vt::tools::corners {
namespace {

double distance(geom::Point a, geom::Point b) noexcept { return std::hypot(a.x - b.x, a.y - b.y); }

/// The zoom a screen length is divided by.
double zoom_of(double zoom) noexcept { return std::max(zoom, 1e-9); }

/// The shape a corner takes when it gets a radius without having a shape.
geom::CornerShape shaped(geom::CornerShape s) noexcept {
  // A radius on a corner of shape none would count as 0 in size(), so a dragged corner needs a
  // shape to show it.
  return s == geom::CornerShape::none ? geom::CornerShape::rounded : s;
}

// The cycle runs rounded, inverse rounded, inset, bevel, fancy and back to rounded. none enters at
// rounded, and no step leads to none.
geom::CornerShape next(geom::CornerShape s) noexcept {
  switch (s) {
    case geom::CornerShape::rounded: return geom::CornerShape::inverse_rounded;
    case geom::CornerShape::inverse_rounded: return geom::CornerShape::inset;
    case geom::CornerShape::inset: return geom::CornerShape::bevel;
    case geom::CornerShape::bevel: return geom::CornerShape::fancy;
    case geom::CornerShape::fancy:
    case geom::CornerShape::none: break;
  }
  return geom::CornerShape::rounded;
}

}  // namespace

std::optional<Edge> LiveFrame::edge(std::size_t i) const noexcept {
  // Corners pair up as 0 with 1 and 2 with 3, so the edges 1–2 and 3–0 carry no diamonds.
  static constexpr std::size_t k_towards[4] = {1, 0, 3, 2};
  if (i > 3) return std::nullopt;
  const geom::Point p = pts[i], q = pts[k_towards[i]];
  const double length = distance(p, q);
  // The negated comparison turns away a NaN length too. The division below relies on it.
  if (!(length > k_min_edge) || !std::isfinite(length)) return std::nullopt;
  return Edge{{(q.x - p.x) / length, (q.y - p.y) / length}, length};
}

double LiveFrame::shortest_edge() const noexcept {
  double shortest = std::numeric_limits<double>::infinity();
  for (std::size_t k = 0; k < 4; ++k) shortest = std::min(shortest, distance(pts[k], pts[(k + 1) % 4]));
  return shortest;
}

double LiveFrame::size(std::size_t i) const noexcept {
  if (i > 3 || corners.corners[i].is_none()) return 0.0;
  // The cap applies to the answer only; the stored size stays as it is.
  return std::min(corners.corners[i].size, std::max(shortest_edge() / 2.0, 0.0));
}

std::vector<geom::Point> LiveFrame::diamonds(double zoom) const {
  std::vector<geom::Point> out;
  out.reserve(4);
  for (std::size_t i = 0; i < 4; ++i) {
    const std::optional<Edge> e = edge(i);
    if (!e) continue;
    const geom::Point p = pts[i];
    // 1.-3. The radius along the edge, at least 12 px out and at most half way.
    const double unit = distance(xf.apply({p.x + e->dir.x, p.y + e->dir.y}), xf.apply(p));
    // unit is the canvas length of one own unit along this edge, which turns pixels into own
    // units: 12 px at zoom 1 under a scale of 2 is 6. A collapsed transform gives 0 instead of a
    // division by almost nothing.
    const double inset = unit > 1e-12 ? k_diamond_px / zoom_of(zoom) / unit : 0.0;
    // The half-way cap comes last and so wins: the two diamonds of an edge can meet but never pass
    // each other.
    const double d = std::min(std::max(size(i), inset), e->length / 2.0);
    out.push_back(xf.apply({p.x + e->dir.x * d, p.y + e->dir.y * d}));
  }
  return out;
}

std::optional<std::size_t> LiveFrame::diamond_at(geom::Point p, double zoom, double tolerance) const {
  const std::vector<geom::Point> all = diamonds(zoom);
  // diamonds() skips degenerate edges, so in a shorter list the positions would no longer be
  // corner numbers.
  if (all.size() != 4) return std::nullopt;
  std::optional<std::size_t> best;
  double nearest = 0.0;
  for (std::size_t i = 0; i < 4; ++i) {
    const double d = distance(all[i], p);
    if (!(d <= tolerance)) continue;
    if (!best || d < nearest) best = i, nearest = d;
  }
  return best;
}

geom::Point LiveFrame::widget(double zoom) const noexcept {
  double right = pts[0].x, top = pts[0].y;
  for (const geom::Point& q : pts) right = std::max(right, q.x), top = std::min(top, q.y);
  // b lies one own unit below a, which gives both the direction and the scale of "down" on the
  // canvas. The switch therefore follows a rotated frame.
  const geom::Point a = xf.apply({right, top}), b = xf.apply({right, top + 1.0});
  const double l = distance(a, b);
  if (!(l > 1e-12)) return a;
  const double reach = k_widget_px / zoom_of(zoom) / l;
  return {a.x + (b.x - a.x) * reach, a.y + (b.y - a.y) * reach};
}

std::optional<double> LiveFrame::drag_delta(std::size_t i, geom::Point start, geom::Point current) const noexcept {
  const std::optional<Edge> e = edge(i);
  if (!e || !xf.is_invertible() || !(std::fabs(xf.determinant()) >= k_min_determinant)) return std::nullopt;
  const geom::Affine back = xf.inverse();
  // Both points go back to own coordinates first, so the difference is in the radius's units
  // whatever the scale or rotation.
  const geom::Point s = back.apply(start), c = back.apply(current);
  const double delta = (c.x - s.x) * e->dir.x + (c.y - s.y) * e->dir.y;
  if (!std::isfinite(delta)) return std::nullopt;
  return delta;
}

geom::CornerOptions LiveFrame::dragged(std::size_t i, bool one, double r) const noexcept {
  const double most = std::max(shortest_edge() / 2.0, 0.0);
  // A radius that is not finite counts as 0. most is never negative, as clamp needs its lower
  // bound not above the upper.
  r = std::clamp(std::isfinite(r) ? r : 0.0, 0.0, most);
  geom::CornerOptions out = corners;
  for (std::size_t k = 0; k < 4; ++k) {
    if (one && k != i) continue;
    out.corners[k] = {shaped(out.corners[k].shape), r};
  }
  return out;
}

geom::CornerOptions LiveFrame::cycled(std::size_t i, bool all) const noexcept {
  // With all, the successor of corner i's shape goes to every corner, whatever shape each had.
  // Without it, an index past 3 matches no corner and nothing changes.
  const geom::CornerShape shape = i > 3 ? geom::CornerShape::rounded : next(corners.corners[i].shape);
  const double fallback = std::min(std::max(shortest_edge() / 2.0, 0.0), k_default_size);
  geom::CornerOptions out = corners;
  for (std::size_t k = 0; k < 4; ++k) {
    if (!all && k != i) continue;
    geom::Corner& c = out.corners[k];
    c = {shape, c.size > 0.0 ? c.size : fallback};
  }
  return out;
}

std::optional<LiveFrame> live_frame(const engine::ToolContext& ctx) {
  // 1.
  if (ctx.selection.items.size() != 1 || ctx.selection.text) return std::nullopt;
  // 2.
  const doc::Document& d = *ctx.document;
  const doc::Item* item = d.item(ctx.selection.items.front());
  if (!item || item->shape != doc::Shape::rectangle || !item->children().empty() || item->has_nested_items() ||
      item->locked)
    return std::nullopt;
  // An item whose layer is not in the list passes.
  for (const doc::Layer& layer : d.layers)
    if (layer.id == item->layer && layer.locked) return std::nullopt;
  // 3.
  if (item->path.subpaths.size() != 1) return std::nullopt;
  const geom::SubPath& sub = item->path.subpaths.front();
  if (!sub.closed || sub.anchors.size() != 4) return std::nullopt;
  LiveFrame f;
  for (std::size_t k = 0; k < 4; ++k) {
    // One handle makes a side curved, and the edge arithmetic assumes straight sides.
    if (sub.anchors[k].has_in() || sub.anchors[k].has_out()) return std::nullopt;
    f.pts[k] = sub.anchors[k].point;
  }
  // 4.
  const std::optional<geom::Affine> canvas = item_canvas_xf(ctx, item->id);
  if (!canvas) return std::nullopt;
  // The item's own transform applies first, then the way from its parent to the canvas.
  f.xf = *canvas * item->xf;
  const double det = f.xf.determinant();
  if (!std::isfinite(det) || !(std::fabs(det) >= k_min_determinant)) return std::nullopt;
  // 5.
  double shortest = std::numeric_limits<double>::infinity();
  // Sides are measured after the transform, point to point, so a rotated frame counts by its true
  // side lengths and not by its bounding box.
  for (std::size_t k = 0; k < 4; ++k) shortest = std::min(shortest, distance(f.xf.apply(f.pts[k]), f.xf.apply(f.pts[(k + 1) % 4])));
  if (!(shortest * ctx.zoom >= k_min_frame_px)) return std::nullopt;
  f.corners = item->corners;
  f.id = item->id;
  return f;
}

std::string_view shape_id(geom::CornerShape shape) noexcept {
  switch (shape) {
    case geom::CornerShape::none: return "none";
    case geom::CornerShape::rounded: return "rounded";
    case geom::CornerShape::inverse_rounded: return "inverseRounded";
    case geom::CornerShape::inset: return "inset";
    case geom::CornerShape::bevel: return "bevel";
    case geom::CornerShape::fancy: return "fancy";
  }
  // Reached only by a value outside the enumeration.
  return "none";
}

base::json::Value params(doc::ItemId id, const geom::CornerOptions& corners) {
  base::json::Value list = base::json::Value::array();
  for (const geom::Corner& c : corners.corners) list.push_back(base::json::Value{{"shape", std::string(shape_id(c.shape))}, {"size", c.size}});
  return base::json::Value{{"ids", base::json::Value::array({id.value})}, {"corners", std::move(list)}};
}

}  // namespace vt::tools::corners
