#include "compose/outline.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vt::compose::outline {
namespace {

// Sample heights closer than this are one.
constexpr double k_merge = 1e-9;

struct Flat {
  std::vector<Segment> segments;
  bool too_fine = false;
};

// Closed subpaths of at least three points only; open ones bound no area text could keep to.
Flat flatten_closed(const geom::BezPath& path, double tolerance) {
  Flat out;
  std::vector<geom::Point> points;
  std::size_t collected = 0;
  auto finish = [&](bool closed) {
    if (closed && points.size() >= 3) {
      for (std::size_t i = 0; i + 1 < points.size(); ++i) out.segments.push_back({points[i], points[i + 1]});
      out.segments.push_back({points.back(), points.front()});
      collected += points.size();
    }
    points.clear();
  };
  geom::flatten(path, tolerance, [&](const geom::PathEl& el) {
    if (out.too_fine) return;
    switch (el.kind) {
      case geom::PathElKind::move_to:
        finish(false);
        points.push_back(el.p[0]);
        break;
      case geom::PathElKind::line_to:
        points.push_back(el.p[0]);
        break;
      case geom::PathElKind::close_path: {
        // A close leaves the subpath's start as the current point for lines that follow it.
        const std::optional<geom::Point> start = points.empty() ? std::nullopt : std::optional(points.front());
        finish(true);
        if (start) points.push_back(*start);
        break;
      }
      default:
        break;
    }
    if (collected + points.size() + out.segments.size() > k_max_elements) out.too_fine = true;
  });
  if (!out.too_fine) finish(false);
  return out;
}

bool all_finite(const std::vector<Segment>& segs) {
  return std::ranges::all_of(segs, [](const Segment& s) {
    return std::isfinite(s.a.x) && std::isfinite(s.a.y) && std::isfinite(s.b.x) && std::isfinite(s.b.y);
  });
}

bool is_plain_rectangle(const std::vector<Segment>& segs) {
  double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
  for (const Segment& s : segs) {
    for (const geom::Point& p : {s.a, s.b}) {
      x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
  }
  const double eps = 1e-6 * std::max({x1 - x0, y1 - y0, 1.0});
  auto on_edge = [&](const geom::Point& p) {
    return std::abs(p.x - x0) < eps || std::abs(p.x - x1) < eps || std::abs(p.y - y0) < eps ||
           std::abs(p.y - y1) < eps;
  };
  return std::ranges::all_of(segs, [&](const Segment& s) {
    const bool axis = std::abs(s.b.x - s.a.x) < eps || std::abs(s.b.y - s.a.y) < eps;
    return axis && on_edge(s.a) && on_edge(s.b);
  });
}

// Both lists ordered and disjoint; keeps the non-empty pairwise overlaps in order.
std::vector<Interval> intersect(const std::vector<Interval>& a, const std::vector<Interval>& b) {
  std::vector<Interval> out;
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const double l = std::max(a[i].left, b[j].left), r = std::min(a[i].right, b[j].right);
    if (r > l) out.push_back({l, r});
    if (a[i].right < b[j].right) ++i;
    else ++j;
  }
  return out;
}

struct Crossing {
  double x;
  int winding;
  // Where the crossing stands at the two ends of a stretch (equal to x on a single line).
  double x_top;
  double x_bottom;
};

// Non-zero winding: an interval opens where the running count leaves 0 and closes where it
// returns. Each end keeps to the inner of its crossing's two limits, less the shrink at that limit.
std::vector<Interval> inside(std::vector<Crossing>& cs, double shrink_top, double shrink_bottom) {
  std::ranges::sort(cs, {}, &Crossing::x);
  std::vector<Interval> out;
  int wind = 0;
  const Crossing* open = nullptr;
  for (const Crossing& c : cs) {
    const int before = wind;
    wind += c.winding;
    if (before == 0 && wind != 0) {
      open = &c;
    } else if (before != 0 && wind == 0 && open != nullptr) {
      if (c.x > open->x) {
        const double l = std::max(open->x_top + shrink_top, open->x_bottom + shrink_bottom);
        const double r = std::min(c.x_top - shrink_top, c.x_bottom - shrink_bottom);
        if (r > l) out.push_back({l, r});
      }
      open = nullptr;
    }
  }
  return out;
}

double x_at(const Segment& s, double y) {
  const double t = std::clamp((y - s.a.y) / (s.b.y - s.a.y), 0.0, 1.0);
  return s.a.x + t * (s.b.x - s.a.x);
}

}  // namespace

