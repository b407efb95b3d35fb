/*
 * Rounds coordinates and directions to regular steps and picks reference points of a rectangle.
 */
#include "geom/snap.h"

#include <algorithm>
#include <cmath>

namespace vt::geom {

namespace {
constexpr double k_deg = 0.017453292519943295;
}  // namespace

double snap::snap_to_grid(double v, double step, double origin) noexcept {
  if (!(step > 0.0)) return v;
  // With origin 1 and step 5, v = 7 gives 1 + 5 · round(1.2) = 6.
  return origin + step * std::round((v - origin) / step);
}

Vec2 constrain_angle(Vec2 v, double step_deg) noexcept {
  double len = v.hypot();
  // A step that is not above 0 has no multiples to turn to.
  if (len < 1e-9 || !(step_deg > 0.0)) return v;
  double s = step_deg * k_deg;
  double angle = s * std::round(v.atan2() / s);
  return Vec2{std::cos(angle), std::sin(angle)} * len;
}

Point reference_point(const Rect& r, std::size_t index) noexcept {
  const double xs[] = {r.x0, 0.5 * (r.x0 + r.x1), r.x1};
  const double ys[] = {r.y0, 0.5 * (r.y0 + r.y1), r.y1};
  // Index 5 is column 2, row 1, the middle of the x1 side.
  return {xs[index % 3], ys[std::min<std::size_t>(index / 3, 2)]};
}

}  // namespace vt::geom
