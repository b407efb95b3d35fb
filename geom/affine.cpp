/*
 * Computes a rotation about a point, an inverse and a mapped bounding box from the header's
 * primitives.
 */
#include "geom/affine.h"

namespace vt::geom {

Affine Affine::rotate_about(double radians, Point center) noexcept {
  Vec2 v = center.to_vec2();
  // The rightmost factor acts first: center goes to the origin, is turned there, then goes back.
  return translate(v) * rotate(radians) * translate(-v);
}

Affine Affine::inverse() const noexcept {
  double inv = 1.0 / determinant();
  return {d * inv, -b * inv, -c * inv, a * inv, (c * f - d * e) * inv, (b * e - a * f) * inv};
}

Rect Affine::transform_rect_bbox(const Rect& r) const noexcept {
  Rect out = Rect::from_point(apply({r.x0, r.y0}));
  out = out.union_point(apply({r.x1, r.y0}));
  out = out.union_point(apply({r.x1, r.y1}));
  return out.union_point(apply({r.x0, r.y1}));
}

}  // namespace vt::geom
