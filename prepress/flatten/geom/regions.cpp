/*
 * Cuts the plane into regions by which shapes cover it, where a shape covers a face when its fill
 * rule and its clips accept it. The main path closes the outlines, levels nearly equal heights and
 * builds a planar arrangement under a budget. Faces whose winding values give the same covering
 * set share one region label. Labels that meet at an edge end point get different colours, so one
 * contour computation can trace many labels at once before their contours are nested and turned
 * into outlines. Separately, boxes are clustered by overlap, and clusters without a transparent
 * member can be dropped.
 */
#include "prepress/flatten/geom/regions.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <compare>
#include <limits>
#include <new>
#include <numeric>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>

#include "prepress/flatten/geom/arrangement.h"
#include "prepress/flatten/geom/tidy.h"

namespace vt::prepress::flatten::geom {

namespace {

using ::vt::geom::BezPath;
using ::vt::geom::PathEl;
using ::vt::geom::PathElKind;
using ::vt::geom::Point;

// Means "none" for three things below: the label of a winding that no shape covers, the colour of
// a region not yet coloured, and the region of a contour not yet matched.
constexpr std::uint32_t k_none = ~0u;

// How closely the arrangement follows curves, from the caller's tolerance.
double flatten_tolerance(double min_thickness) {
  // The negated comparison also catches NaN. A thickness of 0.01 gives the same 0.0025 through the
  // line below.
  if (!(min_thickness > 0.0) || !std::isfinite(min_thickness)) return 0.0025;
  // The bounds take effect below a thickness of 0.0004 and above 1.
  return std::clamp(min_thickness * 0.25, 1e-4, 0.25);
}

// A point by the bit patterns of its coordinates: edges that meet share them exactly.
struct PointKey {
  // Comparing bits gives a total order that serves grouping and lookup only; it is not the numeric
  // order, as negative values sort after positive ones.
  std::uint64_t x, y;
  friend auto operator<=>(const PointKey&, const PointKey&) = default;
};
PointKey key_of(Point p) { return {std::bit_cast<std::uint64_t>(p.x), std::bit_cast<std::uint64_t>(p.y)}; }

}  // namespace

// Consumes the shape and returns it with the indices appended to those it already has. Duplicates
// may stay in the list, since regions_with removes them from its own copy.
Shape Shape::clipped(std::span<const std::size_t> indices) && {
  clips.insert(clips.end(), indices.begin(), indices.end());
  return std::move(*this);
}

std::string GeomError::message() const {
  switch (kind) {
    case GeomErrorKind::non_finite: return "input contains NaN or infinite coordinates";
    case GeomErrorKind::missing_clip: return "shape " + std::to_string(shape) + " names clip " + std::to_string(clip) + ", which does not exist";
    case GeomErrorKind::degenerate: return "the shapes are too degenerate to sweep";
    case GeomErrorKind::too_many_regions:
      // The number is the budget that was exceeded, as regions_with fills it in, not the count
      // reached.
      return crossings ? "the shapes cross more than " + std::to_string(count) + " times, too many to sweep"
                       : "the shapes have more than " + std::to_string(count) + " segments, too many to sweep";
  }
  return {};
}

// Gives every subpath an explicit close, so that the later steps meet no open ones. A close
// without an open subpath is dropped.
BezPath closed(const BezPath& path) {
  BezPath out;
  out.reserve(path.size() + 1);
  bool open = false;
  Point start{};
  for (const PathEl& el : path.elements()) {
    switch (el.kind) {
      case PathElKind::move_to:
        if (open) out.close_path();
        out.push(el);
        start = el.p[0];
        open = true;
        break;
      case PathElKind::close_path:
        if (open) out.close_path();
        open = false;
        break;
      default:
        if (!open) {
          // Drawing that goes on after a close starts again at the last subpath's start: move A,
          // line B, close, line C becomes move A, line B, close, move A, line C, close.
          out.move_to(start);
          open = true;
        }
        out.push(el);
        break;
    }
  }
  if (open) out.close_path();
  return out;
}

// Moves end points whose heights differ by less than eps onto one height, over all paths together,
// so that edges meant to share a horizontal line do so exactly. Control points follow the end
// points they belong to.
std::vector<BezPath> snap_horizontals(std::span<const BezPath> paths, double eps) {
  std::vector<double> ys;
  for (const BezPath& p : paths)
    for (const PathEl& el : p.elements())
      if (auto e = el.end_point()) ys.push_back(e->y);
  std::sort(ys.begin(), ys.end(), [](double a, double b) { return std::strong_order(a, b) < 0; });
  // Equality by bits matches the strong order of the sort, so the lookup in map finds precisely
  // the value that was collected.
  ys.erase(std::unique(ys.begin(), ys.end(), [](double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }), ys.end());
  std::vector<double> mapped(ys.size());
  double anchor = -std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < ys.size(); ++i) {
    // Heights are measured from the lowest of their run, not from their predecessor, so a run
    // stays narrower than eps and cannot creep. With eps 1, the heights 0, 0.6 and 1.2 become 0, 0
    // and 1.2. The infinite start value makes the first height an anchor.
    if (!(ys[i] - anchor < eps)) anchor = ys[i];
    mapped[i] = anchor;
  }
  auto map = [&](double y) {
    auto it = std::lower_bound(ys.begin(), ys.end(), y, [](double a, double b) { return std::strong_order(a, b) < 0; });
    return mapped[static_cast<std::size_t>(it - ys.begin())];
  };
  std::vector<BezPath> out;
  out.reserve(paths.size());
  for (const BezPath& p : paths) {
    BezPath q;
    q.reserve(p.size());
    // Heights after snapping: move_y is the subpath's start, to which a close returns, and prev_y
    // the current point. The shift is how far the last end point moved, which the next control
    // point must move too.
    double move_y = 0.0, prev_y = 0.0, shift = 0.0;
    for (PathEl el : p.elements()) {
      switch (el.kind) {
        case PathElKind::move_to:
        case PathElKind::line_to: {
          double y = map(el.p[0].y);
          shift = y - el.p[0].y;
          el.p[0].y = y;
          prev_y = y;
          if (el.kind == PathElKind::move_to) move_y = y;
          break;
        }
        case PathElKind::quad_to: {
          double y = map(el.p[1].y);
          // The one control point moves with the start point, then settles on either end's height
          // when within eps of it, which keeps horizontal tangents exactly horizontal. If both
          // ends are that near, the end point wins.
          double c = el.p[0].y + shift;
          if (std::fabs(c - prev_y) < eps) c = prev_y;
          if (std::fabs(c - y) < eps) c = y;
          el.p[0].y = c;
          shift = y - el.p[1].y;
          el.p[1].y = y;
          prev_y = y;
          break;
        }
        case PathElKind::curve_to: {
          double y = map(el.p[2].y);
          // The first control point needs the start's shift and the second the end's, so c1 must
          // be computed before shift is overwritten.
          double c1 = el.p[0].y + shift;
          if (std::fabs(c1 - prev_y) < eps) c1 = prev_y;
          shift = y - el.p[2].y;
          double c2 = el.p[1].y + shift;
          if (std::fabs(c2 - y) < eps) c2 = y;
          el.p[0].y = c1;
          el.p[1].y = c2;
          el.p[2].y = y;
          prev_y = y;
          break;
        }
        case PathElKind::close_path:
          prev_y = move_y;
          shift = 0.0;
          break;
      }
      q.push(el);
    }
    out.push_back(std::move(q));
  }
  return out;
}

