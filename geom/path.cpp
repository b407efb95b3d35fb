/*
 * Builds, edits, converts and measures paths held as anchors with absolute handles. Segments are
 * not stored: segment i is derived from two neighbouring anchors, wrapping round when the subpath
 * is closed. from_bezpath feeds path elements through Building, which collects one subpath at a
 * time and settles the anchor kinds as it finishes; to_bezpath goes the other way. Bounds and
 * nearest work from the anchors, while area goes through the Bézier form.
 */
#include "geom/path.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace vt::geom {

// [SECTION] Anchors

AnchorKind Anchor::kind_of(Point point, Point in_handle, Point out_handle) noexcept {
  Vec2 u = in_handle - point, v = out_handle - point;
  double lu = u.hypot(), lv = v.hypot();
  // 1. Both handles present; 2. collinear within the scaled tolerance; 3. pointing apart.
  if (!(lu > 1e-9) || !(lv > 1e-9)) return AnchorKind::corner;
  // For short handles the tolerance stays at 1e-6; for longer ones it grows with both lengths, so
  // handles of 10 and 20 allow a cross product up to 2e-4. Written as a negated comparison, it
  // also sends NaN to corner.
  if (!(std::abs(u.cross(v)) <= 1e-6 * std::fmax(lu, 1.0) * std::fmax(lv, 1.0))) return AnchorKind::corner;
  return u.dot(v) < 0.0 ? AnchorKind::smooth : AnchorKind::corner;
}

Anchor Anchor::with_handles(Point point, Point in_handle, Point out_handle) noexcept {
  return {point, in_handle, out_handle, kind_of(point, in_handle, out_handle)};
}

// [SECTION] Subpaths

SubPath SubPath::polyline(std::span<const Point> points, bool closed) {
  SubPath s;
  s.closed = closed;
  s.anchors.reserve(points.size());
  for (Point p : points) s.anchors.push_back(Anchor::corner(p));
  return s;
}

std::size_t SubPath::segment_count() const noexcept {
  std::size_t n = anchors.size();
  if (n < 2) return 0;
  return closed ? n : n - 1;
}

std::optional<CubicBez> SubPath::segment(std::size_t i) const noexcept {
  std::size_t n = anchors.size();
  if (n == 0) return std::nullopt;
  const Anchor& a = anchors[i % n];
  const Anchor& b = anchors[(i + 1) % n];
  return CubicBez{a.point, a.out_handle, b.in_handle, b.point};
}

std::optional<bool> SubPath::segment_is_line(std::size_t i) const noexcept {
  std::size_t n = anchors.size();
  if (n == 0) return std::nullopt;
  return !anchors[i % n].has_out() && !anchors[(i + 1) % n].has_in();
}

std::optional<std::size_t> SubPath::insert_anchor(std::size_t i, double t) {
  if (i >= segment_count() || !(t >= 0.0 && t <= 1.0)) return std::nullopt;
  std::size_t n = anchors.size();
  std::size_t ia = i, ib = (i + 1) % n;
  CubicBez seg = *segment(i);
  bool straight = *segment_is_line(i);
  auto [left, right] = seg.split(t);
  Anchor added;
  if (straight) {
    added = Anchor::corner(left.p3);
  } else {
    // Only the two handles facing the cut change, shrinking to those of the split halves. For the
    // closing segment i = n − 1, ib is 0 and the new anchor goes at the end of the list.
    anchors[ia].out_handle = left.p1;
    anchors[ib].in_handle = right.p2;
    added = {left.p3, left.p2, right.p1, AnchorKind::smooth};
  }
  anchors.insert(anchors.begin() + static_cast<std::ptrdiff_t>(i + 1), added);
  return i + 1;
}

void SubPath::reverse() noexcept {
  std::reverse(anchors.begin(), anchors.end());
  // Travelling the other way, the curve arrives where it used to leave.
  for (auto& a : anchors) std::swap(a.in_handle, a.out_handle);
}

double SubPath::area() const {
  BezPath b;
  to_bezpath_into(b);
  double a = 0.0;
  b.for_each_segment([&](const PathSeg& s) { a += s.signed_area(); });
  return a;
}

