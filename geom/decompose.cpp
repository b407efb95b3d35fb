#include "geom/decompose.h"

#include <cmath>

namespace vt::geom {

namespace {
constexpr double k_deg = 0.017453292519943295;
constexpr double k_rad = 57.29577951308232;
}  // namespace

decompose::Decomposition decompose::decompose(const Affine& m) noexcept {
  // 1. Scale of the x axis.
  double sx = std::hypot(m.a, m.b);
  if (sx < 1e-12) return {0.0, 0.0, 0.0, 0.0};
  // 2. Rotation, with −180 folded onto 180.
  double rotation = std::atan2(-m.b, m.a) * k_rad;
  if (rotation <= -179.999999999) rotation = 180.0;
  // 3. Signed vertical scale.
  double det = m.a * m.d - m.b * m.c;
  double sy = det / sx;
  // 4. Shear; 0 where it is undefined.
  double shear = std::atan((m.a * m.c + m.b * m.d) / det) * k_rad;
  if (std::isnan(shear)) shear = 0.0;
  return {sx, sy, rotation, shear};
}

Affine decompose::compose(const Decomposition& d) noexcept {
  double th = d.rotation * k_deg, t = std::tan(d.shear * k_deg);
  double c = std::cos(th), s = std::sin(th);
  return {d.scale_x * c, -d.scale_x * s, d.scale_y * (s + t * c), d.scale_y * (c - t * s), 0.0, 0.0};
}

}  // namespace vt::geom
