#include "geom/stroke.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include "geom/dash_pattern.h"
#include "geom/offset.h"

namespace vt::geom {
namespace {

// A stretch to stroke: joined segments, open or closed; without segments, a point that strokes
// as a dot (its tangent orients a square cap; zero when unknown).
struct Run {
  std::vector<PathSeg> segs;
  bool closed = false;
  Point point;
  Vec2 tangent;
};

bool degenerate(const PathSeg& s) {
  CubicBez c = s.to_cubic();
  Rect b = Rect::from_point(c.p0).union_point(c.p1).union_point(c.p2).union_point(c.p3);
  return b.width() < k_coincident && b.height() < k_coincident;
}

Vec2 start_tangent(const PathSeg& s) {
  if (auto* l = s.as_line()) return (l->p1 - l->p0).normalize();
  return s.to_cubic().unit_tangent(0.0);
}

Vec2 end_tangent(const PathSeg& s) {
  if (auto* l = s.as_line()) return (l->p1 - l->p0).normalize();
  return s.to_cubic().unit_tangent(1.0);
}

std::vector<Run> runs_of(const BezPath& path) {
  std::vector<Run> runs;
  // The run under construction, if `open`: a plain value with a flag, as GCC 12 cannot follow an
  // optional's payload through these moves and warns of it as unset.
  Run cur;
  bool open = false;
  bool has_segment = false;
  auto finish = [&] {
    if (open && (has_segment || cur.closed)) runs.push_back(std::move(cur));
    cur = Run{};
    open = false;
    has_segment = false;
  };
  Point start{}, at{};
  auto begin = [&](Point p) {
    cur = Run{{}, false, p, {}};
    open = true;
  };
  auto add = [&](const PathSeg& s) {
    if (!open) begin(at);
    has_segment = true;
    if (!degenerate(s)) cur.segs.push_back(s);
    at = s.end();
  };
  for (const auto& el : path.elements()) {
    switch (el.kind) {
      case PathElKind::move_to:
        finish();
        start = at = el.p[0];
        begin(start);
        break;
      case PathElKind::line_to: add(Line{at, el.p[0]}); break;
      case PathElKind::quad_to: add(QuadBez{at, el.p[0], el.p[1]}); break;
      case PathElKind::curve_to: add(CubicBez{at, el.p[0], el.p[1], el.p[2]}); break;
      case PathElKind::close_path:
        if (!open) begin(at);
        if (at != start) add(Line{at, start});
        cur.closed = true;
        at = start;
        finish();
        break;
    }
  }
  finish();
  return runs;
}

// [SECTION] Dashes

std::vector<Run> dash_runs(const std::vector<Run>& runs, const DashPattern& pat, double offset, double accuracy) {
  std::size_t n = pat.lengths.size();
  // Where the pattern stands at the start of every subpath.
  double off = std::fmod(std::isfinite(offset) ? offset : 0.0, pat.total);
  if (off < 0.0) off += pat.total;
  std::size_t i0 = 0;
  // A dash of length 0 at the very offset is kept: it draws a dot.
  for (std::size_t guard = 0; guard < 2 * n && (off > pat.lengths[i0] || (off == pat.lengths[i0] && off > 0.0));
       ++guard) {
    off -= pat.lengths[i0];
    i0 = (i0 + 1) % n;
  }
  double rem0 = pat.lengths[i0] - off;

  std::vector<Run> out;
  for (const Run& run : runs) {
    std::size_t i = i0;
    double remaining = rem0;
    bool on = i % 2 == 0;
    if (run.segs.empty()) {
      if (on) out.push_back(run);
      continue;
    }
    bool first_at_start = on && remaining > 0.0;
    std::size_t first_index = out.size();
    Run cur;
    auto finish = [&] {
      if (!cur.segs.empty()) out.push_back(std::move(cur));
      cur = Run{};
    };
    for (const PathSeg& seg : run.segs) {
      double len = seg.arclen(accuracy), pos = 0.0;
      auto piece = [&](double a, double b) {
        cur.segs.push_back(seg.subsegment(seg.inv_arclen(a, accuracy), seg.inv_arclen(b, accuracy)));
      };
      while (true) {
        double avail = len - pos;
        if (remaining > avail) {
          if (on && avail > 0.0) piece(pos, len);
          remaining -= avail;
          break;
        }
        if (on) {
          if (remaining > 0.0) {
            piece(pos, pos + remaining);
          } else if (cur.segs.empty()) {
            double t = seg.inv_arclen(pos, accuracy);
            out.push_back(Run{{}, false, seg.eval(t), seg.deriv(t).normalize()});
          }
          finish();
        }
        pos += remaining;
        i = (i + 1) % n;
        on = !on;
        remaining = pat.lengths[i];
      }
    }
    // A closed subpath whose dash runs through its start: the last and first pieces are one dash.
    if (run.closed && first_at_start && !cur.segs.empty() && first_index < out.size() && !out[first_index].segs.empty()) {
      auto& first = out[first_index].segs;
      cur.segs.insert(cur.segs.end(), first.begin(), first.end());
      out[first_index] = std::move(cur);
      cur = Run{};
    }
    finish();
  }
  return out;
}

double runs_length(const std::vector<Run>& runs) {
  double len = 0.0;
  for (const auto& r : runs)
    for (const auto& s : r.segs) len += s.arclen(1.0);
  return len;
}

// [SECTION] The stroker

class Stroker {
 public:
  Stroker(const StrokeStyle& style, double tolerance, BezPath& out)
      : style_(style), hw_(0.5 * style.width), tol_(tolerance), out_(out) {}

