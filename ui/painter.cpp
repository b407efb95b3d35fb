/*
 * Turns shapes with premultiplied colours into calls on a PaintTarget, and implements the target
 * that writes them into a Dear ImGui draw list. Painter methods tidy the geometry, convert the
 * colour to straight alpha where the blending needs it, and cut long outlines into pieces the
 * target accepts. Clips live in two stacks, the painter's and the target's, pushed and popped
 * together. Changes of blending are recorded in the draw list as callbacks; they read the two
 * global hooks when the list is rendered, long after the painting call has returned, so the hooks
 * must be installed by then.
 */
#include "ui/painter.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <numbers>

namespace vt::ui {
namespace {

// Atomic because the hook is set in one place and read by whichever code renders the list. While
// null, the callback changes nothing and the image is blended like its neighbours.
std::atomic<BlendHook> g_blend_hook{nullptr};
std::atomic<BlendHook> g_unblended_hook{nullptr};

// Carries the channels over undivided, for images blended as premultiplied: there the tint
// multiplies texels that are premultiplied too.
Rgba8 as_is(Premul c) noexcept { return {c.r, c.g, c.b, c.a}; }

// Positive when the path o, a, b turns clockwise on a screen whose y axis points down: (0,0),
// (1,0), (0,1) gives 1. The sign agrees with `signed_area2`, which `ear_clip` depends on.
float cross(Vec2 o, Vec2 a, Vec2 b) noexcept { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

/// Twice the signed area; positive is clockwise on a screen whose y axis points down.
float signed_area2(std::span<const Vec2> p) noexcept {
  float sum = 0.0f;
  for (std::size_t i = 0, n = p.size(); i < n; ++i) {
    const Vec2 a = p[i], b = p[(i + 1) % n];
    // Shoelace formula; the modulo above adds the edge from the last point back to the first. The
    // square (0,0), (1,0), (1,1), (0,1) sums 0 + 1 + 1 + 0 = 2, twice its area.
    sum += a.x * b.y - b.x * a.y;
  }
  return sum;
}

// Compares the turn at each corner, wrapping round the end, and fails at the first one that goes
// against the others. Either winding passes.
bool is_convex(std::span<const Vec2> p) noexcept {
  const std::size_t n = p.size();
  int sign = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const float c = cross(p[i], p[(i + 1) % n], p[(i + 2) % n]);
    // Three points on a line give no direction, so they neither set the sign nor break it.
    if (c == 0.0f) continue;
    const int s = c > 0.0f ? 1 : -1;
    if (sign != 0 && s != sign) return false;
    sign = s;
  }
  return true;
}

// Points on an edge or corner count as inside, since a zero cross product is neither negative nor
// positive; either winding of the triangle works.
bool inside_triangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c) noexcept {
  const float d1 = cross(a, b, p), d2 = cross(b, c, p), d3 = cross(c, a, p);
  const bool neg = d1 < 0 || d2 < 0 || d3 < 0;
  const bool pos = d1 > 0 || d2 > 0 || d3 > 0;
  return !(neg && pos);
}

// Drops neighbours that are equal, and the end points that repeat the first: A, B, B, C, A becomes
// A, B, C. A point met again later, with others between, stays.
std::vector<Vec2> without_repeats(std::span<const Vec2> points) {
  std::vector<Vec2> out;
  out.reserve(points.size());
  for (const Vec2& p : points) {
    if (out.empty() || !(out.back() == p)) out.push_back(p);
  }
  while (out.size() > 1 && out.front() == out.back()) out.pop_back();
  return out;
}

Rect intersect(Rect a, Rect b) noexcept {
  Rect r{{std::fmax(a.min.x, b.min.x), std::fmax(a.min.y, b.min.y)},
         {std::fmin(a.max.x, b.max.x), std::fmin(a.max.y, b.max.y)}};
  // An empty intersection keeps its corner where the two met, with no area.
  r.max.x = std::fmax(r.max.x, r.min.x);
  // For spans 0 to 10 and 20 to 30 the raw result is min 20, max 10; raising max to 20 keeps width
  // and height from going negative.
  r.max.y = std::fmax(r.max.y, r.min.y);
  return r;
}

ImU32 packed(Rgba8 c) noexcept { return IM_COL32(c.r, c.g, c.b, c.a); }
ImVec2 im(Vec2 v) noexcept { return {v.x, v.y}; }

}  // namespace

