/*
 * Cuts shaped corners into closed Bézier subpaths, outlines boxes with the same shapes, and gives
 * corner settings their labels and JSON form. For a path, each anchor gets a radius, the segments
 * are shortened by the radii at their ends, and the pieces are joined by corner_shape, which draws
 * on from the current point. Boxes skip the trimming, since their corner points follow directly
 * from the rectangle, but end in the same corner_shape call. The JSON functions at the end
 * delegate to a name table and two record schemas.
 */
#include "geom/corners.h"

#include <cmath>
#include <vector>

#include "base/json.h"
#include "geom/stored_enum_internal.h"

namespace vt::geom {
namespace corners {
namespace {

// Handle length, as a fraction of the radius, with which one cubic approximates a quarter circle.
constexpr double k_quarter = 0.5522847498307936;  // 4(√2 − 1)/3

// Takes the first candidate more than 1e-9 away, so a handle lying on its end point is passed over
// and normalize never gets a near-zero vector.
std::optional<Vec2> dir_from(Point from, std::initializer_list<Point> toward, bool leaving) {
  for (Point q : toward)
    if (q.distance(from) > 1e-9) return (leaving ? q - from : from - q).normalize();
  return std::nullopt;
}

}  // namespace

std::optional<Vec2> start_dir(const CubicBez& c) noexcept { return dir_from(c.p0, {c.p1, c.p2, c.p3}, true); }
std::optional<Vec2> end_dir(const CubicBez& c) noexcept { return dir_from(c.p3, {c.p2, c.p1, c.p0}, false); }

bool is_corner(const CubicBez& incoming, const CubicBez& outgoing) noexcept {
  auto in = end_dir(incoming), out = start_dir(outgoing);
  return in && out && in->dot(*out) < 0.9998;
}

void corner_shape(BezPath& path, CornerShape shape, Point v, Point s, Point e, Vec2 a, Vec2 b, double r) {
  double u = k_quarter * r;
  switch (shape) {
    case CornerShape::none:
    case CornerShape::bevel: path.line_to(e); break;
    // Handles run from s and e towards v, so the arc bulges to the corner; with r = 10 each is
    // about 5.52 long.
    case CornerShape::rounded: path.curve_to(s - a * u, e - b * u, e); break;
    // Each handle runs parallel to the other side, which bends the arc inwards; at a right angle
    // it is centred on v.
    case CornerShape::inverse_rounded: path.curve_to(s + b * u, e + a * u, e); break;
    case CornerShape::inset:
      path.line_to(v + a * r + b * r);
      path.line_to(e);
      break;
    case CornerShape::fancy: {
      double t = r / 3.0;
      // Coordinates along the two sides, measured from v. With r = 3, t is 1 and the outline
      // passes (3,0), (2,1), (2,2), (1,2), (0,3).
      auto at = [&](double x, double y) { return v + a * x + b * y; };
      Point c1 = at(2.0 * t, t * (1.0 + k_quarter)), c2 = at(t * (1.0 + k_quarter), 2.0 * t);
      path.line_to(at(2.0 * t, t));
      path.curve_to(c1, c2, at(2.0 * t, 2.0 * t));
      path.curve_to(c1, c2, at(t, 2.0 * t));
      path.line_to(e);
      break;
    }
  }
}

void apply_subpath(const SubPath& sub, const CornerOptions& options, BezPath& out) {
  std::size_t n = sub.anchors.size();
  // 2. Open subpaths and lone anchors stay as they are.
  if (!sub.closed || n < 2) {
    sub.to_bezpath_into(out);
    return;
  }
  // 3. Segments, straightness and lengths.
  std::vector<CubicBez> seg(n);
  std::vector<bool> straight(n);
  std::vector<double> len(n);
  // Segment i runs from anchor i to anchor i + 1, the last one back to anchor 0, so anchor j lies
  // between segments j - 1 and j.
  for (std::size_t i = 0; i < n; ++i) {
    seg[i] = *sub.segment(i);
    straight[i] = *sub.segment_is_line(i);
    len[i] = straight[i] ? seg[i].p0.distance(seg[i].p3) : seg[i].arclen(0.001);
  }
  // 4. Radius per anchor, at most half of each neighbouring segment.
  std::vector<double> radius(n, 0.0);
  bool any = false;
  for (std::size_t j = 0; j < n; ++j) {
    const Corner& c = options.corners[j % 4];
    std::size_t prev = (j + n - 1) % n;
    if (c.is_none() || !is_corner(seg[prev], seg[j])) continue;
    // Halving keeps the two cuts on one segment from overlapping: size 10 between lengths 12 and
    // 30 gives 6. As fmin ignores a NaN operand, a NaN size gives the largest radius that fits.
    radius[j] = std::fmax(0.0, std::fmin(c.size, std::fmin(len[prev] / 2.0, len[j] / 2.0)));
    any = any || radius[j] > 0.0;
  }
  // 5. Nothing to cut.
  if (!any) {
    sub.to_bezpath_into(out);
    return;
  }
  // 6. Trim each segment by the radii at its ends.
  std::vector<CubicBez> trimmed(n);
  for (std::size_t i = 0; i < n; ++i) {
    double r0 = radius[i], r1 = radius[(i + 1) % n];
    const CubicBez& c = seg[i];
    if (straight[i]) {
      // A segment of almost no length gets a zero direction instead of a division by zero.
      Vec2 d = len[i] > 1e-12 ? (c.p3 - c.p0) / len[i] : Vec2{};
      Point a = c.p0 + d * r0, b = c.p3 - d * r1;
      // The handles sit on the ends, so start_dir and end_dir find the direction from the far end.
      trimmed[i] = {a, a, b, b};
    } else {
      double t0 = r0 > 0.0 ? c.inv_arclen(r0, 0.001) : 0.0;
      double t1 = r1 > 0.0 ? c.inv_arclen(len[i] - r1, 0.001) : 1.0;
      // Both parameters are approximations and may cross when the cuts meet mid-segment; fmax
      // keeps the range from reversing.
      trimmed[i] = c.subsegment(t0, std::fmax(t1, t0));
    }
  }
  // 7. Emit the trimmed segments with each corner between them.
  out.move_to(trimmed[0].p0);
  for (std::size_t i = 0; i < n; ++i) {
    const CubicBez& t = trimmed[i];
    if (straight[i]) out.line_to(t.p3);
    else out.curve_to(t.p1, t.p2, t.p3);
    std::size_t j = (i + 1) % n;
    // Without a radius both neighbours still end at the anchor, so nothing is needed between them.
    if (!(radius[j] > 0.0)) continue;
    auto in = end_dir(t);
    // Two cuts of half a segment each can shrink it to a point, as on a side of 10 with radii of
    // 5; the uncut segment still has a direction.
    if (!in) in = end_dir(seg[i]);
    auto outgoing = start_dir(trimmed[j]);
    if (!outgoing) outgoing = start_dir(seg[j]);
    if (in && outgoing)
      corner_shape(out, options.corners[j % 4].shape, sub.anchors[j].point, t.p3, trimmed[j].p0, -*in, *outgoing,
                   radius[j]);
    else
      out.line_to(trimmed[j].p0);
  }
  out.close_path();
}

BezPath apply(const PathData& path, const CornerOptions& options) {
  // 1. No corner to cut anywhere.
  if (options.is_none()) return path.to_bezpath();
  BezPath out;
  for (const auto& s : path.subpaths) apply_subpath(s, options, out);
  return out;
}

BezPath box_outline(const Rect& box, const std::array<Corner, 4>& corners, std::array<bool, 4> sides) {
  // Sorting the coordinates makes the corner order in pk hold whichever opposite corners were
  // given. Side k then runs from pk[k] to pk[k + 1].
  double x0 = std::fmin(box.x0, box.x1), x1 = std::fmax(box.x0, box.x1);
  double y0 = std::fmin(box.y0, box.y1), y1 = std::fmax(box.y0, box.y1);
  const std::array<Point, 4> pk{Point{x0, y0}, Point{x1, y0}, Point{x1, y1}, Point{x0, y1}};
  BezPath out;
  auto draw_corner = [&](std::size_t k, bool starts) {
    const Corner& c = corners[k];
    Point p = pk[k], prev = pk[(k + 3) % 4], next = pk[(k + 1) % 4];
    double to_prev = p.distance(prev), to_next = p.distance(next);
    // The distance tests guard the divisions below: a box without width or height gets plain
    // corners. A NaN size also fails here.
    if (c.size > 0.0 && c.shape != CornerShape::none && to_prev >= 1e-9 && to_next >= 1e-9) {
      double l = std::fmin(c.size, std::fmin(to_prev / 2.0, to_next / 2.0));
      Vec2 a = (prev - p) / to_prev, b = (next - p) / to_next;
      Point s = p + a * l, e = p + b * l;
      if (starts) out.move_to(s);
      else out.line_to(s);
      corner_shape(out, c.shape, p, s, e, a, b, l);
    } else if (starts) {
      out.move_to(p);
    } else {
      out.line_to(p);
    }
  };
  // 1. All four sides: one closed outline.
  if (sides[0] && sides[1] && sides[2] && sides[3]) {
    for (std::size_t k = 0; k < 4; ++k) draw_corner(k, k == 0);
    out.close_path();
    return out;
  }
  // 2. Open runs, starting at the first side on whose preceding side is off.
  std::optional<std::size_t> start;
  // Starting after a gap keeps a run that wraps past corner 0 in one piece. With only left and top
  // on, the start is 3: up the left side, round corner 0, along the top.
  for (std::size_t s = 0; s < 4 && !start; ++s)
    if (sides[s] && !sides[(s + 3) % 4]) start = s;
  // Reached with no start only when all sides are off, since any mix has a side on after one off.
  if (!start) return out;
  for (std::size_t step = 0; step < 4; ++step) {
    std::size_t k = (*start + step) % 4;
    if (!sides[k]) continue;
    // A side after a gap opens a new subpath, so top and bottom alone give two separate lines.
    if (!sides[(k + 3) % 4]) out.move_to(pk[k]);
    if (sides[(k + 1) % 4]) draw_corner((k + 1) % 4, false);
    else out.line_to(pk[(k + 1) % 4]);
  }
  return out;
}

}  // namespace corners

// [SECTION] Labels and stored form

namespace {

// Reading and writing share this table, so changing a name changes the stored form; the display
// labels are separate.
constexpr std::array<base::EnumName<CornerShape>, 6> k_shape_names{{{CornerShape::none, "none"},
                                                                     {CornerShape::rounded, "rounded"},
                                                                     {CornerShape::inverse_rounded, "inverseRounded"},
                                                                     {CornerShape::inset, "inset"},
                                                                     {CornerShape::bevel, "bevel"},
                                                                     {CornerShape::fancy, "fancy"}}};

// The schema is built on the first call and shared by later reads and writes.
const base::json::Record<Corner>& corner_schema() {
  static const auto schema = base::json::Record<Corner>("Corner")
                                 .field("shape", &Corner::shape, base::json::required)
                                 .field("size", &Corner::size, base::json::required);
  return schema;
}

const base::json::Record<CornerOptions>& options_schema() {
  static const auto schema =
      base::json::Record<CornerOptions>("CornerOptions").field("corners", &CornerOptions::corners, base::json::required);
  return schema;
}

}  // namespace

std::string_view label(CornerShape s) noexcept {
  switch (s) {
    case CornerShape::none: return "None";
    case CornerShape::rounded: return "Rounded";
    case CornerShape::inverse_rounded: return "Inverse Rounded";
    case CornerShape::inset: return "Inset";
    case CornerShape::bevel: return "Bevel";
    case CornerShape::fancy: return "Fancy";
  }
  // Reached only by a value outside the enumerators.
  return "None";
}

void write_json(base::json::Out& out, const CornerShape& s) { detail::write_stored_enum<CornerShape>(out, s, k_shape_names); }
base::json::Status read_json(const base::json::Value& v, CornerShape& s) {
  return detail::read_stored_enum<CornerShape>(v, s, k_shape_names);
}
void write_json(base::json::Out& out, const Corner& c) { corner_schema().write(out, c); }
base::json::Status read_json(const base::json::Value& v, Corner& c) { return corner_schema().read(v, c); }
void write_json(base::json::Out& out, const CornerOptions& c) { options_schema().write(out, c); }
base::json::Status read_json(const base::json::Value& v, CornerOptions& c) { return options_schema().read(v, c); }

}  // namespace vt::geom
