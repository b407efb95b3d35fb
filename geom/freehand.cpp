/*
 * Turns freehand traces into anchors with curve handles, and cuts, erases or refits stretches of
 * existing subpaths. A trace goes through fit, which drops repeats, thins the points with simplify
 * and derives handles from neighbouring points. The editing half orders its two positions, cuts
 * the subpath with prefix and suffix, splices the pieces where needed, then recomputes kinds and
 * merges coincident anchors. smooth links the two halves by sampling a stretch and passing the
 * samples to fit.
 */
#include "geom/freehand.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vt::geom {

// [SECTION] Fitting

std::vector<Point> freehand::simplify(std::span<const Point> pts, double epsilon) {
  if (pts.size() < 3) return {pts.begin(), pts.end()};
  std::vector<bool> keep(pts.size(), false);
  keep.front() = keep.back() = true;
  // Index ranges still to check, both ends already kept. An explicit stack replaces recursion, so
  // a long trace cannot exhaust the call stack.
  std::vector<std::pair<std::size_t, std::size_t>> stack{{0, pts.size() - 1}};
  while (!stack.empty()) {
    auto [a, b] = stack.back();
    stack.pop_back();
    if (b - a < 2) continue;
    Point pa = pts[a], pb = pts[b];
    Vec2 chord = pb - pa;
    double len = chord.hypot();
    double best = -1.0;
    std::size_t at = a + 1;
    for (std::size_t i = a + 1; i < b; ++i) {
      // The cross product over the chord's length is the perpendicular distance to its line. When
      // the ends coincide, as in a loop, there is no line and the distance to the first end is
      // used. For the chord (0,0) to (4,0) and the point (1,2) this is |1·0 − 2·4| / 4 = 2.
      double d = len >= 1e-9 ? std::abs((pts[i] - pa).cross(chord)) / len : pts[i].distance(pa);
      if (d > best) {
        best = d;
        at = i;
      }
    }
    if (best > epsilon) {
      keep[at] = true;
      stack.push_back({a, at});
      stack.push_back({at, b});
    }
  }
  std::vector<Point> out;
  for (std::size_t i = 0; i < pts.size(); ++i)
    if (keep[i]) out.push_back(pts[i]);
  return out;
}

std::vector<Anchor> freehand::fit(std::span<const Point> points, bool closed, double tolerance) {
  // 1. Repeats.
  std::vector<Point> pts;
  for (Point p : points)
    if (pts.empty() || p.distance(pts.back()) > 1e-6) pts.push_back(p);
  // 2. Simplify.
  if (pts.size() >= 3) pts = simplify(pts, std::isnan(tolerance) ? 0.001 : std::fmax(tolerance, 0.001));
  // 3. A closed trace returning near its start.
  if (closed && pts.size() >= 3 && pts.back().distance(pts.front()) < 4.0 * tolerance) pts.pop_back();
  std::vector<Anchor> out;
  // 4. Too few points for handles.
  if (pts.size() < 2) {
    for (Point p : pts) out.push_back(Anchor::corner(p));
    return out;
  }
  // 5. Catmull–Rom handles.
  std::size_t n = pts.size();
  for (std::size_t i = 0; i < n; ++i) {
    bool has_prev = closed || i > 0, has_next = closed || i + 1 < n;
    Point p = pts[i];
    if (!has_prev || !has_next) {
      out.push_back(Anchor::corner(p));
      continue;
    }
    // Adding n before subtracting 1 keeps the unsigned index from wrapping below zero at i = 0.
    Point a = pts[(i + n - 1) % n], b = pts[(i + 1) % n];
    // A sixth of the vector between the neighbours is the uniform Catmull–Rom handle; weighting it
    // by the spacing on each side keeps the handle short towards a near neighbour. With a, p, b at
    // x = 0, 1, 4, h is 2/3, the in-handle is 1/3 long and the out-handle 1 long.
    Vec2 h = (b - a) / 6.0;
    double dp = p.distance(a), dn = b.distance(p), s = dp + dn;
    Point in = s > 1e-9 ? p - h * (2.0 * dp / s) : p - h;
    Point out_h = s > 1e-9 ? p + h * (2.0 * dn / s) : p + h;
    out.push_back({p, in, out_h, AnchorKind::smooth});
  }
  return out;
}

// [SECTION] Editing stretches

