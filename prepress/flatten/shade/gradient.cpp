/*
 * Reduces a colour function to a list of stops, and finds the outline a gradient paints when at
 * least one end is not extended. sample_stops hands eighths of 0 to 1 to refine from left to
 * right; refine halves an interval until straight-line interpolation is close enough.
 * gradient_extent maps the bounds into shading space, builds a band for a linear axis or a hull of
 * two circles for a radial one, and maps the path back.
 */
#include "prepress/flatten/shade/gradient.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vt::prepress::flatten::shade {

namespace gradient_detail {

// An empty sample, the sign of a failed evaluation, becomes n zeros here, so the stops share one
// length.
std::vector<float> fitted(std::vector<float> v, std::size_t n) {
  v.resize(n, 0.0f);
  return v;
}

/// The largest difference between the chord and the sample at t.
float chord_error(float t0, const std::vector<float>& c0, float t1, const std::vector<float>& c1, float t,
                  const std::vector<float>& s) {
  const float w = t1 - t0;
  const float f = (t - t0) / w;
  const std::size_t n = std::min({c0.size(), c1.size(), s.size()});
  float err = 0;
  for (std::size_t i = 0; i < n; ++i) err = std::max(err, std::abs(c0[i] + f * (c1[i] - c0[i]) - s[i]));
  return err;
}

}  // namespace gradient_detail

// Expects the stop at t0 to be in the list already. It recurses left before right and pushes just
// the right end of an interval it leaves whole, which keeps the stops ordered without repeats.
void refine(float t0, const std::vector<float>& c0, float t1, const std::vector<float>& c1, std::size_t n,
            const StopSampler& sampler, std::vector<ShadeStop>& stops) {
  const float w = t1 - t0;
  if (w > k_min_stop_interval) {
    const float m = (t0 + t1) * 0.5f;
    std::vector<float> cm = gradient_detail::fitted(sampler(m), n);
    bool split = gradient_detail::chord_error(t0, c0, t1, c1, m, cm) > k_stop_tolerance;
    // The middle alone can miss an S-shaped curve: with values 0, 0.5 and 1 at start, middle and
    // end, a value of 0.1 at the first quarter is 0.15 off the chord's 0.25 and forces the split.
    for (const float at : {0.25f, 0.75f}) {
      if (split) break;
      const float q = t0 + at * w;
      split = gradient_detail::chord_error(t0, c0, t1, c1, q, gradient_detail::fitted(sampler(q), n)) >
              k_stop_tolerance;
    }
    if (split) {
      refine(t0, c0, m, cm, n, sampler, stops);
      refine(m, cm, t1, c1, n, sampler, stops);
      return;
    }
  }
  stops.push_back({t1, c1});
}

std::vector<ShadeStop> sample_stops(std::size_t n, const StopSampler& sampler) {
  std::vector<ShadeStop> stops;
  stops.push_back({0.0f, gradient_detail::fitted(sampler(0.0f), n)});
  // Halving an eighth ends at a width of 1/4096, so the list holds at most 4097 stops however
  // rough the function is.
  for (int k = 1; k <= 8; ++k) {
    const float t0 = float(k - 1) / 8.0f, t1 = float(k) / 8.0f;
    // This must be a copy, since refine appends to stops and a reallocation would leave a
    // reference dangling. back() is the stop at t0, pushed last by the previous refine.
    std::vector<float> c0 = stops.back().values;
    std::vector<float> c1 = gradient_detail::fitted(sampler(t1), n);
    refine(t0, c0, t1, c1, n, sampler, stops);
  }
  return stops;
}

std::vector<std::pair<InkId, float>> stop_color(const StopInks& inks, const std::vector<float>& sample) {
  if (std::holds_alternative<GreyInks>(inks)) {
    // Grey 0.25 becomes a tint of 0.75 on ink 3; a missing sample counts as white.
    const float g = sample.empty() ? 1.0f : sample[0];
    return {{0, 0.0f}, {1, 0.0f}, {2, 0.0f}, {3, 1.0f - g}};
  }
  const auto& ids = std::get<std::vector<InkId>>(inks);
  std::vector<std::pair<InkId, float>> out;
  for (std::size_t i = 0; i < std::min(ids.size(), sample.size()); ++i) out.emplace_back(ids[i], sample[i]);
  return out;
}