std::optional<FrameOutline> FrameOutline::make(const geom::BezPath& path, double inset) {
  const std::optional<geom::Rect> box = path.bounding_box();
  if (!box) return std::nullopt;
  const double extent = std::max(box->width(), box->height());
  if (!std::isfinite(extent)) return std::nullopt;
  double tolerance = std::max(extent * 1e-6, 0.1);
  Flat flat = flatten_closed(path, tolerance);
  while (flat.too_fine || flat.segments.size() > k_max_segments) {
    tolerance *= 4;
    if (tolerance > k_max_tolerance) return std::nullopt;
    flat = flatten_closed(path, tolerance);
  }
  if (flat.segments.empty() || !all_finite(flat.segments) || is_plain_rectangle(flat.segments)) return std::nullopt;
  return FrameOutline{std::move(flat.segments), std::isfinite(inset) && inset > 0 ? inset : 0.0};
}

FrameOutline FrameOutline::transformed(const geom::Affine& m) const {
  FrameOutline out{{}, inset};
  out.segments.reserve(segments.size());
  for (const Segment& s : segments) out.segments.push_back({m.apply(s.a), m.apply(s.b)});
  return out;
}

std::vector<Interval> FrameOutline::intervals(double x0, double x1, double top, double bottom) const {
  if (!std::isfinite(x0) || !std::isfinite(x1) || !std::isfinite(top) || !std::isfinite(bottom) || top > bottom) return {};
  const double o = inset;
  const double lo = top - o, hi = bottom + o;
  std::vector<const Segment*> used;
  std::vector<double> ys{top, bottom};
  for (const Segment& s : segments) {
    if (std::max(s.a.y, s.b.y) >= lo && std::min(s.a.y, s.b.y) <= hi) {
      used.push_back(&s);
      if (s.a.y > lo && s.a.y < hi) ys.push_back(s.a.y);
    }
  }
  if (o > 0) {
    for (int k = 0; k <= 6; ++k) {
      ys.push_back(top - o + k * o / 6);
      ys.push_back(bottom + k * o / 6);
    }
  }
  std::ranges::sort(ys);
  std::vector<double> kept;
  for (double y : ys) {
    if (kept.empty() || y - kept.back() >= k_merge) kept.push_back(y);
  }
  std::vector<double> samples;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) samples.push_back(0.5 * (kept[i - 1] + kept[i]));
    samples.push_back(kept[i]);
  }
  auto shrink = [&](double y) {
    const double d = y < top ? top - y : y > bottom ? y - bottom : 0.0;
    return std::sqrt(std::max(o * o - d * d, 0.0));
  };

  std::vector<Interval> result{{x0, x1}};
  std::vector<Crossing> cs;
  if (samples.size() == 1) {
    // A band of no height: the crossings of the one line through it.
    const double y = samples[0];
    for (const Segment* s : used) {
      if ((y >= s->a.y) == (y >= s->b.y)) continue;
      const double x = s->a.x + (y - s->a.y) / (s->b.y - s->a.y) * (s->b.x - s->a.x);
      if (std::isfinite(x)) cs.push_back({x, s->a.y < s->b.y ? 1 : -1, x, x});
    }
    return intersect(result, inside(cs, shrink(y), shrink(y)));
  }
  // Each stretch between neighbouring samples holds no vertex, so the segments spanning it keep
  // their order across it and the free x is bounded by their limits at its two ends. A line
  // through a vertex alone would see two intervals meeting there as one. A vertex within the
  // samples' merging distance of a stretch's end counts as standing at that end.
  for (std::size_t i = 0; i + 1 < samples.size(); ++i) {
    const double ya = samples[i], yb = samples[i + 1], ym = 0.5 * (ya + yb);
    cs.clear();
    for (const Segment* s : used) {
      if (s->a.y == s->b.y || std::min(s->a.y, s->b.y) > ya + k_merge || std::max(s->a.y, s->b.y) < yb - k_merge)
        continue;
      const double xm = x_at(*s, ym);
      if (std::isfinite(xm)) cs.push_back({xm, s->a.y < s->b.y ? 1 : -1, x_at(*s, ya), x_at(*s, yb)});
    }
    result = intersect(result, inside(cs, shrink(ya), shrink(yb)));
    if (result.empty()) return result;
  }
  return result;
}

}  // namespace vt::compose::outline
