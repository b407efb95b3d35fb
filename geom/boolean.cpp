#include "geom/boolean.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <span>
#include <vector>

#include <clipper.hpp>

namespace vt::geom::boolean {
namespace {

namespace cl = ClipperLib;

thread_local std::uint64_t t_segments_flattened = 0;

// Where a flattened vertex came from: a source segment and its parameter.
struct Source {
  std::uint32_t seg;
  double t;
};

// Each flattened vertex and the sources it came from, in the order they were added: open
// addressing over one array, where a node and a list per vertex would cost two allocations and
// a cache miss or two for every vertex.
class SourceMap {
 public:
  void add(const cl::IntPoint& p, Source src) {
    if (2 * (used_ + 1) > slots_.size()) grow();
    Slot& slot = slots_[find_slot(slots_, p)];
    const auto node = static_cast<std::uint32_t>(nodes_.size());
    nodes_.push_back({src, k_end});
    if (slot.head == k_end) {
      slot = {p, node, node};
      ++used_;
    } else {
      nodes_[slot.tail].next = node;
      slot.tail = node;
    }
  }

  /// The sources of `p`, or none when no flattened vertex lies there.
  [[nodiscard]] std::vector<Source> find(const cl::IntPoint& p) const {
    std::vector<Source> out;
    if (slots_.empty()) return out;
    for (std::uint32_t n = slots_[find_slot(slots_, p)].head; n != k_end; n = nodes_[n].next) out.push_back(nodes_[n].src);
    return out;
  }

 private:
  static constexpr std::uint32_t k_end = 0xFFFFFFFFu;
  struct Slot {
    cl::IntPoint key;
    std::uint32_t head = k_end, tail = k_end;
  };
  struct Node {
    Source src;
    std::uint32_t next;
  };

  static std::uint64_t hash(const cl::IntPoint& p) noexcept {
    auto h = static_cast<std::uint64_t>(p.X) * 0x9E3779B97F4A7C15ULL ^ static_cast<std::uint64_t>(p.Y);
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ULL;
    return h ^ (h >> 29);
  }
  // The slot holding `p`, or the empty one where it would go (the table is never full).
  static std::size_t find_slot(const std::vector<Slot>& slots, const cl::IntPoint& p) noexcept {
    const std::size_t mask = slots.size() - 1;
    for (std::size_t i = hash(p) & mask;; i = (i + 1) & mask)
      if (slots[i].head == k_end || (slots[i].key.X == p.X && slots[i].key.Y == p.Y)) return i;
  }
  void grow() {
    std::vector<Slot> bigger(std::max<std::size_t>(1024, 2 * slots_.size()));
    for (const Slot& s : slots_)
      if (s.head != k_end) bigger[find_slot(bigger, s.key)] = s;
    slots_ = std::move(bigger);
  }

  std::vector<Slot> slots_;
  std::vector<Node> nodes_;
  std::size_t used_ = 0;
};

class Engine {
 public:
  Engine(double scale, double flat_tol) : scale_(scale), flat_tol_(flat_tol) {}

  cl::IntPoint to_int(Point p) const { return {std::llround(p.x * scale_), std::llround(p.y * scale_)}; }
  Point to_point(const cl::IntPoint& p) const { return {static_cast<double>(p.X) / scale_, static_cast<double>(p.Y) / scale_}; }

