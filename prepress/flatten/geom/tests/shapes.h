#pragma once
// Small shapes of the region geometry tests.

#include <cmath>
#include <numbers>
#include <random>

#include "geom/bezpath.h"

namespace vt::prepress::flatten::geom::testing {

using ::vt::geom::BezPath;
using ::vt::geom::Point;

inline BezPath square(double x0, double y0, double x1, double y1) {
  return ::vt::geom::rect_path({x0, y0, x1, y1});
}

/// A self-intersecting star of `points` points (a pentagram for 5 and step 2).
inline BezPath star(Point c, double r, int points, int step, double turn = 0.0) {
  BezPath p;
  for (int i = 0; i < points; ++i) {
    double a = turn + 2.0 * std::numbers::pi * double(i * step % points) / double(points);
    Point q{c.x + r * std::cos(a), c.y + r * std::sin(a)};
    if (i == 0) p.move_to(q);
    else p.line_to(q);
  }
  p.close_path();
  return p;
}

/// A circle of four cubics, as drawing programs write one.
inline BezPath circle(Point c, double r) {
  constexpr double k = 0.5522847498307936;
  BezPath p;
  p.move_to({c.x + r, c.y});
  p.curve_to({c.x + r, c.y + k * r}, {c.x + k * r, c.y + r}, {c.x, c.y + r});
  p.curve_to({c.x - k * r, c.y + r}, {c.x - r, c.y + k * r}, {c.x - r, c.y});
  p.curve_to({c.x - r, c.y - k * r}, {c.x - k * r, c.y - r}, {c.x, c.y - r});
  p.curve_to({c.x + k * r, c.y - r}, {c.x + r, c.y - k * r}, {c.x + r, c.y});
  p.close_path();
  return p;
}

/// A strip of `width` from (x, 0) to (x + length, length), at 45 degrees: one line of a hatching.
inline BezPath diagonal_strip(double x, double length, double width) {
  BezPath strip;
  strip.move_to({x, 0});
  strip.line_to({x + length, length});
  strip.line_to({x + length + width, length});
  strip.line_to({x + width, 0});
  strip.close_path();
  return strip;
}

/// A random circle, star or square in the box (0, 0) to (100, 100).
inline BezPath random_shape(std::mt19937& rng) {
  std::uniform_real_distribution<double> pos(10.0, 90.0), size(8.0, 40.0);
  Point c{pos(rng), pos(rng)};
  double r = size(rng);
  switch (rng() % 3) {
    case 0: return circle(c, r);
    case 1: return star(c, r, 5 + int(rng() % 3) * 2, 2, pos(rng));
    default: return square(c.x - r, c.y - r * 0.5, c.x + r * 0.7, c.y + r);
  }
}

}  // namespace vt::prepress::flatten::geom::testing
