#include "base/json.h"

// The selection tool's geometry checked against lib2geom on random curved paths: nearest points,
// the transforms that take an item onto the canvas, the anchors and bounds seen through them, and
// the stroke band the hit test accepts. lib2geom composes row-vector style, so our `outer * inner`
// is its `inner * outer`, and our rotation turns the other way.

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

#include <2geom/affine.h>
#include <2geom/bezier-curve.h>
#include <2geom/path.h>
#include <2geom/pathvector.h>
#include <2geom/transforms.h>
#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include "geom/path.h"
#include "tools/context.h"
#include "tools/layout.h"
#include "tools/select/select.h"
#include "tools/select/tests/select_kit.h"

namespace vt::tools::select {
namespace {

using kit::Board;

// [SECTION] Generators

/// Multiples of 1/64, so that ties between equally near segments and points on the axes come up.
rc::Gen<double> coord(double lo, double hi) {
  return rc::gen::map(rc::gen::inRange(static_cast<int>(lo * 64), static_cast<int>(hi * 64) + 1),
                      [](int v) { return v / 64.0; });
}

/// From `lo` to `hi` − 1 elements.
template <class T>
rc::Gen<std::vector<T>> vector_of(std::size_t lo, std::size_t hi, rc::Gen<T> element) {
  return rc::gen::mapcat(rc::gen::inRange(lo, hi),
                         [element](std::size_t n) { return rc::gen::container<std::vector<T>>(n, element); });
}

rc::Gen<geom::Vec2> offset(double reach) {
  return rc::gen::oneOf(rc::gen::just(geom::Vec2{0, 0}),  // no handle: a straight side
                        rc::gen::construct<geom::Vec2>(coord(-reach / 4, reach / 4), coord(-reach / 4, reach / 4)),
                        // long handles that cross each other: loops and cusps
                        rc::gen::construct<geom::Vec2>(coord(-reach * 3, reach * 3), coord(-reach * 3, reach * 3)));
}

rc::Gen<geom::Anchor> anchor(double reach) {
  return rc::gen::apply(
      [](geom::Point p, geom::Vec2 in, geom::Vec2 out) { return geom::Anchor{p, p + in, p + out, geom::AnchorKind::corner}; },
      rc::gen::construct<geom::Point>(coord(-reach, reach), coord(-reach, reach)), offset(reach), offset(reach));
}

/// One to three subpaths of two to five anchors; consecutive anchors may coincide.
rc::Gen<geom::PathData> curved_path(double reach, bool may_close) {
  const auto sub = rc::gen::apply(
      [](std::vector<geom::Anchor> anchors, bool closed, bool repeat) {
        if (repeat) anchors.insert(anchors.begin() + 1, anchors.front());
        return geom::SubPath{std::move(anchors), closed};
      },
      vector_of<geom::Anchor>(2, 6, anchor(reach)),
      may_close ? rc::gen::arbitrary<bool>() : rc::gen::just(false), rc::gen::weightedOneOf<bool>({{5, rc::gen::just(false)}, {1, rc::gen::just(true)}}));
  return rc::gen::construct<geom::PathData>(vector_of<geom::SubPath>(1, 4, sub));
}

/// A transform as its parts: scaled (flips included), sheared, turned, then moved.
struct Xf {
  double sx = 1, sy = 1, shear = 0, angle = 0;
  geom::Vec2 move;