  // Flattens every subpath of `path` (closed) into polygons, remembering each vertex's source.
  cl::Paths add(const BezPath& path) {
    cl::Paths out;
    std::vector<std::uint32_t> sub_segs;
    std::vector<Point> pts;
    auto finish = [&] {
      if (sub_segs.empty()) return;
      cl::Path poly;
      for (std::size_t k = 0; k < sub_segs.size(); ++k) {
        std::uint32_t s = sub_segs[k], prev = sub_segs[(k + sub_segs.size() - 1) % sub_segs.size()];
        const PathSeg& seg = segs_[s];
        pts.assign(1, seg.start());
        if (!seg.is_line()) flatten_segment(seg, flat_tol_, pts);
        std::size_t n = seg.is_line() ? 1 : pts.size() - 1;
        steps_[s] = n;
        poly.reserve(poly.size() + n);
        for (std::size_t i = 0; i < n; ++i) {
          // Uniform parameter steps: flatten_segment cuts at i/n.
          cl::IntPoint ip = to_int(pts[i]);
          sources_.add(ip, {s, static_cast<double>(i) / n});
          if (i == 0) sources_.add(ip, {prev, 1.0});
          poly.push_back(ip);
        }
      }
      out.push_back(std::move(poly));
      sub_segs.clear();
    };
    Point start{}, cur{};
    auto push = [&](PathSeg s) {
      ++t_segments_flattened;
      segs_.push_back(s);
      steps_.push_back(1);
      sub_segs.push_back(static_cast<std::uint32_t>(segs_.size() - 1));
      cur = s.end();
    };
    for (const auto& el : path.elements()) {
      switch (el.kind) {
        case PathElKind::move_to:
          if (cur != start && !sub_segs.empty()) push(Line{cur, start});
          finish();
          start = cur = el.p[0];
          break;
        case PathElKind::line_to: push(Line{cur, el.p[0]}); break;
        case PathElKind::quad_to: push(QuadBez{cur, el.p[0], el.p[1]}); break;
        case PathElKind::curve_to: push(CubicBez{cur, el.p[0], el.p[1], el.p[2]}); break;
        case PathElKind::close_path:
          if (cur != start && !sub_segs.empty()) push(Line{cur, start});
          finish();
          cur = start;
          break;
      }
    }
    if (cur != start && !sub_segs.empty()) push(Line{cur, start});
    finish();
    return out;
  }

  BezPath recover(const cl::Paths& polys) const {
    BezPath out;
    for (const auto& poly : polys)
      if (poly.size() >= 3) recover_one(poly, out);
    return out;
  }

 private:
  std::vector<Source> sources_at(const cl::Path& poly, std::size_t i) const {
    if (auto own = sources_.find(poly[i]); !own.empty()) return own;
    // A vertex the polygon engine made (a crossing): on the segments its neighbours came from.
    std::vector<Source> found;
    Point p = to_point(poly[i]);
    double reach = 2.0 * flat_tol_ + 4.0 / scale_;
    for (std::size_t nb : {(i + poly.size() - 1) % poly.size(), (i + 1) % poly.size()}) {
      for (const Source& s : sources_.find(poly[nb])) {
        if (std::any_of(found.begin(), found.end(), [&](const Source& f) { return f.seg == s.seg; })) continue;
        // Only within one flattening step of the neighbour: a segment that loops may pass near
        // the crossing twice, and the other pass is not this edge.
        double step = 1.0 / static_cast<double>(steps_[s.seg]);
        double lo = std::fmax(0.0, s.t - step), hi = std::fmin(1.0, s.t + step);
        Nearest n = segs_[s.seg].subsegment(lo, hi).nearest(p, 1e-9);
        if (std::sqrt(n.distance_sq) <= reach) found.push_back({s.seg, lo + (hi - lo) * n.t});
      }
    }
    // Two neighbouring segments of one outline "cross" at their shared end: not a crossing.
    auto adjacent = [&](const Source& x, const Source& y) {
      const PathSeg &a = segs_[x.seg], &b = segs_[y.seg];
      return a.end() == b.start() || b.end() == a.start();
    };
    for (std::size_t x = 0; x < found.size(); ++x)
      for (std::size_t y = x + 1; y < found.size(); ++y)
        if (!adjacent(found[x], found[y]) && refine_crossing(found[x], found[y])) return found;
    return found;
  }