Rgba8 to_straight(Premul c) noexcept {
  // Division by a zero alpha is impossible, so such a colour becomes the default one whatever its
  // channels hold.
  if (c.a == 0) return {};
  const auto un = [a = c.a](std::uint8_t v) {
    // A channel above its alpha is not a premultiplied value; it saturates rather than wraps.
    const unsigned s = (unsigned{v} * 255u + a / 2u) / a;
    // Adding half the alpha before dividing rounds to the nearest value: 64 at alpha 128 gives
    // (16320 + 64) / 128 = 128.
    return static_cast<std::uint8_t>(std::min(s, 255u));
  };
  return {un(c.r), un(c.g), un(c.b), c.a};
}

// Cuts one corner after another off the outline and returns the triangles as consecutive triples
// of points. A simple outline of n points yields up to n - 2 triangles; fewer than three distinct
// neighbours yield none.
std::vector<Vec2> ear_clip(std::span<const Vec2> input) {
  std::vector<Vec2> p = without_repeats(input);
  std::vector<Vec2> out;
  if (p.size() < 3) return out;
  // The ear test below takes a positive cross product for an outward corner, which holds only for
  // a clockwise outline.
  if (signed_area2(p) < 0.0f) std::reverse(p.begin(), p.end());
  std::vector<std::size_t> ring(p.size());
  // The ring lists the points not yet cut off, as indices into `p`; `p` itself stays whole, so
  // indices remain valid while the ring shrinks.
  for (std::size_t i = 0; i < ring.size(); ++i) ring[i] = i;
  out.reserve((p.size() - 2) * 3);
  std::size_t i = 0;
  std::size_t misses = 0;
  while (ring.size() > 3) {
    const std::size_t n = ring.size();
    // The candidate ear is the tip `ib` with its neighbours. Adding n before subtracting 1 keeps
    // the unsigned index from wrapping below zero when i is 0.
    const std::size_t ia = ring[(i + n - 1) % n], ib = ring[i % n], ic = ring[(i + 1) % n];
    const Vec2 a = p[ia], b = p[ib], c = p[ic];
    bool ear = cross(a, b, c) > 0.0f;
    for (std::size_t k = 0; ear && k < n; ++k) {
      const std::size_t j = ring[k];
      // A remaining point within the triangle, its border included, means that cutting here would
      // cover ground outside the outline or cross it.
      if (j != ia && j != ib && j != ic && inside_triangle(p[j], a, b, c)) ear = false;
    }
    if (ear) {
      out.insert(out.end(), {a, b, c});
      // Only the tip goes; its neighbours now meet and may have become ears, so the count of
      // misses starts again.
      ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(i % n));
      misses = 0;
    } else {
      ++i;
      // A full round without an ear: the outline crosses itself; what is left is not filled.
      if (++misses > n) return out;
    }
    // After an erase, i already names the point that moved into the gap; when the last one was
    // erased it equals the size and must wrap to 0.
    i %= ring.size();
  }
  out.insert(out.end(), {p[ring[0]], p[ring[1]], p[ring[2]]});
  return out;
}

// A zero, negative or NaN scale becomes 1, because `hairline` divides by it. The given clip is the
// bottom of the stack, so `clips_.back()` is valid throughout; it is not pushed on the target.
Painter::Painter(PaintTarget& target, float pixels_per_point, Rect clip)
    : target_(target), ppp_(pixels_per_point > 0.0f ? pixels_per_point : 1.0f), clips_{clip} {}

// The painter's lines and outlines all reach the target through here, so that none exceeds
// `k_max_polyline_points` in one call. Fewer than two points draw nothing.
void Painter::emit_polyline(std::span<const Vec2> points, Rgba8 color, float width, bool closed) {
  if (points.size() < 2) return;
  const std::size_t max = k_max_polyline_points;
  if (points.size() <= max) {
    target_.polyline(points, color, width, closed);
    return;
  }
  // Runs share their end points so that the line stays joined; a closed line's closing segment
  // is a run of its own.
  for (std::size_t start = 0; start + 1 < points.size(); start += max - 1) {
    // With a limit of 4 and 10 points the runs cover points 0 to 3, 3 to 6 and 6 to 9. The loop's
    // `start + 1` test stops before a run of a single point.
    const std::size_t count = std::min(max, points.size() - start);
    target_.polyline(points.subspan(start, count), color, width, false);
  }
  if (closed) {
    const Vec2 closing[2] = {points.back(), points.front()};
    target_.polyline(closing, color, width, false);
  }
}

