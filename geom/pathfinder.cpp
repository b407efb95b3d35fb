/*
 * Combines paths by turning each into closed runs of cubics, passing those through the Boolean
 * kernel and rebuilding anchors from what comes back. combine drives it: to_flo makes the
 * operands, union_fold, minus and run convert them to BezPath for the kernel and back, and
 * back_to_subpath makes the final subpaths. Between these steps an empty optional means the kernel
 * failed, while an empty operand is a valid result with no area; combine reports the two as
 * different NoResult values. No state is kept between calls.
 */
#include "geom/pathfinder.h"

#include "geom/boolean.h"

namespace vt::geom::pathfinder {
namespace {

constexpr double k_accuracy = 0.01;

Point pt(Coord c) { return {c.x, c.y}; }

BezPath to_bez(const Operand& o) {
  BezPath b;
  for (const auto& s : o) {
    b.move_to(pt(s.start));
    for (const auto& cv : s.curves) b.curve_to(pt(cv.c1), pt(cv.c2), pt(cv.end));
    b.close_path();
  }
  return b;
}

// The kernel's result as operand subpaths of cubics.
Operand from_bez(const BezPath& b) {
  Operand out;
  // The subpath being collected. A move_to, a close_path or the end of the elements hands it to
  // the result, so a run without a closing element is kept too.
  std::optional<FloSubpath> cur;
  Point at{};
  for (const auto& el : b.elements()) {
    switch (el.kind) {
      case PathElKind::move_to:
        if (cur) out.push_back(std::move(*cur));
        cur = FloSubpath{c(el.p[0].x, el.p[0].y), {}};
        at = el.p[0];
        break;
      case PathElKind::close_path:
        if (cur) out.push_back(std::move(*cur));
        cur.reset();
        break;
      default: {
        // A segment can arrive with no subpath begun, as after a close_path; it then starts one at
        // the current point.
        if (!cur) cur = FloSubpath{c(at.x, at.y), {}};
        PathSeg seg = el.kind == PathElKind::line_to  ? PathSeg(Line{at, el.p[0]})
                      : el.kind == PathElKind::quad_to ? PathSeg(QuadBez{at, el.p[0], el.p[1]})
                                                       : PathSeg(CubicBez{at, el.p[0], el.p[1], el.p[2]});
        // Lines keep their handles on their ends, so they come back as corners.
        CubicBez cb = seg.is_line() ? CubicBez{seg.start(), seg.start(), seg.end(), seg.end()} : seg.to_cubic();
        cur->curves.push_back({c(cb.p1.x, cb.p1.y), c(cb.p2.x, cb.p2.y), c(cb.p3.x, cb.p3.y)});
        at = seg.end();
      }
    }
  }
  if (cur) out.push_back(std::move(*cur));
  return out;
}

// One kernel call on two operands. The result may be empty, which is not a failure.
std::optional<Operand> run(boolean::BoolOp op, const Operand& a, const Operand& b) {
  auto r = boolean::apply(op, to_bez(a), to_bez(b), k_accuracy);
  if (!r) return std::nullopt;
  return from_bez(*r);
}

// 2. The union fold; none when the geometry fails. The union is associative and the result's
// order is the kernel's, so the operands are united in one pass: folding two at a time would
// flatten the growing accumulator again at every step.
// The operands are never empty (step 1 drops those).
std::optional<Operand> union_fold(std::span<const Operand> ops) {
  if (ops.empty()) return Operand{};
  // A single operand skips the kernel and keeps its curves exactly as they are.
  if (ops.size() == 1) return ops.front();
  std::vector<BezPath> all;
  all.reserve(ops.size());
  for (const auto& o : ops) all.push_back(to_bez(o));
  auto u = boolean::unite_all(all, k_accuracy);
  if (!u) return std::nullopt;
  return from_bez(*u);
}

// Cuts the union of the others from one operand, so that operand goes through the kernel once
// however many others there are. With no others it comes back unchanged.
std::optional<Operand> minus(const Operand& from, std::span<const Operand> others) {
  auto u = union_fold(others);
  if (!u) return std::nullopt;
  if (u->empty()) return from;
  return run(boolean::BoolOp::difference, from, *u);
}

// Each curve sets the out handle of the last anchor and appends an anchor with its in handle, so
// four curves first give five anchors. The kinds are worked out after the merge, because the first
// anchor gets its in handle only there.
SubPath back_to_subpath(const FloSubpath& s) {
  // 4.1 Corner anchors with the cubics' handles.
  SubPath sub;
  sub.anchors.push_back(Anchor::corner(pt(s.start)));
  for (const auto& cv : s.curves) {
    sub.anchors.back().out_handle = pt(cv.c1);
    Anchor a = Anchor::corner(pt(cv.end));
    a.in_handle = pt(cv.c2);
    sub.anchors.push_back(a);
  }
  // 4.2 The end on the start merges into it.
  if (sub.anchors.size() >= 3 && sub.anchors.back().point.distance(sub.anchors.front().point) <= 1e-6) {
    // The last anchor holds the handle arriving at the start, so it is copied before the anchor is
    // dropped. Merging needs three anchors so that at least two remain, the fewest to_flo accepts.
    sub.anchors.front().in_handle = sub.anchors.back().in_handle;
    sub.anchors.pop_back();
  }
  // 4.3–4.4 Kinds from the handles; closed.
  for (auto& a : sub.anchors) a = Anchor::with_handles(a.point, a.in_handle, a.out_handle);
  sub.closed = true;
  return sub;
}

}  // namespace

// Case counts, and the text is minusBack, not the enumerator's spelling: "Add" and "minus_back"
// give none.
std::optional<Op> parse(std::string_view name) noexcept {
  if (name == "add") return Op::add;
  if (name == "subtract") return Op::subtract;
  if (name == "intersect") return Op::intersect;
  if (name == "exclude") return Op::exclude;
  if (name == "minusBack") return Op::minus_back;
  return std::nullopt;
}

Operand to_flo(const PathData& path) {
  Operand out;
  for (const auto& s : path.subpaths) {
    std::size_t n = s.anchors.size();
    if (n < 2) continue;
    FloSubpath f{c(s.anchors[0].point.x, s.anchors[0].point.y), {}};
    // There are as many segments as anchors, the last one leading back to the first anchor: three
    // anchors give three curves. Each curve leaves out its own start, which is the end of the
    // curve before it or the subpath's start.
    for (std::size_t i = 0; i < n; ++i) {
      CubicBez seg = *s.segment(i);
      f.curves.push_back({c(seg.p1.x, seg.p1.y), c(seg.p2.x, seg.p2.y), c(seg.p3.x, seg.p3.y)});
    }
    out.push_back(std::move(f));
  }
  return out;
}

std::expected<PathData, NoResult> combine(Op op, std::span<const PathData> paths) {
  // 1. Operands.
  std::vector<Operand> ops;
  // Paths without a usable subpath are dropped here, so front and back below mean the backmost and
  // frontmost of the paths that remain.
  for (const auto& p : paths)
    if (auto f = to_flo(p); !f.empty()) ops.push_back(std::move(f));
  if (ops.empty()) return std::unexpected(NoResult::nothing_left);
  // A view into ops, which must not grow or be reordered from here on.
  const std::span<const Operand> all(ops);
  // 3. Per operation.
  std::optional<Operand> result;
  switch (op) {
    case Op::add: result = union_fold(all); break;
    // With operands A, B, C from the back, subtract gives A less the union of B and C, and
    // minus_back gives C less the union of A and B. A single operand leaves an empty span and
    // comes back unchanged.
    case Op::subtract: result = minus(ops.front(), all.subspan(1)); break;
    case Op::minus_back: result = minus(ops.back(), all.first(all.size() - 1)); break;
    case Op::intersect: {
      Operand acc = ops.front();
      // Stops once nothing is left, since no further operand can add area. The empty result is
      // then reported as nothing_left.
      for (std::size_t i = 1; i < ops.size() && !acc.empty(); ++i) {
        auto r = run(boolean::BoolOp::intersection, acc, ops[i]);
        if (!r) return std::unexpected(NoResult::failed);
        acc = std::move(*r);
      }
      result = std::move(acc);
      break;
    }
    case Op::exclude: {
      Operand acc = ops.front();
      for (std::size_t i = 1; i < ops.size(); ++i) {
        // Both differences need the same acc, so it is replaced only after the second. The two
        // pieces share no area, so appending one to the other is enough. Over three operands this
        // keeps what an odd number of them cover.
        auto a = run(boolean::BoolOp::difference, acc, ops[i]);
        auto b = run(boolean::BoolOp::difference, ops[i], acc);
        if (!a || !b) return std::unexpected(NoResult::failed);
        a->insert(a->end(), b->begin(), b->end());
        acc = std::move(*a);
      }
      result = std::move(acc);
      break;
    }
  }
  if (!result) return std::unexpected(NoResult::failed);
  // 4–5. Back to anchors.
  PathData out;
  // A subpath without curves, such as one from a lone move_to, would become a single anchor, so it
  // is skipped.
  for (const auto& s : *result)
    if (!s.curves.empty()) out.subpaths.push_back(back_to_subpath(s));
  if (out.subpaths.empty()) return std::unexpected(NoResult::nothing_left);
  return out;
}

}  // namespace vt::geom::pathfinder