  // The polygon crossing lies near, not on, the curves' true crossing (each chord is off its curve
  // by up to the flattening tolerance); Newton steps on A(ta) = B(tb) move both parameters onto
  // it, so the recovered pieces meet exactly.
  bool refine_crossing(Source& a, Source& b) const {
    const PathSeg &sa = segs_[a.seg], &sb = segs_[b.seg];
    double ta = a.t, tb = b.t;
    for (int i = 0; i < 8; ++i) {
      Vec2 r = sb.eval(tb) - sa.eval(ta);
      Vec2 da = sa.deriv(ta), db = sb.deriv(tb);
      double det = da.cross(-db);
      if (std::abs(det) < 1e-12) return false;
      ta += r.cross(-db) / det;
      tb += da.cross(r) / det;
      // A crossing at a segment's end may land a hair outside it.
      if (!(ta >= -1e-6 && ta <= 1.0 + 1e-6 && tb >= -1e-6 && tb <= 1.0 + 1e-6)) return false;
    }
    ta = std::clamp(ta, 0.0, 1.0);
    tb = std::clamp(tb, 0.0, 1.0);
    if (sa.eval(ta).distance(sb.eval(tb)) > 1e-9 * (1.0 + sa.eval(ta).to_vec2().hypot())) return false;
    if (sa.eval(ta).distance(sa.eval(a.t)) > 4.0 * flat_tol_) return false;
    a.t = ta;
    b.t = tb;
    return true;
  }

  // The source segment an edge runs along: one both ends came from, within one flattening step.
  static constexpr std::uint32_t k_none = 0xFFFFFFFFu;

  std::optional<std::pair<Source, Source>> edge_source(const std::vector<Source>& a, const std::vector<Source>& b,
                                                       std::uint32_t prefer) const {
    std::optional<std::pair<Source, Source>> best;
    for (const Source& sa : a)
      for (const Source& sb : b) {
        if (sa.seg != sb.seg) continue;
        double step = 1.0 / static_cast<double>(steps_[sa.seg]);
        if (std::abs(sa.t - sb.t) > step * 1.000001 + 1e-12) continue;
        if (!best || sa.seg == prefer) best = {{sa, sb}};
      }
    return best;
  }

  void recover_one(const cl::Path& poly, BezPath& out) const {
    const std::size_t n = poly.size();
    std::vector<std::vector<Source>> src(n);
    for (std::size_t i = 0; i < n; ++i) src[i] = sources_at(poly, i);
    struct Edge {
      std::optional<std::uint32_t> seg;
      double t0 = 0, t1 = 0;
    };
    std::vector<Edge> edges(n);
    std::uint32_t prev = k_none;
    for (std::size_t i = 0; i < n; ++i) {
      if (auto s = edge_source(src[i], src[(i + 1) % n], prev)) {
        edges[i] = {s->first.seg, s->first.t, s->second.t};
        prev = s->first.seg;
      } else {
        prev = k_none;
      }
    }
    auto same_run = [&](const Edge& a, const Edge& b) {
      return a.seg && b.seg && *a.seg == *b.seg && a.t1 == b.t0 && ((a.t1 - a.t0) > 0) == ((b.t1 - b.t0) > 0);
    };
    // Begin where a run begins, so no run is cut by the polygon's own start.
    std::size_t first = 0;
    for (std::size_t i = 0; i < n; ++i)
      if (!same_run(edges[(i + n - 1) % n], edges[i])) {
        first = i;
        break;
      }
    // Runs: a piece of one source curve, or a straight edge.
    struct Run {
      std::optional<CubicBez> curve;
      Point start, end;
    };
    std::vector<Run> runs;
    for (std::size_t k = 0; k < n;) {
      const Edge& e = edges[(first + k) % n];
      std::size_t len = 1;
      while (k + len < n && same_run(edges[(first + k + len - 1) % n], edges[(first + k + len) % n])) ++len;
      Run r{std::nullopt, to_point(poly[(first + k) % n]), to_point(poly[(first + k + len) % n])};
      if (e.seg && !segs_[*e.seg].is_line()) {
        r.curve = segs_[*e.seg].to_cubic().subsegment(e.t0, edges[(first + k + len - 1) % n].t1);
        r.start = r.curve->p0;
        r.end = r.curve->p3;
      }
      runs.push_back(r);
      k += len;
    }
    // Straight edges meet the curves where the curves are, not at the polygon's rounded vertices.
    for (std::size_t k = 0; k < runs.size(); ++k) {
      Run& r = runs[k];
      if (r.curve) continue;
      const Run& next = runs[(k + 1) % runs.size()];
      if (next.curve) r.end = next.start;
    }
    out.move_to(runs.front().start);
    Point at = runs.front().start;
    for (const Run& r : runs) {
      // Curves that do not quite meet are joined by a short line rather than bent to meet.
      if (r.curve && at.distance(r.start) > 1e-9) out.line_to(r.start);
      if (r.curve) out.curve_to(r.curve->p1, r.curve->p2, r.end);
      else out.line_to(r.end);
      at = r.end;
    }
    out.close_path();
  }