void Painter::emit_triangles(std::span<const Vec2> corners, Rgba8 color) {
  // A multiple of three, so that no triangle is divided between two calls.
  const std::size_t batch = k_max_batch_triangles * 3;
  for (std::size_t start = 0; start < corners.size(); start += batch) {
    target_.triangles(corners.subspan(start, std::min(batch, corners.size() - start)), color);
  }
}

void Painter::line(Vec2 a, Vec2 b, float width, Premul color) {
  const Vec2 points[2] = {a, b};
  emit_polyline(points, to_straight(color), width, false);
}

void Painter::polyline(std::span<const Vec2> points, float width, Premul color, bool closed) {
  emit_polyline(points, to_straight(color), width, closed);
}

// Walks the segments with one pattern running through them all, so a dash can bend round a corner.
// Each finished dash goes out as a polyline of its own. A dash or gap that is zero, negative or
// NaN gives a solid line instead, which also keeps the period above zero.
void Painter::dashed(std::span<const Vec2> points, float width, Premul color, float dash, float gap) {
  if (!(dash > 0.0f) || !(gap > 0.0f)) {
    polyline(points, width, color);
    return;
  }
  const Rgba8 c = to_straight(color);
  const double on = dash, period = double(dash) + double(gap);
  // Only what can reach the clip is dashed: a segment reaching far off screen would otherwise cost
  // dashes (and memory) by its whole length. The clip grows by the width so that a dash just
  // outside it still shows its edge.
  const Rect clip = clips_.back();
  const double grow = double(width) + 1.0;
  const double lo[2] = {double(clip.min.x) - grow, double(clip.min.y) - grow};
  const double hi[2] = {double(clip.max.x) + grow, double(clip.max.y) + grow};
  std::vector<Vec2> run;  // the dash being drawn, kept while it turns a corner
  // Ends the dash being drawn, if there is one. It must run wherever the line is interrupted, or
  // the next dash would be joined to this one across the break.
  const auto flush = [&] {
    if (run.size() >= 2) emit_polyline(run, c, width, false);
    run.clear();
  };
  const double cx = (lo[0] + hi[0]) * 0.5, cy = (lo[1] + hi[1]) * 0.5;
  double along = 0.0;  // the pattern's position at the start of the segment
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    const double a[2] = {points[i].x, points[i].y};
    const double d[2] = {double(points[i + 1].x) - a[0], double(points[i + 1].y) - a[1]};
    const double length = std::hypot(d[0], d[1]);
    // A segment without a finite start or length is left out and does not advance the pattern.
    if (!std::isfinite(length) || !std::isfinite(a[0]) || !std::isfinite(a[1])) {
      flush();
      continue;
    }
    // A repeated point has no direction to divide by; skipping it leaves an open dash open.
    if (!(length > 0.0)) continue;
    // The segment's line as the point q nearest the clip's centre and a distance along it: measured
    // from q, a segment whose ends are both far away keeps its precision where it crosses the clip.
    const double u[2] = {d[0] / length, d[1] / length};
    const double w[2] = {a[0] - cx, a[1] - cy};
    // The signed distance of the line from the clip's centre. With centre (10,10), start (0,4) and
    // direction (1,0), w is (-10,-6), across is 6, q is (10,4) and sa is -10.
    const double across = w[0] * u[1] - w[1] * u[0];
    const double q[2] = {cx + across * u[1], cy - across * u[0]};
    const double sa = w[0] * u[0] + w[1] * u[1], sb = sa + length;  // the ends' distances from q
    // The visible part s0 … s1 (Liang–Barsky).
    double s0 = sa, s1 = sb;
    for (int axis = 0; axis < 2 && s0 <= s1; ++axis) {
      if (u[axis] == 0.0) {
        // The segment runs parallel to this pair of bounds and lies outside them, so the range is
        // made empty on purpose.
        if (q[axis] < lo[axis] || q[axis] > hi[axis]) s0 = s1 + 1.0;
        continue;
      }
      // Distances from q at which the line meets the two bounds; a negative direction meets the
      // upper one first, hence the swap.
      double e0 = (lo[axis] - q[axis]) / u[axis], e1 = (hi[axis] - q[axis]) / u[axis];
      if (e0 > e1) std::swap(e0, e1);
      s0 = std::fmax(s0, e0);
      s1 = std::fmin(s1, e1);
    }
    // Exact comparison is sound here: when nothing was cut off, fmax and fmin hand back sa and sb
    // themselves.
    const bool whole_start = s0 == sa, whole_end = s1 == sb;
    if (!(s0 <= s1)) {
      flush();
      // The pattern advances by the full length even for an unseen segment, so the dashes further
      // on do not shift when the clip moves.
      along = std::fmod(along + length, period);
      continue;
    }
    // The line enters the clip midway, so a dash left open by the previous segment does not reach
    // this start.
    if (!whole_start) flush();
    // An end left whole is the given point itself, so that a dash turning a corner meets it exactly.
    const auto at = [&](double s) {
      if (s == sa) return points[i];
      if (s == sb) return points[i + 1];
      return Vec2{float(q[0] + u[0] * s), float(q[1] + u[1] * s)};
    };
    // Dashes are counted by index from the first one reaching s0, in double precision; their number
    // is bounded by the visible length, however long the segment.
    const double phase = std::fmod(along + (s0 - sa), period);
    const double first = s0 - phase;
    const auto count = static_cast<std::uint64_t>(std::ceil((s1 - first) / period)) + 1;
    for (std::uint64_t k = 0; k < count; ++k) {
      const double start = first + double(k) * period;
      if (start > s1) break;
      const double d0 = std::fmax(start, s0), d1 = std::fmin(start + on, s1);
      // The first period may have its dash wholly before s0, with only its gap visible.
      if (!(d0 < d1)) continue;
      // Only a dash starting at the segment's own first point may extend the open run; its start
      // is already there as the run's last point.
      const bool continues = !run.empty() && d0 == s0 && whole_start;
      if (!continues) {
        flush();
        run.push_back(at(d0));
      }
      run.push_back(at(d1));
      // A dash that reaches the segment's end unclipped runs on into the next segment.
      if (!(d1 == s1 && whole_end && start + on > s1)) flush();
    }
    along = std::fmod(along + length, period);
  }
  // The last segment may have left a dash open, waiting for a corner that never came.
  flush();
}