// Errors come in a fixed order: missing clips, then non-finite coordinates, then whatever stops
// the sweep. Without shapes the result is empty and the clips are not looked at.
std::expected<std::vector<Region>, GeomError> regions_with(std::span<const Shape> shapes, std::span<const ClipPath> clips,
                                                           double min_thickness, const SweepBudget& budget) {
  // 1. Nothing to cut.
  if (shapes.empty()) return std::vector<Region>{};
  // Also the offset of clip paths in the common path index: with 3 shapes, clip 1 is path 4. Tags,
  // clip lists, fill rules and winding pairs all use this index.
  std::size_t shape_count = shapes.size();

  // 2. Clip lists, as path indices.
  std::vector<bool> used(clips.size(), false);
  std::vector<std::vector<std::size_t>> clip_lists(shape_count);
  for (std::size_t s = 0; s < shape_count; ++s) {
    for (std::size_t c : shapes[s].clips) {
      if (c >= clips.size()) return std::unexpected(GeomError{GeomErrorKind::missing_clip, s, c});
      // Clips that no shape names stay out of the sweep, so they neither use up the budget nor
      // affect the tolerance or the check for finite coordinates.
      used[c] = true;
      clip_lists[s].push_back(shape_count + c);
    }
    std::sort(clip_lists[s].begin(), clip_lists[s].end());
    clip_lists[s].erase(std::unique(clip_lists[s].begin(), clip_lists[s].end()), clip_lists[s].end());
  }

  // 3. Input paths, closed: the shapes, then the clip paths some shape names.
  std::vector<BezPath> inputs;
  // An input's position and its path index part ways once a clip is skipped: with 2 shapes and
  // only clip 1 in use, input 2 has tag 3.
  std::vector<std::size_t> tags;
  for (std::size_t s = 0; s < shape_count; ++s) {
    inputs.push_back(closed(shapes[s].path));
    tags.push_back(s);
  }
  for (std::size_t c = 0; c < clips.size(); ++c) {
    if (!used[c]) continue;
    inputs.push_back(closed(clips[c].path));
    tags.push_back(shape_count + c);
  }

  // 4. Tolerance from the largest coordinate.
  double m = 0.0;
  for (const BezPath& p : inputs) {
    for (const PathEl& el : p.elements()) {
      int points = el.kind == PathElKind::curve_to ? 3 : el.kind == PathElKind::quad_to ? 2 : el.kind == PathElKind::close_path ? 0 : 1;
      for (int k = 0; k < points; ++k) {
        // Must come before the snapping and the build, which leaves refusing such coordinates to
        // its caller.
        if (!el.p[k].is_finite()) return std::unexpected(GeomError{GeomErrorKind::non_finite});
        m = std::max({m, std::fabs(el.p[k].x), std::fabs(el.p[k].y)});
      }
    }
  }
  // The step grows with the coordinates so that it stays well above their rounding error. The
  // floor of 1e-6 holds up to a coordinate of about 7e7; at 1e9 the step is about 1.4e-5.
  double eps = std::max(m * 64.0 * 2.220446049250313e-16, 1e-6);

  // 5. Nearly equal heights become one.
  std::vector<BezPath> snapped = snap_horizontals(inputs, eps);

  // 6. The sweep, budgeted.
  std::vector<TaggedPath> tagged;
  tagged.reserve(snapped.size());
  // The paths are copied, because the outline index below still needs the snapped ones.
  for (std::size_t i = 0; i < snapped.size(); ++i) tagged.push_back({snapped[i], tags[i]});
  ArrangementOptions options;
  options.grid = eps;
  options.flatten_tolerance = flatten_tolerance(min_thickness);
  options.max_segments = budget.max_segments;
  options.max_crossings = budget.max_crossings;
  std::optional<PlanarArrangement> arr;
  // An exception thrown by the build, a failed allocation for example, is reported as an error
  // value like the build's own failures.
  try {
    auto built = PlanarArrangement::build(tagged, options);
    if (!built) {
      const ArrangementError& e = built.error();
      if (e.kind == ArrangementFailure::not_converged) return std::unexpected(GeomError{GeomErrorKind::degenerate});
      GeomError err{GeomErrorKind::too_many_regions};
      err.crossings = e.kind == ArrangementFailure::too_many_crossings;
      err.count = err.crossings ? budget.max_crossings : budget.max_segments;
      return std::unexpected(err);
    }
    arr.emplace(std::move(*built));
  } catch (const std::exception&) {
    return std::unexpected(GeomError{GeomErrorKind::degenerate});
  }

  // 7. Fill rules per path index: the shapes', then every clip path's.
  std::vector<FillRule> fill_rules;
  // Holds an entry for unused clips too, unlike the inputs, so that a path index can be used
  // directly.
  fill_rules.reserve(shape_count + clips.size());
  for (const Shape& s : shapes) fill_rules.push_back(s.fill_rule);
  for (const ClipPath& c : clips) fill_rules.push_back(c.fill_rule);

  // 8. The outline index.
  Tidy tidy = Tidy::keeping(snapped);

  // 9. Labels: the covering set of each distinct winding value, worked out once.
  auto covering = [&](const Multi& w) {
    // Winding pairs are sorted by path index, so this list is as well. The binary search and the
    // early break below depend on that.
    std::vector<std::size_t> inside;
    for (const auto& [path, count] : w.pairs()) {
      // A count of 2 is outside under even-odd but inside under non-zero; negative counts work
      // alike in both tests.
      bool in = fill_rules[path] == FillRule::even_odd ? (count & 1) != 0 : count != 0;
      if (in) inside.push_back(path);
    }
    std::vector<std::size_t> set;
    for (std::size_t p : inside) {
      if (p >= shape_count) break;
      // A shape counts only where all its clips are inside too; one without clips passes at once.
      // With 3 shapes and shape 1 clipped by path 3, a face inside paths 0 and 1 gives {0}, and
      // one inside 0, 1 and 3 gives {0, 1}.
      if (std::ranges::all_of(clip_lists[p], [&](std::size_t c) { return std::ranges::binary_search(inside, c); })) set.push_back(p);
    }
    return set;
  };
  std::vector<std::vector<std::size_t>> sets;
  std::unordered_map<std::string, std::uint32_t> set_index;  // by the set's bytes
  auto set_key = [](const std::vector<std::size_t>& s) {
    return std::string(reinterpret_cast<const char*>(s.data()), s.size() * sizeof(std::size_t));
  };
  std::vector<std::uint32_t> label(arr->windings().size(), k_none);
  // Kept apart from the labels because k_none there is also a final answer, for a face that
  // nothing covers.
  std::vector<bool> labelled(arr->windings().size(), false);
  auto label_of = [&](std::uint32_t id) {
    if (!labelled[id]) {
      labelled[id] = true;
      auto set = covering(arr->windings()[id]);
      if (!set.empty()) {
        // Different windings can share a label, such as counts 1 and 2 of a non-zero shape. A new
        // set's label is its position in sets, so the size is taken before the push.
        auto [it, added] = set_index.try_emplace(set_key(set), static_cast<std::uint32_t>(sets.size()));
        if (added) sets.push_back(std::move(set));
        label[id] = it->second;
      }
    }
    return label[id];
  };

  // 10. The vertex table: the regions met at each edge end point, as (point, region) pairs sorted
  // by point; at one point there is at most one region of each colour, so their order is free.
  std::vector<std::pair<PointKey, std::uint32_t>> at_point;
  at_point.reserve(arr->edges().size() * 2);
  for (const Edge& e : arr->edges()) {
    std::uint32_t l = label_of(e.left), r = label_of(e.right);
    for (Point p : {e.a, e.b})
      for (std::uint32_t lab : {l, r})
        if (lab != k_none) at_point.emplace_back(key_of(p), lab);
  }
  std::sort(at_point.begin(), at_point.end());
  // Several edges meet at a point and repeat its regions. Once repeats are gone, two entries at
  // one point are two different regions, which the colouring relies on.
  at_point.erase(std::unique(at_point.begin(), at_point.end()), at_point.end());
  auto listed_at = [&](Point p) {
    PointKey k = key_of(p);
    // Finds only points that equal an edge end point bit for bit; others give an empty span, which
    // sends the colour to the fallback in step 12.5.
    auto lo = std::lower_bound(at_point.begin(), at_point.end(), k, [](const auto& e, const PointKey& key) { return e.first < key; });
    auto hi = lo;
    while (hi != at_point.end() && hi->first == k) ++hi;
    return std::span(lo, hi);
  };

  // 11. Colouring: regions listed at one point are neighbours and get different colours.
  std::size_t region_count = sets.size();
  std::vector<std::vector<std::uint32_t>> neighbours(region_count);
  for (std::size_t i = 0; i < at_point.size();) {
    std::size_t j = i;
    while (j < at_point.size() && at_point[j].first == at_point[i].first) ++j;
    // Pairs are recorded in both directions, so whichever region is coloured second sees the first
    // one's colour. Repeats from other shared points do no harm.
    for (std::size_t a = i; a < j; ++a)
      for (std::size_t b = i; b < j; ++b)
        if (a != b) neighbours[at_point[a].second].push_back(at_point[b].second);
    i = j;
  }
  std::vector<std::uint32_t> colour(region_count, k_none);
  std::uint32_t colour_count = 0;
  // Greedy: a region takes the lowest colour that no coloured neighbour has. Neighbours with
  // colours 0 and 2 leave it 1.
  for (std::uint32_t r = 0; r < region_count; ++r) {
    std::vector<bool> taken;
    for (std::uint32_t nb : neighbours[r]) {
      if (colour[nb] == k_none) continue;
      if (taken.size() <= colour[nb]) taken.resize(colour[nb] + 1, false);
      taken[colour[nb]] = true;
    }
    std::uint32_t c = 0;
    while (c < taken.size() && taken[c]) ++c;
    colour[r] = c;
    colour_count = std::max(colour_count, c + 1);
  }

  // 12. Outlines, one contour computation per colour.
  double tolerance = options.flatten_tolerance + 2.0 * arr->grid();
  std::vector<std::vector<BezPath>> outlines(region_count);
  auto append_group = [&](std::uint32_t region, const std::vector<Contour>& contours, const std::vector<std::size_t>& group) {
    std::vector<BezPath> paths;
    paths.reserve(group.size());
    for (std::size_t k : group) paths.push_back(contours[k].path);
    outlines[region].push_back(outline(tidy, paths, min_thickness, tolerance));
  };
  // Regions of one colour share no edge end point, so their contours can be traced together and
  // told apart afterwards. This takes one pass per colour instead of one per region.
  for (std::uint32_t c = 0; c < colour_count; ++c) {
    auto contours = arr->contours([&](std::uint32_t id, const Multi&) {
      std::uint32_t l = label_of(id);
      return l != k_none && colour[l] == c;
    });
    // 12.2 Each contour's region: the one of this colour at its first point.
    std::vector<std::uint32_t> region_of(contours.size(), k_none);
    // A single contour that cannot be matched to a region sends the whole colour to step 12.5;
    // nothing has been appended for it by then.
    bool fallback = false;
    for (std::size_t k = 0; k < contours.size() && !fallback; ++k) {
      const auto& els = contours[k].path.elements();
      if (els.empty() || els[0].kind != PathElKind::move_to) {
        fallback = true;
        break;
      }
      for (const auto& [key, r] : listed_at(els[0].p[0]))
        if (colour[r] == c) {
          region_of[k] = r;
          break;
        }
      fallback = region_of[k] == k_none;
    }
    if (!fallback) {
      // 12.3 Nest under the nearest ancestor of the same region.
      std::vector<std::vector<std::size_t>> children(contours.size());
      std::vector<std::size_t> roots;
      for (std::size_t k = 0; k < contours.size(); ++k) {
        // Contours of other regions with this colour may lie in between and are stepped over. An
        // island of region B in a hole of region A finds no ancestor of its own and becomes a
        // root, while an island of A there goes under A's hole.
        std::optional<std::size_t> up = contours[k].parent;
        while (up && region_of[*up] != region_of[k]) up = contours[*up].parent;
        if (up) children[*up].push_back(k);
        else roots.push_back(k);
      }
      // 12.4 Each root with its descendants, pre-order.
      for (std::size_t root : roots) {
        std::vector<std::size_t> group, stack{root};
        while (!stack.empty()) {
          std::size_t k = stack.back();
          stack.pop_back();
          group.push_back(k);
          // Pushed in reverse so that children are popped in their listed order: for children 4
          // and 7, 4 comes out first.
          for (auto it = children[k].rbegin(); it != children[k].rend(); ++it) stack.push_back(*it);
        }
        append_group(region_of[root], contours, group);
      }
      continue;
    }
    // 12.5 Fallback: one contour computation per region of this colour.
    for (std::uint32_t r = 0; r < region_count; ++r) {
      if (colour[r] != c) continue;
      auto own = arr->contours([&](std::uint32_t id, const Multi&) { return label_of(id) == r; });
      for (const auto& group : outer_with_holes(own)) append_group(r, own, group);
    }
  }

  // 13. The result.
  std::vector<Region> result;
  for (std::uint32_t r = 0; r < region_count; ++r) {
    for (BezPath& p : outlines[r]) {
      if (p.is_empty()) continue;
      // Measured before the path is moved into the result. Pieces of one region that lie apart
      // become separate entries with the same items.
      double area = std::fabs(p.area());
      result.push_back({std::move(p), sets[r], area});
    }
  }
  return result;
}