  double scale_;
  double flat_tol_;
  std::vector<PathSeg> segs_;
  std::vector<std::size_t> steps_;
  SourceMap sources_;
};

// Integer coordinates fine enough to tell flattened vertices apart, within Clipper's range; none
// when the operands are not finite or too large to resolve at the accuracy.
std::optional<double> scale_for(std::span<const BezPath* const> operands, double acc) {
  double extent = 1.0;
  for (const BezPath* p : operands) {
    if (!p->is_finite()) return std::nullopt;
    if (auto box = p->bounding_box())
      extent = std::fmax(extent, std::fmax(std::fmax(std::abs(box->x0), std::abs(box->x1)),
                                           std::fmax(std::abs(box->y0), std::abs(box->y1))));
  }
  double scale = std::fmin(1e6, 1e15 / extent);
  if (scale * acc < 100.0) return std::nullopt;
  return scale;
}

double accuracy_of(double accuracy) {
  return std::isfinite(accuracy) && accuracy > 0.0 ? std::fmin(accuracy, 0.25) : 0.01;
}

// One Clipper run with collinear vertices kept (the recovery needs every flattened vertex).
std::optional<cl::Paths> execute(cl::ClipType type, const cl::Paths& subject, const cl::Paths* clip) {
  cl::Clipper clipper;
  clipper.PreserveCollinear(true);
  cl::Paths result;
  try {
    clipper.AddPaths(subject, cl::ptSubject, true);
    if (clip) clipper.AddPaths(*clip, cl::ptClip, true);
    if (!clipper.Execute(type, result, cl::pftNonZero, cl::pftNonZero)) return std::nullopt;
  } catch (const cl::clipperException&) {
    return std::nullopt;
  }
  return result;
}

// An operand's own region and its integer bounding box.
struct Region {
  cl::Paths polys;
  cl::cInt x0 = 0, y0 = 0, x1 = -1, y1 = -1;  // empty when x1 < x0