  void run(const Run& r) {
    if (r.segs.empty()) return dot(r.point, r.tangent, style_.start_cap);
    fwd_.clear();
    bwd_.clear();
    const PathSeg& first = r.segs.front();
    Point p0 = first.start();
    Vec2 t0 = start_tangent(first);
    fwd_.move_to(p0 + t0.turn_90() * hw_);
    bwd_.move_to(p0 - t0.turn_90() * hw_);
    for (std::size_t i = 0; i < r.segs.size(); ++i) {
      if (i > 0) join(r.segs[i].start(), end_tangent(r.segs[i - 1]), start_tangent(r.segs[i]), style_.join);
      segment(r.segs[i]);
    }
    const PathSeg& last = r.segs.back();
    if (r.closed) {
      join(p0, end_tangent(last), t0, style_.join);
      fwd_.close_path();
      bwd_.close_path();
      out_.extend(fwd_);
      out_.extend(bwd_.reversed());
      return;
    }
    Point pe = last.end();
    Vec2 te = end_tangent(last);
    cap(fwd_, pe, te.turn_90(), te, style_.end_cap);
    // The far side, backwards, then the start cap.
    BezPath back = bwd_.reversed();
    for (std::size_t k = 1; k < back.size(); ++k) fwd_.push(back.elements()[k]);
    cap(fwd_, p0, -t0.turn_90(), -t0, style_.start_cap);
    fwd_.close_path();
    out_.extend(fwd_);
  }

 private:
  // From the current point p + m·hw round to p − m·hw, bulging along the unit direction d.
  void cap(BezPath& path, Point p, Vec2 m, Vec2 d, Cap c) {
    Point from = p + m * hw_, to = p - m * hw_;
    switch (c) {
      case Cap::butt: path.line_to(to); break;
      case Cap::square:
        path.line_to(from + d * hw_);
        path.line_to(to + d * hw_);
        path.line_to(to);
        break;
      case Cap::round: arc(path, p, m, m.cross(d) > 0.0 ? std::numbers::pi : -std::numbers::pi); break;
    }
  }

  // Appends the arc about `center` from the radial unit vector `from` through `sweep` radians.
  void arc(BezPath& path, Point center, Vec2 from, double sweep) {
    Arc a{center, {hw_, hw_}, from.atan2(), sweep, 0.0};
    auto cubics = a.to_cubics(tol_);
    for (const auto& c : cubics) path.curve_to(c.p1, c.p2, c.p3);
  }

  void dot(Point p, Vec2 t, Cap c) {
    if (c == Cap::butt) return;
    if (c == Cap::round) {
      out_.extend(circle(p, hw_, tol_));
      return;
    }
    Vec2 d = t.hypot2() > 0.0 ? t : Vec2{1, 0};
    Vec2 n = d.turn_90();
    out_.move_to(p - d * hw_ - n * hw_);
    out_.line_to(p + d * hw_ - n * hw_);
    out_.line_to(p + d * hw_ + n * hw_);
    out_.line_to(p - d * hw_ + n * hw_);
    out_.close_path();
  }

  // Both sides of the joint at p from direction t0 to t1: the outer side takes the join, the inner
  // side passes through p, so the two segments' bands overlap and nothing is left uncovered.
  void join(Point p, Vec2 t0, Vec2 t1, Join j) {
    Vec2 n0 = t0.turn_90(), n1 = t1.turn_90();
    double cross = t0.cross(t1), dot = t0.dot(t1);
    if (dot > 0.9999999 && std::abs(cross) < 1e-7) {
      fwd_.line_to(p + n1 * hw_);
      bwd_.line_to(p - n1 * hw_);
      return;
    }
    double outer_sign = cross > 0.0 ? -1.0 : 1.0;
    BezPath& outer = outer_sign > 0.0 ? fwd_ : bwd_;
    BezPath& inner = outer_sign > 0.0 ? bwd_ : fwd_;
    Vec2 a = n0 * outer_sign, b = n1 * outer_sign;
    inner.line_to(p);
    inner.line_to(p - b * hw_);
    switch (j) {
      case Join::miter:
        if (dot > -0.9999999 && std::sqrt(2.0 / (1.0 + dot)) <= style_.miter_limit)
          outer.line_to(p + (a + b) * (hw_ / (1.0 + dot)));
        outer.line_to(p + b * hw_);
        break;
      case Join::bevel: outer.line_to(p + b * hw_); break;
      case Join::round: {
        double sweep = std::atan2(a.cross(b), a.dot(b));
        // A full reversal turns about the point ahead of it.
        if (std::abs(cross) < 1e-9 && dot < 0.0) sweep = a.cross(t0) > 0.0 ? std::numbers::pi : -std::numbers::pi;
        arc(outer, p, a, sweep);
        break;
      }
    }
  }