// Clusters boxes that overlap directly or through others, by a sweep along the first axis with a
// union-find. Groups are ordered by their lowest index and list their members in ascending order.
std::vector<std::vector<std::size_t>> overlap_groups(std::span<const Rect4> rects) {
  std::size_t n = rects.size();
  std::vector<std::size_t> parent(n);
  std::iota(parent.begin(), parent.end(), std::size_t{0});
  auto find = [&](std::size_t i) {
    while (parent[i] != i) {
      // Halves the path on the way up, which keeps later lookups short.
      parent[i] = parent[parent[i]];
      i = parent[i];
    }
    return i;
  };
  auto join = [&](std::size_t a, std::size_t b) {
    a = find(a);
    b = find(b);
    // The lower index becomes the root, so a root is the smallest member of its group.
    if (a != b) parent[std::max(a, b)] = std::min(a, b);
  };
  std::vector<std::size_t> sorted;
  // Boxes with a NaN take no part in the sweep, where they would upset the comparisons, and end up
  // as groups of their own.
  for (std::size_t i = 0; i < n; ++i)
    if (std::ranges::none_of(rects[i], [](double v) { return std::isnan(v); })) sorted.push_back(i);
  std::stable_sort(sorted.begin(), sorted.end(),
                   [&](std::size_t a, std::size_t b) { return std::strong_order(rects[a][0], rects[b][0]) < 0; });
  std::vector<std::size_t> active;
  for (std::size_t i : sorted) {
    const Rect4& cur = rects[i];
    // Boxes arrive by ascending left side, so one that ends before this box cannot reach a later
    // one either. The strict comparison keeps boxes that merely touch: {0,0,10,10} and {10,5,20,8}
    // are joined.
    std::erase_if(active, [&](std::size_t a) { return rects[a][2] < cur[0]; });
    for (std::size_t a : active)
      if (rects[a][1] <= cur[3] && cur[1] <= rects[a][3]) join(a, i);
    active.push_back(i);
  }
  std::vector<std::vector<std::size_t>> groups;
  std::vector<std::size_t> group_of(n, ~std::size_t{0});
  for (std::size_t i = 0; i < n; ++i) {
    std::size_t root = find(i);
    if (group_of[root] == ~std::size_t{0}) {
      group_of[root] = groups.size();
      groups.emplace_back();
    }
    groups[group_of[root]].push_back(i);
  }
  return groups;
}

// Keeps the groups with at least one transparent member. An index past the end of the flags counts
// as opaque: with flags {false, true}, the group {0, 2} is dropped and {1} stays.
std::vector<std::vector<std::size_t>> transparent_groups(std::span<const Rect4> rects, const std::vector<bool>& transparent) {
  auto groups = overlap_groups(rects);
  std::erase_if(groups, [&](const std::vector<std::size_t>& g) {
    return std::ranges::none_of(g, [&](std::size_t i) { return i < transparent.size() && transparent[i]; });
  });
  return groups;
}

}  // namespace vt::prepress::flatten::geom