void Painter::hairline(Vec2 a, Vec2 b, Premul color) {
  // Moves a coordinate to the centre of its device pixel, so that an upright or level line one
  // pixel wide covers one row or column instead of blurring over two. At 2 pixels per point, 10.3
  // becomes 20.6, then 20.5, then 10.25.
  const auto centre = [this](float v) { return (std::floor(v * ppp_) + 0.5f) / ppp_; };
  line({centre(a.x), centre(a.y)}, {centre(b.x), centre(b.y)}, 1.0f / ppp_, color);
}

void Painter::fill_rect(Rect r, Premul color) {
  const Vec2 corners[4] = {r.min, {r.max.x, r.min.y}, r.max, {r.min.x, r.max.y}};
  target_.convex_fill(corners, to_straight(color));
}

void Painter::stroke_rect(Rect r, float width, Premul color, StrokeAlign align) {
  // Moves the centre line of the stroke; any other alignment leaves it on the edge. For a side
  // from 0 to 10 with width 2, `inside` gives a shift of -1, a line at 1 and 9, and ink from 0 to
  // 2 and 8 to 10.
  float shift = 0.0f;
  if (align == StrokeAlign::inside) shift = -width / 2.0f;
  if (align == StrokeAlign::outside) shift = width / 2.0f;
  const Rect e{{r.min.x - shift, r.min.y - shift}, {r.max.x + shift, r.max.y + shift}};
  // An inside stroke as wide as the rectangle leaves no room for its centre line; its two sides
  // would meet, so the whole area is filled.
  if (e.width() <= 0.0f || e.height() <= 0.0f) {
    fill_rect(r, color);
    return;
  }
  const Vec2 corners[4] = {e.min, {e.max.x, e.min.y}, e.max, {e.min.x, e.max.y}};
  emit_polyline(corners, to_straight(color), width, true);
}