void SubPath::to_bezpath_into(BezPath& path) const {
  if (anchors.empty()) return;
  path.move_to(anchors.front().point);
  std::size_t n = anchors.size();
  if (n >= 2) {
    for (std::size_t i = 0, count = segment_count(); i < count; ++i) {
      const Anchor& a = anchors[i];
      const Anchor& b = anchors[(i + 1) % n];
      if (a.has_out() || b.has_in()) path.curve_to(a.out_handle, b.in_handle, b.point);
      else path.line_to(b.point);
    }
  }
  // With two or more anchors the loop has already drawn the segment back to the start, so three
  // closed anchors become four points; from_bezpath merges the last into the first again.
  if (closed) path.close_path();
}

// [SECTION] From Bézier form

namespace {

void set_kinds(SubPath& s) {
  for (auto& a : s.anchors) a.kind = Anchor::kind_of(a.point, a.in_handle, a.out_handle);
}

// The subpath under construction, if `open`. A plain value with a flag rather than an optional:
// GCC 12 cannot follow an optional's payload through the moves below and warns of it as unset.
struct Building {
  SubPath sub;
  bool open = false;

  void start(Anchor first) {
    sub = SubPath{};
    sub.anchors.push_back(first);
    open = true;
  }
  void curve(Point start_at, Point c1, Point c2, Point end) {
    if (!open) {
      // At the beginning, or after a close, no subpath is open, so one begins at the pen position
      // with c1 as its out-handle.
      start({start_at, start_at, c1, AnchorKind::corner});
    } else {
      sub.anchors.back().out_handle = c1;
    }
    sub.anchors.push_back({end, c2, end, AnchorKind::corner});
  }
  // Moves the subpath into `out` (when it has anchors), open or closed.
  void finish(PathData& out, bool closed) {
    // An anchor's two handles can come from different elements, so its kind can be judged only
    // once the subpath is complete.
    set_kinds(sub);
    sub.closed = closed;
    if (closed || !sub.anchors.empty()) out.subpaths.push_back(std::move(sub));
    sub = SubPath{};
    open = false;
  }
  void finish_open(PathData& out) {
    if (open) finish(out, false);
  }
};

}  // namespace

// Borrows Building's curve step by moving the subpath in and back out. Kinds are not recomputed
// here; the appended anchors are marked corner.
void push_curve(std::optional<SubPath>& current, Point start, Point c1, Point c2, Point end) {
  Building b;
  if (current) {
    b.sub = std::move(*current);
    b.open = true;
  }
  b.curve(start, c1, c2, end);
  current = std::move(b.sub);
}

PathData PathData::from_bezpath(const BezPath& path) {
  PathData out;
  Building current;
  Point cur{};
  for (const auto& el : path.elements()) {
    switch (el.kind) {
      case PathElKind::move_to:  // 1
        current.finish_open(out);
        current.start(Anchor::corner(el.p[0]));
        cur = el.p[0];
        break;
      case PathElKind::line_to:  // 2
        if (!current.open) current.start(Anchor::corner(cur));
        current.sub.anchors.push_back(Anchor::corner(el.p[0]));
        cur = el.p[0];
        break;
      case PathElKind::quad_to: {  // 3
        constexpr double k = 0.6666666666666666;
        Point q = el.p[0], p = el.p[1];
        // Raising the degree puts each cubic handle two thirds of the way from its end to the
        // quadratic's control point: (0,0), (3,3), (6,0) gives the handles (2,2) and (4,2).
        current.curve(cur, cur + (q - cur) * k, p + (q - p) * k, p);
        cur = p;
        break;
      }
      case PathElKind::curve_to:  // 4
        current.curve(cur, el.p[0], el.p[1], el.p[2]);
        cur = el.p[2];
        break;
      case PathElKind::close_path:  // 5
        if (!current.open) break;
        if (SubPath& s = current.sub;
            s.anchors.size() >= 2 && s.anchors.back().point.distance(s.anchors.front().point) < 0.0000001) {
          // The repeated end point holds the in-handle of the closing curve, which moves to the
          // first anchor before that point is dropped.
          s.anchors.front().in_handle = s.anchors.back().in_handle;
          s.anchors.pop_back();
        }
        // Read before finish moves the subpath away. Drawing that follows a close without a
        // move_to starts from this point.
        cur = current.sub.anchors.front().point;
        current.finish(out, true);
        break;
    }
  }
  current.finish_open(out);  // 6
  return out;
}

// [SECTION] Paths

BezPath PathData::to_bezpath() const {
  BezPath b;
  for (const auto& s : subpaths) s.to_bezpath_into(b);
  return b;
}

