#include "geom/trace.h"

#include <cmath>
#include <utility>

#include "base/numeric.h"

namespace vt::geom::trace {
namespace {

// Boundary edges leaving each lattice point, in a dense grid of (width + 1) × (height + 1) bytes:
// at most two edges leave a point (two set pixels touching diagonally), so one byte holds the
// count and both directions. A map of edges would take gigabytes on a large mask.
enum Dir : std::uint8_t { right = 0, down = 1, left = 2, up = 3 };

class EdgeStore {
 public:
  EdgeStore(std::size_t cols, std::size_t rows) : cols_(cols), cells_(cols * rows, 0) {}
  void push(std::size_t x, std::size_t y, Dir d) {
    std::uint8_t& c = cells_[y * cols_ + x];
    std::uint8_t n = c & 3;
    c = static_cast<std::uint8_t>((c & ~3) | (n + 1) | (d << (2 + 2 * n)));
  }
  bool has(std::size_t x, std::size_t y) const { return (cells_[y * cols_ + x] & 3) != 0; }
  /// Removes and gives the most recently added edge.
  Dir pop(std::size_t x, std::size_t y) {
    std::uint8_t& c = cells_[y * cols_ + x];
    std::uint8_t n = static_cast<std::uint8_t>((c & 3) - 1);
    Dir d = static_cast<Dir>((c >> (2 + 2 * n)) & 3);
    c = static_cast<std::uint8_t>((c & ~3 & ~(3 << (2 + 2 * n))) | n);
    return d;
  }

 private:
  std::size_t cols_;
  std::vector<std::uint8_t> cells_;
};

double chord_distance(Point q, Point a, Point b, double min_chord) {
  Vec2 ab = b - a;
  double len = ab.hypot();
  return len >= min_chord ? std::abs(ab.cross(q - a)) / len : q.distance(a);
}

}  // namespace

double area(std::span<const Point> poly) {
  double s = 0.0;
  for (std::size_t i = 0, n = poly.size(); i < n; ++i) {
    Point a = poly[i], b = poly[(i + 1) % n];
    s += a.x * b.y - b.x * a.y;
  }
  return 0.5 * s;
}

std::vector<Point> rdp(std::span<const Point> run, double tolerance) {
  if (run.size() < 3) return {run.begin(), run.end()};
  // The recursive splitting, with an explicit stack: a traced outline can have millions of points.
  std::vector<bool> keep(run.size(), false);
  keep.front() = keep.back() = true;
  std::vector<std::pair<std::size_t, std::size_t>> spans{{0, run.size() - 1}};
  while (!spans.empty()) {
    auto [a, b] = spans.back();
    spans.pop_back();
    if (b - a < 2) continue;
    double best = 0.0;
    std::size_t at = a;
    for (std::size_t i = a + 1; i < b; ++i) {
      double d = chord_distance(run[i], run[a], run[b], 1e-12);
      if (d > best) {
        best = d;
        at = i;
      }
    }
    if (best <= tolerance || at == a) continue;
    keep[at] = true;
    spans.push_back({at, b});
    spans.push_back({a, at});
  }
  std::vector<Point> out;
  for (std::size_t i = 0; i < run.size(); ++i)
    if (keep[i]) out.push_back(run[i]);
  return out;
}

Polygon simplify_closed(std::span<const Point> poly, double tolerance) {
  std::size_t n = poly.size();
  if (n < 4) return {poly.begin(), poly.end()};
  // 1. Split at the point farthest from the first (the later one on ties).
  std::size_t q = 1;
  double far = -1.0;
  for (std::size_t i = 1; i < n; ++i) {
    double d = poly[i].distance(poly[0]);
    if (d >= far) {
      far = d;
      q = i;
    }
  }
  // 2–3. Both halves, each without its last point.
  auto left = rdp(poly.subspan(0, q + 1), tolerance);
  std::vector<Point> right_run(poly.begin() + static_cast<std::ptrdiff_t>(q), poly.end());
  right_run.push_back(poly[0]);
  auto right = rdp(right_run, tolerance);
  Polygon out(left.begin(), left.end() - 1);
  out.insert(out.end(), right.begin(), right.end() - 1);
  return out;
}

std::vector<Polygon> trace(std::span<const std::uint8_t> mask, std::uint32_t width, std::uint32_t height,
                           double tolerance, double min_area) {
  std::vector<Polygon> out;
  // 1. Sizes, checked without overflow: a short mask would be read past its end.
  if (width < 1 || height < 1) return out;
  auto cells = base::checked_mul<std::size_t>(width, height);
  auto lattice = base::checked_mul<std::size_t>(std::size_t{width} + 1, std::size_t{height} + 1);
  if (!cells || !lattice || mask.size() < *cells) return out;
  const std::size_t w = width, h = height;
  auto set = [&](std::size_t x, std::size_t y) { return (mask[y * w + x] & 1) != 0; };

  // 2. Boundary edges, clockwise on screen around set regions.
  EdgeStore edges(w + 1, h + 1);
  for (std::size_t y = 0; y < h; ++y)
    for (std::size_t x = 0; x < w; ++x) {
      if (!set(x, y)) continue;
      if (y == 0 || !set(x, y - 1)) edges.push(x, y, right);
      if (x + 1 == w || !set(x + 1, y)) edges.push(x + 1, y, down);
      if (y + 1 == h || !set(x, y + 1)) edges.push(x + 1, y + 1, left);
      if (x == 0 || !set(x - 1, y)) edges.push(x, y + 1, up);
    }

  // 3–4. Start points by x, then y; walk each until it closes or runs out.
  for (std::size_t sx = 0; sx <= w; ++sx)
    for (std::size_t sy = 0; sy <= h; ++sy) {
      while (edges.has(sx, sy)) {
        Polygon poly{{static_cast<double>(sx), static_cast<double>(sy)}};
        std::size_t x = sx, y = sy;
        while (true) {
          switch (edges.pop(x, y)) {
            case right: ++x; break;
            case down: ++y; break;
            case left: --x; break;
            case up: --y; break;
          }
          if ((x == sx && y == sy) || !edges.has(x, y)) {
            if (!(x == sx && y == sy)) poly.push_back({static_cast<double>(x), static_cast<double>(y)});
            break;
          }
          poly.push_back({static_cast<double>(x), static_cast<double>(y)});
        }
        // 6–7. Drop small islands; simplify the rest.
        if (std::abs(area(poly)) < min_area) continue;
        out.push_back(poly.size() >= 4 ? simplify_closed(poly, tolerance) : std::move(poly));
      }
    }
  return out;
}

}  // namespace vt::geom::trace