  explicit Region(cl::Paths p) : polys(std::move(p)) {
    bool any = false;
    for (const auto& poly : polys)
      for (const auto& q : poly) {
        if (!any) {
          x0 = x1 = q.X;
          y0 = y1 = q.Y;
          any = true;
        }
        x0 = std::min(x0, q.X), x1 = std::max(x1, q.X), y0 = std::min(y0, q.Y), y1 = std::max(y1, q.Y);
      }
  }
  [[nodiscard]] bool empty() const noexcept { return x1 < x0; }
  // Boxes that share no point, not even an edge: the regions cannot touch.
  [[nodiscard]] bool apart(const Region& o) const noexcept {
    return empty() || o.empty() || x1 < o.x0 || o.x1 < x0 || y1 < o.y0 || o.y1 < y0;
  }
  void take(Region&& o) {
    if (o.empty()) return;
    if (empty()) {
      *this = std::move(o);
      return;
    }
    polys.insert(polys.end(), std::make_move_iterator(o.polys.begin()), std::make_move_iterator(o.polys.end()));
    x0 = std::min(x0, o.x0), x1 = std::max(x1, o.x1), y0 = std::min(y0, o.y0), y1 = std::max(y1, o.y1);
  }
};

// Sorts regions along a Z-order curve of their boxes' centres, so that neighbours in the list lie
// near each other.
void morton_order(std::vector<Region>& regions) {
  if (regions.size() < 3) return;
  struct Keyed {
    std::uint64_t key;
    std::size_t index;
  };
  auto centre = [](cl::cInt lo, cl::cInt hi) { return 0.5 * static_cast<double>(lo) + 0.5 * static_cast<double>(hi); };
  double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  for (const Region& r : regions) {
    x0 = std::fmin(x0, centre(r.x0, r.x1)), x1 = std::fmax(x1, centre(r.x0, r.x1));
    y0 = std::fmin(y0, centre(r.y0, r.y1)), y1 = std::fmax(y1, centre(r.y0, r.y1));
  }
  auto cell = [](double v, double lo, double hi) -> std::uint64_t {
    return hi > lo ? static_cast<std::uint64_t>(std::clamp((v - lo) / (hi - lo), 0.0, 1.0) * 65535.0) : 0u;
  };
  auto spread = [](std::uint64_t v) {
    v = (v | (v << 8)) & 0x00FF00FFu;
    v = (v | (v << 4)) & 0x0F0F0F0Fu;
    v = (v | (v << 2)) & 0x33333333u;
    return (v | (v << 1)) & 0x55555555u;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(regions.size());
  for (std::size_t k = 0; k < regions.size(); ++k) {
    const Region& r = regions[k];
    keyed.push_back({spread(cell(centre(r.x0, r.x1), x0, x1)) | (spread(cell(centre(r.y0, r.y1), y0, y1)) << 1), k});
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
  std::vector<Region> sorted;
  sorted.reserve(regions.size());
  for (const Keyed& k : keyed) sorted.push_back(std::move(regions[k.index]));
  regions = std::move(sorted);
}

}  // namespace

std::uint64_t segments_flattened() noexcept { return t_segments_flattened; }

std::optional<BezPath> apply(BoolOp op, const BezPath& a, const BezPath& b, double accuracy) {
  const double acc = accuracy_of(accuracy);
  const BezPath* const operands[] = {&a, &b};
  const auto scale = scale_for(operands, acc);
  if (!scale) return std::nullopt;
  Engine engine(*scale, acc / 4.0);
  cl::Paths pa = engine.add(a), pb = engine.add(b);
  cl::ClipType type = op == BoolOp::unite          ? cl::ctUnion
                      : op == BoolOp::difference   ? cl::ctDifference
                      : op == BoolOp::intersection ? cl::ctIntersection
                                                   : cl::ctXor;
  auto result = execute(type, pa, &pb);
  if (!result) return std::nullopt;
  return engine.recover(*result);
}

std::optional<BezPath> unite_all(std::span<const BezPath> operands, double accuracy) {
  const double acc = accuracy_of(accuracy);
  std::vector<const BezPath*> all;
  for (const auto& p : operands) all.push_back(&p);
  const auto scale = scale_for(all, acc);
  if (!scale) return std::nullopt;
  Engine engine(*scale, acc / 4.0);
  // Each operand's own non-zero region first, so that every region winds once the same way: their
  // windings then add up to a non-zero count exactly where any of them covers the plane.
  std::vector<Region> level;
  level.reserve(operands.size());
  for (const auto& p : operands) {
    auto own = execute(cl::ctUnion, engine.add(p), nullptr);
    if (!own) return std::nullopt;
    level.emplace_back(std::move(*own));
  }
  // Then pairwise, neighbours on the page first: each run sweeps only what is still outline, where
  // one run over everything would carry every buried edge through every scanbeam. Regions whose
  // boxes are apart are united by putting their outlines side by side.
  morton_order(level);
  while (level.size() > 1) {
    std::vector<Region> next;
    next.reserve(level.size() / 2 + 1);
    for (std::size_t i = 0; i + 1 < level.size(); i += 2) {
      const bool apart = level[i].apart(level[i + 1]);
      Region pair = std::move(level[i]);
      pair.take(std::move(level[i + 1]));
      if (!apart) {
        auto united = execute(cl::ctUnion, pair.polys, nullptr);
        if (!united) return std::nullopt;
        pair.polys = std::move(*united);
      }
      next.push_back(std::move(pair));
    }
    if (level.size() % 2 != 0) next.push_back(std::move(level.back()));
    level = std::move(next);
  }
  if (level.empty()) return BezPath{};
  return engine.recover(level.front().polys);
}

}  // namespace vt::geom::boolean
