/*
 * Turns outlines and rectangles into DrawingML geometry text plus the box that places it. A
 * transform is first split into scale, rotation and shear, and that split picks the route. Without
 * shear, the outline is only scaled and moved to the origin while the box carries rotation and
 * mirroring. With shear, the points themselves are mapped and the box is left upright. Points stay
 * in floating-point until the XML is written, where they become whole EMU.
 */
#include "pptx/geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include <fmt/format.h>

#include "geom/corners.h"
#include "pptx/xml.h"

namespace vt::pptx {

namespace {

using xml::emu;
using xml::emu_len;

constexpr double k_rad_deg = 180.0 / std::numbers::pi;

/// The box of `r` under a transform that does not shear: centre mapped, sizes scaled.
XfrmBox placed(const geom::Rect& r, const geom::Affine& t, const Decomposed& d) {
  // The box is stored unrotated around the mapped centre, because a:xfrm turns a shape about its
  // centre. A 10 × 4 rectangle at the origin turned by 90° has its centre at (-2, 5), so the box
  // runs from (-7, 3) to (3, 7) with rotation 90.
  const geom::Point c = t.apply({(r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2});
  const double hw = std::abs(d.sx) * r.width() / 2, hh = std::abs(d.sy) * r.height() / 2;
  return {c.x - hw, c.y - hh, c.x + hw, c.y + hh, d.theta * k_rad_deg, false, d.sy < 0};
}

bool on_edge(double a, double b) { return std::abs(a - b) <= 1e-6; }

/// The four corners of the box, each once, joined by straight edges along its sides. A point
/// that only closes the outline again is not a corner, and a triangle whose closing line is
/// written out (three corners and the first again) or a crossed outline is no rectangle.
bool is_rectangle(const geom::BezPath& path, const geom::Rect& b) {
  std::vector<geom::Point> points;
  for (const geom::PathEl& el : path.elements()) {
    if (el.kind == geom::PathElKind::quad_to || el.kind == geom::PathElKind::curve_to) return false;
    if (el.kind == geom::PathElKind::move_to || el.kind == geom::PathElKind::line_to) points.push_back(el.p[0]);
  }
  if (points.size() >= 2 && on_edge(points.back().x, points.front().x) && on_edge(points.back().y, points.front().y))
    points.pop_back();
  // Written as negated comparisons so that a NaN size fails too. On a box thinner than the
  // tolerance, a point would match both opposite edges.
  if (points.size() != 4 || !(b.width() > 1e-6) || !(b.height() > 1e-6)) return false;
  int corners = 0;  // one bit per corner seen
  for (const geom::Point p : points) {
    const bool left = on_edge(p.x, b.x0), right = on_edge(p.x, b.x1), top = on_edge(p.y, b.y0), bottom = on_edge(p.y, b.y1);
    if (!(left || right) || !(top || bottom)) return false;
    // Bits 0 to 3 stand for top left, top right, bottom left and bottom right. A repeated corner
    // sets no new bit, so four points give 0b1111 only when all differ.
    corners |= 1 << ((right ? 1 : 0) + (bottom ? 2 : 0));
  }
  if (corners != 0b1111) return false;
  for (std::size_t i = 0; i < 4; ++i) {
    // Neighbours must share an x or a y. The order top left, top right, bottom left, bottom right
    // fails at its second step, which is a diagonal.
    const geom::Point p = points[i], q = points[(i + 1) % 4];
    if (!on_edge(p.x, q.x) && !on_edge(p.y, q.y)) return false;
  }
  return true;
}

std::string pt_xml(geom::Point p) { return fmt::format("<a:pt x=\"{}\" y=\"{}\"/>", emu(p.x), emu(p.y)); }

}  // namespace

// A NaN shear fails the comparison, so it also counts as not representable.
bool Decomposed::representable() const { return std::abs(shear) <= 1e-6 && std::isfinite(sx) && std::isfinite(sy); }

Decomposed decompose(const geom::Affine& t) {
  const double sx = std::hypot(t.a, t.b);
  const double theta = std::atan2(t.b, t.a);
  // The length along the rotated y axis, with its sign. As `sx` is a hypotenuse and never
  // negative, every mirror ends up here: a = -1, d = 1 gives theta = 180° and sy = -1, a half turn
  // plus a vertical flip.
  const double sy = t.d * std::cos(theta) - t.c * std::sin(theta);
  const double shear = std::abs(sy) > 1e-12 ? (t.c * std::cos(theta) + t.d * std::sin(theta)) / sy : 0.0;
  return {sx, sy, theta, shear};
}

std::string XfrmBox::xml() const {
  std::string attrs;
  // The converted integer is tested, so a rotation that rounds to zero writes no attribute.
  if (const std::int64_t rot = xml::angle(rotation); rot != 0) attrs += fmt::format(" rot=\"{}\"", rot);
  if (flip_h) attrs += " flipH=\"1\"";
  if (flip_v) attrs += " flipV=\"1\"";
  return fmt::format("<a:xfrm{}><a:off x=\"{}\" y=\"{}\"/><a:ext cx=\"{}\" cy=\"{}\"/></a:xfrm>", attrs, emu(left),
                     emu(top), emu_len(right - left), emu_len(bottom - top));
}

std::string custom_geometry(const geom::BezPath& path, bool closed, double width, double height) {
  // A horizontal or vertical line has no extent on one axis; the path's coordinate space still
  // gets at least 1 there.
  const std::int64_t w = std::max<std::int64_t>(emu_len(width), 1), h = std::max<std::int64_t>(emu_len(height), 1);
  std::string out = fmt::format(
      "<a:custGeom><a:avLst/><a:gdLst/><a:ahLst/><a:cxnLst/><a:rect l=\"0\" t=\"0\" r=\"r\" b=\"b\"/><a:pathLst>"
      "<a:path w=\"{}\" h=\"{}\"{}>",
      w, h, closed ? "" : " fill=\"none\"");
  geom::Point current{};
  for (const geom::PathEl& el : path.elements()) {
    switch (el.kind) {
      case geom::PathElKind::move_to:
        out += fmt::format("<a:moveTo>{}</a:moveTo>", pt_xml(el.p[0]));
        current = el.p[0];
        break;
      case geom::PathElKind::line_to:
        out += fmt::format("<a:lnTo>{}</a:lnTo>", pt_xml(el.p[0]));
        current = el.p[0];
        break;
      case geom::PathElKind::quad_to: {
        const geom::Point c = el.p[0], p = el.p[1];
        // A quadratic curve is raised to a cubic with the same shape: each control point lies two
        // thirds of the way from an end to the quadratic's one. From (0, 0) by (3, 3) to (6, 0)
        // this gives (2, 2) and (4, 2).
        const geom::Point c1{current.x + 2.0 / 3.0 * (c.x - current.x), current.y + 2.0 / 3.0 * (c.y - current.y)};
        const geom::Point c2{p.x + 2.0 / 3.0 * (c.x - p.x), p.y + 2.0 / 3.0 * (c.y - p.y)};
        out += fmt::format("<a:cubicBezTo>{}{}{}</a:cubicBezTo>", pt_xml(c1), pt_xml(c2), pt_xml(p));
        current = p;
        break;
      }
      case geom::PathElKind::curve_to:
        out += fmt::format("<a:cubicBezTo>{}{}{}</a:cubicBezTo>", pt_xml(el.p[0]), pt_xml(el.p[1]), pt_xml(el.p[2]));
        current = el.p[2];
        break;
      case geom::PathElKind::close_path: out += "<a:close/>"; break;
    }
  }
  out += "</a:path></a:pathLst></a:custGeom>";
  return out;
}

Geometry geometry(const doc::Item& item, const geom::Affine& t) {
  const bool cornered = !item.corners->is_none();
  geom::BezPath outline = cornered ? geom::corners::apply(item.path, *item.corners) : item.path.to_bezpath();
  const bool closed = item.path.is_closed();
  const geom::Rect b = outline.bounding_box().value_or(geom::Rect{});
  const Decomposed d = decompose(t);
  if (d.representable()) {
    const XfrmBox box = placed(b, t, d);
    if (!cornered && is_rectangle(outline, b)) return {"<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom>", box};
    if (!cornered && closed && item.shape == doc::Shape::oval)
      return {"<a:prstGeom prst=\"ellipse\"><a:avLst/></a:prstGeom>", box};
    // The right-hand factor applies first: the outline moves to the origin, then scales. The
    // scales are absolute because the box's flip already carries the sign; a signed scale would
    // mirror twice.
    outline.apply_affine(geom::Affine::scale_non_uniform(std::abs(d.sx), std::abs(d.sy)) *
                         geom::Affine::translate({-b.x0, -b.y0}));
    return {custom_geometry(outline, closed, box.right - box.left, box.bottom - box.top), box};
  }
  // Rotation, mirroring and shear all go into the points here, so the box must have no rotation or
  // flips.
  outline.apply_affine(t);
  const geom::Rect mapped = outline.bounding_box().value_or(geom::Rect{});
  outline.apply_affine(geom::Affine::translate({-mapped.x0, -mapped.y0}));
  return {custom_geometry(outline, closed, mapped.width(), mapped.height()),
          XfrmBox{mapped.x0, mapped.y0, mapped.x1, mapped.y1, 0, false, false}};
}

std::optional<XfrmBox> box_of(const geom::Rect& rect, const geom::Affine& t) {
  const Decomposed d = decompose(t);
  // The decomposition ignores the translation, hence the separate finiteness test.
  if (!d.representable() || !t.is_finite()) return std::nullopt;
  return placed(rect, t, d);
}

}  // namespace vt::pptx