void PathData::transform(const Affine& m) {
  for (auto& s : subpaths)
    for (auto& a : s.anchors) a = a.transform(m);
}

PathData PathData::transformed(const Affine& m) const {
  PathData out = *this;
  out.transform(m);
  return out;
}

namespace {

// A handle lying exactly on its point is absent without measuring the distance.
bool out_present(const Anchor& a) noexcept { return a.out_handle != a.point && a.has_out(); }
bool in_present(const Anchor& a) noexcept { return a.in_handle != a.point && a.has_in(); }

// Straight from the anchors, each seen through `map` once: the Bézier form would allocate on
// every call, and exporting, hit-testing and the selection summary ask for bounds once per item.
template <class Map>
std::optional<Rect> bounds_of(const PathData& path, Map map) {
  std::optional<Rect> box;
  auto add = [&](Rect b) { box = box ? box->union_with(b) : b; };
  for (const auto& s : path.subpaths) {
    const std::size_t n = s.anchors.size();
    // Lone anchors are left out as soon as a segment exists somewhere; they count only in the
    // fallback below.
    if (n < 2) continue;
    const Anchor first = map(s.anchors[0]);
    Anchor a = first;
    for (std::size_t i = 0, count = s.segment_count(); i < count; ++i) {
      const Anchor b = i + 1 < n ? map(s.anchors[i + 1]) : first;
      if (out_present(a) || in_present(b)) add(CubicBez{a.point, a.out_handle, b.in_handle, b.point}.bounding_box());
      else add(Rect::from_points(a.point, b.point));
      a = b;
    }
  }
  if (box) return box;
  // No segment anywhere: the box of the lone anchors (one anchor gives its zero-size box).
  std::optional<Rect> r;
  for (const auto& s : path.subpaths)
    for (const auto& anchor : s.anchors) {
      const Point p = map(anchor).point;
      r = r ? r->union_point(p) : Rect::from_point(p);
    }
  return r;
}

}  // namespace

std::optional<Rect> PathData::bounds() const {
  return bounds_of(*this, [](const Anchor& a) -> const Anchor& { return a; });
}

std::optional<Rect> PathData::bounds_under(const Affine& m) const {
  // An affine map of the control points gives the mapped curve itself, so the box stays tight,
  // whereas mapping a finished box would generally give a looser one.
  return bounds_of(*this, [&](const Anchor& a) { return a.transform(m); });
}

std::optional<PathNearest> PathData::nearest(Point p) const {
  std::optional<PathNearest> best;
  for (std::size_t si = 0; si < subpaths.size(); ++si) {
    const SubPath& s = subpaths[si];
    if (s.anchors.size() < 2) continue;
    for (std::size_t i = 0, n = s.segment_count(); i < n; ++i) {
      CubicBez c = *s.segment(i);
      Nearest near = c.nearest(p, 0.000001);
      double d = std::sqrt(near.distance_sq);
      if (!best || d < best->distance) best = PathNearest{c.eval(near.t), si, i, near.t, d};
    }
  }
  return best;
}

bool PathData::is_empty() const noexcept {
  // Subpaths without anchors do not count, so a path can be empty while its list of subpaths is
  // not.
  for (const auto& s : subpaths)
    if (!s.anchors.empty()) return false;
  return true;
}

bool PathData::is_closed() const noexcept {
  // Without this check an empty path would pass through the loop and be reported as closed.
  if (subpaths.empty()) return false;
  for (const auto& s : subpaths)
    if (!s.closed) return false;
  return true;
}

std::size_t PathData::anchor_count() const noexcept {
  std::size_t n = 0;
  for (const auto& s : subpaths) n += s.anchors.size();
  return n;
}

std::vector<Anchor> PathData::anchors() const {
  std::vector<Anchor> out;
  out.reserve(anchor_count());
  for (const auto& s : subpaths) out.insert(out.end(), s.anchors.begin(), s.anchors.end());
  return out;
}

Anchor* PathData::anchor_mut(std::size_t subpath, std::size_t anchor) {
  // The anchor count is read through as_const, so non-const indexing into the shared list happens
  // only once both indices are known to be in range.
  if (subpath >= subpaths.size() || anchor >= std::as_const(subpaths)[subpath].anchors.size()) return nullptr;
  // Points into the vector, so inserting or removing anchors may leave it dangling.
  return &subpaths[subpath].anchors[anchor];
}

}  // namespace vt::geom