// Chooses enough segments that a chord strays at most a third of a device pixel from the arc,
// within the limits of 8 and 1024. Radius 10 at scale 1 gives pi / acos(1 - 1/30), about 12.1, so
// 13.
std::size_t Painter::circle_segments(float radius) const noexcept {
  const float r = radius * ppp_;
  constexpr float k_error = 1.0f / 3.0f;
  // Also catches NaN. For smaller radii the argument of acos would fall to zero and then below -1,
  // where it has no value.
  if (!(r > k_error)) return 8;
  const float n = std::ceil(std::numbers::pi_v<float> / std::acos(1.0f - k_error / r));
  // For a huge radius acos can round to 0 and n become infinite; clamping before the cast keeps
  // the conversion defined.
  return static_cast<std::size_t>(std::clamp(n, 8.0f, 1024.0f));
}

namespace {
// Starts at the right and runs clockwise on screen, the order the fills use. The first point is
// not repeated at the end, since the outline is closed by its users.
std::vector<Vec2> circle_points(Vec2 c, float r, std::size_t n) {
  std::vector<Vec2> p(n);
  for (std::size_t i = 0; i < n; ++i) {
    const float t = 2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(n);
    p[i] = {c.x + r * std::cos(t), c.y + r * std::sin(t)};
  }
  return p;
}
}  // namespace

void Painter::fill_circle(Vec2 centre, float radius, Premul color) {
  if (!(radius > 0.0f)) return;
  const auto p = circle_points(centre, radius, circle_segments(radius));
  target_.convex_fill(p, to_straight(color));
}

void Painter::stroke_circle(Vec2 centre, float radius, float width, Premul color) {
  if (!(radius > 0.0f)) return;
  emit_polyline(circle_points(centre, radius, circle_segments(radius)), to_straight(color), width, true);
}

// Leaves convexity to the caller and only mends repeats and winding: the draw list's antialiased
// edge expects clockwise points.
void Painter::fill_convex(std::span<const Vec2> points, Premul color) {
  std::vector<Vec2> p = without_repeats(points);
  if (p.size() < 3) return;
  if (signed_area2(p) < 0.0f) std::reverse(p.begin(), p.end());
  target_.convex_fill(p, to_straight(color));
}

void Painter::fill_polygon(std::span<const Vec2> points, Premul color) {
  // Repeats must go before the convexity test: next to a doubled point the cross products are
  // zero, and the turn there would be overlooked.
  std::vector<Vec2> p = without_repeats(points);
  if (p.size() < 3) return;
  if (is_convex(p)) {
    fill_convex(p, color);
    return;
  }
  // Concave shapes go out as bare triangles, which the draw-list target draws without the soft
  // edge that `convex_fill` can have.
  emit_triangles(ear_clip(p), to_straight(color));
}

void Painter::image(TextureId texture, Rect rect, Rect uv, Premul tint, Alpha alpha) {
  target_.image(texture, rect, uv, alpha == Alpha::premultiplied ? as_is(tint) : to_straight(tint), alpha);
}

void Painter::image_quad(TextureId texture, const std::array<Vec2, 4>& corners, const std::array<Vec2, 4>& uv,
                         Premul tint, Alpha alpha) {
  target_.image_quad(texture, corners, uv, alpha == Alpha::premultiplied ? as_is(tint) : to_straight(tint), alpha);
}

// Fallback for targets that draw only upright images: it fills the bounding box of the corners and
// takes uv 0 and 2 as opposite corners, so a turned quad appears upright.
void PaintTarget::image_quad(TextureId texture, const std::array<Vec2, 4>& corners, const std::array<Vec2, 4>& uv,
                             Rgba8 tint, Alpha alpha) {
  Rect box{corners[0], corners[0]};
  for (const Vec2& c : corners) {
    box.min = {std::fmin(box.min.x, c.x), std::fmin(box.min.y, c.y)};
    box.max = {std::fmax(box.max.x, c.x), std::fmax(box.max.y, c.y)};
  }
  image(texture, box, Rect{uv[0], uv[2]}, tint, alpha);
}