::vt::geom::BezPath hull_of_circles(std::vector<::vt::geom::Point> pts) {
  using ::vt::geom::Point;
  // std::strong_order gives NaN a place too, where a plain < would break the ordering std::sort
  // relies on.
  std::sort(pts.begin(), pts.end(), [](const Point& a, const Point& b) {
    if (a.x != b.x) return std::strong_order(a.x, b.x) < 0;
    return std::strong_order(a.y, b.y) < 0;
  });
  const auto cross = [](const Point& a, const Point& b, const Point& p) {
    return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
  };
  std::vector<Point> hull;
  for (const Point& p : pts) {
    while (hull.size() >= 2 && cross(hull[hull.size() - 2], hull.back(), p) <= 0) hull.pop_back();
    hull.push_back(p);
  }
  // The last sorted point ends the lower chain and begins the upper one, so it is popped here and
  // pushed again first below. lower then protects the finished chain from the upper pass's pops.
  const std::size_t lower = hull.size();
  if (!hull.empty()) hull.pop_back();
  for (auto it = pts.rbegin(); it != pts.rend(); ++it) {
    while (hull.size() >= lower + 1 && hull.size() >= 2 && cross(hull[hull.size() - 2], hull.back(), *it) <= 0)
      hull.pop_back();
    hull.push_back(*it);
  }
  if (!hull.empty()) hull.pop_back();
  ::vt::geom::BezPath path;
  if (hull.empty()) return path;
  path.move_to(hull[0]);
  for (std::size_t i = 1; i < hull.size(); ++i) path.line_to(hull[i]);
  path.close_path();
  return path;
}