  [[nodiscard]] geom::Affine ours() const {
    return geom::Affine::translate(move) * geom::Affine::rotate(angle) * geom::Affine::skew(shear, 0) *
           geom::Affine::scale_non_uniform(sx, sy);
  }
  [[nodiscard]] Geom::Affine theirs() const {
    return Geom::Scale(sx, sy) * Geom::HShear(shear) * Geom::Rotate(-angle) * Geom::Translate(move.x, move.y);
  }
};

rc::Gen<double> factor() {
  return rc::gen::apply([](double m, bool flip) { return flip ? -m : m; }, coord(0.5, 1.5), rc::gen::arbitrary<bool>());
}

rc::Gen<Xf> xf() {
  const auto angle = rc::gen::oneOf(rc::gen::map(rc::gen::inRange(0, 4), [](int q) { return q * std::numbers::pi / 2; }),
                                    coord(-std::numbers::pi, std::numbers::pi));
  return rc::gen::apply(
      [](double sx, double sy, double shear, double angle, double x, double y) { return Xf{sx, sy, shear, angle, {x, y}}; },
      factor(), factor(), rc::gen::oneOf(rc::gen::just(0.0), coord(-0.5, 0.5)), angle, coord(-50, 50), coord(-50, 50));
}

// [SECTION] Conversions and comparisons

Geom::Point to_geom(geom::Point p) { return {p.x, p.y}; }
Geom::Affine coeffs(const geom::Affine& m) { return {m.a, m.b, m.c, m.d, m.e, m.f}; }

/// The subpath's segments from its anchors' points and handles, the closing one included.
Geom::Path to_geom(const geom::SubPath& s) {
  Geom::Path out(to_geom(s.anchors.front().point));
  const std::size_t n = s.anchors.size();
  for (std::size_t i = 0; i + 1 < n + (s.closed ? 1 : 0); ++i) {
    const geom::Anchor& a = s.anchors[i];
    const geom::Anchor& b = s.anchors[(i + 1) % n];
    out.appendNew<Geom::CubicBezier>(to_geom(a.out_handle), to_geom(b.in_handle), to_geom(b.point));
  }
  return out;
}

/// lib2geom's distance from the point to the nearest point of any subpath.
double geom_distance(const geom::PathData& path, Geom::Point p) {
  double best = INFINITY;
  for (const geom::SubPath& s : path.subpaths) {
    double d = INFINITY;
    (void)to_geom(s).nearestTime(p, &d);
    best = std::min(best, d);
  }
  return best;
}

bool near(double ours, double theirs, double scale) { return std::abs(ours - theirs) <= 1e-9 * (1.0 + scale); }

bool near(const geom::Affine& ours, const Geom::Affine& theirs) {
  const std::array<double, 6> o = ours.as_coeffs();
  double scale = 0;
  for (int k = 0; k < 6; ++k) scale = std::max(scale, std::abs(theirs[k]));
  for (int k = 0; k < 6; ++k)
    if (!near(o[k], theirs[k], scale)) return false;
  return true;
}

/// The box of the rectangle's corners through the transform.
Geom::Rect corners_box(const Geom::Rect& r, const Geom::Affine& m) {
  Geom::Rect out(r.corner(0) * m, r.corner(0) * m);
  for (unsigned k = 1; k < 4; ++k) out.expandTo(r.corner(k) * m);
  return out;
}

bool near(const geom::Rect& ours, const Geom::Rect& theirs) {
  const double scale = std::max({std::abs(theirs.left()), std::abs(theirs.right()), std::abs(theirs.top()),
                                 std::abs(theirs.bottom())});
  // Tight boxes of curves come from roots of their derivatives, which both sides find numerically.
  const auto close = [&](double a, double b) { return std::abs(a - b) <= 1e-7 * (1.0 + scale); };
  return close(ours.x0, theirs.left()) && close(ours.x1, theirs.right()) && close(ours.y0, theirs.top()) &&
         close(ours.y1, theirs.bottom());
}

// [SECTION] A path inside nested groups

/// The path item inside `outer.size()` groups, outermost first, on spread 0 turned `quarter_turns`.
struct Nest {
  Board b;
  doc::ItemId leaf, top;
  Geom::Affine leaf_xf;  // the item's own transform
  Geom::Affine groups;   // its groups', into spread coordinates