namespace edit_path {
namespace {

void remake(std::vector<Anchor>& anchors) {
  for (auto& a : anchors) a = Anchor::with_handles(a.point, a.in_handle, a.out_handle);
}

double position(PathPos p) { return static_cast<double>(p.segment) + p.t; }

bool on_segments(const SubPath& sub, PathPos p) {
  return p.segment < sub.segment_count() && p.t >= 0.0 && p.t <= 1.0;
}

// The two positions, first one first.
std::pair<PathPos, PathPos> ordered(PathPos a, PathPos b) {
  return position(b) < position(a) ? std::pair{b, a} : std::pair{a, b};
}

// The closing segment n − 1 ends on anchor 0; repeating that anchor at index n lets prefix and
// suffix treat the list as open.
std::vector<Anchor> with_closing_copy(const SubPath& sub) {
  std::vector<Anchor> list = sub.anchors;
  if (sub.closed && !list.empty()) list.push_back(list.front());
  return list;
}

}  // namespace

double length(std::span<const Anchor> anchors) {
  double len = 0.0;
  for (std::size_t i = 1; i < anchors.size(); ++i) len += anchors[i - 1].point.distance(anchors[i].point);
  return len;
}

std::vector<Anchor> prefix(const SubPath& sub, std::span<const Anchor> anchors, std::size_t n, double t) {
  auto seg = sub.segment(n);
  if (!seg || n >= anchors.size()) return {};
  CubicBez q = seg->subsegment(0.0, t);
  std::vector<Anchor> out(anchors.begin(), anchors.begin() + static_cast<std::ptrdiff_t>(n + 1));
  // Subdividing shortens the last whole anchor's out-handle. The cut gets the in-handle q.p2 and
  // no out-handle, which a caller joining more anchors fills in.
  out.back().out_handle = q.p1;
  out.push_back(Anchor::with_handles(q.p3, q.p2, q.p3));
  return out;
}

std::vector<Anchor> suffix(const SubPath& sub, std::span<const Anchor> anchors, std::size_t n, double t) {
  auto seg = sub.segment(n);
  if (!seg || n + 1 >= anchors.size()) return {};
  CubicBez q = seg->subsegment(t, 1.0);
  std::vector<Anchor> out{Anchor::with_handles(q.p0, q.p0, q.p1)};
  out.insert(out.end(), anchors.begin() + static_cast<std::ptrdiff_t>(n + 1), anchors.end());
  out[1].in_handle = q.p2;
  return out;
}

void tidy(std::vector<Anchor>& anchors) {
  std::vector<Anchor> kept;
  for (const auto& a : anchors) {
    if (!kept.empty() && a.point.distance(kept.back().point) <= 1e-6) {
      kept.back().out_handle = a.out_handle;
      continue;
    }
    kept.push_back(a);
  }
  anchors = std::move(kept);
}

std::vector<SubPath> erase(const SubPath& sub, PathPos a, PathPos b) {
  if (!on_segments(sub, a) || !on_segments(sub, b)) return {sub};
  auto [s, e] = ordered(a, b);
  std::vector<SubPath> out;
  if (!sub.closed) {
    for (auto piece : {prefix(sub, sub.anchors, s.segment, s.t), suffix(sub, sub.anchors, e.segment, e.t)}) {
      remake(piece);
      tidy(piece);
      if (piece.size() >= 2 && length(piece) > 0.001) out.push_back(SubPath{std::move(piece), false});
    }
    return out;
  }
  auto list = with_closing_copy(sub);
  auto tail = suffix(sub, list, e.segment, e.t);
  auto head = prefix(sub, list, s.segment, s.t);
  if (!tail.empty() && !head.empty()) {
    // tail ends on the copy of anchor 0 and head starts with anchor 0. Head's out-handle is the
    // one to keep, because prefix shortens it when s lies on segment 0. With four anchors, erasing
    // (1, 0.5) to (2, 0.5) leaves cut, 3, 0, 1, cut: one open subpath.
    tail.back().out_handle = head.front().out_handle;
    tail.insert(tail.end(), head.begin() + 1, head.end());
  }
  remake(tail);
  tidy(tail);
  if (tail.size() >= 2) out.push_back(SubPath{std::move(tail), false});
  return out;
}

SubPath smooth(const SubPath& sub, PathPos a, PathPos b, double tolerance) {
  if (!on_segments(sub, a) || !on_segments(sub, b)) return sub;
  auto [s, e] = ordered(a, b);
  double u = position(s), span = position(e) - u;
  // 1. Samples along the stretch.
  std::vector<Point> samples;
  double last = static_cast<double>(sub.segment_count() - 1);
  for (int k = 0; k <= 64; ++k) {
    double pos = u + span * k / 64.0;
    // With three segments the end position 3.0 floors to 3, is clamped to segment 2 and is
    // evaluated at t = 1.
    double seg = std::clamp(std::floor(pos), 0.0, last);
    samples.push_back(sub.segment(static_cast<std::size_t>(seg))->eval(std::clamp(pos - seg, 0.0, 1.0)));
  }
  // 2–3. Fit.
  auto fitted = freehand::fit(samples, false, 2.0 * std::fmax(tolerance, 0.5));
  if (fitted.size() < 2) return sub;
  // 4. Prefix, fitted stretch, suffix.
  auto list = with_closing_copy(sub);
  auto head = prefix(sub, list, s.segment, s.t);
  auto tail = suffix(sub, list, e.segment, e.t);
  if (head.empty() || tail.empty()) return sub;
  std::vector<Anchor> result = head;
  result.back().out_handle = fitted.front().out_handle;
  result.insert(result.end(), fitted.begin() + 1, fitted.end());
  result.back().out_handle = tail.front().out_handle;
  result.insert(result.end(), tail.begin() + 1, tail.end());
  // 5. Kinds and tidying.
  remake(result);
  tidy(result);
  // 6. A closed subpath ending on its start.
  if (sub.closed && result.size() >= 3 && result.back().point.distance(result.front().point) <= 1e-6) {
    // The closing copy carries the in-handle that suffix shortens when e lies on the closing
    // segment, while the front still has the old one, so it is copied before the pop.
    result.front().in_handle = result.back().in_handle;
    result.pop_back();
  }
  // 7. Corners with both handles out get their kind again.
  for (auto& an : result)
    if (an.kind == AnchorKind::corner && an.has_in() && an.has_out()) an = Anchor::with_handles(an.point, an.in_handle, an.out_handle);
  // 8.
  return SubPath{std::move(result), sub.closed};
}

}  // namespace edit_path

}  // namespace vt::geom
