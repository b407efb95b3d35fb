#include "doc/hit_test.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "doc/document.h"
#include "doc/hit_index.h"
#include "geom/hit.h"

namespace vt::doc {

namespace {

// The inverse written out so that a singular transform yields infinities and NaN, which no area or
// stroke test accepts.
geom::Point to_own(const geom::Affine& m, geom::Point p) {
  const double k = 1.0 / (m.a * m.d - m.b * m.c);
  return {k * (m.c * m.f - m.d * m.e) + k * (m.d * p.x - m.c * p.y),
          k * (m.b * m.e - m.a * m.f) + k * (m.a * p.y - m.b * p.x)};
}

bool area_counts(const Item& item) {
  if (!item.path.is_closed()) return false;
  if (!item.fill->is_none()) return true;
  if (item.graphic() != nullptr || item.is_text_frame()) return true;
  return std::holds_alternative<Content::Unassigned>(item.content.kind) && item.shape != Shape::path;
}

// Whether `q` lies farther than `reach` outside the box of every anchor and handle, which holds
// the outline: then neither its area nor its stroke band can be hit, and most items of a spread are
// turned down here without building their outline. NaN is never beyond.
bool beyond_reach(const geom::PathData& path, geom::Point q, double reach) {
  double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
  for (const auto& s : path.subpaths)
    for (const auto& a : s.anchors)
      for (const geom::Point& c : {a.point, a.in_handle, a.out_handle}) {
        // Comparisons pass a NaN over as fmin and fmax do, and stay inline.
        if (c.x < x0) x0 = c.x;
        if (c.y < y0) y0 = c.y;
        if (c.x > x1) x1 = c.x;
        if (c.y > y1) y1 = c.y;
      }
  if (!(x0 <= x1 && y0 <= y1)) return false;
  return q.x < x0 - reach || q.x > x1 + reach || q.y < y0 - reach || q.y > y1 + reach;
}

}  // namespace

bool item_hit(const Item& item, geom::Point p, double tolerance) {
  // 1. Into the item's own coordinates.
  const geom::Point q = to_own(item.xf, p);
  // 2. A group is hit through its members; a frame with items pasted inside is not a group; it is
  // hit by its own outline and fill, as its members are clipped to it.
  if (item.is_group()) {
    for (const auto& m : item.children())
      if (item_hit(*m, q, tolerance)) return true;
    return false;
  }
  const double w = std::isnan(item.stroke->weight) ? 1.0 : std::fmax(item.stroke->weight, 1.0);
  const TextFrame* tf = item.text_frame();
  const double t = tf != nullptr && tf->options.path ? tolerance + 12.0 : tolerance;
  if (beyond_reach(item.path, q, w / 2.0 + t)) return false;
  // 3. The area of a closed outline that shows something inside.
  const geom::BezPath outline = item.path.to_bezpath();
  if (area_counts(item) && geom::hit::fill_contains(outline, geom::FillRule::non_zero, q)) return true;
  // 4. Near the outline, whatever the stroke's paint.
  return geom::hit::stroke_contains(outline, w, t, q);
}

std::optional<ItemId> hit_descendant(const Item& item, const std::function<bool(const Item&)>& test, geom::Point p,
                                     double tolerance) {
  if (!item_hit(item, p, tolerance)) return std::nullopt;
  const geom::Point q = to_own(item.xf, p);
  const auto shown = item.shown_children();
  for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
    if (it->second->hidden) continue;
    if (auto r = hit_descendant(*it->second, test, q, tolerance)) return r;
  }
  return test(item) ? std::optional<ItemId>(item.id) : std::nullopt;
}

std::optional<ItemId> Document::hit_item(std::size_t spread_index, geom::Point p, double tolerance) const {
  if (spread_index >= spreads->size()) return std::nullopt;
  if (std::isfinite(p.x) && std::isfinite(p.y))
    if (const auto index = spread_hit_index((*spreads)[spread_index], tolerance)) {
      std::vector<std::uint32_t> near;
      index->candidates(p, near);
      return front_hit(*this, spread_index, &near, p, tolerance);
    }
  return front_hit(*this, spread_index, nullptr, p, tolerance);
}

// [SECTION] Ruler origin and zero point

std::optional<geom::Point> Document::clamp_zero_point(geom::Point p) const {
  // 1. Nothing for a point that is not finite.
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) return std::nullopt;
  // 2. The widest and the tallest spread of either kind.
  double w = 0.0;
  double h = 0.0;
  for (const SpreadRef& ref : spread_refs()) {
    const geom::Rect b = spread(ref)->bounds();
    w = std::fmax(w, b.x1 - b.x0);
    h = std::fmax(h, b.y1 - b.y0);
  }
  // 3. Margins that are negative or not finite count as 0.
  const auto margin = [](double m) { return std::isfinite(m) && m > 0.0 ? m : 0.0; };
  const double px = margin(settings.pasteboard[0]);
  const double py = margin(settings.pasteboard[1]);
  // 4. The horizontal limit takes the larger of the margin and the widest spread.
  const double lx = w + std::fmax(px, w);
  const double ly = h + py;
  // 5.
  return geom::Point{std::clamp(p.x, -lx, lx), std::clamp(p.y, -ly, ly)};
}

geom::Point Document::zero_point() const {
  return clamp_zero_point({settings.zero_point[0], settings.zero_point[1]}).value_or(geom::Point{});
}

std::optional<geom::Point> Document::ruler_base(SpreadRef ref, double x) const {
  const Spread* s = spread(ref);
  if (s == nullptr) return std::nullopt;
  const geom::Rect b = s->bounds();
  switch (settings.ruler_origin) {
    case RulerOrigin::spread:
      return geom::Point{b.x0, b.y0};
    case RulerOrigin::page: {
      const auto page = s->page_at_x(x);
      if (!page) return std::nullopt;
      return geom::Point{s->pages[*page].x, b.y0};
    }
    case RulerOrigin::spine:
      return geom::Point{s->spine_x(), b.y0};
  }
  return std::nullopt;
}

std::optional<geom::Point> Document::ruler_origin(SpreadRef ref, double x) const {
  auto base = ruler_base(ref, x);
  if (!base) return std::nullopt;
  const geom::Point z = zero_point();
  return geom::Point{base->x + z.x, base->y + z.y};
}

std::vector<RulerPiece> Document::ruler_pieces(SpreadRef ref) const {
  const Spread* s = spread(ref);
  if (s == nullptr) return {};
  constexpr double inf = std::numeric_limits<double>::infinity();
  const geom::Rect b = s->bounds();
  if (settings.ruler_origin == RulerOrigin::page && s->pages.size() >= 2) {
    std::vector<double> xs;
    for (const Page& p : s->pages) xs.push_back(p.x);
    std::stable_sort(xs.begin(), xs.end(), [](double l, double r) { return std::strong_order(l, r) < 0; });
    std::vector<RulerPiece> pieces;
    for (std::size_t i = 0; i < xs.size(); ++i)
      pieces.push_back({i == 0 ? -inf : xs[i], i + 1 == xs.size() ? inf : xs[i + 1], {xs[i], b.y0}});
    return pieces;
  }
  switch (settings.ruler_origin) {
    case RulerOrigin::spread:
      return {{-inf, inf, {b.x0, b.y0}}};
    case RulerOrigin::spine:
      return {{-inf, inf, {s->spine_x(), b.y0}}};
    case RulerOrigin::page:
      if (const auto page = s->page_at_x(0.0)) return {{-inf, inf, {s->pages[*page].x, b.y0}}};
      return {};
  }
  return {};
}

}  // namespace vt::doc