  Nest(const geom::PathData& path, const Xf& own, const std::vector<Xf>& outer, int quarter_turns, double weight = 1.0) {
    b.d.spread_mut(0).pages[0].view_rotation = static_cast<std::uint8_t>(quarter_turns);
    doc::Item item = doc::Item::make(doc::ItemId{b.d.alloc()}, b.d.default_layer(), doc::Shape::path, path);
    item.xf = own.ours();
    item.stroke.make_mut().weight = weight;
    leaf = item.id;
    leaf_xf = own.theirs();
    // On the middle of the page rather than around its corner.
    const Xf centre{.move = {306, 396}};
    std::vector<Xf> chain = outer;
    if (chain.empty()) {
      item.xf = centre.ours() * item.xf;
      leaf_xf = leaf_xf * centre.theirs();
    } else {
      chain.front().move = chain.front().move + geom::Vec2{306, 396};
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      std::vector<doc::Item> one;
      one.push_back(std::move(item));
      item = b.group(std::move(one), it->ours());
      groups = groups * it->theirs();
    }
    top = b.put(std::move(item));
  }
  [[nodiscard]] engine::ToolContext context(double zoom, std::vector<doc::ItemId> selected = {}) const {
    return kit::context(b, std::move(selected), zoom);
  }
  [[nodiscard]] Geom::Affine canvas(const engine::ToolContext& ctx) const {
    return groups * coeffs(layout_of(ctx).xf(doc::SpreadRef::doc_spread(0)));
  }
};

rc::Gen<double> zoom() {
  return rc::gen::oneOf(rc::gen::element(0.25, 1.0, 8.0), coord(0.1, 16));
}

// [SECTION] Properties

RC_GTEST_PROP(Lib2geom, NearestPointsAgree, ()) {
  const geom::PathData path = *curved_path(200, true);
  const geom::SubPath& s0 = path.subpaths.front();
  // Far off, anywhere, or just beside a point of the path.
  const Geom::Path first = to_geom(s0);
  const Geom::Point along = first.pointAt(*coord(0, static_cast<double>(first.size_default())));
  const Geom::Point q = *rc::gen::oneOf(
      rc::gen::construct<Geom::Point>(coord(-2000, 2000), coord(-2000, 2000)),
      rc::gen::construct<Geom::Point>(coord(-300, 300), coord(-300, 300)),
      rc::gen::map(rc::gen::construct<Geom::Point>(coord(-2, 2), coord(-2, 2)), [&](Geom::Point d) { return along + d; }));
  const std::optional<geom::PathNearest> ours = path.nearest({q.x(), q.y()});
  RC_ASSERT(ours.has_value());
  const double theirs = geom_distance(path, q);
  RC_TAG(theirs < 2 ? "beside the path" : "away");
  // Ours refines to 1e-6 in t; the distance it reports must match lib2geom's to far better than a
  // screen pixel at any zoom used here.
  RC_ASSERT(std::abs(ours->distance - theirs) <= 1e-6 * (1.0 + theirs));
  // The point given is the one the segment and t name, at the distance given.
  const geom::SubPath& s = path.subpaths[ours->subpath];
  const geom::Anchor& a = s.anchors[ours->segment];
  const geom::Anchor& b = s.anchors[(ours->segment + 1) % s.anchors.size()];
  const Geom::CubicBezier seg(to_geom(a.point), to_geom(a.out_handle), to_geom(b.in_handle), to_geom(b.point));
  const Geom::Point at = seg.pointAt(ours->t);
  RC_ASSERT(Geom::distance(at, to_geom(ours->point)) <= 1e-9 * (1.0 + Geom::L2(at)));
  RC_ASSERT(std::abs(Geom::distance(at, q) - ours->distance) <= 1e-9 * (1.0 + ours->distance));
}

RC_GTEST_PROP(Lib2geom, ItemTransformsAnchorsAndBoundsAgree, ()) {
  const geom::PathData path = *curved_path(60, true);
  const Xf own = *xf();
  const std::vector<Xf> outer = *vector_of<Xf>(0, 3, xf());
  const Nest n(path, own, outer, *rc::gen::inRange(0, 4));
  const double z = *zoom();
  const engine::ToolContext ctx = n.context(z, {n.leaf});
  const Geom::Affine canvas = n.canvas(ctx);
  RC_TAG(outer.size());

  // Our constructors and products against lib2geom's.
  RC_ASSERT(near(own.ours(), own.theirs()));
  RC_ASSERT(near(own.ours().inverse(), own.theirs().inverse()));

  const std::optional<geom::Affine> item_xf = item_canvas_xf(ctx, n.leaf);
  RC_ASSERT(item_xf.has_value());
  RC_ASSERT(near(*item_xf, canvas));
  const doc::Item* leaf = ctx.document->item(n.leaf);
  RC_ASSERT(leaf != nullptr);
  RC_ASSERT(near(*item_xf * leaf->xf, n.leaf_xf * canvas));

  // Every anchor where the groups put it on the spread.
  for (std::size_t si = 0; si < path.subpaths.size(); ++si)
    for (std::size_t ai = 0; ai < path.subpaths[si].anchors.size(); ++ai) {
      const auto at = anchor_spread_point(*ctx.document, n.leaf, si, ai);
      RC_ASSERT(at.has_value());
      const Geom::Point want = to_geom(path.subpaths[si].anchors[ai].point) * n.leaf_xf * n.groups;
      RC_ASSERT(Geom::distance(to_geom(at->second), want) <= 1e-9 * (1.0 + Geom::L2(want)));
    }

  // Bounds: the leaf's box in its parent's coordinates, boxed again on the canvas; the top-level
  // group's box of the whole transformed path, boxed through the layout.
  Geom::PathVector in_parent, on_spread;
  for (const geom::SubPath& s : path.subpaths) {
    in_parent.push_back(to_geom(s) * n.leaf_xf);
    on_spread.push_back(to_geom(s) * (n.leaf_xf * n.groups));
  }
  const std::optional<geom::Rect> leaf_box = selection_bounds(ctx);
  RC_ASSERT(leaf_box.has_value());
  RC_ASSERT(near(*leaf_box, corners_box(*in_parent.boundsExact(), canvas)));
  const engine::ToolContext top = n.context(z, {n.top});
  const std::optional<geom::Rect> top_box = selection_bounds(top);
  RC_ASSERT(top_box.has_value());
  RC_ASSERT(near(*top_box, corners_box(*on_spread.boundsExact(), coeffs(layout_of(top).xf(doc::SpreadRef::doc_spread(0))))));

  // A pointer just inside or outside 5 px of one of the anchor's three points: the first point
  // within 5 px in the visiting order (anchor, its in- then out-handle) is the hit.
  const std::size_t si = *rc::gen::inRange<std::size_t>(0, path.subpaths.size());
  const std::size_t ai = *rc::gen::inRange<std::size_t>(0, path.subpaths[si].anchors.size());
  const int which = *rc::gen::inRange(0, 3);
  const geom::Anchor& target = path.subpaths[si].anchors[ai];
  const geom::Point aimed = which == 0 ? target.point : which == 1 ? target.in_handle : target.out_handle;
  const double px = *rc::gen::oneOf(rc::gen::element(4.99, 5.01), coord(0, 10));
  const double turn = *coord(0, 2 * std::numbers::pi);
  const Geom::Point pointer = to_geom(aimed) * n.leaf_xf * canvas + Geom::Point(std::cos(turn), std::sin(turn)) * (px / z);
  const double reach = 5.0 / z;
  std::optional<AnchorHit> want;
  bool borderline = false;
  const auto consider = [&](std::size_t s, std::size_t a, geom::Point p, std::string_view handle) {
    const double d = Geom::distance(to_geom(p) * n.leaf_xf * canvas, pointer);
    borderline = borderline || std::abs(d - reach) <= 1e-9 * (1.0 + reach);
    if (!want && d <= reach) want = AnchorHit{n.leaf, s, a, handle};
  };
  for (std::size_t s = 0; s < path.subpaths.size(); ++s)
    for (std::size_t a = 0; a < path.subpaths[s].anchors.size(); ++a) {
      const geom::Anchor& x = path.subpaths[s].anchors[a];
      consider(s, a, x.point, "");
      if (Geom::distance(to_geom(x.in_handle), to_geom(x.point)) > 1e-9) consider(s, a, x.in_handle, "in");
      if (Geom::distance(to_geom(x.out_handle), to_geom(x.point)) > 1e-9) consider(s, a, x.out_handle, "out");
    }
  RC_PRE(!borderline);
  RC_TAG(want ? (want->handle.empty() ? "anchor" : "handle") : "missed");
  RC_ASSERT(anchor_at_in(ctx, std::span(&n.leaf, 1), {pointer.x(), pointer.y()}) == want);
}

RC_GTEST_PROP(Lib2geom, TheStrokeBandOfTheHitTestAgrees, ()) {
  const geom::PathData path = *curved_path(60, false);
  const Xf own = *xf();
  const std::vector<Xf> outer = *vector_of<Xf>(0, 3, xf());
  const double weight = *rc::gen::oneOf(rc::gen::just(0.0), coord(0, 8));
  const Nest n(path, own, outer, *rc::gen::inRange(0, 4), weight);
  const double z = *zoom();
  const engine::ToolContext ctx = n.context(z);
  // The band, in the item's own coordinates: half the stroke (at least 1) and 4 screen pixels,
  // which the hit test does not scale by the transforms.
  const double band = std::max(weight, 1.0) / 2.0 + 4.0 / z;
  // A point of the path moved off it along the normal by a part of the band, both sides of its edge.
  const Geom::Path sub = to_geom(path.subpaths[*rc::gen::inRange<std::size_t>(0, path.subpaths.size())]);
  const double t = *coord(0, static_cast<double>(sub.size_default()));
  const double part = *rc::gen::oneOf(rc::gen::element(0.0, 0.98, 1.02), coord(0, 2.5));
  const std::size_t k = std::min(static_cast<std::size_t>(t), sub.size_default() - 1);
  const Geom::Curve& curve = sub[k];
  const Geom::Point own_point =
      curve.pointAt(t - static_cast<double>(k)) + Geom::rot90(curve.unitTangentAt(t - static_cast<double>(k))) * (band * part);
  const Geom::Point on_canvas = own_point * n.leaf_xf * n.canvas(ctx);
  // How far it is, found afresh by lib2geom from the canvas point.
  const double d = geom_distance(path, on_canvas * (n.leaf_xf * n.canvas(ctx)).inverse());
  RC_PRE(std::abs(d - band) > 1e-6 * (1.0 + band));
  const bool inside = d < band;
  RC_TAG(inside ? "in the band" : "outside");
  const geom::Point p{on_canvas.x(), on_canvas.y()};
  const std::optional<ItemHit> member = hit_member(ctx, p);
  const std::optional<ItemHit> whole = hit(ctx, p);
  RC_ASSERT(member.has_value() == inside);
  RC_ASSERT(whole.has_value() == inside);
  if (inside) {
    RC_ASSERT(member->item == n.leaf);
    RC_ASSERT(whole->item == n.top);
  }
}

}  // namespace
}  // namespace vt::tools::select