  // True when the curve bends tighter than the half width somewhere (or has a cusp): its exact
  // offsets would fold over, so it is stroked as a fine polyline with round joins instead.
  bool too_tight(const CubicBez& c) const {
    double scale = std::max({(c.p1 - c.p0).hypot(), (c.p2 - c.p1).hypot(), (c.p3 - c.p2).hypot()});
    for (int i = 0; i <= 64; ++i) {
      double t = i / 64.0;
      Vec2 d = c.deriv(t);
      double len = d.hypot();
      if (len < 1e-6 * scale) return true;
      if (std::abs(d.cross(c.deriv2(t))) / (len * len * len) * hw_ > 0.9) return true;
    }
    return false;
  }

  void segment(const PathSeg& s) {
    if (auto* l = s.as_line()) {
      Vec2 n = (l->p1 - l->p0).normalize().turn_90();
      fwd_.line_to(l->p1 + n * hw_);
      bwd_.line_to(l->p1 - n * hw_);
      return;
    }
    CubicBez c = s.to_cubic();
    if (too_tight(c)) {
      std::vector<Point> pts{c.p0};
      flatten_segment(s, tol_ * 0.5, pts);
      Vec2 prev{};
      for (std::size_t i = 1; i < pts.size(); ++i) {
        Vec2 t = (pts[i] - pts[i - 1]).normalize();
        if (t.hypot2() == 0.0) continue;
        if (prev.hypot2() > 0.0) join(pts[i - 1], prev, t, Join::round);
        else {
          // The first piece starts where the join before this segment left off.
          fwd_.line_to(pts[i - 1] + t.turn_90() * hw_);
          bwd_.line_to(pts[i - 1] - t.turn_90() * hw_);
        }
        fwd_.line_to(pts[i] + t.turn_90() * hw_);
        bwd_.line_to(pts[i] - t.turn_90() * hw_);
        prev = t;
      }
      // End on the exact end offsets the next join expects.
      Vec2 te = c.unit_tangent(1.0);
      if (prev.hypot2() > 0.0 && prev != te) join(c.p3, prev, te, Join::round);
      return;
    }
    for (double side : {hw_, -hw_}) {
      BezPath& path = side > 0.0 ? fwd_ : bwd_;
      for (const auto& piece : offset_cubic(c, side, tol_ * 0.5)) path.curve_to(piece.p1, piece.p2, piece.p3);
    }
  }

  const StrokeStyle& style_;
  double hw_;
  double tol_;
  BezPath& out_;
  BezPath fwd_, bwd_;
};

}  // namespace

std::optional<DashPattern> usable_pattern(std::span<const double> pattern) {
  DashPattern p;
  for (double v : pattern) {
    if (!std::isfinite(v) || v < 0.0) return std::nullopt;
    p.lengths.push_back(v);
    p.total += v;
  }
  if (p.lengths.empty() || !(p.total > 0.0) || !std::isfinite(p.total)) return std::nullopt;
  if (p.lengths.size() % 2 == 1) {
    p.lengths.insert(p.lengths.end(), p.lengths.begin(), p.lengths.end());
    p.total *= 2.0;
  }
  return p;
}

BezPath dash(const BezPath& path, double offset, std::span<const double> pattern, double accuracy) {
  auto pat = usable_pattern(pattern);
  if (!pat) return path;
  auto runs = runs_of(path);
  if (pat->entries(runs_length(runs)) > k_max_dashes) return path;
  BezPath out;
  for (const Run& r : dash_runs(runs, *pat, offset, accuracy > 0.0 ? accuracy : 1e-3)) {
    if (r.segs.empty()) continue;
    for (const auto& s : r.segs) out.push_segment(s);
  }
  return out;
}

BezPath stroke(const BezPath& path, const StrokeStyle& style, double tolerance) {
  BezPath out;
  if (!(style.width > 0.0) || !std::isfinite(style.width)) return out;
  double tol = std::isfinite(tolerance) && tolerance > 0.0 ? tolerance : 0.25;
  auto runs = runs_of(path);
  if (auto pat = usable_pattern(style.dash_pattern);
      pat && pat->entries(runs_length(runs)) <= k_max_dashes)
    runs = dash_runs(runs, *pat, style.dash_offset, tol * 0.1);
  Stroker s(style, tol, out);
  for (const Run& r : runs) s.run(r);
  return out;
}

}  // namespace vt::geom
