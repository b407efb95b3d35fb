/*
 * Checks the planar arrangement by comparing areas with Clipper's and with sums worked by hand.
 * Tests tag each path, build an arrangement, then either inspect its edges or ask for the contours
 * that a predicate on winding counts selects; signed contour areas are added up, so orientation is
 * tested along with size. Random shapes come from a fixed seed, and each draw moves the generator
 * on, so the order of draws decides the shapes. The later tests pin the budget limits exactly and
 * check the arithmetic of the winding counts themselves.
 */
#include "prepress/flatten/geom/arrangement.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "prepress/flatten/geom/tests/clipper_oracle.h"
#include "prepress/flatten/geom/tests/shapes.h"

namespace vt::prepress::flatten::geom {
namespace {

using testing::BezPath;
using testing::square;

// The arrangement and the Clipper oracle flatten with this same tolerance. With different ones
// their polylines would differ along curves, and the area comparisons would need far wider
// margins.
constexpr double k_flat = 0.01;

ArrangementOptions options() {
  ArrangementOptions o;
  o.grid = 1e-6;
  o.flatten_tolerance = k_flat;
  return o;
}

// The area selected by `inside`, as the arrangement's contours add it up (holes negative).
double contour_area(const PlanarArrangement& arr, const std::function<bool(const Multi&)>& inside) {
  double a = 0.0;
  for (const Contour& c : arr.contours([&](std::uint32_t, const Multi& w) { return inside(w); })) a += c.area;
  return a;
}

// The parity test works for negative counts too: a path drawn backwards gives -1, and -1 & 1 is 1
// in two's complement, so it still counts as inside.
bool in(const Multi& w, std::size_t path, bool even_odd) {
  std::int32_t n = w.count(path);
  return even_odd ? (n & 1) != 0 : n != 0;
}

struct PairCase {
  std::string name;
  BezPath a, b;
  bool a_even_odd = false;
};

std::vector<PairCase> pair_cases() {
  // Both squares of the ring run the same way, so the centre has winding 2: filled under non-zero,
  // a hole only under even-odd. The frame reverses its inner square instead, so its centre has
  // winding 0 and is a hole under either rule.
  BezPath ring = square(0, 0, 10, 10);
  ring.extend(square(3, 3, 7, 7));  // same orientation as the outer square
  BezPath frame = square(0, 0, 30, 30);
  frame.extend(square(5, 5, 25, 25).reversed());
  return {
      {"a square alone in a non-zero hole", frame, square(10, 10, 20, 20)},
      {"identical squares", square(0, 0, 10, 10), square(0, 0, 10, 10)},
      {"a shadow exactly under, drawn backwards", square(0, 0, 10, 10), square(0, 0, 10, 10).reversed()},
      {"squares sharing an edge", square(0, 0, 10, 10), square(10, 0, 20, 10)},
      {"squares touching at a corner", square(0, 0, 10, 10), square(10, 10, 20, 20)},
      {"a square in the corner of another", square(0, 0, 10, 10), square(0, 0, 5, 5)},
      {"overlap along parts of two edges", square(0, 0, 10, 10), square(5, 0, 15, 10)},
      {"a circle touching its box", testing::circle({5, 5}, 5), square(0, 0, 10, 10)},
      {"an even-odd ring over a square", ring, square(-2, -2, 12, 12), true},
      {"a pentagram over a square edge", testing::star({10, 5}, 6, 5, 2), square(0, 0, 10, 10)},
  };
}

TEST(PlanarArrangement, CoincidentAndTouchingEdgesMatchClipper) {
  for (const PairCase& c : pair_cases()) {
    SCOPED_TRACE(c.name);
    std::vector<TaggedPath> paths{{c.a, 0}, {c.b, 1}};
    auto arr = PlanarArrangement::build(paths, options());
    ASSERT_TRUE(arr);
    using namespace testing;
    // Each path is resolved under its own fill rule first. The operation afterwards fills both
    // operands non-zero, which would fill in the ring's hole if the raw even-odd path reached it.
    auto ca = filled(to_clipper(c.a, k_flat), c.a_even_odd);
    auto cb = filled(to_clipper(c.b, k_flat), false);
    struct Op {
      ClipperLib::ClipType type;
      std::function<bool(bool, bool)> keep;
    };
    for (const Op& op_case : {Op{ClipperLib::ctIntersection, [](bool x, bool y) { return x && y; }},
                              Op{ClipperLib::ctDifference, [](bool x, bool y) { return x && !y; }},
                              Op{ClipperLib::ctUnion, [](bool x, bool y) { return x || y; }},
                              Op{ClipperLib::ctXor, [](bool x, bool y) { return x != y; }}}) {
      SCOPED_TRACE(int(op_case.type));
      double ours = contour_area(*arr, [&](const Multi& w) { return op_case.keep(in(w, 0, c.a_even_odd), in(w, 1, false)); });
      EXPECT_NEAR(ours, area_of(op(op_case.type, ca, cb)), 1e-4);
    }
  }
}

TEST(PlanarArrangement, CoincidentEdgesCarryBothTags) {
  // The tags are labels, not positions in the list: 4 and 9 must come back as given. Eight input
  // segments lie in four coincident pairs, so four edges remain.
  std::vector<TaggedPath> paths{{square(0, 0, 10, 10), 4}, {square(0, 0, 10, 10), 9}};
  auto arr = PlanarArrangement::build(paths, options());
  ASSERT_TRUE(arr);
  ASSERT_EQ(arr->edges().size(), 4u);
  for (const Edge& e : arr->edges()) {
    const Multi& l = arr->windings()[e.left];
    const Multi& r = arr->windings()[e.right];
    // Which side is the inside depends on the edge's direction, so the test takes whichever side
    // has windings. The sign depends on the drawing direction, hence only its size is checked.
    const Multi& inner = l.is_empty() ? r : l;
    EXPECT_TRUE((l.is_empty()) != (r.is_empty()));
    ASSERT_EQ(inner.pairs().size(), 2u);
    EXPECT_EQ(inner.count(4), inner.count(9));
    EXPECT_EQ(std::abs(inner.count(4)), 1);
  }
}

// A hole drawn the same way round as its outer contour, and an island in it, come back
// oriented by depth: non-zero filling of the result then leaves the hole empty.
TEST(PlanarArrangement, ContoursAreOrientedByNestingDepth) {
  BezPath nested = square(0, 0, 30, 30);
  nested.extend(square(5, 5, 25, 25));
  nested.extend(square(10, 10, 20, 20));
  std::vector<TaggedPath> paths{{nested, 0}};
  auto arr = PlanarArrangement::build(paths, options());
  ASSERT_TRUE(arr);
  // Even-odd turns the windings 1, 2 and 3 of the nested squares into filled, empty, filled. The
  // contours are the squares of side 30, 20 and 10, with areas 900, -400 and 100.
  auto contours = arr->contours([](std::uint32_t, const Multi& w) { return in(w, 0, true); });
  ASSERT_EQ(contours.size(), 3u);
  std::vector<double> areas;
  for (const Contour& c : contours) areas.push_back(c.area);
  std::sort(areas.begin(), areas.end());
  EXPECT_NEAR(areas[0], -400.0, 1e-6);
  EXPECT_NEAR(areas[1], 100.0, 1e-6);
  EXPECT_NEAR(areas[2], 900.0, 1e-6);
  BezPath all;
  for (const Contour& c : contours) {
    all.extend(c.path);
    EXPECT_NEAR(c.path.area(), c.area, 1e-6);
    // The nesting is a chain: the island's parent is the hole, the hole's parent is the outer
    // square, and the outer square has none.
    if (c.area < 0) {
      ASSERT_TRUE(c.parent);
      EXPECT_NEAR(contours[*c.parent].area, 900.0, 1e-6);
    } else if (c.area < 200) {
      ASSERT_TRUE(c.parent);
      EXPECT_NEAR(contours[*c.parent].area, -400.0, 1e-6);
    } else {
      EXPECT_FALSE(c.parent);
    }
  }
  EXPECT_NE(all.winding({2, 2}), 0);
  EXPECT_EQ(all.winding({7, 7}), 0);
  EXPECT_NE(all.winding({15, 15}), 0);
  EXPECT_EQ(all.winding({40, 40}), 0);

  // Two groups come from three contours: the outer square with its hole, and the island by itself.
  // The first index of a group must name a filled contour, not a hole.
  auto groups = outer_with_holes(contours);
  ASSERT_EQ(groups.size(), 2u);
  for (const auto& g : groups) EXPECT_GT(contours[g[0]].area, 0.0);
}

TEST(PlanarArrangement, EvenOddUnionLeavesSameOrientationHolesEmpty) {
  BezPath ring = square(0, 0, 10, 10);
  ring.extend(square(3, 3, 7, 7));
  std::vector<BezPath> paths{ring, square(20, 0, 30, 10), square(8, 4, 22, 6)};
  auto u = even_odd_union(paths, options());
  ASSERT_TRUE(u);
  EXPECT_EQ(u->winding({5, 5}), 0);
  EXPECT_NE(u->winding({1, 1}), 0);
  EXPECT_NE(u->winding({15, 5}), 0);
  EXPECT_NE(u->winding({25, 9}), 0);
  EXPECT_EQ(u->winding({15, 8}), 0);
  // The ring gives 100 - 16, the square 100 and the bar 14 × 2 = 28. The bar overlaps the ring's
  // wall and the square by 2 × 2 each, leaving 204. Even-odd over the pooled paths would drop both
  // overlaps and give 196.
  double expected = 100.0 - 16.0 + 100.0 + 28.0 - 2.0 * 2.0 - 2.0 * 2.0;
  EXPECT_NEAR(u->area(), expected, 1e-6);
}

TEST(PlanarArrangement, CoveringSetsOfRandomShapesMatchClipper) {
  std::mt19937 rng(20261219);
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    std::size_t n = 2 + rng() % 3;
    std::vector<TaggedPath> paths;
    std::vector<ClipperLib::Paths> oracle;
    std::vector<bool> even_odd;
    for (std::size_t i = 0; i < n; ++i) {
      paths.push_back({testing::random_shape(rng), i});
      even_odd.push_back(rng() % 2 == 0);
      oracle.push_back(testing::filled(testing::to_clipper(paths.back().path, k_flat), even_odd.back()));
    }
    auto arr = PlanarArrangement::build(paths, options());
    ASSERT_TRUE(arr);
    // Bit i of the mask stands for path i. The count starts at 1 because mask 0 is the area
    // outside all the paths, which has no bound.
    for (std::uint32_t set = 1; set < (1u << n); ++set) {
      // ∩S ∖ ∪(not S) by Clipper.
      ClipperLib::Paths inter, others;
      bool first = true;
      for (std::size_t i = 0; i < n; ++i) {
        if (set & (1u << i)) {
          // The first member is copied in, since intersecting with the still empty result would
          // stay empty.
          inter = first ? oracle[i] : testing::op(ClipperLib::ctIntersection, inter, oracle[i]);
          first = false;
        } else {
          others = testing::op(ClipperLib::ctUnion, others, oracle[i]);
        }
      }
      double expected = testing::area_of(testing::op(ClipperLib::ctDifference, inter, others));
      double ours = contour_area(*arr, [&](const Multi& w) {
        // The match is exact in both directions: a path missing from the set must not cover the
        // face, or areas of larger sets would be counted here too.
        for (std::size_t i = 0; i < n; ++i)
          if (in(w, i, even_odd[i]) != bool(set & (1u << i))) return false;
        return true;
      });
      EXPECT_NEAR(ours, expected, 1e-3) << "set " << set;
    }
  }
}

TEST(PlanarArrangement, BudgetStopsBeforeAndDuringTheSweep) {
  // Ten horizontal and ten vertical bars: 80 segments; their edges cross properly 19 × 19 times
  // (the bars' edges along x = 0 and y = 0 overlap instead).
  std::vector<TaggedPath> paths;
  for (int i = 0; i < 10; ++i) {
    paths.push_back({square(0, i * 10.0, 100, i * 10.0 + 5), std::size_t(i)});
    paths.push_back({square(i * 10.0, 0, i * 10.0 + 5, 100), std::size_t(10 + i)});
  }
  ArrangementOptions o = options();
  // Both budgets are set to the exact counts, which shows that they are inclusive: reaching the
  // limit passes, and one less in either refuses.
  o.max_segments = 80;
  o.max_crossings = 361;
  auto ok = PlanarArrangement::build(paths, o);
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->segment_count(), 80u);
  EXPECT_EQ(ok->crossing_count(), 361u);

