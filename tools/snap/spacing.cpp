// Equal spacing: a moving box whose gap to a neighbour nearly equals a gap between two other
// objects, or that sits nearly centred between its two neighbours, is moved to make it exact.
// Comparing every pair is quadratic in the objects level with the moving box; the cross-extent
// filter keeps that set to one row or column.

#include <algorithm>
#include <cmath>
#include <optional>

#include "geom/units.h"
#include "tools/snap/snap.h"

namespace vt::tools::snap {
namespace {

bool positive_normal(double v) noexcept { return v > 0.0 && std::isnormal(v); }

/// The nearest neighbour wholly before and after a span, among intervals level with it; an
/// interval straddling or touching an edge cancels that side.
struct Neighbours {
  std::optional<double> left_gap, right_gap;
  const Interval* left = nullptr;
  const Interval* right = nullptr;
};

Neighbours neighbours_of(const Interval& m, const std::vector<Interval>& intervals) {
  Neighbours n;
  bool left_cancelled = false, right_cancelled = false;
  for (const Interval& i : intervals) {
    if (!spans_overlap(i.cross_low, i.cross_high, m.cross_low, m.cross_high)) continue;
    if ((i.low < m.low && i.high > m.low) || i.high == m.low) left_cancelled = true;
    else if (const double g = m.low - i.high; g > 0.0 && (!n.left_gap || g < *n.left_gap)) {
      n.left_gap = g;
      n.left = &i;
    }
    if ((i.low < m.high && i.high > m.high) || i.low == m.high) right_cancelled = true;
    else if (const double g = i.low - m.high; g > 0.0 && (!n.right_gap || g < *n.right_gap)) {
      n.right_gap = g;
      n.right = &i;
    }
  }
  if (left_cancelled) n.left_gap.reset(), n.left = nullptr;
  if (right_cancelled) n.right_gap.reset(), n.right = nullptr;
  return n;
}

}  // namespace

namespace {

/// The gap after A, or none, and A's nearest following neighbour; the rules, pair by pair.
const Interval* next_by_pairs(const std::vector<Interval>& intervals, std::size_t a, double& best) {
  const Interval& A = intervals[a];
  const Interval* next = nullptr;
  for (std::size_t b = 0; b < intervals.size(); ++b) {
    if (b == a) continue;
    const Interval& B = intervals[b];
    if (!spans_overlap(B.cross_low, B.cross_high, A.cross_low, A.cross_high)) continue;
    // Something reaching over A's high edge, or starting right at it, leaves A without a gap.
    if ((B.low < A.high && B.high > A.high) || B.low == A.high) return nullptr;
    const double g = B.low - A.high;
    if (g > 0.0 && (!next || g < best)) {
      next = &B;
      best = g;
    }
  }
  return next;
}

bool all_finite(const std::vector<Interval>& intervals) {
  return std::all_of(intervals.begin(), intervals.end(), [](const Interval& i) {
    return std::isfinite(i.low) && std::isfinite(i.high) && std::isfinite(i.cross_low) && std::isfinite(i.cross_high);
  });
}

/// The same answers as `next_by_pairs`, from the intervals sorted by their low edge: what could
/// leave A without a gap starts at or before A's high edge, and its nearest neighbour is the first
/// level with it after that edge, so a row costs a search per interval rather than a pass.
class ByLow {
 public:
  explicit ByLow(const std::vector<Interval>& intervals) : intervals_(intervals), order_(intervals.size()) {
    for (std::size_t k = 0; k < order_.size(); ++k) order_[k] = k;
    std::sort(order_.begin(), order_.end(), [&](std::size_t a, std::size_t b) {
      return intervals[a].low != intervals[b].low ? intervals[a].low < intervals[b].low : a < b;
    });
    reach_.resize(order_.size() + 1, -INFINITY);
    for (std::size_t k = 0; k < order_.size(); ++k) reach_[k + 1] = std::fmax(reach_[k], intervals[order_[k]].high);
  }