namespace gradient_detail {

using ::vt::geom::Point;

std::array<Point, 4> corners_in(const ::vt::geom::Affine& to_shading, const ::vt::geom::Rect& bounds) {
  const ::vt::geom::Rect b = to_shading.transform_rect_bbox(bounds);
  return {Point{b.x0, b.y0}, Point{b.x1, b.y0}, Point{b.x1, b.y1}, Point{b.x0, b.y1}};
}

std::optional<::vt::geom::BezPath> linear(const LinearShape& s, const std::array<bool, 2>& extend,
                                          const std::array<Point, 4>& q) {
  const double dx = s.x1 - s.x0, dy = s.y1 - s.y0;
  const double l2 = dx * dx + dy * dy;
  if (!(l2 > 0)) return std::nullopt;
  const double l = std::sqrt(l2);
  const double nx = -dy / l, ny = dx / l;
  // Starting from 0 and 1 keeps the axis itself in range. Axis (0,0) to (10,0) with corner (30,5)
  // gives t = 3 and side = 5, widened below to 4 and 6.
  double t_hi = 1, t_lo = 0, s_hi = 0, s_lo = 0;
  for (const Point& c : q) {
    const double px = c.x - s.x0, py = c.y - s.y0;
    const double t = (px * dx + py * dy) / l2, side = px * nx + py * ny;
    t_hi = std::max(t_hi, t);
    t_lo = std::min(t_lo, t);
    s_hi = std::max(s_hi, side);
    s_lo = std::min(s_lo, side);
  }
  t_hi += 1;
  t_lo -= 1;
  s_hi += 1;
  s_lo -= 1;
  const double ta = extend[0] ? t_lo : 0, tb = extend[1] ? t_hi : 1;
  const auto at = [&](double t, double side) { return Point{s.x0 + t * dx + side * nx, s.y0 + t * dy + side * ny}; };
  ::vt::geom::BezPath p;
  p.move_to(at(ta, s_lo));
  p.line_to(at(tb, s_lo));
  p.line_to(at(tb, s_hi));
  p.line_to(at(ta, s_hi));
  p.close_path();
  return p;
}

::vt::geom::BezPath radial(const RadialShape& s, const std::array<bool, 2>& extend, const std::array<Point, 4>& q) {
  const double dr = s.r1 - s.r0;
  const auto centre = [&](double t) { return Point{s.x0 + t * (s.x1 - s.x0), s.y0 + t * (s.y1 - s.y0)}; };
  const auto radius = [&](double t) { return s.r0 + t * dr; };
  // Finds how far to follow the circles from t = a in direction b. If they shrink that way, the
  // end is where the radius reaches 0: r0 = 2 and r1 = 1 give t = 2. Otherwise the distance
  // doubles, trying 2, 3, 5, 9 from a = 1, until a circle holds the four corners.
  const auto reach = [&](double a, double b) {
    if (b * dr < 0) return -s.r0 / dr;
    double m = a + b;
    for (int check = 0; check < 64; ++check) {
      const Point c = centre(m);
      const double r = radius(m);
      if (std::all_of(q.begin(), q.end(), [&](const Point& p) { return std::hypot(p.x - c.x, p.y - c.y) <= r; }))
        return m;
      m = a + 2 * (m - a);
    }
    // Centres that move away faster than the circles grow never hold the corners, and a circle
    // 2^64 steps out is too large for any hull to be told from: past the step where the circles
    // leave every corner behind, none of them paints inside the bounds any more.
    const Point from = centre(a);
    const double away = std::hypot(s.x1 - s.x0, s.y1 - s.y0) - std::abs(dr);
    if (away > 0) {
      double far = 0;
      for (const auto& p : q) far = std::max(far, std::hypot(p.x - from.x, p.y - from.y));
      // The circle's trailing edge recedes by away per unit of t. With far = 50, a radius of 6 and
      // away = 8 it has passed the corners after 7 steps, and one more is added.
      const double steps = (far + std::max(radius(a), 0.0)) / away + 1;
      if (std::isfinite(steps)) return a + b * steps;
    }
    return m;
  };
  const double lo = extend[0] ? reach(0, -1) : 0, hi = extend[1] ? reach(1, 1) : 1;
  std::vector<Point> pts;
  pts.reserve(512);
  // 1 / cos(π / 256): each 256-gon encloses its circle.
  constexpr double k_enclose = 1.0000753038310954;
  // Centre and radius are both linear in t, so the circles between lo and hi lie inside the hull
  // of these two.
  for (const double t : {lo, hi}) {
    const Point c = centre(t);
    const double r = std::max(radius(t), 0.0);
    for (int k = 0; k < 256; ++k) {
      const double theta = double(k) * 2 * std::numbers::pi / 256;
      pts.push_back({c.x + r * std::cos(theta) * k_enclose, c.y + r * std::sin(theta) * k_enclose});
    }
  }
  return hull_of_circles(std::move(pts));
}

}  // namespace gradient_detail

std::optional<::vt::geom::BezPath> gradient_extent(const GradientShape& shape, const std::array<bool, 2>& extend,
                                                  const ::vt::geom::Rect& bounds) {
  if (extend[0] && extend[1]) return std::nullopt;
  const ::vt::geom::Affine& m = std::visit([](const auto& s) -> const ::vt::geom::Affine& { return s.transform; }, shape);
  // A transform without an inverse gives none, the same answer as for two extended ends.
  if (!m.is_invertible()) return std::nullopt;
  const auto q = gradient_detail::corners_in(m.inverse(), bounds);
  std::optional<::vt::geom::BezPath> path;
  if (const auto* lin = std::get_if<LinearShape>(&shape)) path = gradient_detail::linear(*lin, extend, q);
  else path = gradient_detail::radial(std::get<RadialShape>(shape), extend, q);
  if (path) path->apply_affine(m);
  return path;
}

}  // namespace vt::prepress::flatten::shade
