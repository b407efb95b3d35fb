#include "render/raster_outline.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <span>
#include <vector>

namespace vt::render {
namespace {

using geom::BezPath;
using geom::Cap;
using geom::Join;
using geom::PathElKind;
using geom::Point;
using geom::Vec2;

Vec2 rotated(Vec2 v, double c, double s) { return {v.x * c - v.y * s, v.x * s + v.y * c}; }

class Outliner {
 public:
  Outliner(const geom::StrokeStyle& style, double tolerance, BezPath& out)
      : style_(style), hw_(style.width / 2), out_(out) {
    // A chord of the pen's circle turning by `step_` stays within the tolerance of the arc.
    const double c = 1 - tolerance / hw_;
    step_ = c > 0 ? std::min(2 * std::acos(c), std::numbers::pi / 2) : std::numbers::pi / 2;
    // Below this turn the two outer offset lines meet within the tolerance of a round join:
    // hw / cos(θ/2) − hw ≤ tolerance, as a bound on cos θ.
    const double k = hw_ / (hw_ + tolerance);
    gentle_dot_ = 2 * k * k - 1;
  }

  void subpath(std::span<const Point> pts, bool closed) {
    if (closed && pts.size() > 1 && pts.back().coincides(pts.front())) pts = pts.first(pts.size() - 1);
    if (pts.size() == 1) return dot(pts.front(), {});
    const std::size_t n = pts.size(), segs = closed ? n : n - 1;
    tangents_.resize(segs);
    lengths_.resize(segs);
    for (std::size_t i = 0; i < segs; ++i) {
      const Vec2 d = pts[(i + 1) % n] - pts[i];
      lengths_[i] = d.hypot();
      tangents_[i] = d / lengths_[i];
    }
    left_.clear();
    right_.clear();
    if (closed) {
      for (std::size_t i = 0; i < n; ++i) join(pts[i], (i + segs - 1) % segs, i);
      contour(left_.begin(), left_.end());
      contour(right_.rbegin(), right_.rend());
      return;
    }
    const Vec2 n0 = tangents_.front().turn_90(), ne = tangents_.back().turn_90();
    left_.push_back(pts.front() + n0 * hw_);
    right_.push_back(pts.front() - n0 * hw_);
    for (std::size_t i = 1; i + 1 < n; ++i) join(pts[i], i - 1, i);
    left_.push_back(pts.back() + ne * hw_);
    right_.push_back(pts.back() - ne * hw_);
    // One contour: out along the left, round the end cap, back along the right, round the start.
    cap(left_, pts.back(), ne, tangents_.back(), style_.end_cap);
    left_.insert(left_.end(), right_.rbegin(), right_.rend());
    cap(left_, pts.front(), -n0, -tangents_.front(), style_.start_cap);
    contour(left_.begin(), left_.end());
  }

  // A square dot is turned to `t` (a dash of no length along the path), or square to the axes.
  void dot(Point p, Vec2 t) {
    const Cap c = style_.start_cap;
    if (c == Cap::butt) return;
    std::vector<Point> ring;
    if (c == Cap::square) {
      const Vec2 d = t.hypot2() > 0 ? t * hw_ : Vec2{hw_, 0}, n = d.turn_90();
      ring = {p - d - n, p + d - n, p + d + n, p - d + n};
    } else {
      ring.push_back(p + Vec2{hw_, 0});
      arc(ring, p, {1, 0}, 2 * std::numbers::pi);
    }
    contour(ring.begin(), ring.end());
  }

 private:
  template <class It>
  void contour(It first, It last) {
    if (first == last) return;
    out_.move_to(*first);
    for (++first; first != last; ++first) out_.line_to(*first);
    out_.close_path();
  }