  const Interval* next(std::size_t a, double& best) const {
    const Interval& A = intervals_[a];
    const auto level = [&](std::size_t b) {
      const Interval& B = intervals_[b];
      return b != a && spans_overlap(B.cross_low, B.cross_high, A.cross_low, A.cross_high);
    };
    // Those starting at or before A's high edge: [0, after).
    const std::size_t after = std::size_t(
        std::partition_point(order_.begin(), order_.end(), [&](std::size_t b) { return intervals_[b].low <= A.high; }) -
        order_.begin());
    if (reach_[after] > A.high) {
      for (std::size_t k = 0; k < after; ++k) {
        const Interval& B = intervals_[order_[k]];
        if (((B.low < A.high && B.high > A.high) || B.low == A.high) && level(order_[k])) return nullptr;
      }
    } else {
      // None reaches past the edge: only those starting right at it can take the gap away.
      for (std::size_t k = after; k-- > 0 && intervals_[order_[k]].low == A.high;)
        if (level(order_[k])) return nullptr;
    }
    // The nearest after the edge; of equal gaps the first in the list.
    const Interval* next = nullptr;
    for (std::size_t k = after; k < order_.size(); ++k) {
      const std::size_t b = order_[k];
      const double g = intervals_[b].low - A.high;
      if (next && g > best) break;
      if (!level(b) || !(g > 0.0)) continue;
      if (!next || g < best || (g == best && &intervals_[b] < next)) {
        next = &intervals_[b];
        best = g;
      }
    }
    return next;
  }

 private:
  const std::vector<Interval>& intervals_;
  std::vector<std::size_t> order_;
  /// The highest high edge among the first k in `order_`.
  std::vector<double> reach_;
};

}  // namespace

Interval interval_of(const geom::Rect& box, Axis axis) noexcept {
  const std::array<double, 3> t = axis_triple(box, axis);
  const auto [cl, ch] = cross_extent(box, axis);
  return {t[0], t[2], cl, ch};
}

std::vector<StoredGap> stored_gaps(const std::vector<Interval>& intervals) {
  std::vector<StoredGap> gaps;
  std::optional<ByLow> by_low;
  if (all_finite(intervals)) by_low.emplace(intervals);
  for (std::size_t a = 0; a < intervals.size(); ++a) {
    const Interval& A = intervals[a];
    double best = 0.0;
    const Interval* next = by_low ? by_low->next(a, best) : next_by_pairs(intervals, a, best);
    if (!next) continue;
    const double band_low = std::fmax(A.cross_low, next->cross_low);
    const double band_high = std::fmin(A.cross_high, next->cross_high);
    if (!std::isfinite(band_low) || !std::isfinite(band_high) || !(band_high > band_low)) continue;
    gaps.push_back({best, A.high, next->low, band_low, band_high});
  }
  return gaps;
}

namespace {

struct MarkEnds {
  geom::Point a, b;
};

std::optional<MarkEnds> mark_ends(Axis axis, double from, double to, double band_low, double band_high) {
  if (!std::isfinite(from) || !std::isfinite(to) || !std::isfinite(band_low) || !std::isfinite(band_high))
    return std::nullopt;
  if (!(from < to)) return std::nullopt;
  const double middle = (band_low + band_high) / 2.0;
  if (axis == Axis::x) return MarkEnds{{from, middle}, {to, middle}};
  return MarkEnds{{middle, from}, {middle, to}};
}

bool same_mark(const GapMark& m, const MarkEnds& e) {
  const auto near = [](geom::Point p, geom::Point q) {
    return std::fabs(p.x - q.x) <= k_mark_epsilon && std::fabs(p.y - q.y) <= k_mark_epsilon;
  };
  return (near(m.from, e.a) && near(m.to, e.b)) || (near(m.from, e.b) && near(m.to, e.a));
}

/// `push_gap_mark` for many marks: a mark within the epsilon of another at both ends has its lower
/// x within it too, so only those near that x are compared.
class MarkAdder {
 public:
  explicit MarkAdder(std::vector<GapMark>& marks) : marks_(marks) {
    for (std::size_t k = 0; k < marks.size(); ++k) by_x_.emplace_back(std::fmin(marks[k].from.x, marks[k].to.x), k);
    std::sort(by_x_.begin(), by_x_.end());
  }
  void add(Axis axis, const std::string& label, double from, double to, double band_low, double band_high) {
    const std::optional<MarkEnds> e = mark_ends(axis, from, to, band_low, band_high);
    if (!e) return;
    const double x = std::fmin(e->a.x, e->b.x);
    for (auto it = std::lower_bound(by_x_.begin(), by_x_.end(), std::pair{x - 2 * k_mark_epsilon, std::size_t{0}});
         it != by_x_.end() && it->first <= x + 2 * k_mark_epsilon; ++it)
      if (same_mark(marks_[it->second], *e)) return;
    marks_.push_back({label, e->a, e->b});
    by_x_.insert(std::upper_bound(by_x_.begin(), by_x_.end(), std::pair{x, marks_.size()}), {x, marks_.size() - 1});
  }

