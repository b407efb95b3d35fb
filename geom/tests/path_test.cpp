/*
 * Checks anchor-based paths (Anchor, SubPath, PathData) at three levels: how handles decide an
 * anchor's kind and whether a segment is a line, how paths convert to and from BezPath, and how
 * they read and write JSON. Expected values are mostly worked out by hand, while two property
 * tests compare against a slower reference instead: the Bézier form for bounds, and plain vectors
 * for the copy-on-write list of subpaths. Many cases sit just either side of a tolerance, so a
 * changed threshold or a strict comparison turned loose shows up here. Comparisons with EXPECT_EQ
 * and RC_ASSERT are exact; rounding is allowed only where a tolerance is written out.
 */
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <array>
#include <cmath>
#include <utility>
#include <vector>
#include <limits>

#include "base/json.h"
#include "geom/bezpath.h"
#include "geom/path.h"

namespace vt::geom {
namespace {

namespace json = base::json;

TEST(Anchor, SmoothTestAndHandles) {
  struct Case {
    Point in, out;
    AnchorKind kind;
  };
  // The kind is derived from the handles: smooth needs both handles off the point, in line with it
  // and on opposite sides.
  const Case cases[] = {
      {{-1, 0}, {2, 0}, AnchorKind::smooth},
      {{0, 1}, {1, 0}, AnchorKind::corner},
      {{-1, 0}, {0, 0}, AnchorKind::corner},          // a handle on the point
      {{-1, 0}, {1, 0.0000005}, AnchorKind::smooth},  // within the collinearity tolerance
      {{-1, 0}, {1, 0.01}, AnchorKind::corner},
      {{1, 0}, {2, 0}, AnchorKind::corner},  // collinear but both on one side
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.out.x << "," << c.out.y);
    EXPECT_EQ(Anchor::with_handles({0, 0}, c.in, c.out).kind, c.kind);
  }
  // The second argument is the out-handle; the in-handle is its mirror image through the point, so
  // x = 2 × 10 − 15 = 5.
  Anchor s = Anchor::smooth({10, 10}, {15, 10});
  EXPECT_EQ(s.in_handle, (Point{5, 10}));
  EXPECT_EQ(s.kind, AnchorKind::smooth);
  // Both handles lie 5e-10 from the point, under the 1e-9 handle distance, so they count as absent
  // although their coordinates differ from it.
  Anchor tiny = Anchor::with_handles({0, 0}, {0.0000000005, 0}, {0, 0.0000000005});
  EXPECT_FALSE(tiny.has_in());
  EXPECT_FALSE(tiny.has_out());
}

TEST(SubPath, SegmentsAndBezierForm) {
  const Point tri[] = {{0, 0}, {10, 0}, {10, 10}};
  EXPECT_EQ(SubPath{}.segment_count(), 0u);
  // One anchor has no segment even when closed: it is not joined to itself.
  EXPECT_EQ(SubPath::polyline(std::span(tri, 1), true).segment_count(), 0u);
  EXPECT_EQ(SubPath::polyline(tri, false).segment_count(), 2u);
  EXPECT_EQ(SubPath::polyline(tri, true).segment_count(), 3u);

  BezPath b;
  SubPath::polyline(tri, true).to_bezpath_into(b);
  // The closing segment is written out as its own line back to the start, ahead of the close
  // element, so the closed triangle has three lines and not two.
  EXPECT_EQ(b, BezPath({PathEl::move_to({0, 0}), PathEl::line_to({10, 0}), PathEl::line_to({10, 10}),
                        PathEl::line_to({0, 0}), PathEl::close_path()}));
  // A handle within 1e-9 of its point draws a line, not a curve.
  SubPath nearly = SubPath::polyline(tri, false);
  nearly.anchors[0].out_handle = {0.0000000005, 0};
  BezPath nb;
  nearly.to_bezpath_into(nb);
  EXPECT_EQ(nb.elements()[1].kind, PathElKind::line_to);
  EXPECT_TRUE(*nearly.segment_is_line(0));
  // A closed subpath of one anchor is a move and a close.
  BezPath one;
  SubPath::polyline(std::span(tri, 1), true).to_bezpath_into(one);
  EXPECT_EQ(one, BezPath({PathEl::move_to({0, 0}), PathEl::close_path()}));
}

TEST(SubPath, RefusesSegmentsItDoesNotHave) {
  SubPath empty;
  // An index with no segment gives an empty optional, so callers must test the result before
  // dereferencing it.
  EXPECT_FALSE(empty.segment(0));
  EXPECT_FALSE(empty.segment_is_line(3));
  EXPECT_FALSE(empty.insert_anchor(0, 0.5));
  const Point pts[] = {{0, 0}, {10, 0}, {10, 10}};
  SubPath open = SubPath::polyline(pts, false);
  // Kept to show that a refused insertion leaves the subpath untouched, with no half-finished
  // split behind it.
  const SubPath before = open;
  EXPECT_FALSE(open.insert_anchor(2, 0.5));   // the missing closing segment of an open subpath
  EXPECT_FALSE(open.insert_anchor(99, 0.5));  // past the end
  // A NaN parameter fails both `t < 0` and `t > 1`, so a range check written only with those
  // comparisons would let it through.
  EXPECT_FALSE(open.insert_anchor(0, std::numeric_limits<double>::quiet_NaN()));
  EXPECT_FALSE(open.insert_anchor(0, 1.5));
  EXPECT_EQ(open, before);
  SubPath closed = SubPath::polyline(pts, true);
  // The closing segment runs from (10, 10) to (0, 0), so its middle is (5, 5). The new anchor
  // takes index 3, after the last one, which leaves the start anchor at index 0.
  EXPECT_EQ(closed.insert_anchor(2, 0.5), 3u);  // the closing segment exists here: added at the end
  EXPECT_EQ(closed.anchors[3].point, (Point{5, 5}));
}

TEST(SubPath, InsertAnchorSplitsLinesAndCurves) {
  const Point pts[] = {{0, 0}, {10, 0}};
  SubPath line = SubPath::polyline(pts, false);
  // The returned value is the index of the new anchor: one past the segment's first anchor.
  EXPECT_EQ(line.insert_anchor(0, 0.5), 1u);
  // Equality with a plain corner also checks the handles: splitting a line must leave them on
  // their points, or the halves would stop being lines.
  EXPECT_EQ(line.anchors[1], Anchor::corner({5, 0}));
  EXPECT_EQ(line.anchors[0], Anchor::corner({0, 0}));
  // The split point is the straight cubic's, not the linear interpolation.
  SubPath quarter = SubPath::polyline(pts, false);
  quarter.insert_anchor(0, 0.25);
  // With both handles on the ends, x = 10(3t² − 2t³); at t = 0.25 that is 10 × (0.1875 − 0.03125)
  // = 1.5625, where linear interpolation would give 2.5.
  EXPECT_DOUBLE_EQ(quarter.anchors[1].point.x, 1.5625);

  SubPath curve{{Anchor{{0, 0}, {0, 0}, {0, -50}, AnchorKind::corner}, Anchor{{100, 0}, {100, -50}, {100, 0}, AnchorKind::corner}}, false};
  // Taken before the insertion, because splitting shortens the neighbouring handles and the
  // original cubic could not be read back afterwards.
  CubicBez whole = *curve.segment(0);
  curve.insert_anchor(0, 0.3);
  ASSERT_EQ(curve.anchors.size(), 3u);
  EXPECT_EQ(curve.anchors[1].kind, AnchorKind::smooth);
  // Splitting at 0.3 scales the first out-handle to 0.3 of its length, from 50 to 15.
  EXPECT_LT(curve.anchors[0].out_handle.distance(curve.anchors[0].point), 50.0);
  // The two new segments retrace the old one.
  for (double u : {0.0, 0.5, 1.0}) {
    // The halves are reparametrised: u from 0 to 1 covers 0 to 0.3 of the old curve on the first
    // and 0.3 to 1 on the second, hence the factors 0.3 and 0.7.
    EXPECT_NEAR(curve.segment(0)->eval(u).distance(whole.eval(0.3 * u)), 0.0, 1e-12);
    EXPECT_NEAR(curve.segment(1)->eval(u).distance(whole.eval(0.3 + 0.7 * u)), 0.0, 1e-12);
  }
}

TEST(SubPath, AreaAndReverse) {
  const Point sq[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  SubPath s = SubPath::polyline(sq, true);
  EXPECT_DOUBLE_EQ(s.area(), 1.0);
  s.anchors[1].out_handle = {1, 0.3};  // a handle, to see it swap
  SubPath r = s;
  r.reverse();
  // Reversing flips the direction of travel and with it the sign of the area; the outline itself
  // stays the same.
  EXPECT_NEAR(r.area(), -s.area(), 1e-15);
  // Of four anchors, index 1 lands at 4 − 1 − 1 = 2, and its out-handle becomes the in-handle
  // because the segment is now travelled the other way.
  EXPECT_EQ(r.anchors[2].in_handle, (Point{1, 0.3}));
  EXPECT_TRUE(r.closed);
}

TEST(PathData, FromBezierForm) {
  BezPath tri({PathEl::move_to({0, 0}), PathEl::line_to({10, 0}), PathEl::line_to({10, 10}), PathEl::close_path()});
  PathData p = PathData::from_bezpath(tri);
  // The close element stands for the last side, so no fourth anchor is added for it.
  ASSERT_EQ(p.subpaths.size(), 1u);
  EXPECT_TRUE(p.subpaths[0].closed);
  EXPECT_EQ(p.subpaths[0].anchors.size(), 3u);
  for (const auto& a : p.subpaths[0].anchors) EXPECT_EQ(a.kind, AnchorKind::corner);

  // A closing cubic ending on the start merges into the first anchor, which turns smooth.
  BezPath round({PathEl::move_to({0, 0}), PathEl::curve_to({0, -5}, {10, -5}, {10, 0}),
                 PathEl::curve_to({10, 5}, {0, 5}, {0, 0}), PathEl::close_path()});
  PathData r = PathData::from_bezpath(round);
  ASSERT_EQ(r.subpaths[0].anchors.size(), 2u);
  // The closing cubic's second control point (0, 5) moves to the start anchor. It lies opposite
  // the out-handle (0, −5), which is what makes the merged anchor smooth.
  EXPECT_EQ(r.subpaths[0].anchors[0].in_handle, (Point{0, 5}));
  EXPECT_EQ(r.subpaths[0].anchors[0].kind, AnchorKind::smooth);

  BezPath quad({PathEl::move_to({0, 0}), PathEl::quad_to({10, 10}, {20, 0})});
  PathData q = PathData::from_bezpath(quad);
  // A quadratic is raised to a cubic by moving each end two thirds of the way to the control
  // point: 0 + ⅔ × 10 = 6.67 and 20 − ⅔ × 10 = 13.33.
  EXPECT_EQ(q.subpaths[0].anchors[0].out_handle, (Point{6.666666666666666, 6.666666666666666}));
  EXPECT_EQ(q.subpaths[0].anchors[1].in_handle, (Point{13.333333333333334, 6.666666666666666}));

  // A line with no move starts at (0, 0); after a close, at the closed subpath's start.
  BezPath implicit({PathEl::line_to({5, 5}), PathEl::move_to({1, 1}), PathEl::line_to({2, 1}), PathEl::close_path(),
                    PathEl::line_to({3, 3}), PathEl::move_to({7, 7}), PathEl::move_to({8, 8})});
  PathData im = PathData::from_bezpath(implicit);
  // The five are (0,0)–(5,5), the closed (1,1)–(2,1), (1,1)–(3,3) begun by the line after the
  // close, and the lone points (7,7) and (8,8).
  ASSERT_EQ(im.subpaths.size(), 5u);
  EXPECT_EQ(im.subpaths[0].anchors[0].point, (Point{0, 0}));
  EXPECT_EQ(im.subpaths[2].anchors[0].point, (Point{1, 1}));
  EXPECT_EQ(im.subpaths[3].anchors.size(), 1u);  // two moves leave a one-anchor subpath
  EXPECT_FALSE(im.subpaths[3].closed);
}

TEST(PathData, CloseMergesOnlyWithinItsDistance) {
  // A closing end 0.99e-7 from the start merges into it; 1e-7 away it stays an anchor.
  for (const auto& [gap, anchors] : {std::pair{0.99e-7, 2u}, std::pair{1e-7, 3u}, std::pair{1.01e-7, 3u}}) {
    SCOPED_TRACE(gap);
    BezPath b({PathEl::move_to({0, 0}), PathEl::curve_to({0, -5}, {10, -5}, {10, 0}),
               PathEl::curve_to({10, 5}, {gap, 5}, {gap, 0}), PathEl::close_path()});
    // Two anchors mean the end was folded into the start; three mean it was kept. The exact 1e-7
    // case pins the comparison as strict.
    EXPECT_EQ(PathData::from_bezpath(b).subpaths[0].anchors.size(), anchors);
  }
}

TEST(Anchor, SmoothWithinTheScaledCollinearity) {
  // Handles 10 long pointing apart, the out-handle's end moved sideways: |cross| is 10 × the
  // offset against the allowed 1e-6 × 10 × 10, so the offset may be up to 1e-5.
  const Point p{0, 0};
  EXPECT_EQ(Anchor::kind_of(p, {-10, 0}, {10, 0.99e-5}), AnchorKind::smooth);
  EXPECT_EQ(Anchor::kind_of(p, {-10, 0}, {10, 1.01e-5}), AnchorKind::corner);
  // Below length 1 the scale is 1: 0.5-long handles allow a cross of 1e-6 itself.
  EXPECT_EQ(Anchor::kind_of(p, {-0.5, 0}, {0.5, 0.99e-6 / 0.5}), AnchorKind::smooth);
  // The cross product is 0.5 × 2.02e-6 = 1.01e-6, just over the limit. Without the floor of 1 on
  // the scale, the limit would shrink with the handles and short ones would rarely count as
  // smooth.
  EXPECT_EQ(Anchor::kind_of(p, {-0.5, 0}, {0.5, 1.01e-6 / 0.5}), AnchorKind::corner);
}

TEST(PathData, BezierRoundTripKeepsShape) {
  PathData p{{
      SubPath{{Anchor{{0, 0}, {-3, 0}, {0, -5}, AnchorKind::smooth}, Anchor{{10, 0}, {10, -5}, {10, 5}, AnchorKind::smooth},
               Anchor{{10, 10}, {10, 10}, {10, 10}, AnchorKind::corner}},
              false},
      SubPath{},
      SubPath{{Anchor::corner({20, 20}), Anchor{{30, 20}, {30.0000000001, 20}, {30, 20}, AnchorKind::corner},
               Anchor::smooth({30, 30}, {25, 35})},
              true},
  }};
  PathData back = PathData::from_bezpath(p.to_bezpath());
  ASSERT_EQ(back.subpaths.size(), 2u);  // the anchorless subpath is gone
  const auto& a = back.subpaths[0].anchors;
  // A move element has no control point, so the stored in-handle (−3, 0) has nowhere to go in the
  // Bézier form and is lost.
  EXPECT_EQ(a[0].in_handle, a[0].point);  // an open subpath's first in-handle comes back on its point
  EXPECT_EQ(a[0].out_handle, (Point{0, -5}));
  EXPECT_EQ(a[1].in_handle, (Point{10, -5}));
  EXPECT_EQ(a[1].kind, AnchorKind::smooth);  // recomputed
  // The in-handle was 1e-10 off its point, so the segment was written as a line, and a line brings
  // handles back exactly on their points.
  EXPECT_EQ(back.subpaths[1].anchors[1].in_handle, (Point{30, 20}));  // a sub-1e-9 handle of a line
  EXPECT_TRUE(back.subpaths[1].closed);
  // This handle belongs to the closing curve, so it survives only if that curve is written out and
  // its end is merged back into the first anchor.
  EXPECT_EQ(back.subpaths[1].anchors[2].out_handle, (Point{25, 35}));
}

RC_GTEST_PROP(PathData, BoundsMatchTheBezierForm, ()) {
  // Handles sometimes on their anchor, so lines, one-handled curves and full curves all occur.
  const auto coord = rc::gen::map(rc::gen::inRange(-2000, 2000), [](int v) { return v / 10.0; });
  // Returns the anchor's own point about half the time; independent random coordinates would
  // hardly ever coincide, and straight segments would go untested.
  const auto handle = [&](Point p) {
    return *rc::gen::oneOf(rc::gen::just(p), rc::gen::apply([](double x, double y) { return Point{x, y}; }, coord, coord));
  };
  PathData path;
  const int subpaths = *rc::gen::inRange(0, 4);
  for (int s = 0; s < subpaths; ++s) {
    SubPath sub;
    sub.closed = *rc::gen::arbitrary<bool>();
    const int anchors = *rc::gen::inRange(0, 6);
    for (int i = 0; i < anchors; ++i) {
      const Point p{*coord, *coord};
      sub.anchors.push_back(Anchor{p, handle(p), handle(p), AnchorKind::corner});
    }
    path.subpaths.push_back(std::move(sub));
  }
  auto expected = path.to_bezpath().bounding_box();
  // With no box from the Bézier form, the expected result is the box of the bare anchor points,
  // and it stays empty when there are no anchors either.
  if (!expected)
    for (const auto& s : path.subpaths)
      for (const auto& a : s.anchors) expected = expected ? expected->union_point(a.point) : Rect::from_point(a.point);
  RC_ASSERT(path.bounds() == expected);
  // Under a transform, exactly the bounds of the transformed copy (singular ones included).
  const Affine m{*coord / 10.0, *coord / 10.0, *coord / 10.0, *coord / 10.0, *coord, *coord};
  // Mapping the corners of bounds() would not pass: under a rotation the box of a rotated box is
  // generally larger than the box of the rotated curve.
  RC_ASSERT(path.bounds_under(m) == path.transformed(m).bounds());
}

// Copies share their sub-paths until one changes them: every change below, made through whichever
// member, must reach that copy alone. Three paths and three plain lists take the same steps.
RC_GTEST_PROP(PathData, SharedSubPathsReadAsPlainValues, ()) {
  // Draws a subpath of 0 to 3 anchors. Using the index as y keeps its anchors distinct, so a
  // misplaced or reordered anchor cannot go unnoticed.
  const auto sub = [] {
    SubPath s;
    s.closed = *rc::gen::arbitrary<bool>();
    const int n = *rc::gen::inRange(0, 4);
    for (int i = 0; i < n; ++i)
      s.anchors.push_back(Anchor::corner({double(*rc::gen::inRange(-50, 50)), double(i)}));
    return s;
  };
  std::array<PathData, 3> paths;
  std::array<std::vector<SubPath>, 3> plain;
  const int steps = *rc::gen::inRange(1, 40);
  for (int step = 0; step < steps; ++step) {
    // i and j may be equal, so assigning a path to itself is exercised too.
    const auto i = static_cast<std::size_t>(*rc::gen::inRange(0, 3));
    const auto j = static_cast<std::size_t>(*rc::gen::inRange(0, 3));
    CowVector<SubPath>& v = paths[i].subpaths;
    std::vector<SubPath>& w = plain[i];
    // A random range must not be empty, so an empty list gets index 0. The steps that index or
    // erase check for emptiness first; insertion at 0 is valid on an empty list.
    const std::size_t at = w.empty() ? 0 : static_cast<std::size_t>(*rc::gen::inRange<int>(0, int(w.size())));
    switch (*rc::gen::inRange(0, 13)) {
      case 0:
        paths[i] = paths[j];
        w = plain[j];
        // Assignment must share the storage and not merely produce equal contents.
        RC_ASSERT(paths[i].subpaths.same_object(paths[j].subpaths));
        break;
      case 1: {
        SubPath s = sub();
        v.push_back(s);
        w.push_back(s);
        break;
      }
      case 2:
        if (!w.empty()) {
          // Writing through operator[] must first give this path its own storage, or the other
          // paths sharing it would change as well.
          v[at].closed = !v[at].closed;
          w[at].closed = !w[at].closed;
        }
        break;
      case 3:
        if (!w.empty()) {
          v.erase(v.begin() + at);
          w.erase(w.begin() + long(at));
        }
        break;
      case 4: {
        SubPath s = sub();
        v.insert(v.begin() + at, s);
        w.insert(w.begin() + long(at), s);
        break;
      }
      case 5:
        v.clear();
        w.clear();
        break;
      case 6:
        // Iterating by mutable reference is another way in for writes, with no member call on the
        // element to signal the change.
        for (SubPath& s : v) s.anchors.push_back(Anchor::corner({1, 1}));
        for (SubPath& s : w) s.anchors.push_back(Anchor::corner({1, 1}));
        break;
      case 7:
        if (!w.empty()) {
          // The reversed element is dropped at once, so this path cannot show a fault itself; a
          // write that leaked into shared storage appears in another path still holding that
          // element.
          v.back().reverse();
          w.back().reverse();
          v.pop_back();
          w.pop_back();
        }
        break;
      case 8: {
        const Affine m = Affine::translate({3, -2});
        paths[i].transform(m);
        for (SubPath& s : w)
          for (Anchor& a : s.anchors) a = a.transform(m);
        break;
      }
      case 9: {
        std::vector<SubPath> fresh{sub(), sub()};
        v = fresh;
        w = fresh;
        break;
      }
      case 10: {
        // Sizes run from 0 to 3, so this both cuts the list short and extends it with default
        // subpaths.
        const auto n = static_cast<std::size_t>(*rc::gen::inRange(0, 4));
        v.resize(n);
        w.resize(n);
        break;
      }
      case 11:
        // The pointer is null when there is no first subpath or it has no anchors. The two lists
        // matched after the previous step, so a non-null result also makes w[0].anchors[0] valid.
        if (Anchor* a = paths[i].anchor_mut(0, 0)) {
          a->translate({0, 5});
          w[0].anchors[0].translate({0, 5});
        }
        break;
      default: {
        // Grows a copy of path j and moves it into path i, which must leave path j as it was
        // unless i and j are the same.
        PathData copy = paths[j];
        copy.subpaths.emplace_back(sub());
        paths[i] = std::move(copy);
        w = plain[j];
        // The new subpath was drawn inside the emplace_back call, so it is read back from the path
        // for the plain list.
        w.push_back(paths[i].subpaths.back());
        break;
      }
    }
    // Every path is compared after each step, not only the one changed, since a missed detach
    // shows up in the others.
    for (std::size_t k = 0; k < 3; ++k) {
      RC_ASSERT(paths[k].subpaths == plain[k]);
      // Read through a const path as well, so the const access is checked and not only the mutable
      // one.
      RC_ASSERT(std::as_const(paths[k]).subpaths.size() == plain[k].size());
      RC_ASSERT(paths[k] == PathData{plain[k]});
    }
  }
}

TEST(PathData, BoundsNearestAndQueries) {
  EXPECT_FALSE(PathData{}.bounds());
  EXPECT_FALSE(PathData{{SubPath{}}}.bounds());
  EXPECT_EQ(PathData::single(SubPath{{Anchor::corner({3, 4})}, false}).bounds(), Rect::from_point({3, 4}));
  // Tight on the curve, not on its handles.
  PathData arch = PathData::single(SubPath{{Anchor{{0, 0}, {0, 0}, {0, -100}, AnchorKind::corner},
                                            Anchor{{100, 0}, {100, -100}, {100, 0}, AnchorKind::corner}},
                                           false});
  // The handles reach y = −100 but the curve peaks at t = 0.5, where y = −100 × 3t(1 − t) = −75.
  EXPECT_DOUBLE_EQ(arch.bounds()->y0, -75.0);
  // A handle nearer its anchor than the handle distance, on it or not, leaves a line; one beyond
  // it bends the segment. Plain and mapped bounds alike.
  for (const auto& [h, curved] : {std::pair{0.0, false}, std::pair{k_handle_epsilon / 2.0, false},
                                  std::pair{k_handle_epsilon * 2.0, true}})
    for (const bool out : {true, false}) {
      SCOPED_TRACE(::testing::Message() << h << (out ? " out" : " in"));
      const PathData p = PathData::single(SubPath{
          {Anchor{{0, 0}, {0, 0}, {0, out ? -h : 0.0}, AnchorKind::corner},
           Anchor{{100, 0}, {100, out ? 0.0 : -h}, {100, 0}, AnchorKind::corner}},
          false});
      // The handle is moved toward −y, so a box reaching above 0 means the segment was treated as
      // a curve.
      EXPECT_EQ(p.bounds()->y0 < 0.0, curved);
      // The translation puts the baseline at y = 5, so the same test is made against 5.
      EXPECT_EQ(p.bounds_under(Affine{1, 0, 0, 1, 5, 5})->y0 < 5.0, curved);
    }

  PathData lone{{SubPath{{Anchor::corner({1, 1})}, false}, SubPath{{Anchor::corner({2, 2})}, true}}};
  // nearest works on segments; a lone anchor has none, closed or not, so there is no answer.
  EXPECT_FALSE(lone.nearest({0, 0}));
  // Two segments at equal distance: the earlier one wins.
  const Point pts[] = {{0, 0}, {10, 0}};
  const Point pts2[] = {{0, 10}, {10, 10}};
  PathData two{{SubPath::polyline(pts, false), SubPath::polyline(pts2, false)}};
  auto n = two.nearest({5, 5});
  ASSERT_TRUE(n);
  EXPECT_EQ(n->subpath, 0u);
  EXPECT_DOUBLE_EQ(n->distance, 5.0);
  EXPECT_NEAR(n->point.x, 5.0, 1e-9);

  // A path with no subpaths is not closed, though "every subpath is closed" would hold trivially
  // for it.
  EXPECT_FALSE(PathData{}.is_closed());
  EXPECT_TRUE((PathData{{SubPath{}, SubPath{}}}.is_empty()));
  EXPECT_EQ(two.anchor_count(), 4u);
  // The arguments are subpath index, then anchor index; either one out of range gives null.
  EXPECT_EQ(two.anchor_mut(2, 0), nullptr);
  EXPECT_EQ(two.anchor_mut(1, 2), nullptr);
  ASSERT_NE(two.anchor_mut(1, 1), nullptr);
  two.anchor_mut(1, 1)->translate({1, 1});
  // anchors() runs through the subpaths in order, so index 3 is the second anchor of the second
  // subpath, moved from (10, 10).
  EXPECT_EQ(two.anchors()[3].point, (Point{11, 11}));
  EXPECT_EQ(two.transformed(Affine::translate({1, 0})).subpaths[0].anchors[1].point, (Point{11, 0}));
}

TEST(PathJson, WritesHandlesOnlyWhenTheyDiffer) {
  // Handles on the point and the corner kind are both left out, which relies on the reader filling
  // in the same defaults.
  EXPECT_EQ(json::to_text(Anchor::corner({1, 2}), json::Style::compact), R"({"p":[1.0,2.0]})");
  EXPECT_EQ(json::to_text(Anchor::smooth({10, 10}, {15, 10}), json::Style::compact),
            R"({"p":[10.0,10.0],"in":[5.0,10.0],"out":[15.0,10.0],"kind":"Smooth"})");
  Anchor tiny = Anchor::corner({0, 0});
  tiny.in_handle = {0.0000000005, 0};
  // Writing compares handles exactly and ignores the 1e-9 handle distance, so even a handle that
  // draws as a line is kept.
  EXPECT_EQ(json::to_text(tiny, json::Style::compact), R"({"p":[0.0,0.0],"in":[5e-10,0.0]})");
  Anchor inf = Anchor::corner({std::numeric_limits<double>::infinity(), 1});
  // JSON has no infinity, so null is written. The reader refuses null as a coordinate, so such an
  // anchor does not survive a round trip.
  EXPECT_EQ(json::to_text(inf, json::Style::compact), R"({"p":[null,1.0]})");
}

TEST(PathJson, ReadsBothPointShapesAndRefusesOthers) {
  // Unknown keys such as "z" are skipped, and a null handle reads the same as a missing one: it
  // lies on the point.
  auto a = json::read_text<Anchor>(R"({"p": {"x": 1, "y": 2, "z": 9}, "in": null})");
  ASSERT_TRUE(a) << a.error().message;
  EXPECT_EQ(*a, Anchor::corner({1, 2}));
  auto unaligned = json::read_text<Anchor>(R"({"p": [0, 0], "in": [0, 1], "out": [1, 0], "kind": "Smooth"})");
  ASSERT_TRUE(unaligned);
  EXPECT_EQ(unaligned->kind, AnchorKind::smooth);  // kept as stored
  // The kind may also be a map with the variant name as its key and null as its value.
  EXPECT_EQ(json::read_text<Anchor>(R"({"p": [0, 0], "kind": {"Smooth": null}})")->kind, AnchorKind::smooth);
  auto open = json::read_text<SubPath>(R"({"anchors": []})");
  ASSERT_TRUE(open);
  EXPECT_FALSE(open->closed);

  struct Bad {
    std::string_view text, message;
  };
  // The messages are compared word for word, so rewording an error in the reader breaks these
  // cases.
  const Bad bad[] = {
      {R"({"p": [0, 0], "kind": "smooth"})", "unknown variant `smooth`, expected `Corner` or `Smooth`"},
      {R"({"p": [0, 0], "kind": null})", "invalid type: null, expected string or map"},
      {R"({"p": [1]})", "invalid length 1, expected a point as [x, y] or {\"x\": x, \"y\": y}"},
      {R"({"p": [1, 2, 3]})", "invalid length 3, expected a point as [x, y] or {\"x\": x, \"y\": y}"},
      {R"({"p": {"x": 1}})", "missing field `y`"},
      {R"({"p": "1,2"})", R"(invalid type: string "1,2", expected a point as [x, y] or {"x": x, "y": y})"},
      {R"({"p": [null, 1]})", "invalid type: null, expected f64"},
      {R"({"in": [0, 0]})", "missing field `p`"},
      {R"({"p": [0, 0], "p": [1, 1]})", "duplicate field `p`"},
  };
  for (const auto& b : bad) {
    auto r = json::read_text<Anchor>(b.text);
    ASSERT_FALSE(r) << b.text;
    EXPECT_EQ(r.error().message, b.message) << b.text;
  }
  EXPECT_EQ(json::read_text<SubPath>(R"({"closed": true})").error().message, "missing field `anchors`");
  // A repeated "x" or "y" of a point takes its last value in the strict reader and in the
  // tolerant one (the document's), however deep the point; a repeated listed key of a record does not.
  const std::string_view repeated = R"({"anchors": [{"p": [0, 0]}, {"p": {"x": 1, "y": 2, "x": 3, "y": 4}}]})";
  auto strict = json::read_text<SubPath>(repeated);
  ASSERT_TRUE(strict) << strict.error().message;
  EXPECT_EQ(strict->anchors[1].point, (Point{3, 4}));
  // Goes through a parsed value tree instead of straight from the text, so this path must keep the
  // repeated keys' last values by itself.
  auto tolerant = json::from_value<SubPath>(*json::parse(repeated));
  ASSERT_TRUE(tolerant) << tolerant.error().message;
  EXPECT_EQ(tolerant->anchors[1].point, (Point{3, 4}));
  EXPECT_EQ(json::read_text<SubPath>(R"({"anchors": [], "closed": true, "closed": false})").error().message,
            "duplicate field `closed`");
  EXPECT_EQ(json::read_text<PathData>("{}").error().message, "missing field `subpaths`");
}

TEST(PathJson, RoundTripsPaths) {
  PathData p{{SubPath{{Anchor::smooth({1.5, -2.25}, {3, 0.1}), Anchor::corner({0.1, 0.2}),
                       Anchor{{5, 5}, {5, 5}, {6, 7}, AnchorKind::corner}},
                      true},
              SubPath{{Anchor::corner({1e300, -1e-300})}, false}}};
  for (auto style : {json::Style::pretty, json::Style::compact}) {
    auto back = json::read_text<PathData>(json::to_text(p, style));
    ASSERT_TRUE(back) << back.error().message;
    // Exact equality requires the writer to give enough digits to restore each double, including
    // 1e300 and −1e-300.
    EXPECT_EQ(*back, p);
  }
  // "closed" is written even when false, although the reader would default to that.
  EXPECT_EQ(json::to_text(PathData::single(SubPath{{Anchor::corner({1, 2})}, false}), json::Style::compact),
            R"({"subpaths":[{"anchors":[{"p":[1.0,2.0]}],"closed":false}]})");
}

}  // namespace
}  // namespace vt::geom