  // The points strictly inside the arc about `c` from `c + from·hw` turning by `sweep`.
  void arc(std::vector<Point>& side, Point c, Vec2 from, double sweep) {
    const int steps = static_cast<int>(std::ceil(std::abs(sweep) / step_));
    const double d = sweep / steps, cs = std::cos(d), sn = std::sin(d);
    Vec2 v = from;
    for (int k = 1; k < steps; ++k) {
      v = rotated(v, cs, sn);
      side.push_back(c + v * hw_);
    }
  }

  // From `p + m·hw` (already on the side) to `p − m·hw`, bulging along `d`.
  void cap(std::vector<Point>& side, Point p, Vec2 m, Vec2 d, Cap c) {
    if (c == Cap::square) {
      side.push_back(p + m * hw_ + d * hw_);
      side.push_back(p - m * hw_ + d * hw_);
    } else if (c == Cap::round) {
      arc(side, p, m, m.cross(d) > 0 ? std::numbers::pi : -std::numbers::pi);
    }
  }

  // The offset points of both sides at the vertex `p` between segments `i0` and `i1`.
  void join(Point p, std::size_t i0, std::size_t i1) {
    const Vec2 t0 = tangents_[i0], t1 = tangents_[i1];
    const double cross = t0.cross(t1), dot = t0.dot(t1);
    if (dot > 0.9999999 && std::abs(cross) < 1e-7) {
      left_.push_back(p + t1.turn_90() * hw_);
      right_.push_back(p - t1.turn_90() * hw_);
      return;
    }
    const bool left_outer = !(cross > 0);
    auto& outer = left_outer ? left_ : right_;
    auto& inner = left_outer ? right_ : left_;
    const double sign = left_outer ? 1 : -1;
    const Vec2 a = t0.turn_90() * sign, b = t1.turn_90() * sign;
    // The inner offset lines meet tan(θ/2)·hw along each segment from p. Where that passes half
    // either segment the bend is tighter than the pen and the inner side would fold back; it
    // then runs through p, so the two segments' bands overlap and nothing is left uncovered.
    const double inner_reach = dot > 0 ? hw_ * std::abs(cross) / (1 + dot) : std::numeric_limits<double>::infinity();
    if (inner_reach <= 0.5 * std::min(lengths_[i0], lengths_[i1])) {
      inner.push_back(p - (a + b) * (hw_ / (1 + dot)));
    } else {
      inner.push_back(p - a * hw_);
      inner.push_back(p);
      inner.push_back(p - b * hw_);
    }
    const bool mitre = style_.join == Join::miter && dot > -0.9999999 && std::sqrt(2.0 / (1.0 + dot)) <= style_.miter_limit;
    if (mitre || (style_.join == Join::round && dot >= gentle_dot_)) {
      outer.push_back(p + (a + b) * (hw_ / (1 + dot)));
      return;
    }
    outer.push_back(p + a * hw_);
    if (style_.join == Join::round) {
      double sweep = std::atan2(a.cross(b), a.dot(b));
      // A full reversal turns about the point ahead of it.
      if (std::abs(cross) < 1e-9 && dot < 0) sweep = a.cross(t0) > 0 ? std::numbers::pi : -std::numbers::pi;
      arc(outer, p, a, sweep);
    }
    outer.push_back(p + b * hw_);
  }

  const geom::StrokeStyle& style_;
  double hw_, step_, gentle_dot_;
  BezPath& out_;
  std::vector<Vec2> tangents_;
  std::vector<double> lengths_;
  std::vector<Point> left_, right_;
};

// The dash pattern run along flattened subpaths, as `geom::stroke` runs it along exact curves:
// restarting at each subpath, on across a closed subpath's closing line, a dash on at both ends of
// a closed subpath one dash, a dash of no length a dot turned along the path.
class Dasher {
 public:
  // None for a pattern that draws solid.
  static std::optional<Dasher> make(const geom::StrokeStyle& style) {
    auto pattern = geom::usable_pattern(style.dash_pattern);
    if (!pattern) return std::nullopt;
    Dasher d;
    d.lengths_ = std::move(pattern->lengths);
    d.total_ = pattern->total;
    const std::size_t n = d.lengths_.size();
    double off = std::fmod(std::isfinite(style.dash_offset) ? style.dash_offset : 0.0, d.total_);
    if (off < 0) off += d.total_;
    // A dash of length 0 at the very offset is kept: it draws a dot.
    for (std::size_t guard = 0; guard < 2 * n && (off > d.lengths_[d.index0_] || (off == d.lengths_[d.index0_] && off > 0));
         ++guard) {
      off -= d.lengths_[d.index0_];
      d.index0_ = (d.index0_ + 1) % n;
    }
    d.remaining0_ = d.lengths_[d.index0_] - off;
    return d;
  }