 private:
  std::vector<GapMark>& marks_;
  std::vector<std::pair<double, std::size_t>> by_x_;
};

}  // namespace

void push_gap_mark(std::vector<GapMark>& marks, Axis axis, const std::string& label, double from, double to,
                   double band_low, double band_high) {
  const std::optional<MarkEnds> e = mark_ends(axis, from, to, band_low, band_high);
  if (!e) return;
  for (const GapMark& m : marks)
    if (same_mark(m, *e)) return;
  marks.push_back({label, e->a, e->b});
}

void push_moving_gaps(std::vector<GapMark>& marks, const geom::Rect& moved, const std::vector<Interval>& intervals,
                      Axis axis, const std::string& label, double gap) {
  const Interval m = interval_of(moved, axis);
  const Neighbours n = neighbours_of(m, intervals);
  if (n.left && std::fabs(*n.left_gap - gap) <= k_mark_epsilon)
    push_gap_mark(marks, axis, label, n.left->high, m.low, std::fmax(n.left->cross_low, m.cross_low),
                  std::fmin(n.left->cross_high, m.cross_high));
  if (n.right && std::fabs(*n.right_gap - gap) <= k_mark_epsilon)
    push_gap_mark(marks, axis, label, m.high, n.right->low, std::fmax(n.right->cross_low, m.cross_low),
                  std::fmin(n.right->cross_high, m.cross_high));
}

Best pass_spacing(const Scene& scene, Axis axis, double tol) {
  Best best;
  const SnapQuery& q = scene.query;
  const auto [cross_low, cross_high] = cross_extent(q.rect, axis);
  // 1. Only objects level with the moving box take part; pages and parent items do not.
  std::vector<Interval> intervals;
  for (const Interval& i : scene.intervals(axis))
    if (spans_overlap(i.cross_low, i.cross_high, cross_low, cross_high)) intervals.push_back(i);
  if (intervals.empty()) return best;
  // 2., 3.
  const std::vector<StoredGap> gaps = stored_gaps(intervals);
  const Neighbours n = neighbours_of(interval_of(q.rect, axis), intervals);
  // 4.
  std::optional<double> matched;
  const auto consider = [&](double delta, double gap) {
    const double distance = std::fabs(delta);
    if (!std::isfinite(distance) || !(distance <= tol)) return;
    if (matched && !(distance < best.distance)) return;
    best.delta = delta;
    best.distance = distance;
    matched = gap;
  };
  if (n.left_gap)
    for (const StoredGap& g : gaps)
      if (positive_normal(g.size)) consider(g.size - *n.left_gap, g.size);
  if (n.right_gap)
    for (const StoredGap& g : gaps)
      if (positive_normal(g.size)) consider(*n.right_gap - g.size, g.size);
  if (n.left_gap && n.right_gap) {
    const double centred = (*n.left_gap + *n.right_gap) / 2.0;
    if (positive_normal(centred)) consider((*n.right_gap - *n.left_gap) / 2.0, centred);
  }
  if (!matched) return Best{};
  // 5.
  geom::Rect moved = q.rect;
  if (axis == Axis::x) moved.x0 += best.delta, moved.x1 += best.delta;
  else moved.y0 += best.delta, moved.y1 += best.delta;
  if (!moved.is_finite()) return Best{};
  const std::string label = geom::format_measure(*matched, scene.ctx.unit);
  push_moving_gaps(best.gap_marks, moved, intervals, axis, label, *matched);
  MarkAdder marks(best.gap_marks);
  for (const StoredGap& g : gaps)
    if (std::fabs(g.size - *matched) <= k_mark_epsilon) marks.add(axis, label, g.from, g.to, g.band_low, g.band_high);
  // 6.
  best.kind = HitKind::line;
  best.target = axis_triple(moved, axis)[0];
  return best;
}

}  // namespace vt::tools::snap
