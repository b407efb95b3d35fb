/*
 * Turns a set of tagged paths into a planar subdivision whose faces know how often each tag winds
 * around them, and reads region outlines back out of it. Build flattens the paths onto an integer
 * grid, splits the segments until they meet only at shared vertices, merges coincident pieces,
 * links half-edges into face cycles and spreads winding values from the outside inwards. Contours
 * then asks a predicate which windings count as inside and walks the border between inside and
 * outside. Geometry is decided in exact integers; doubles serve for snapping, for choosing grid
 * cells and rows, and for output.
 */
#include "prepress/flatten/geom/arrangement.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <unordered_map>

#include "base/numeric.h"

namespace vt::prepress::flatten::geom {

namespace {

__extension__ using I128 = __int128;
using I64 = std::int64_t;

// Ordered by x, then y. Build relies on this: in the sorted vertex list the first vertex of a
// connected piece is its leftmost one, and the lowest of those on a tie.
struct IP {
  I64 x = 0;
  I64 y = 0;
  friend auto operator<=>(const IP&, const IP&) = default;
};

// Coordinates stay within 2^30 grid steps, so differences fit 2^31, cross products 2^63 and the
// products of an intersection's numerators 2^95: all exact in 128 bits.
constexpr double k_max_steps = 1073741824.0;
// Moving a split point onto the grid bends the segment, which can create new crossings, so noding
// repeats. This bounds the repetition.
constexpr int k_max_rounds = 64;

// Positive when b lies to the left of the direction o→a with y upwards: for o (0,0), a (1,0), b
// (0,1) it is 1. Zero means collinear.
I128 cross(IP o, IP a, IP b) {
  return I128(a.x - o.x) * (b.y - o.y) - I128(a.y - o.y) * (b.x - o.x);
}
int sign(I128 v) { return (v > 0) - (v < 0); }

// Rounds n / d to the nearest integer, halves away from zero; d > 0.
I64 round_div(I128 n, I128 d) {
  // Division truncates towards zero and the remainder takes the sign of n. For -7 / 2, q is -3 and
  // r is -1; twice 1 reaches 2, so the result becomes -4.
  I128 q = n / d;
  I128 r = n % d;
  if (2 * (r < 0 ? -r : r) >= d) q += (n < 0) ? -1 : 1;
  return static_cast<I64>(q);
}

struct ISeg {
  IP a, b;
  std::uint32_t tag = 0;  // index into the tag list
};

struct IBox {
  I64 x0, y0, x1, y1;
};
IBox ibox_of(const ISeg& s) {
  return {std::min(s.a.x, s.b.x), std::min(s.a.y, s.b.y), std::max(s.a.x, s.b.x), std::max(s.a.y, s.b.y)};
}

// Whether the segment passes through the open unit square centred on p (its hot pixel): the
// segment is then rounded through p. Doubled coordinates keep the square's corners integral.
bool through_pixel(IP p, const ISeg& s) {
  // A segment ending at p already has its vertex there; splitting it again would add nothing.
  if (p == s.a || p == s.b) return false;
  IP a{2 * s.a.x, 2 * s.a.y}, b{2 * s.b.x, 2 * s.b.y}, q{2 * p.x, 2 * p.y};
  if (std::min(a.x, b.x) >= q.x + 1 || std::max(a.x, b.x) <= q.x - 1) return false;
  if (std::min(a.y, b.y) >= q.y + 1 || std::max(a.y, b.y) <= q.y - 1) return false;
  bool pos = false, neg = false;
  // With the boxes overlapping, corners strictly on both sides of the line mean that it enters the
  // square. For (0,0)-(3,1) and p (1,0) the doubled corners (1,-1) and (1,1) give -8 and 4, so the
  // segment is split at p.
  for (IP c : {IP{q.x - 1, q.y - 1}, IP{q.x + 1, q.y - 1}, IP{q.x + 1, q.y + 1}, IP{q.x - 1, q.y + 1}}) {
    int o = sign(cross(a, b, c));
    pos |= o > 0;
    neg |= o < 0;
  }
  return pos && neg;
}

// 0 for directions in [0, π), 1 for [π, 2π): the first key of the angular order.
int half(I64 x, I64 y) { return (y < 0 || (y == 0 && x < 0)) ? 1 : 0; }
// Sorts by angle without trigonometry. The cross product orders two directions only when they are
// less than half a turn apart, which is why the half is compared first.
bool angle_less(IP d1, IP d2) {
  int h1 = half(d1.x, d1.y), h2 = half(d2.x, d2.y);
  if (h1 != h2) return h1 < h2;
  return I128(d1.x) * d2.y - I128(d1.y) * d2.x > 0;
}

// The root of a set is its smallest member. With vertices sorted by x, the root of a connected
// piece is therefore its leftmost vertex, and the winding step starts from it.
struct UnionFind {
  std::vector<std::uint32_t> parent;
  explicit UnionFind(std::size_t n) : parent(n) { std::iota(parent.begin(), parent.end(), 0u); }
  std::uint32_t find(std::uint32_t i) {
    while (parent[i] != i) {
      // Points each visited entry at its grandparent, which shortens later searches without
      // changing any root.
      parent[i] = parent[parent[i]];
      i = parent[i];
    }
    return i;
  }
  void join(std::uint32_t a, std::uint32_t b) {
    a = find(a);
    b = find(b);
    if (a != b) parent[std::max(a, b)] = std::min(a, b);
  }
};

// Splits every segment at the vertices in its hot pixel and at the rounded crossings until none
// is left. Candidate pairs come from a uniform grid of cells over the segments' boxes.
std::expected<std::vector<ISeg>, ArrangementError> node(std::vector<ISeg> segs, std::size_t max_crossings,
                                                       std::size_t& crossings) {
  // A round collects splits against an unchanged list and applies them together afterwards, so the
  // indices in `splits` stay valid while pairs are tested.
  for (int round = 0; round < k_max_rounds; ++round) {
    if (segs.empty()) return segs;
    IBox all = ibox_of(segs[0]);
    for (const ISeg& s : segs) {
      IBox b = ibox_of(s);
      all = {std::min(all.x0, b.x0), std::min(all.y0, b.y0), std::max(all.x1, b.x1), std::max(all.y1, b.y1)};
    }
    double w = double(all.x1 - all.x0) + 2.0, h = double(all.y1 - all.y0) + 2.0;
    double n = double(segs.size());
    // Aims at about one cell per segment; the last two terms stop flat or narrow input from making
    // too many columns or rows. For 100 segments in a box with w = 1002 and h = 2 the terms are
    // 4.48 and 5.01, so cells are 6 wide and there are 168 columns.
    double cell = std::ceil(std::max({2.0, std::sqrt(w * h / n), w / (2.0 * n), h / (2.0 * n)}));
    I64 nx = base::sat_cast<I64>(std::ceil(w / cell)) + 1, ny = base::sat_cast<I64>(std::ceil(h / cell)) + 1;
    auto cell_x = [&](I64 x) { return std::clamp<I64>(base::sat_cast<I64>(double(x - all.x0 + 1) / cell), 0, nx - 1); };
    auto cell_y = [&](I64 y) { return std::clamp<I64>(base::sat_cast<I64>(double(y - all.y0 + 1) / cell), 0, ny - 1); };
    // The cells a segment passes within one grid step, column by column: a long diagonal (a
    // hatching line) joins the cells along it, not every cell of its box.
    auto for_cells = [&](const ISeg& seg, auto&& visit) {
      I64 x0 = std::min(seg.a.x, seg.b.x), x1 = std::max(seg.a.x, seg.b.x);
      auto y_at = [&](double x) {
        if (seg.a.x == seg.b.x) return double(seg.a.y);
        double t = std::clamp((x - double(seg.a.x)) / double(seg.b.x - seg.a.x), 0.0, 1.0);
        return double(seg.a.y) + t * double(seg.b.y - seg.a.y);
      };
      for (I64 cx = cell_x(x0 - 1); cx <= cell_x(x1 + 1); ++cx) {
        // The column's strip is widened by two steps and clipped to the segment, and the y range
        // is widened as well. A point up to half a step beside the segment must share a cell with
        // it, or a needed split would be missed.
        double lo = std::max(double(x0), double(all.x0 - 1) + double(cx) * cell - 2.0);
        double hi = std::min(double(x1), double(all.x0 - 1) + double(cx + 1) * cell + 2.0);
        // A vertical segment has no y per x, so its whole height is taken.
        double ya = seg.a.x == seg.b.x ? double(std::min(seg.a.y, seg.b.y)) : std::min(y_at(lo), y_at(hi));
        double yb = seg.a.x == seg.b.x ? double(std::max(seg.a.y, seg.b.y)) : std::max(y_at(lo), y_at(hi));
        for (I64 cy = cell_y(base::sat_cast<I64>(std::floor(ya)) - 2); cy <= cell_y(base::sat_cast<I64>(std::ceil(yb)) + 2); ++cy)
          visit(static_cast<std::size_t>(cy * nx + cx));
      }
    };
    std::vector<std::vector<std::uint32_t>> cells(static_cast<std::size_t>(nx * ny));
    for (std::uint32_t i = 0; i < segs.size(); ++i) for_cells(segs[i], [&](std::size_t c) { cells[c].push_back(i); });
    // Each pair is looked at once: from its first segment, the later ones met in its cells.
    std::vector<std::uint32_t> seen(segs.size(), ~0u);
    std::vector<std::pair<std::uint32_t, IP>> splits;
    std::optional<ArrangementError> over;
    for (std::uint32_t si = 0; si < segs.size() && !over; ++si) {
      for_cells(segs[si], [&](std::size_t c) {
        for (std::uint32_t ti : cells[c]) {
          // Long neighbours share many cells; the mark in `seen` keeps a pair from being tested
          // and its crossing counted more than once. Returning from this callback leaves one cell
          // only, so `over` is checked here as well.
          if (ti <= si || seen[ti] == si || over) continue;
          seen[ti] = si;
          const ISeg& s = segs[si];
          const ISeg& t = segs[ti];
          IBox bs = ibox_of(s), bt = ibox_of(t);
          if (bs.x0 > bt.x1 + 1 || bt.x0 > bs.x1 + 1 || bs.y0 > bt.y1 + 1 || bt.y0 > bs.y1 + 1) continue;
          // Coincident segments need no split of each other. Both stay in the list, and build adds
          // them up into one edge.
          if ((s.a == t.a && s.b == t.b) || (s.a == t.b && s.b == t.a)) continue;
          // This also resolves collinear overlaps: (0,0)-(4,0) is split at (2,0) and (2,0)-(6,0)
          // at (4,0), which leaves the piece between them twice, ready for merging.
          for (IP p : {t.a, t.b})
            if (through_pixel(p, s)) splits.emplace_back(si, p);
          for (IP p : {s.a, s.b})
            if (through_pixel(p, t)) splits.emplace_back(ti, p);
          int o1 = sign(cross(s.a, s.b, t.a)), o2 = sign(cross(s.a, s.b, t.b));
          int o3 = sign(cross(t.a, t.b, s.a)), o4 = sign(cross(t.a, t.b, s.b));
          // Only crossings strictly inside both segments get here, so the lines are not parallel
          // and `den` is not zero. Touching ends are left to the pixel test above.
          if (o1 * o2 < 0 && o3 * o4 < 0) {
            // The count runs on through all rounds, so the limit holds for the whole noding and
            // not for one pass.
            if (++crossings > max_crossings) {
              over = ArrangementError{ArrangementFailure::too_many_crossings, crossings};
              return;
            }
            I128 den = cross(IP{0, 0}, IP{s.b.x - s.a.x, s.b.y - s.a.y}, IP{t.b.x - t.a.x, t.b.y - t.a.y});
            I128 num = cross(IP{0, 0}, IP{t.a.x - s.a.x, t.a.y - s.a.y}, IP{t.b.x - t.a.x, t.b.y - t.a.y});
            if (den < 0) {
              den = -den;
              num = -num;
            }
            // The crossing lies at num / den along s. For (0,0)-(3,3) and (0,3)-(3,0) these are 9
            // and 18 after the sign change, and 27 / 18 rounds to 2, giving (2,2).
            IP q{s.a.x + round_div(I128(s.b.x - s.a.x) * num, den), s.a.y + round_div(I128(s.b.y - s.a.y) * num, den)};
            // A rounded crossing may land on an end of one segment; then only the other one is
            // split.
            if (q != s.a && q != s.b) splits.emplace_back(si, q);
            if (q != t.a && q != t.b) splits.emplace_back(ti, q);
          }
        }
      });
    }
    if (over) return std::unexpected(*over);
    // A whole pass without a split is the end condition: what remains meets at common ends or
    // coincides.
    if (splits.empty()) return segs;
    // Orders the splits of a segment by their projection along it, so the pieces below run from a
    // to b. The tie on the point itself brings equal splits together, as unique needs.
    std::sort(splits.begin(), splits.end(), [&](const auto& l, const auto& r) {
      if (l.first != r.first) return l.first < r.first;
      const ISeg& s = segs[l.first];
      I128 dl = I128(l.second.x - s.a.x) * (s.b.x - s.a.x) + I128(l.second.y - s.a.y) * (s.b.y - s.a.y);
      I128 dr = I128(r.second.x - s.a.x) * (s.b.x - s.a.x) + I128(r.second.y - s.a.y) * (s.b.y - s.a.y);
      if (dl != dr) return dl < dr;
      return l.second < r.second;
    });
    splits.erase(std::unique(splits.begin(), splits.end()), splits.end());
    std::vector<ISeg> out;
    out.reserve(segs.size() + splits.size());
    std::size_t k = 0;
    for (std::uint32_t i = 0; i < segs.size(); ++i) {
      IP from = segs[i].a;
      // Both lists are in segment order, so one cursor serves them all. Pieces keep the tag and
      // the direction of their segment; pieces of zero length are left out.
      for (; k < splits.size() && splits[k].first == i; ++k) {
        if (splits[k].second != from) out.push_back({from, splits[k].second, segs[i].tag});
        from = splits[k].second;
      }
      if (from != segs[i].b) out.push_back({from, segs[i].b, segs[i].tag});
    }
    segs = std::move(out);
  }
  return std::unexpected(ArrangementError{ArrangementFailure::not_converged, crossings});
}

}  // namespace

Multi Multi::unit(std::size_t path, bool positive) {
  Multi m;
  m.pairs_.emplace_back(path, positive ? 1 : -1);
  return m;
}

// Merges two lists sorted by path and drops sums of zero, so equal values have equal lists;
// interning depends on that. Adding {3:+1, 4:+2} to {1:+1, 3:-1} leaves {1:+1, 4:+2}. A scale of 0
// returns early because it would store zero counts.
void Multi::add(const Multi& other, std::int32_t scale) {
  if (scale == 0 || other.pairs_.empty()) return;
  std::vector<Pair> out;
  out.reserve(pairs_.size() + other.pairs_.size());
  std::size_t i = 0, j = 0;
  while (i < pairs_.size() || j < other.pairs_.size()) {
    if (j == other.pairs_.size() || (i < pairs_.size() && pairs_[i].first < other.pairs_[j].first)) {
      out.push_back(pairs_[i++]);
    } else if (i == pairs_.size() || other.pairs_[j].first < pairs_[i].first) {
      out.emplace_back(other.pairs_[j].first, other.pairs_[j].second * scale);
      ++j;
    } else {
      std::int32_t sum = pairs_[i].second + other.pairs_[j].second * scale;
      if (sum != 0) out.emplace_back(pairs_[i].first, sum);
      ++i;
      ++j;
    }
  }
  pairs_ = std::move(out);
}

std::int32_t Multi::count(std::size_t path) const noexcept {
  auto it = std::lower_bound(pairs_.begin(), pairs_.end(), path, [](const Pair& p, std::size_t v) { return p.first < v; });
  return (it != pairs_.end() && it->first == path) ? it->second : 0;
}

// The result depends on the order of the pairs, which is sound because add keeps them sorted and
// free of zeros.
std::size_t Multi::hash() const noexcept {
  std::size_t h = 0x9e3779b97f4a7c15ull;
  for (const auto& [path, count] : pairs_) {
    h ^= std::hash<std::size_t>{}(path) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    h ^= std::hash<std::int32_t>{}(count) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
  }
  return h;
}

std::expected<PlanarArrangement, ArrangementError> PlanarArrangement::build(std::span<const TaggedPath> paths,
                                                                              const ArrangementOptions& options) {
  PlanarArrangement arr;
  double m = 0.0;
  for (const TaggedPath& p : paths)
    for (const auto& el : p.path.elements())
      for (const auto& pt : el.p)
        if (std::isfinite(pt.x) && std::isfinite(pt.y)) m = std::max({m, std::fabs(pt.x), std::fabs(pt.y)});
  // A grid that is zero, negative, infinite or not a number falls back to 1e-6.
  double grid = options.grid > 0.0 && std::isfinite(options.grid) ? options.grid : 1e-6;
  // Large coordinates coarsen the grid to stay within the step limit the exact arithmetic needs:
  // an extent of 2000 gives about 1.86e-6 instead of 1e-6.
  grid = std::max(grid, (m + options.flatten_tolerance) / k_max_steps);
  arr.grid_ = grid;
  auto snap = [&](::vt::geom::Point p) {
    return IP{std::clamp<I64>(base::sat_round<I64>(p.x / grid), -I64(k_max_steps), I64(k_max_steps)),
              std::clamp<I64>(base::sat_round<I64>(p.y / grid), -I64(k_max_steps), I64(k_max_steps))};
  };

  // 1. Flatten and snap; every subpath closed.
  std::vector<std::size_t> tags;
  std::vector<ISeg> segs;
  for (const TaggedPath& p : paths) {
    // Segments carry the position of their path. Paths with the same caller tag are told apart
    // here, and their counts are added up when the deltas are formed.
    auto tag = static_cast<std::uint32_t>(tags.size());
    tags.push_back(p.tag);
    std::optional<IP> start, cur;
    // Leaves the pen at the start point, so lines following a close without a new move continue
    // from there.
    auto close = [&] {
      if (start && cur && *cur != *start) segs.push_back({*cur, *start, tag});
      cur = start;
    };
    ::vt::geom::flatten(p.path, options.flatten_tolerance, [&](const ::vt::geom::PathEl& el) {
      // The callback has no way to stop the flattening, so further elements are ignored and the
      // check after the last close reports the failure.
      if (segs.size() > options.max_segments) return;
      if (el.kind == ::vt::geom::PathElKind::move_to) {
        close();
        start = cur = snap(el.p[0]);
      } else if (el.kind == ::vt::geom::PathElKind::line_to) {
        IP q = snap(el.p[0]);
        // A line before any move starts at the grid origin.
        if (!start) start = cur = IP{};
        if (q != *cur) segs.push_back({*cur, q, tag});
        cur = q;
      } else if (el.kind == ::vt::geom::PathElKind::close_path) {
        close();
      }
    });
    close();
    if (segs.size() > options.max_segments) {
      return std::unexpected(ArrangementError{ArrangementFailure::too_many_segments, segs.size()});
    }
  }
  arr.segment_count_ = segs.size();

  // 2. Snap rounding.
  auto noded = node(std::move(segs), options.max_crossings, arr.crossing_count_);
  if (!noded) return std::unexpected(noded.error());

  // 3. Coincident pieces become one edge whose delta sums their directions; an edge whose
  // directions cancel separates nothing and is dropped.
  struct Piece {
    IP lo, hi;
    std::uint32_t tag;
    int dir;
  };
  std::vector<Piece> pieces;
  pieces.reserve(noded->size());
  for (const ISeg& s : *noded) {
    // Both directions of a piece get the same lo and hi, so they sort next to each other; dir
    // remembers which way the path ran.
    if (s.a < s.b) pieces.push_back({s.a, s.b, s.tag, 1});
    else pieces.push_back({s.b, s.a, s.tag, -1});
  }
  std::sort(pieces.begin(), pieces.end(), [](const Piece& l, const Piece& r) {
    if (l.lo != r.lo) return l.lo < r.lo;
    if (l.hi != r.hi) return l.hi < r.hi;
    return l.tag < r.tag;
  });
  std::vector<std::pair<IP, IP>> edge_points;
  std::vector<Multi> deltas;
  for (std::size_t i = 0; i < pieces.size();) {
    std::size_t j = i;
    Multi delta;
    while (j < pieces.size() && pieces[j].lo == pieces[i].lo && pieces[j].hi == pieces[i].hi) {
      // Two same-way squares sharing a side run along it in opposite directions. Under one tag the
      // counts +1 and -1 cancel and the side vanishes; under two tags both stay in the delta.
      delta.add(Multi::unit(tags[pieces[j].tag], pieces[j].dir > 0));
      ++j;
    }
    if (!delta.is_empty()) {
      edge_points.emplace_back(pieces[i].lo, pieces[i].hi);
      deltas.push_back(std::move(delta));
    }
    i = j;
  }

  // 4. Vertices and half-edges: 2e runs lo→hi, 2e+1 hi→lo. Around each vertex the outgoing
  // half-edges are sorted counter-clockwise (in the integer frame); a half-edge's successor on
  // its face is the outgoing half-edge just clockwise of its twin at its end.
  std::vector<IP> verts;
  verts.reserve(edge_points.size() * 2);
  for (const auto& [lo, hi] : edge_points) {
    verts.push_back(lo);
    verts.push_back(hi);
  }
  std::sort(verts.begin(), verts.end());
  verts.erase(std::unique(verts.begin(), verts.end()), verts.end());
  // Finds a vertex by binary search, so p must be one of the collected end points.
  auto vid = [&](IP p) { return static_cast<std::uint32_t>(std::lower_bound(verts.begin(), verts.end(), p) - verts.begin()); };
  std::size_t ne = edge_points.size();
  std::vector<std::uint32_t> origin(2 * ne), dest(2 * ne);
  arr.edge_vertices_.resize(ne);
  for (std::size_t e = 0; e < ne; ++e) {
    std::uint32_t a = vid(edge_points[e].first), b = vid(edge_points[e].second);
    arr.edge_vertices_[e] = {a, b};
    origin[2 * e] = a;
    dest[2 * e] = b;
    origin[2 * e + 1] = b;
    dest[2 * e + 1] = a;
  }
  // Counts outgoing half-edges per vertex and sums them up, so those of v occupy first[v] to
  // first[v + 1] in `out`. Origins 0, 2, 0 over three vertices give 0, 2, 2, 3.
  std::vector<std::uint32_t> first(verts.size() + 1, 0);
  for (std::uint32_t o : origin) ++first[o + 1];
  for (std::size_t v = 0; v < verts.size(); ++v) first[v + 1] += first[v];
  std::vector<std::uint32_t> out(2 * ne), fill(first.begin(), first.end() - 1);
  for (std::uint32_t h = 0; h < 2 * ne; ++h) out[fill[origin[h]]++] = h;
  auto dir = [&](std::uint32_t h) {
    IP a = verts[origin[h]], b = verts[dest[h]];
    return IP{b.x - a.x, b.y - a.y};
  };
  std::vector<std::uint32_t> pos(2 * ne);
  for (std::size_t v = 0; v < verts.size(); ++v) {
    std::sort(out.begin() + first[v], out.begin() + first[v + 1],
              [&](std::uint32_t l, std::uint32_t r) { return angle_less(dir(l), dir(r)); });
    for (std::uint32_t k = first[v]; k < first[v + 1]; ++k) pos[out[k]] = k - first[v];
  }
  arr.next_.resize(2 * ne);
  for (std::uint32_t h = 0; h < 2 * ne; ++h) {
    std::uint32_t t = h ^ 1u, v = dest[h];
    std::uint32_t deg = first[v + 1] - first[v];
    // Adding deg before subtracting 1 avoids unsigned wrap-around: position 0 of 4 goes to 3. At a
    // dead end deg is 1 and the walk turns back along the twin. The face thus lies to the left of
    // its half-edges.
    arr.next_[h] = out[first[v] + (pos[t] + deg - 1) % deg];
  }
  constexpr std::uint32_t none = ~0u;
  arr.cycle_of_.assign(2 * ne, none);
  std::vector<std::uint32_t> cycle_start;
  for (std::uint32_t h = 0; h < 2 * ne; ++h) {
    if (arr.cycle_of_[h] != none) continue;
    auto c = static_cast<std::uint32_t>(cycle_start.size());
    cycle_start.push_back(h);
    // Every half-edge has one successor and one predecessor, so the walk comes back to h. A face
    // with holes has several cycles; they are never linked, because each gets its winding on its
    // own.
    for (std::uint32_t g = h; arr.cycle_of_[g] == none; g = arr.next_[g]) arr.cycle_of_[g] = c;
  }

  // 5. Windings. Each connected piece's outside is found by a ray to the left from its leftmost
  // vertex across the edges of the other pieces; inside a piece, crossing an edge from its right
  // to its left adds the edge's delta.
  UnionFind uf(verts.size());
  for (const auto& [a, b] : arr.edge_vertices_) uf.join(a, b);
  std::vector<std::uint32_t> comp_of_edge(ne);
  for (std::size_t e = 0; e < ne; ++e) comp_of_edge[e] = uf.find(arr.edge_vertices_[e].first);
  I64 ymin = verts.empty() ? 0 : verts.front().y, ymax = ymin;
  for (IP v : verts) {
    ymin = std::min(ymin, v.y);
    ymax = std::max(ymax, v.y);
  }
  // About as many bands as the square root of the edge count, so a ray looks at one band instead
  // of all edges. For 100 edges and y from 0 to 1000 a band is 101 high and there are 10.
  double row_h = std::max(1.0, std::ceil(double(ymax - ymin + 1) / std::max(1.0, std::sqrt(double(ne)))));
  auto row_of = [&](I64 y) { return base::sat_cast<std::size_t>(double(y - ymin) / row_h); };
  std::vector<std::vector<std::uint32_t>> rows(verts.empty() ? 0 : row_of(ymax) + 1);
  for (std::uint32_t e = 0; e < ne; ++e) {
    I64 y0 = verts[arr.edge_vertices_[e].first].y, y1 = verts[arr.edge_vertices_[e].second].y;
    // A ray along y never counts a horizontal edge, so it need not be listed.
    if (y0 == y1) continue;
    for (std::size_t r = row_of(std::min(y0, y1)); r <= row_of(std::max(y0, y1)); ++r) rows[r].push_back(e);
  }
  std::unordered_map<Multi, std::uint32_t, MultiHash> interned;
  auto intern = [&](Multi w) {
    auto [it, added] = interned.try_emplace(w, static_cast<std::uint32_t>(arr.windings_.size()));
    if (added) arr.windings_.push_back(std::move(w));
    return it->second;
  };
  // Reserves id 0 for the empty winding, the value outside of everything.
  intern(Multi{});
  arr.cycle_winding_.assign(cycle_start.size(), none);
  std::vector<Multi> cycle_value(cycle_start.size());
  std::vector<std::uint32_t> queue;
  for (std::uint32_t v = 0; v < verts.size(); ++v) {
    if (uf.find(v) != v || first[v] == first[v + 1]) continue;  // vertices sort leftmost first
    IP p = verts[v];
    Multi w;
    for (std::uint32_t e : rows[row_of(p.y)]) {
      if (comp_of_edge[e] == v) continue;
      IP lo = verts[arr.edge_vertices_[e].first], hi = verts[arr.edge_vertices_[e].second];
      // An edge counts when exactly one end is at or below the ray, so a ray through a shared
      // vertex is not counted twice. At y = 5, an edge from 0 to 5 is skipped and one from 5 to 9
      // is taken.
      if ((lo.y <= p.y) == (hi.y <= p.y)) continue;
      IP down = lo.y < hi.y ? lo : hi, up = lo.y < hi.y ? hi : lo;
      if (cross(down, up, p) >= 0) continue;  // the edge is not to the left of p
      w.add(deltas[e], cross(lo, hi, p) > 0 ? 1 : -1);
    }
    std::uint32_t deg = first[v + 1] - first[v];
    std::uint32_t upper = 0;
    // From the leftmost vertex no direction points left, so the last one in the upper half is the
    // most counter-clockwise and has the outside on its left. With 2 of 3 in the upper half that
    // is index 1; with none there, it is the last index.
    for (std::uint32_t k = first[v]; k < first[v + 1]; ++k) upper += half(dir(out[k]).x, dir(out[k]).y) == 0;
    std::uint32_t outer = arr.cycle_of_[out[first[v] + (upper + deg - 1) % deg]];
    cycle_value[outer] = std::move(w);
    arr.cycle_winding_[outer] = intern(cycle_value[outer]);
    queue.assign(1, outer);
    while (!queue.empty()) {
      std::uint32_t c = queue.back();
      queue.pop_back();
      std::uint32_t h = cycle_start[c];
      do {
        std::uint32_t tc = arr.cycle_of_[h ^ 1u];
        if (arr.cycle_winding_[tc] == none) {
          cycle_value[tc] = cycle_value[c];
          // An even half-edge has its face on the left of lo→hi, so stepping over to the twin goes
          // left to right and subtracts the delta; an odd one adds it.
          cycle_value[tc].add(deltas[h / 2], (h & 1u) ? 1 : -1);
          arr.cycle_winding_[tc] = intern(cycle_value[tc]);
          queue.push_back(tc);
        }
        h = arr.next_[h];
      } while (h != cycle_start[c]);
    }
  }

  arr.vertices_.reserve(verts.size());
  for (IP v : verts) arr.vertices_.emplace_back(v.x, v.y);
  arr.edges_.reserve(ne);
  // Back in path units, with the winding ids on the left and right of lo→hi. The integer vertices
  // are kept too, and contours computes on those.
  for (std::uint32_t e = 0; e < ne; ++e) {
    IP a = verts[arr.edge_vertices_[e].first], b = verts[arr.edge_vertices_[e].second];
    arr.edges_.push_back({{double(a.x) * grid, double(a.y) * grid},
                          {double(b.x) * grid, double(b.y) * grid},
                          arr.cycle_winding_[arr.cycle_of_[2 * e]],
                          arr.cycle_winding_[arr.cycle_of_[2 * e + 1]]});
  }
  return arr;
}

std::vector<Contour> PlanarArrangement::contours(
    const std::function<bool(std::uint32_t id, const Multi& winding)>& inside) const {
  // Remembers the predicate's answer per winding id, so it is asked at most once for each in a
  // call.
  std::vector<std::int8_t> known(windings_.size(), -1);
  auto in = [&](std::uint32_t h) {
    std::uint32_t id = cycle_winding_[cycle_of_[h]];
    if (known[id] < 0) known[id] = inside(id, windings_[id]) ? 1 : 0;
    return known[id] == 1;
  };
  // Keeps the inside on the left, so outer borders run counter-clockwise with positive area in the
  // grid frame and holes get negative area.
  auto is_contour = [&](std::uint32_t h) { return in(h) && !in(h ^ 1u); };
  auto origin = [&](std::uint32_t h) { return (h & 1u) ? edge_vertices_[h / 2].second : edge_vertices_[h / 2].first; };

  struct Loop {
    std::vector<std::uint32_t> verts;
    I128 area2 = 0;
    IP probe;  // the first edge's midpoint, doubled
    IBox box;
  };
  std::vector<Loop> loops;
  std::vector<bool> used(next_.size(), false);
  for (std::uint32_t h0 = 0; h0 < next_.size(); ++h0) {
    if (used[h0] || !is_contour(h0)) continue;
    Loop loop;
    std::uint32_t h = h0;
    do {
      used[h] = true;
      loop.verts.push_back(origin(h));
      std::uint32_t g = next_[h];
      while (!is_contour(g)) g = next_[g ^ 1u];
      h = g;
    } while (h != h0);
    IP first{vertices_[loop.verts[0]].first, vertices_[loop.verts[0]].second};
    loop.box = {first.x, first.y, first.x, first.y};
    for (std::size_t i = 0; i < loop.verts.size(); ++i) {
      auto [ax, ay] = vertices_[loop.verts[i]];
      auto [bx, by] = vertices_[loop.verts[(i + 1) % loop.verts.size()]];
      loop.area2 += I128(ax) * by - I128(ay) * bx;
      loop.box = {std::min(loop.box.x0, ax), std::min(loop.box.y0, ay), std::max(loop.box.x1, ax), std::max(loop.box.y1, ay)};
      // The sum of both ends is twice the midpoint and stays an integer; the tests against it
      // double the other coordinates to match.
      if (i == 0) loop.probe = {ax + bx, ay + by};
    }
    loops.push_back(std::move(loop));
  }

  // Parents: the smallest contour around each one's probe point. Contours do not cross and the
  // probe lies on no other contour, so a parity count of a ray to the left decides enclosure.
  std::vector<std::size_t> by_size(loops.size());
  std::iota(by_size.begin(), by_size.end(), std::size_t{0});
  auto abs128 = [](I128 v) { return v < 0 ? -v : v; };
  std::stable_sort(by_size.begin(), by_size.end(),
                   [&](std::size_t l, std::size_t r) { return abs128(loops[l].area2) < abs128(loops[r].area2); });
  std::vector<std::size_t> rank(loops.size());
  for (std::size_t i = 0; i < by_size.size(); ++i) rank[by_size[i]] = i;
  std::vector<Contour> result(loops.size());
  for (std::size_t k = 0; k < loops.size(); ++k) {
    const Loop& loop = loops[k];
    IP p = loop.probe;
    // Only larger contours can enclose this one, and they are tried in growing order, so the first
    // hit is the innermost and the search stops.
    for (std::size_t r = rank[k] + 1; r < by_size.size(); ++r) {
      const Loop& other = loops[by_size[r]];
      if (2 * other.box.x0 > p.x || 2 * other.box.x1 < p.x || 2 * other.box.y0 > p.y || 2 * other.box.y1 < p.y) continue;
      bool odd = false;
      for (std::size_t i = 0; i < other.verts.size(); ++i) {
        auto [ax, ay] = vertices_[other.verts[i]];
        auto [bx, by] = vertices_[other.verts[(i + 1) % other.verts.size()]];
        IP a{2 * ax, 2 * ay}, b{2 * bx, 2 * by};
        if ((a.y <= p.y) == (b.y <= p.y)) continue;
        IP down = a.y < b.y ? a : b, up = a.y < b.y ? b : a;
        if (cross(down, up, p) < 0) odd = !odd;
      }
      if (odd) {
        result[k].parent = by_size[r];
        break;
      }
    }
    ::vt::geom::BezPath& path = result[k].path;
    path.reserve(loop.verts.size() + 1);
    for (std::size_t i = 0; i < loop.verts.size(); ++i) {
      auto [x, y] = vertices_[loop.verts[i]];
      ::vt::geom::Point pt{double(x) * grid_, double(y) * grid_};
      if (i == 0) path.move_to(pt);
      else path.line_to(pt);
    }
    path.close_path();
    // area2 is twice the signed area in grid steps: a counter-clockwise square of 2 by 2 steps has
    // area2 = 8 and an area of 4 grid squares.
    result[k].area = double(loop.area2) * 0.5 * grid_ * grid_;
  }
  return result;
}

// Each group starts with an outer contour followed by the holes directly inside it. Outers are
// gathered in a first pass because a hole may come before its parent. A hole without a positive
// parent forms a group alone.
std::vector<std::vector<std::size_t>> outer_with_holes(std::span<const Contour> contours) {
  std::vector<std::vector<std::size_t>> groups;
  std::vector<std::size_t> group_of(contours.size(), ~std::size_t{0});
  for (std::size_t i = 0; i < contours.size(); ++i) {
    if (contours[i].area > 0.0) {
      group_of[i] = groups.size();
      groups.push_back({i});
    }
  }
  for (std::size_t i = 0; i < contours.size(); ++i) {
    if (contours[i].area > 0.0) continue;
    if (contours[i].parent && group_of[*contours[i].parent] != ~std::size_t{0}) {
      groups[group_of[*contours[i].parent]].push_back(i);
    } else {
      groups.push_back({i});
    }
  }
  return groups;
}

// Gives each path its own tag, so its count is its own winding, and keeps the faces where at least
// one count is odd. The bit test also works for negative counts: -1 is odd and -2 even. The joined
// contours have the inside on their left in the grid frame.
std::expected<::vt::geom::BezPath, ArrangementError> even_odd_union(std::span<const ::vt::geom::BezPath> paths,
                                                                  const ArrangementOptions& options) {
  std::vector<TaggedPath> tagged;
  tagged.reserve(paths.size());
  for (std::size_t i = 0; i < paths.size(); ++i) tagged.push_back({paths[i], i});
  auto arr = PlanarArrangement::build(tagged, options);
  if (!arr) return std::unexpected(arr.error());
  ::vt::geom::BezPath out;
  for (const Contour& c : arr->contours([](std::uint32_t, const Multi& w) {
         return std::ranges::any_of(w.pairs(), [](const Multi::Pair& p) { return (p.second & 1) != 0; });
       })) {
    out.extend(c.path);
  }
  return out;
}

}  // namespace vt::prepress::flatten::geom