  // Dash entries (dashes and gaps) the pattern lays along `length`.
  [[nodiscard]] double entries(double length) const { return length / total_ * double(lengths_.size()); }

  void subpath(std::span<const Point> pts, bool closed, Outliner& out) {
    if (closed && pts.size() > 1 && pts.back().coincides(pts.front())) pts = pts.first(pts.size() - 1);
    std::size_t i = index0_;
    double remaining = remaining0_;
    bool on = i % 2 == 0;
    if (pts.size() == 1) {
      if (on) out.dot(pts.front(), {});
      return;
    }
    const std::size_t n = pts.size(), segs = closed ? n : n - 1;
    // A closed subpath's first dash waits: the last may run on into it.
    const bool first_waits = closed && on && remaining > 0;
    bool first_done = false;
    first_.clear();
    piece_.clear();
    auto add = [&](Point p) {
      if (piece_.empty() || !piece_.back().coincides(p)) piece_.push_back(p);
    };
    auto finish = [&] {
      if (first_waits && !first_done) first_.swap(piece_);
      else emit(piece_, out);
      first_done = true;
      piece_.clear();
    };
    for (std::size_t s = 0; s < segs; ++s) {
      const Point a = pts[s], b = pts[(s + 1) % n];
      const double len = a.distance(b);
      const Vec2 dir = (b - a) / len;
      double pos = 0;
      while (true) {
        const double avail = len - pos;
        if (remaining > avail) {
          if (on && avail > 0) add(a + dir * pos), add(b);
          remaining -= avail;
          break;
        }
        if (on) {
          if (remaining > 0) add(a + dir * pos), add(a + dir * (pos + remaining));
          else if (piece_.empty()) out.dot(a + dir * pos, dir);
          finish();
        }
        pos += remaining;
        i = (i + 1) % lengths_.size();
        on = !on;
        remaining = lengths_[i];
      }
    }
    if (!piece_.empty()) {
      for (Point p : first_) add(p);
    } else {
      piece_.swap(first_);
    }
    emit(piece_, out);
  }

 private:
  Dasher() = default;
  // A dash shorter than the points' resolution is a dot.
  static void emit(std::span<const Point> piece, Outliner& out) {
    if (piece.size() == 1) out.dot(piece.front(), {});
    else if (piece.size() > 1) out.subpath(piece, false);
  }