  o.max_segments = 79;
  auto segments = PlanarArrangement::build(paths, o);
  ASSERT_FALSE(segments);
  EXPECT_EQ(segments.error().kind, ArrangementFailure::too_many_segments);

  o.max_segments = 80;
  o.max_crossings = 360;
  auto crossings = PlanarArrangement::build(paths, o);
  ASSERT_FALSE(crossings);
  EXPECT_EQ(crossings.error().kind, ArrangementFailure::too_many_crossings);
  // The reported count is the crossing that broke the budget of 360.
  EXPECT_EQ(crossings.error().count, 361u);
}

TEST(Multi, AddsInPlaceAndDropsZeroCounts) {
  Multi m = Multi::unit(3, true);
  m.add(Multi::unit(1, false));
  m.add(Multi::unit(3, true));
  EXPECT_EQ(m.pairs(), (std::vector<Multi::Pair>{{1, -1}, {3, 2}}));
  // The copy is subtracted from its original, so each count reaches zero and its pair must go; a
  // kept zero would make `is_empty` false. A path that was never added reads as 0.
  Multi n = m;
  m.add(n, -1);
  EXPECT_TRUE(m.is_empty());
  EXPECT_EQ(n.count(3), 2);
  EXPECT_EQ(n.count(2), 0);
  EXPECT_EQ(n.hash(), Multi(n).hash());
}

}  // namespace
}  // namespace vt::prepress::flatten::geom
