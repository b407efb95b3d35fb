// Item geometry: outline paths, the text wrap with its custom path, contours and item bounds.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "base/numeric.h"
#include "indd/reader.h"

namespace vt::indd::model {

namespace item {

namespace {

// Grows the box to take in one point. Bounds hold the smallest x, smallest y, largest x and
// largest y, in that order. The first point makes a box of zero size, so an empty optional means
// that no point has been seen yet.
void extend(std::optional<Bounds>& b, XY p) {
  if (!b) {
    b = Bounds{p.x, p.y, p.x, p.y};
    return;
  }
  // fmin and fmax: a NaN never replaces a number and a number replaces a NaN.
  (*b)[0] = base::min_num((*b)[0], p.x);
  (*b)[1] = base::min_num((*b)[1], p.y);
  (*b)[2] = base::max_num((*b)[2], p.x);
  (*b)[3] = base::max_num((*b)[3], p.y);
}

// Two opposite corners are enough, because the sides of both boxes run along the axes.
void extend(std::optional<Bounds>& b, const Bounds& o) {
  extend(b, XY{o[0], o[1]});
  extend(b, XY{o[2], o[3]});
}

// Parameters in (0, 1) where one axis of the cubic has a zero derivative.
int extrema(double p0, double p1, double p2, double p3, double t[2]) {
  // The cubic's derivative divided by 3 is a*t*t + b*t + c. For the values 0, 1, 1, 0 this gives a
  // = 0, b = -2 and c = 1, so the curve turns at t = 0.5, where it reaches 0.75 and not the 1 of
  // its control points.
  const double a = p3 + 3 * p1 - p0 - 3 * p2;
  const double b = 2 * (p2 + p0 - 2 * p1);
  const double c = p1 - p0;
  double roots[2];
  int n = 0;
  // A near-zero a would make the division by 2a blow up, so the linear equation is solved instead.
  // When b is near zero too, the derivative is constant and there is no turning point to find. A
  // negative d means the axis never turns.
  if (std::fabs(a) >= 1e-12) {
    const double d = b * b - 4 * a * c;
    if (d >= 0) {
      const double s = std::sqrt(d);
      roots[n++] = (s - b) / (2 * a);
      roots[n++] = (-b - s) / (2 * a);
    }
  } else if (std::fabs(b) > 1e-12) {
    roots[n++] = -c / b;
  }
  // Roots at or beyond the ends are dropped: t = 0 and t = 1 are the anchors, which the caller
  // adds itself. At most two roots exist, which is the room t must have.
  int kept = 0;
  for (int i = 0; i < n; ++i)
    if (roots[i] > 0 && roots[i] < 1) t[kept++] = roots[i];
  return kept;
}

double cubic(double p0, double p1, double p2, double p3, double t) {
  const double u = 1 - t;
  return u * u * u * p0 + 3 * t * u * u * p1 + 3 * t * t * u * p2 + t * t * t * p3;
}

}  // namespace

std::optional<Contour> Contour::read(header::ByteOrder order, std::span<const std::uint8_t> data) {
  // The flag in byte 17 is the last one read, so shorter data gives no contour.
  if (data.size() < 18) return std::nullopt;
  Contour c;
  c.kind = header::read_u32(order, data, 0);
  // A flag other than 0 or 1 leaves inside_edges as the constructor set it.
  if (data[17] == 0) c.inside_edges = false;
  else if (data[17] == 1) c.inside_edges = true;
  return c;
}

// Extends the bounds given and never resets them, so a caller can gather several paths into one
// box. Handles are not added as points, since a curve usually stays short of them; only anchors
// and turning points count.
void extend_path_bounds(const Path& path, std::optional<Bounds>& bounds) {
  const auto& pts = path.points;
  const std::size_t n = pts.size();
  for (const PathPoint& p : pts) extend(bounds, p.anchor);
  // A closed path has one more segment, from the last point back to the first: four points give
  // four segments closed and three open. The test for 0 keeps n - 1 from wrapping round.
  const std::size_t segments = path.open ? (n == 0 ? 0 : n - 1) : n;
  for (std::size_t i = 0; i < segments; ++i) {
    const PathPoint& from = pts[i];
    const PathPoint& to = pts[(i + 1) % n];
    const XY p0 = from.anchor, p1 = from.right, p2 = to.left, p3 = to.anchor;
    double tx[2], ty[2];
    const int nx = extrema(p0.x, p1.x, p2.x, p3.x, tx);
    const int ny = extrema(p0.y, p1.y, p2.y, p3.y, ty);
    // Both coordinates are taken at the same t, so the point lies on the curve and the box never
    // grows past it.
    auto at = [&](double t) {
      extend(bounds, XY{cubic(p0.x, p1.x, p2.x, p3.x, t), cubic(p0.y, p1.y, p2.y, p3.y, t)});
    };
    for (int k = 0; k < nx; ++k) at(tx[k]);
    for (int k = 0; k < ny; ++k) at(ty[k]);
  }
}

// The box is in the parent's coordinates, as the item's own transform is applied last. Results for
// children have already been through their transforms and can be joined directly. None when no
// point was found or the nesting is deeper than k_max_bounds_depth; such a subtree simply adds
// nothing to its parent.
std::optional<Bounds> item_bounds(const PageItem& item, std::size_t depth) {
  if (depth > k_max_bounds_depth) return std::nullopt;
  std::optional<Bounds> b;
  for (const Path& p : item.paths) extend_path_bounds(p, b);
  auto children = [&](const std::vector<PageItem>& list) {
    for (const PageItem& c : list)
      if (auto cb = item_bounds(c, depth + 1)) extend(b, *cb);
  };
  // Children count for groups and forms alone; an item of another kind is bounded by its own
  // paths.
  if (std::holds_alternative<Group>(item.kind)) {
    children(item.children);
  } else if (const auto* f = std::get_if<Form>(&item.kind)) {
    switch (f->kind) {
      case FormKind::text_box:
      case FormKind::combo_box:
      case FormKind::signature_field: children(item.children); break;
      default:
        // All states are joined, so the box does not depend on which one is showing.
        for (const FormState& s : f->states) children(s.items);
        break;
    }
  }
  if (!b) return std::nullopt;
  const Matrix& m = item.transform;
  std::optional<Bounds> out;
  // A rotation can put any corner outermost, so all four are mapped. Turning a unit square by 45
  // degrees puts (0,0) and (1,1) on one vertical line, and these two alone would give a box
  // without width.
  for (const XY corner : {XY{(*b)[0], (*b)[1]}, XY{(*b)[2], (*b)[1]}, XY{(*b)[0], (*b)[3]}, XY{(*b)[2], (*b)[3]}})
    extend(out, m.apply(corner));
  return out;
}

}  // namespace item

namespace reader {

// An object without the chunk gives an empty list. A record that ends early or holds a bad count
// or point type fails whole, with none of the paths read before it.
Result<std::vector<item::Path>> Reader::paths(std::uint32_t uid) {
  auto chunk = this->chunk(uid, 0x162B);
  if (!chunk) return std::unexpected(chunk.error());
  std::vector<item::Path> out;
  if (!*chunk) return out;
  object::Cursor c((*chunk)->data, encoding());
  auto count = c.u32();
  if (!count) return std::unexpected(count.error());
  // Counts are signed; a negative one is as wrong as one past the data. A path takes at least 6
  // bytes and a point 20, so nothing is reserved that the chunk cannot fill.
  const auto n = static_cast<std::int32_t>(*count);
  if (n < 0) return std::unexpected(Error::corrupt(fmt::format("object {}: {} paths", uid, n)));
  out.reserve(std::min<std::size_t>(static_cast<std::size_t>(n), c.remaining() / 6));
  for (std::int32_t i = 0; i < n; ++i) {
    auto points = c.u32();
    if (!points) return std::unexpected(points.error());
    const auto k = static_cast<std::int32_t>(*points);
    if (k < 0) return std::unexpected(Error::corrupt(fmt::format("object {}: path of {} points", uid, k)));
    item::Path path;
    path.points.reserve(std::min<std::size_t>(static_cast<std::size_t>(k), c.remaining() / 20));
    for (std::int32_t j = 0; j < k; ++j) {
      auto type = c.u32();
      if (!type) return std::unexpected(type.error());
      item::PathPoint p;
      p.kind = *type;
      double v[6];
      // Type 2 stores one position; types 0 and 1 store three.
      const int fields = *type == 2 ? 2 : 6;
      if (*type > 2)
        return std::unexpected(
            Error::corrupt(fmt::format("object {}: unknown path point type {}", uid, static_cast<std::int32_t>(*type))));
      for (int f = 0; f < fields; ++f) {
        auto x = c.f64();
        if (!x) return std::unexpected(x.error());
        v[f] = *x;
      }
      if (fields == 2) {
        // With both handles on the anchors, a segment's derivative is zero only at t = 0 and t =
        // 1, so `extrema` finds nothing and the anchors alone bound it.
        p.anchor = p.left = p.right = {v[0], v[1]};
      } else {
        // Stored in the order left handle, anchor, right handle.
        p.left = {v[0], v[1]};
        p.anchor = {v[2], v[3]};
        p.right = {v[4], v[5]};
      }
      path.points.push_back(p);
    }
    auto open = c.u16();
    if (!open) return std::unexpected(open.error());
    path.open = *open != 0;
    out.push_back(std::move(path));
  }
  return out;
}

Result<std::optional<item::TextWrap>> Reader::wrap_chunk(std::uint32_t uid, std::uint32_t tag) {
  auto chunk = this->chunk(uid, tag);
  if (!chunk) return std::unexpected(chunk.error());
  // Missing and short records both count as no wrap. The 44 bytes cover all reads below, which is
  // why their results are used unchecked: 8 for the first two values, 32 for the offsets and 4 for
  // the last two.
  if (!*chunk || (*chunk)->data.size() < 44) return std::nullopt;
  object::Cursor c((*chunk)->data, encoding());
  item::TextWrap w;
  w.mode = *c.u32();
  w.contour = *c.u32();
  for (double& o : w.offsets) o = *c.f64();
  w.master_word = *c.u16();
  w.side = *c.u16();
  // An unknown mode only warns; the wrap is still returned with the mode as stored.
  if (w.mode == 2 || w.mode == 4 || w.mode == 5 || w.mode > 6)
    warn(fmt::format("item {}: text wrap mode {} is not known; left out", uid, static_cast<std::int32_t>(w.mode)));
  return w;
}

// Adds the custom path to the wrap record. Once that record is read, nothing further fails the
// call: each missing or unfit piece returns the wrap without paths.
Result<std::optional<item::TextWrap>> Reader::text_wrap(std::uint32_t uid) {
  auto w = wrap_chunk(uid, 0x3703);
  if (!w || !*w) return w;
  item::TextWrap& wrap = **w;
  if (wrap.contour == 0 || class_of(wrap.contour) != 0x3702u) return w;
  auto flag = chunk(wrap.contour, 0x3709);
  // The switch for the custom path is the last two of exactly ten bytes, and only the value 1
  // turns it on.
  if (!flag || !*flag || (*flag)->data.size() != 10) return w;
  object::Cursor c((*flag)->data.subspan(8), encoding());
  if (*c.u16() != 1) return w;
  auto paths = this->paths(wrap.contour);
  if (!paths) {
    warn(fmt::format("item {}: text wrap path not read ({})", uid, paths.error().text()));
    return w;
  }
  for (item::Path& p : *paths)
    if (!p.points.empty()) wrap.paths.push_back(std::move(p));
  return w;
}

}  // namespace reader

}  // namespace vt::indd::model