void PaintTarget::opaque_quad(TextureId texture, const std::array<Vec2, 4>& corners, const std::array<Vec2, 4>& uv) {
  // With full alpha in the texture, premultiplied blending replaces what lies below, so a target
  // without an unblended mode gives the same picture.
  image_quad(texture, corners, uv, Rgba8{255, 255, 255, 255}, Alpha::premultiplied);
}

void PaintTarget::opaque_fill(Rect r, Rgba8 color) {
  const Vec2 corners[4] = {r.min, {r.max.x, r.min.y}, r.max, {r.min.x, r.max.y}};
  convex_fill(corners, color);
}

void Painter::opaque_fill(Rect r, Premul color) {
  // Writing without blending would replace the background, so a translucent colour takes the
  // blended path.
  if (color.a != 255) {
    fill_rect(r, color);
    return;
  }
  target_.opaque_fill(r, to_straight(color));
}

void Painter::opaque_quad(TextureId texture, const std::array<Vec2, 4>& corners, const std::array<Vec2, 4>& uv) {
  target_.opaque_quad(texture, corners, uv);
}

void Painter::text(Vec2 pos, float size, Premul color, std::string_view text) {
  target_.text(pos, size, to_straight(color), text);
}

Vec2 Painter::measure_text(float size, std::string_view text) { return target_.measure(size, text); }

void Painter::push_clip(Rect clip) {
  // The target receives the finished intersection, because the draw-list target sets it without
  // intersecting again.
  clips_.push_back(intersect(clips_.back(), clip));
  target_.push_clip(clips_.back());
}

void Painter::pop_clip() {
  // The outermost clip is the painter's own and stays.
  if (clips_.size() <= 1) return;
  clips_.pop_back();
  target_.pop_clip();
}

// [SECTION] The draw-list target
void DrawListTarget::polyline(std::span<const Vec2> points, Rgba8 color, float width, bool closed) {
  static_assert(sizeof(Vec2) == sizeof(ImVec2));
  // The draw list gives a zero-length segment no direction, which smears the antialiased line along
  // its neighbour; a flattened outline repeats its first point where it closes.
  const auto repeats = [](std::span<const Vec2> p, bool closed_line) {
    for (std::size_t i = 1; i < p.size(); ++i)
      if (p[i] == p[i - 1]) return true;
    return closed_line && p.size() > 1 && p.front() == p.back();
  };
  // Must outlive the block below, since `points` may refer to it when the line is added. It is
  // filled only when a repeat was found, sparing the usual line a copy.
  std::vector<Vec2> kept;
  if (repeats(points, closed)) {
    kept.reserve(points.size());
    for (const Vec2& p : points)
      if (kept.empty() || !(kept.back() == p)) kept.push_back(p);
    if (closed)
      while (kept.size() > 1 && kept.front() == kept.back()) kept.pop_back();
    if (kept.size() < 2) return;
    points = kept;
  }
  list_.AddPolyline(reinterpret_cast<const ImVec2*>(points.data()), static_cast<int>(points.size()), packed(color),
                    closed ? ImDrawFlags_Closed : ImDrawFlags_None, width);
}

void DrawListTarget::convex_fill(std::span<const Vec2> points, Rgba8 color) {
  list_.AddConvexPolyFilled(reinterpret_cast<const ImVec2*>(points.data()), static_cast<int>(points.size()),
                            packed(color));
}

void DrawListTarget::triangles(std::span<const Vec2> corners, Rgba8 color) {
  // An incomplete last triangle is dropped: 8 corners become 6.
  const int n = static_cast<int>(corners.size() / 3 * 3);
  if (n == 0) return;
  // The reservation must match what is written: each `PrimVtx` adds one vertex and one index.
  list_.PrimReserve(n, n);
  // The draw list textures everything, so a plain colour samples the atlas's white pixel.
  const ImVec2 white = list_._Data->TexUvWhitePixel;
  const ImU32 c = packed(color);
  for (int i = 0; i < n; ++i) list_.PrimVtx(im(corners[static_cast<std::size_t>(i)]), white, c);
}