  std::vector<double> lengths_;
  double total_ = 0;
  std::size_t index0_ = 0;
  double remaining0_ = 0;
  std::vector<Point> first_, piece_;
};

}  // namespace

BezPath outline_stroke(const BezPath& path, const geom::StrokeStyle& style, double tolerance) {
  BezPath out;
  if (!(style.width > 0) || !std::isfinite(style.width)) return out;
  if (!(tolerance > 0) || !std::isfinite(tolerance)) tolerance = 0.25;
  // Half the tolerance for the flattening, half for joins and caps.
  const double tol = tolerance / 2;
  // Every subpath is flattened first: whether the dashes are drawn depends on the whole length.
  struct Subpath {
    std::size_t begin, end;
    bool closed;
  };
  std::vector<Subpath> subpaths;
  std::vector<Point> pts, flat;
  std::size_t first = 0;  // of the subpath being flattened, in `pts`
  bool open = false, has_segment = false, closes = false;
  auto finish = [&](bool closed) {
    if (open && (has_segment || closed)) subpaths.push_back({first, pts.size(), closed});
    else pts.resize(first);
    first = pts.size();
    open = has_segment = false;
  };
  auto add = [&](Point p) {
    if (!pts.back().coincides(p)) pts.push_back(p);
  };
  const auto& els = path.elements();
  auto is_segment = [&](std::size_t i) { return i < els.size() && els[i].kind != PathElKind::move_to && els[i].kind != PathElKind::close_path; };
  auto subpath_closes = [&](std::size_t i) {
    while (is_segment(i)) ++i;
    return i < els.size() && els[i].kind == PathElKind::close_path;
  };
  Point start;
  for (std::size_t i = 0; i < els.size(); ++i) {
    const auto& el = els[i];
    if (el.kind == PathElKind::move_to) {
      finish(false);
      start = el.p[0];
      pts.push_back(start);
      open = true;
      closes = subpath_closes(i + 1);
      continue;
    }
    if (!open) pts.push_back(start), open = true, closes = subpath_closes(i);
    if (el.kind == PathElKind::close_path) {
      finish(true);
      pts.push_back(start);  // drawing on after a close starts from the subpath's start
      open = true;
      closes = subpath_closes(i + 1);
      continue;
    }
    has_segment = true;
    if (el.kind == PathElKind::line_to) {
      add(el.p[0]);
      continue;
    }
    const geom::PathSeg seg = el.kind == PathElKind::quad_to
                                  ? geom::PathSeg(geom::QuadBez{pts.back(), el.p[0], el.p[1]})
                                  : geom::PathSeg(geom::CubicBez{pts.back(), el.p[0], el.p[1], el.p[2]});
    flat.clear();
    geom::flatten_segment(seg, tol, flat);
    // A chord leaves a curve's end at an angle that a wide butt or square cap, or a mitred or
    // bevelled corner, magnifies (round ones do not): a step along the true tangent, a fraction of
    // the chord long, sets the end's direction, off the curve by far less than the tolerance.
    const bool corners = style.join != Join::round;
    const bool at_start = corners || (pts.size() - first == 1 && !closes && style.start_cap != Cap::round);
    const bool at_end = corners || (!is_segment(i + 1) && !closes && style.end_cap != Cap::round);
    const auto cubic = seg.to_cubic();
    const Vec2 t0 = cubic.unit_tangent(0), t1 = cubic.unit_tangent(1);
    const Point from = pts.back(), to = seg.end();
    if (at_start && !flat.empty() && std::abs(t0.hypot2() - 1) < 1e-6)
      add(from + t0 * std::min(tol, flat.front().distance(from) / 4));
    for (std::size_t k = 0; k + 1 < flat.size(); ++k) add(flat[k]);
    if (at_end && !flat.empty() && std::abs(t1.hypot2() - 1) < 1e-6)
      add(to - t1 * std::min(tol, (flat.size() > 1 ? flat[flat.size() - 2] : from).distance(to) / 4));
    add(to);
  }
  finish(false);

  Outliner outliner(style, tol, out);
  auto points = [&](const Subpath& s) { return std::span<const Point>(pts).subspan(s.begin, s.end - s.begin); };
  auto dasher = Dasher::make(style);
  if (dasher) {
    double length = 0;
    for (const auto& s : subpaths) {
      const auto p = points(s);
      for (std::size_t k = 0; k + 1 < p.size(); ++k) length += p[k].distance(p[k + 1]);
      if (s.closed && p.size() > 1) length += p.back().distance(p.front());
    }
    if (dasher->entries(length) > kMaxDashes) dasher.reset();  // drawn solid
  }
  for (const auto& s : subpaths) {
    if (dasher) dasher->subpath(points(s), s.closed, outliner);
    else outliner.subpath(points(s), s.closed);
  }
  return out;
}

}  // namespace vt::render