void DrawListTarget::image(TextureId texture, Rect rect, Rect uv, Rgba8 tint, Alpha alpha) {
  const bool premultiplied = alpha == Alpha::premultiplied;
  // The callback splits the draw commands, so the blending applies to this image alone; the reset
  // after it returns the renderer to its normal state for whatever follows.
  if (premultiplied) list_.AddCallback(premultiplied_blend, nullptr);
  list_.AddImage(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(texture)), im(rect.min), im(rect.max),
                 im(uv.min), im(uv.max), packed(tint));
  if (premultiplied) list_.AddCallback(ImDrawCallback_ResetRenderState, nullptr);
}

void DrawListTarget::image_quad(TextureId texture, const std::array<Vec2, 4>& corners, const std::array<Vec2, 4>& uv,
                                Rgba8 tint, Alpha alpha) {
  const bool premultiplied = alpha == Alpha::premultiplied;
  if (premultiplied) list_.AddCallback(premultiplied_blend, nullptr);
  list_.AddImageQuad(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(texture)), im(corners[0]), im(corners[1]),
                     im(corners[2]), im(corners[3]), im(uv[0]), im(uv[1]), im(uv[2]), im(uv[3]), packed(tint));
  if (premultiplied) list_.AddCallback(ImDrawCallback_ResetRenderState, nullptr);
}

void DrawListTarget::opaque_quad(TextureId texture, const std::array<Vec2, 4>& corners, const std::array<Vec2, 4>& uv) {
  // The texels replace what is below, alpha included; the white tint leaves them unchanged.
  list_.AddCallback(unblended, nullptr);
  list_.AddImageQuad(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(texture)), im(corners[0]), im(corners[1]),
                     im(corners[2]), im(corners[3]), im(uv[0]), im(uv[1]), im(uv[2]), im(uv[3]), IM_COL32_WHITE);
  list_.AddCallback(ImDrawCallback_ResetRenderState, nullptr);
}

void DrawListTarget::opaque_fill(Rect r, Rgba8 color) {
  list_.AddCallback(unblended, nullptr);
  // A square-cornered filled rectangle has no antialiased edge, whose partial alpha would
  // otherwise be written unblended.
  list_.AddRectFilled(im(r.min), im(r.max), packed(color));
  list_.AddCallback(ImDrawCallback_ResetRenderState, nullptr);
}

void DrawListTarget::push_clip(Rect clip) { list_.PushClipRect(im(clip.min), im(clip.max), false); }
void DrawListTarget::pop_clip() { list_.PopClipRect(); }

void DrawListTarget::text(Vec2 pos, float size, Rgba8 color, std::string_view text) {
  // The end is passed explicitly because a string_view need not be terminated by a null.
  list_.AddText(&font_, size, im(pos), packed(color), text.data(), text.data() + text.size());
  // The toolkit's text log holds what is painted as well as what its widgets draw.
  const ImGuiContext* g = GImGui;
  if (g && g->LogEnabled && g->CurrentWindow && !text.empty()) {
    const ImVec2 at = im(pos);
    ImGui::LogRenderedText(&at, text.data(), text.data() + text.size());
  }
}

Vec2 DrawListTarget::measure(float size, std::string_view text) {
  // The maximum width and the zero wrap width mean that no line is cut or wrapped; line breaks in
  // the text still add height.
  const ImVec2 s = font_.CalcTextSizeA(size, FLT_MAX, 0.0f, text.data(), text.data() + text.size());
  return {s.x, s.y};
}

void premultiplied_blend(const ImDrawList*, const ImDrawCmd*) {
  // Runs while the renderer walks the draw commands. The hook is loaded once, so it cannot turn
  // null between the test and the call.
  if (BlendHook hook = g_blend_hook.load()) hook();
}

void set_premultiplied_blend_hook(BlendHook hook) noexcept { g_blend_hook.store(hook); }

void unblended(const ImDrawList*, const ImDrawCmd*) {
  if (BlendHook hook = g_unblended_hook.load()) hook();
}

void set_unblended_hook(BlendHook hook) noexcept { g_unblended_hook.store(hook); }

}  // namespace vt::ui
