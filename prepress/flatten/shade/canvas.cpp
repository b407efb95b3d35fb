/*
 * Paints display-list items into two parallel float buffers, ink values and alpha, and turns the
 * result into an 8-bit image item. `create` fixes the pixel size and the user-to-pixel transform
 * that later geometry goes through. Paths become straight segments, then a window of coverage
 * values, which `fill` multiplies by the clip mask and opacity before `blend` composites each
 * pixel; images skip the path step and reach the buffers through `put`. Groups recurse in
 * `draw_items`, carrying a combined mask and opacity downwards. `into_image` ends the sequence,
 * since it empties the buffers.
 */
#include "prepress/flatten/shade/canvas.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <stdexcept>
#include <variant>

#include "prepress/flatten/compose.h"

namespace vt::prepress::flatten::shade {

namespace canvas_detail {

using ::vt::geom::Affine;
using ::vt::geom::BezPath;
using ::vt::geom::PathEl;
using ::vt::geom::PathElKind;
using ::vt::geom::Point;

// Curves are flattened after the transform to pixels, so this error bound stays the same on the
// canvas whatever the scale.
constexpr double k_flatten_tolerance = 0.1;  // pixels
// Alpha at or above this counts as full in `into_image`. Coverage is summed in floats and can end
// a hair under 1, which would otherwise give an opaque canvas an alpha plane.
constexpr float k_opaque = 0.9999f;

// One edge, stored with top_y <= bottom_y whichever way the path ran. `winding` keeps the lost
// direction: 1 when y grew along the path, -1 when it shrank.
struct Seg {
  double top_x, top_y, bottom_x, bottom_y;
  int winding;
};

/// The path in pixel space as closed straight segments, in path order.
std::vector<Seg> segments_of(const BezPath& path, const Affine& to_pixels) {
  std::vector<Seg> segs;
  const BezPath px = path.transformed(to_pixels);
  Point start{}, cur{};
  bool open = false;
  auto add = [&](Point a, Point b) {
    if (a.y <= b.y) segs.push_back({a.x, a.y, b.x, b.y, 1});
    else segs.push_back({b.x, b.y, a.x, a.y, -1});
  };
  // Adds the missing edge back to the subpath's start, if there is one. Filling relies on closed
  // outlines, because the winding sum only returns to zero at the right of a shape when no edge is
  // absent. `open` stays true afterwards, so a line that follows a close continues from the start
  // point.
  auto close = [&] {
    if (open && (cur.x != start.x || cur.y != start.y)) add(cur, start);
    cur = start;
  };
  ::vt::geom::flatten(px, k_flatten_tolerance, [&](const PathEl& el) {
    switch (el.kind) {
      case PathElKind::move_to:
        // A new subpath implicitly closes the one before it; the call after the loop does the same
        // for the last one.
        close();
        start = cur = el.p[0];
        open = true;
        break;
      case PathElKind::line_to:
        if (!open) {
          start = cur;
          open = true;
        }
        add(cur, el.p[0]);
        cur = el.p[0];
        break;
      case PathElKind::close_path:
        close();
        break;
      default:
        break;
    }
  });
  close();
  return segs;
}

}  // namespace canvas_detail

std::optional<Canvas> Canvas::create(const ::vt::geom::Rect& area, const InkSet& inks, double scale) {
  // Partial pixels round up: a width of 10.2 units at scale 2 is 20.4, giving 21 columns. An empty
  // or inverted area gives a value below 1 and is refused. The checks run on doubles because
  // converting an out-of-range double to an integer is undefined.
  const double w = std::ceil(scale * (area.x1 - area.x0));
  const double h = std::ceil(scale * (area.y1 - area.y0));
  if (!std::isfinite(w) || !std::isfinite(h) || w < 1 || h < 1) return std::nullopt;
  // The canvas becomes an image, whose sides are 32-bit.
  constexpr double k_side = double(std::numeric_limits<std::uint32_t>::max());
  if (w > k_side || h > k_side) return std::nullopt;
  Canvas c;
  c.width_ = std::size_t(w);
  c.height_ = std::size_t(h);
  c.channels_ = inks.inks().size();
  std::size_t pixels = 0, values = 0;
  // Checked multiplication, since a wrapped product would allocate small buffers that later
  // indexing would run past.
  if (__builtin_mul_overflow(c.width_, c.height_, &pixels) || __builtin_mul_overflow(pixels, c.channels_, &values))
    return std::nullopt;
  try {
    c.data_.assign(values, 0.0f);
    c.alpha_.assign(pixels, 0.0f);
  } catch (const std::bad_alloc&) {
    // Running out of memory is reported in the same way as a bad size. `length_error` is what a
    // vector throws when asked for more elements than it can ever hold.
    return std::nullopt;
  } catch (const std::length_error&) {
    return std::nullopt;
  }
  c.inks_ = &inks;
  // Scales, then shifts the area's corner to pixel (0, 0). With x0 = 10 and scale 2, user x = 13
  // lands at 26 - 20 = 6.
  c.transform_ = {scale, 0, 0, scale, -area.x0 * scale, -area.y0 * scale};
  return c;
}

namespace canvas_detail {

/// The channels a dense colour writes, as indices.
std::vector<std::uint32_t> written_of(const std::vector<bool>& set, std::size_t channels) {
  std::vector<std::uint32_t> out;
  for (std::size_t k = 0; k < std::min(set.size(), channels); ++k)
    if (set[k]) out.push_back(std::uint32_t(k));
  return out;
}

}  // namespace canvas_detail

// Source over for one pixel. `values` are not premultiplied; multiplying by `c` does that here.
// Channels missing from `written` keep what lies beneath, which is how overprint works, yet alpha
// still rises. The negated test also drops a NaN coverage.
void Canvas::blend(std::size_t index, const float* values, std::span<const std::uint32_t> written, float coverage) {
  if (!(coverage > 0)) return;
  const float c = std::min(coverage, 1.0f);
  float* px = data_.data() + index * channels_;
  for (const std::uint32_t k : written) px[k] = (1 - c) * px[k] + c * values[k];
  alpha_[index] += c * (1 - alpha_[index]);
}

// The same arithmetic as `blend`, but taking channel flags instead of an index list and tolerating
// short inputs: channels past the end of `values` or `set` are left alone.
void Canvas::put(std::size_t index, std::span<const float> values, const std::vector<bool>& set, float coverage) {
  if (!(coverage > 0)) return;
  const float c = std::min(coverage, 1.0f);
  float* px = data_.data() + index * channels_;
  const std::size_t n = std::min({channels_, values.size(), set.size()});
  for (std::size_t k = 0; k < n; ++k)
    if (set[k]) px[k] = (1 - c) * px[k] + c * values[k];
  alpha_[index] += c * (1 - alpha_[index]);
}

// `values` already carry their alpha, so they are added unscaled; passing plain colour here would
// make it too strong. Each channel that `values` supplies is attenuated, with no overprint. The
// caller must keep `col` and `row` inside the canvas.
void Canvas::over(std::size_t col, std::size_t row, std::span<const float> values, float a) {
  const std::size_t index = row * width_ + col;
  float* px = data_.data() + index * channels_;
  const std::size_t n = std::min(channels_, values.size());
  for (std::size_t k = 0; k < n; ++k) px[k] = px[k] * (1 - a) + values[k];
  alpha_[index] += a * (1 - alpha_[index]);
}

::vt::geom::Point Canvas::center(std::size_t col, std::size_t row) const {
  return transform_.inverse().apply({double(col) + 0.5, double(row) + 0.5});
}

// The returned span points into the canvas's own buffer, so it must not outlive the canvas or a
// call to `into_image`. The negated comparisons reject NaN as well as negative positions, so the
// truncating casts below act as a floor.
std::optional<Canvas::Sample> Canvas::sample(::vt::geom::Point p) const {
  const auto q = transform_.apply(p);
  if (!(q.x >= 0) || !(q.y >= 0)) return std::nullopt;
  if (q.x >= double(width_) || q.y >= double(height_)) return std::nullopt;
  const std::size_t index = std::size_t(q.y) * width_ + std::size_t(q.x);
  return Sample{{data_.data() + index * channels_, channels_}, alpha_[index]};
}

std::optional<DenseColor> Canvas::dense(std::size_t channels, const InkColor& color, const OverprintFlags& overprint) {
  if (std::holds_alternative<NoInk>(color)) return std::nullopt;
  DenseColor d{std::vector<float>(channels, 0.0f), std::vector<bool>(channels, false)};
  if (const auto* all = std::get_if<All>(&color)) {
    std::fill(d.values.begin(), d.values.end(), compose::unit(all->tint));
    std::fill(d.set.begin(), d.set.end(), true);
  } else {
    // Ink ids 0 to 3 are treated as the process inks. An id beyond the canvas's channels is
    // dropped, but still counts as a non-process ink in the test that follows.
    const auto& tints = std::get<Tints>(color).tints;
    bool process_only = true;
    for (const auto& [id, tint] : tints) {
      if (id > 3) process_only = false;
      if (id >= channels) continue;
      d.values[id] = compose::unit(tint);
      d.set[id] = true;
    }
    // In nonzero mode a process tint of 0 leaves the ink beneath alone. Tints of 0.5 for ink 0 and
    // 0 for ink 1 write only ink 0. One ink above 3 in the colour turns this off for the whole
    // colour.
    if (overprint.nonzero_mode && process_only)
      for (std::size_t k = 0; k < std::min<std::size_t>(4, channels); ++k) d.set[k] = d.values[k] > 0;
  }
  // Comes last because it overrides the rules above: without overprint each channel is written, so
  // inks the colour doesn't name are knocked out to 0.
  if (!overprint.fill) std::fill(d.set.begin(), d.set.end(), true);
  return d;
}

// Scan-converts the path with four sub-scanlines per pixel row and exact horizontal overlap along
// each, so every sub-scanline contributes at most 0.25 to a pixel. An empty window comes back for
// a path that is not finite, has no segments or lies off the canvas, and callers' loops then do
// nothing.
CoverageWindow Canvas::coverage_window(const ::vt::geom::BezPath& path, bool even_odd) const {
  using canvas_detail::Seg;
  CoverageWindow win;
  if (!path.is_finite() || !transform_.is_finite()) return win;
  std::vector<Seg> segs = canvas_detail::segments_of(path, transform_);
  if (segs.empty()) return win;
  double min_x = segs[0].top_x, max_x = min_x, min_y = segs[0].top_y, max_y = segs[0].bottom_y;
  for (const auto& s : segs) {
    min_x = std::min({min_x, s.top_x, s.bottom_x});
    max_x = std::max({max_x, s.top_x, s.bottom_x});
    min_y = std::min(min_y, s.top_y);
    max_y = std::max(max_y, s.bottom_y);
  }
  const double w = double(width_), h = double(height_);
  // Clamps while still a double, as a negative or huge value has no defined conversion to an
  // unsigned integer.
  const auto clamp_to = [](double v, double hi) { return std::size_t(std::clamp(v, 0.0, hi)); };
  // The end column is exclusive. A path from x = 2.3 to 5.7 gives columns 2 up to but not
  // including 6.
  const std::size_t c0 = clamp_to(std::floor(min_x), w), c1 = clamp_to(std::floor(max_x) + 1, w);
  const std::size_t r0 = clamp_to(std::floor(min_y), h), r1 = clamp_to(std::floor(max_y) + 1, h);
  if (c0 >= c1 || r0 >= r1) return win;
  try {
    win.values.assign((c1 - c0) * (r1 - r0), 0.0f);
  } catch (const std::bad_alloc&) {
    return win;  // no memory for the plane: the path is not drawn
  }
  // The extent is set only once the plane exists, so a failed allocation leaves width and height
  // at 0 and the window reads as empty.
  win.x0 = c0;
  win.y0 = r0;
  win.width = c1 - c0;
  win.height = r1 - r0;

  // Segments by their top, so that each sub-scanline visits only those it may cross.
  std::vector<std::uint32_t> order(segs.size());
  for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](auto a, auto b) { return segs[a].top_y < segs[b].top_y; });
  std::vector<std::uint32_t> active;
  struct Crossing {
    double x;
    std::uint32_t seg;
  };
  std::vector<Crossing> xs;
  std::size_t next = 0;
  // Columns a span covers whole gather in a difference row, summed once a pixel row; only a span's
  // two end columns take their overlap directly. Whole columns add 0.25 each, exact in floats.
  std::vector<float> whole(win.width + 1, 0.0f);
  for (std::size_t d = 4 * r0; d < 4 * r1; ++d) {
    // Samples sit in the middle of each quarter row: for pixel row 3, `d` runs from 12 to 15 and y
    // is 3.125, 3.375, 3.625 and 3.875.
    const double y = (double(d) + 0.5) * 0.25;
    while (next < order.size() && segs[order[next]].top_y <= y) active.push_back(order[next++]);
    // Since y only increases, a segment that has ended can go for good. An edge covers its top but
    // not its bottom, so a vertex joining two edges is counted once and a horizontal edge, whose
    // top equals its bottom, never crosses.
    std::erase_if(active, [&](std::uint32_t i) { return segs[i].bottom_y <= y; });
    xs.clear();
    for (std::uint32_t i : active) {
      const Seg& s = segs[i];
      if (!(s.top_y <= y && y < s.bottom_y)) continue;
      xs.push_back({s.top_x + (y - s.top_y) / (s.bottom_y - s.top_y) * (s.bottom_x - s.top_x), i});
    }
    float* row = win.values.data() + (d / 4 - r0) * win.width;
    if (xs.size() >= 2) {
      // Equal x values are ordered by segment index, which keeps the result independent of the
      // order in `active`.
      std::sort(xs.begin(), xs.end(), [](const Crossing& a, const Crossing& b) {
        return a.x < b.x || (a.x == b.x && a.seg < b.seg);
      });
      int sum = 0;
      for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
        sum += segs[xs[i].seg].winding;
        // Each winding is 1 or -1, so the low bit of the sum is the parity of the crossings
        // passed, for negative sums too.
        const bool inside = even_odd ? (sum & 1) != 0 : sum != 0;
        if (!inside) continue;
        // Crossings beside the canvas are clamped, not discarded, so their winding still counts.
        // Crossings at -3 and 4.5 fill from 0 to 4.5.
        const double left = std::clamp(xs[i].x, 0.0, w), right = std::clamp(xs[i + 1].x, 0.0, w);
        if (!(left < right)) continue;
        const auto first = std::size_t(std::floor(left));
        // The last column touched, inclusive. For a span from 2.25 to 5.5, first is 2 and last is
        // 5: column 2 gets 0.75 × 0.25 = 0.1875, column 5 gets 0.5 × 0.25 = 0.125, and columns 3
        // and 4 get 0.25 each through `whole`.
        const std::size_t last = std::min(std::size_t(std::ceil(right)), width_) - 1;
        if (first >= last) {
          row[first - c0] += float((std::min(right, double(first) + 1) - left) * 0.25);
          continue;
        }
        row[first - c0] += float((double(first) + 1 - left) * 0.25);
        const double tail = right - double(last);
        if (tail > 0) row[last - c0] += float(tail * 0.25);
        // Marks where the run of whole columns starts and where it stops. When the two end columns
        // are neighbours both marks hit the same entry and cancel.
        whole[first + 1 - c0] += 0.25f;
        whole[last - c0] -= 0.25f;
      }
    }
    // The fourth sub-scanline completes a pixel row. The running sum turns the marks into
    // per-column amounts, and clearing them keeps this row's spans out of the next.
    if (d % 4 == 3) {
      float run = 0;
      for (std::size_t j = 0; j < win.width; ++j) {
        run += whole[j];
        row[j] += run;
        whole[j] = 0;
      }
      whole[win.width] = 0;
    }
  }
  return win;
}

std::vector<float> Canvas::coverage(const ::vt::geom::BezPath& path, bool even_odd) const {
  std::vector<float> out(width_ * height_, 0.0f);
  const CoverageWindow win = coverage_window(path, even_odd);
  for (std::size_t r = 0; r < win.height; ++r)
    std::copy_n(win.values.begin() + std::ptrdiff_t(r * win.width), win.width,
                out.begin() + std::ptrdiff_t((win.y0 + r) * width_ + win.x0));
  return out;
}

namespace canvas_detail {

/// Coverage × mask × opacity of one pixel of a window.
inline float effective(const CoverageWindow& cov, std::size_t i, std::size_t index, std::span<const float> mask,
                       float opacity) {
  // An empty mask means no clipping, while a mask that is too short counts as 0 beyond its end, so
  // those pixels stay unpainted.
  float c = cov.values[i];
  if (!mask.empty()) c *= index < mask.size() ? mask[index] : 0.0f;
  return c * opacity;
}

}  // namespace canvas_detail

void Canvas::fill(const ::vt::geom::BezPath& path, bool even_odd, const Paint& paint, const OverprintFlags& overprint,
                  std::span<const float> mask, float opacity) {
  if (const auto* solid = std::get_if<Solid>(&paint)) {
    // No colour means the item leaves no trace, alpha included. The channel list is the same for
    // the whole path, so it is worked out once before the pixel loop.
    const auto d = dense(channels_, solid->color, overprint);
    if (!d) return;
    const CoverageWindow cov = coverage_window(path, even_odd);
    const auto written = canvas_detail::written_of(d->set, channels_);
    for (std::size_t r = 0; r < cov.height; ++r)
      for (std::size_t c = 0; c < cov.width; ++c) {
        const std::size_t index = (cov.y0 + r) * width_ + cov.x0 + c;
        blend(index, d->values.data(), written, canvas_detail::effective(cov, r * cov.width + c, index, mask, opacity));
      }
    return;
  }
  const auto& gradient = std::get<Gradient>(paint);
  fill_gradient(coverage_window(path, even_odd), gradient, overprint, mask, opacity);
}

namespace canvas_detail {

constexpr double k_epsilon = 2.220446049250313e-16;

std::optional<double> linear_t(const LinearShape& s, Point g, const std::array<bool, 2>& extend) {
  const double dx = s.x1 - s.x0, dy = s.y1 - s.y0;
  const double len2 = dx * dx + dy * dy;
  // `len2` is a squared length, so this rejects an axis whose ends practically coincide, and with
  // it a division by zero.
  if (len2 <= k_epsilon) return std::nullopt;
  // Projects the point on the axis: 0 at the start, 1 at the end. On an axis from x = 0 to 10, x =
  // -3 gives -0.3, which paints the start colour if the start is extended and nothing otherwise.
  double t = ((g.x - s.x0) * dx + (g.y - s.y0) * dy) / len2;
  if (t < 0) {
    if (!extend[0]) return std::nullopt;
    t = 0;
  }
  if (t > 1) {
    if (!extend[1]) return std::nullopt;
    t = 1;
  }
  // NaN passes both range tests above, as its comparisons are false, and is stopped here.
  if (!std::isfinite(t)) return std::nullopt;
  return t;
}

// Finds the circle through the point. Centre and radius move linearly with t, which leads to a·t²
// - 2b·t + c = 0. With concentric circles of radius 0 and 10 and a point at distance 5, a = -100,
// b = 0 and c = 25, so the roots are 0.5 and -0.5, and 0.5 is returned.
std::optional<double> radial_t(const RadialShape& s, Point g, const std::array<bool, 2>& extend) {
  const double dx = s.x1 - s.x0, dy = s.y1 - s.y0, dr = s.r1 - s.r0;
  const double px = g.x - s.x0, py = g.y - s.y0;
  const double a = dx * dx + dy * dy - dr * dr;
  const double b = px * dx + py * dy + s.r0 * dr;
  const double c = px * px + py * py - s.r0 * s.r0;
  double candidates[2];
  int count = 0;
  // With `a` near 0 the quadratic term vanishes and the equation is linear, with the single root c
  // / (2b).
  if (std::abs(a) < 1e-9) {
    if (std::abs(b) < 1e-12) return std::nullopt;
    candidates[count++] = c / (2 * b);
  } else {
    const double disc = b * b - a * c;
    if (disc < 0) return std::nullopt;
    const double root = std::sqrt(disc);
    const double r1 = (b + root) / a, r2 = (b - root) / a;
    // The larger t is tried first, because later circles lie over earlier ones. `a` may be
    // negative, so which sign of the root is larger has to be compared.
    candidates[count++] = std::max(r1, r2);
    candidates[count++] = std::min(r1, r2);
  }
  for (int i = 0; i < count; ++i) {
    const double t = candidates[i];
    // A root with a negative radius is no real circle. The next root may still be valid, so the
    // loop goes on.
    if (!std::isfinite(t) || s.r0 + t * dr < 0) continue;
    if (!extend[0] && t < 0) continue;
    if (!extend[1] && t > 1) continue;
    return std::clamp(t, 0.0, 1.0);
  }
  return std::nullopt;
}

}  // namespace canvas_detail

void Canvas::fill_gradient(const CoverageWindow& cov, const Gradient& g, const OverprintFlags& overprint,
                           std::span<const float> mask, float opacity) {
  struct Stop {
    float offset;
    DenseColor color;
  };
  // `NoInk` stops are dropped, and their neighbours interpolate directly across the gap. The
  // search below expects offsets in ascending order.
  std::vector<Stop> stops;
  for (const auto& s : g.stops)
    if (auto d = dense(channels_, s.color, overprint)) stops.push_back({s.offset, std::move(*d)});
  if (stops.empty() || cov.empty()) return;
  // A channel is written across the whole gradient if any stop writes it; a stop that doesn't name
  // it contributes 0. Otherwise an ink present at one end only could not fade out smoothly.
  std::vector<bool> union_set(channels_, false);
  for (const auto& s : stops)
    for (std::size_t k = 0; k < channels_; ++k)
      if (s.color.set[k]) union_set[k] = true;
  const auto written = canvas_detail::written_of(union_set, channels_);
  const ::vt::geom::Affine& shape_transform =
      std::visit([](const auto& shape) -> const ::vt::geom::Affine& { return shape.transform; }, g.shape);
  // Applied right to left: pixel to user space, then user space to the gradient's own space.
  const ::vt::geom::Affine to_gradient = shape_transform.inverse() * transform_.inverse();
  if (!to_gradient.is_finite()) return;
  std::vector<float> colour(channels_, 0.0f);
  for (std::size_t r = 0; r < cov.height; ++r)
    for (std::size_t c = 0; c < cov.width; ++c) {
      const std::size_t col = cov.x0 + c, row = cov.y0 + r, index = row * width_ + col;
      const float eff = canvas_detail::effective(cov, r * cov.width + c, index, mask, opacity);
      if (!(eff > 0)) continue;
      const canvas_detail::Point p = to_gradient.apply({double(col) + 0.5, double(row) + 0.5});
      const std::optional<double> t = std::visit(
          [&](const auto& shape) {
            if constexpr (std::is_same_v<std::decay_t<decltype(shape)>, LinearShape>)
              return canvas_detail::linear_t(shape, p, g.extend);
            else
              return canvas_detail::radial_t(shape, p, g.extend);
          },
          g.shape);
      if (!t) continue;
      // Picks the first stop at or after t, or the last stop when t lies beyond them all.
      std::size_t hi = stops.size() - 1;
      for (std::size_t i = 0; i < stops.size(); ++i)
        if (double(stops[i].offset) >= *t) {
          hi = i;
          break;
        }
      const std::size_t lo = hi == 0 ? 0 : hi - 1;
      const double lo_off = stops[lo].offset, hi_off = stops[hi].offset;
      // Equal offsets make a hard step and would divide by zero, so the upper stop wins. With
      // offsets 0, 0.5, 0.5 and 1, t = 0.5 takes the second stop's colour, while t = 0.6 lies 0.2
      // of the way from the third to the fourth. Before the first stop both indices are 0, which
      // gives the first colour.
      const double f = hi_off <= lo_off ? 1.0 : std::clamp((*t - lo_off) / (hi_off - lo_off), 0.0, 1.0);
      for (const std::uint32_t k : written) {
        const double a = stops[lo].color.values[k], b = stops[hi].color.values[k];
        colour[k] = float(a + f * (b - a));
      }
      blend(index, colour.data(), written, eff);
    }
}

void Canvas::draw(std::span<const Item> items) { draw_clipped(items, {}, 1.0f); }

void Canvas::draw_clipped(std::span<const Item> items, std::span<const float> mask, float opacity) {
  draw_items(items, mask, opacity, 0);
}

void Canvas::draw_items(std::span<const Item> items, std::span<const float> mask, float opacity, std::size_t depth) {
  for (const Item& item : items) {
    if (const auto* f = std::get_if<FillItem>(&item)) {
      fill(f->path, f->fill_rule == FillRule::even_odd, f->paint, f->overprint, mask, opacity);
    } else if (const auto* t = std::get_if<TextItem>(&item)) {
      // Text outlines are filled by the nonzero rule, so overlapping contours of the same
      // direction don't cancel.
      fill(t->outline, false, t->paint, t->overprint, mask, opacity);
    } else if (const auto* im = std::get_if<ImageItem>(&item)) {
      draw_image(*im, mask, opacity);
    } else if (const auto* g = std::get_if<GroupItem>(&item)) {
      // Deeper nesting than a display list holds is not drawn.
      if (depth >= k_max_group_depth) continue;
      // Opacities multiply on the way down: a member of a 0.5 group inside another 0.5 group is
      // painted at 0.25.
      const float inner = opacity * compose::unit(g->opacity);
      if (!g->clip) {
        draw_items(g->items, mask, inner, depth + 1);
        continue;
      }
      std::vector<float> clip_mask;
      try {
        // Starts at 0 so that pixels outside the clip's window are cut off. An empty clip path
        // therefore hides the whole group, unlike a missing one.
        clip_mask.assign(width_ * height_, 0.0f);
      } catch (const std::bad_alloc&) {
        continue;  // no memory for the clip: the group is left out
      }
      const CoverageWindow cov = coverage_window(*g->clip, false);
      for (std::size_t r = 0; r < cov.height; ++r)
        for (std::size_t c = 0; c < cov.width; ++c) {
          const std::size_t index = (cov.y0 + r) * width_ + cov.x0 + c;
          float v = cov.values[r * cov.width + c];
          // Folds in the inherited mask, so that the members need only this one and nested clips
          // intersect.
          if (!mask.empty()) v *= index < mask.size() ? mask[index] : 0.0f;
          clip_mask[index] = v;
        }
      draw_items(g->items, clip_mask, inner, depth + 1);
    }
  }
}

void Canvas::draw_image(const ImageItem& image, std::span<const float> mask, float opacity) {
  if (std::holds_alternative<RgbSpace>(image.space) || image.width == 0 || image.height == 0 || image.samples.empty())
    return;
  const std::size_t n = channels_;
  std::size_t bpp = 1;
  std::vector<float> values(n, 0.0f);
  // Without overprint each channel is written, including those no sample byte feeds, which receive
  // 0.
  std::vector<bool> set(n, !image.overprint.fill);
  // Which byte of the sample feeds which channel, and how.
  std::vector<std::pair<std::size_t, std::size_t>> feeds;  // (byte, channel)
  bool gray = false;
  if (std::holds_alternative<GraySpace>(image.space)) {
    gray = true;
    if (n > 3) feeds.push_back({0, 3});
    // An overprinting gray image still writes the first four channels: its ink goes to channel 3
    // and the other three are cleared, while channels from 4 up are kept.
    if (image.overprint.fill)
      for (std::size_t k = 0; k < std::min<std::size_t>(4, n); ++k) set[k] = true;
  } else if (std::holds_alternative<CmykSpace>(image.space)) {
    bpp = 4;
    for (std::size_t k = 0; k < std::min<std::size_t>(4, n); ++k) {
      feeds.push_back({k, k});
      set[k] = true;
    }
  } else {
    const auto& list = std::get<InkList>(image.space).inks;
    bpp = list.size();
    if (bpp == 0) return;
    // An ink beyond the canvas is skipped but keeps its place in the sample, since `bpp` counts it
    // and the byte offset is `i`.
    for (std::size_t i = 0; i < list.size(); ++i)
      if (list[i] < n) {
        feeds.push_back({i, list[i]});
        set[list[i]] = true;
      }
  }
  // Images occupy the unit square of their own space; the inverse of this transform takes each
  // pixel centre back to it.
  const ::vt::geom::Affine to_canvas = transform_ * image.transform;
  if (!to_canvas.is_invertible()) return;
  const ::vt::geom::Affine to_unit = to_canvas.inverse();
  const ::vt::geom::Rect box = to_canvas.transform_rect_bbox({0, 0, 1, 1});
  const auto clamp_to = [](double v, std::size_t hi) { return std::size_t(std::clamp(v, 0.0, double(hi))); };
  const std::size_t c0 = clamp_to(std::floor(box.x0), width_), c1 = clamp_to(std::floor(box.x1) + 1, width_);
  const std::size_t r0 = clamp_to(std::floor(box.y0), height_), r1 = clamp_to(std::floor(box.y1) + 1, height_);
  const auto& samples = *image.samples;
  const std::vector<std::uint8_t>* alpha = image.alpha && !image.alpha->empty() ? &**image.alpha : nullptr;
  for (std::size_t row = r0; row < r1; ++row)
    for (std::size_t col = c0; col < c1; ++col) {
      const auto uv = to_unit.apply({double(col) + 0.5, double(row) + 0.5});
      // The upper ends are excluded, so two images sharing an edge don't both paint a pixel
      // centred on it.
      if (!(uv.x >= 0 && uv.x < 1 && uv.y >= 0 && uv.y < 1)) continue;
      // Nearest sample, without interpolation: 0.6 across an image 4 samples wide is 2.4, so
      // column 2. The minimum guards against the product rounding up to the width.
      const std::size_t sc = std::min<std::size_t>(std::size_t(uv.x * image.width), image.width - 1);
      const std::size_t sr = std::min<std::size_t>(std::size_t(uv.y * image.height), image.height - 1);
      const std::size_t si = sr * image.width + sc;
      // Pixels whose bytes run past the end of the data are left unpainted.
      if ((si + 1) * bpp > samples.size()) continue;
      const std::size_t index = row * width_ + col;
      float cov = alpha && si < alpha->size() ? float((*alpha)[si]) / 255.0f : 1.0f;
      if (!mask.empty()) cov *= index < mask.size() ? mask[index] : 0.0f;
      cov *= opacity;
      if (!(cov > 0)) continue;
      std::fill(values.begin(), values.end(), 0.0f);
      for (const auto& [byte_at, channel] : feeds) {
        const float v = float(samples[si * bpp + byte_at]) / 255.0f;
        // Gray measures light and the channel measures ink, so the value is inverted: byte 0
        // becomes full ink.
        values[channel] = gray ? 1 - v : v;
      }
      put(index, values, set, cov);
    }
}

// Callable only on an rvalue, because it uses the canvas up: the buffers are released while the
// dimensions remain, so painting or sampling afterwards would index empty storage.
ImageItem Canvas::into_image(const OverprintFlags& overprint) && {
  ImageItem im;
  InkList list;
  // Channel k is ink id k, which lets the image be painted on another canvas of the same ink set
  // without remapping.
  for (std::size_t k = 0; k < channels_; ++k) list.inks.push_back(InkId(k));
  im.space = std::move(list);
  const std::size_t pixels = width_ * height_;
  std::vector<std::uint8_t> samples(pixels * channels_);
  bool translucent = false;
  for (std::size_t i = 0; i < pixels; ++i) {
    const float a = alpha_[i];
    if (a < canvas_detail::k_opaque) translucent = true;
    for (std::size_t k = 0; k < channels_; ++k)
      samples[i * channels_ + k] = a > 0 ? byte(std::clamp(data_[i * channels_ + k] / a, 0.0f, 1.0f)) : 0;
  }
  if (translucent) {
    std::vector<std::uint8_t> alpha(pixels);
    for (std::size_t i = 0; i < pixels; ++i) alpha[i] = byte(alpha_[i]);
    im.alpha = Bytes(std::move(alpha));
  }
  im.samples = Bytes(std::move(samples));
  im.width = std::uint32_t(width_);
  im.height = std::uint32_t(height_);
  // Unit square to pixel grid, then back to user space. It covers the whole grid, including the
  // rounded-up part: 21 columns at scale 2 span 10.5 units even if the area was 10.2 wide.
  im.transform = transform_.inverse() * ::vt::geom::Affine::scale_non_uniform(double(width_), double(height_));
  im.overprint = overprint;
  data_ = {};
  alpha_ = {};
  return im;
}

namespace canvas_detail {

// Gradients hold their own placement, which must move with the path they fill, or the colours
// would slide across the shape.
void move_shape(Paint& paint, ::vt::geom::Vec2 v) {
  if (auto* g = std::get_if<Gradient>(&paint))
    std::visit([&](auto& shape) { shape.transform = shape.transform.then_translate(v); }, g->shape);
}

void translate_items(std::vector<Item>& items, ::vt::geom::Vec2 v, std::size_t depth) {
  const ::vt::geom::Affine by = ::vt::geom::Affine::translate(v);
  for (Item& item : items) {
    if (auto* f = std::get_if<FillItem>(&item)) {
      f->path.apply_affine(by);
      move_shape(f->paint, v);
    } else if (auto* t = std::get_if<TextItem>(&item)) {
      t->outline.apply_affine(by);
      t->matrix = t->matrix.then_translate(v);
      move_shape(t->paint, v);
    } else if (auto* im = std::get_if<ImageItem>(&item)) {
      im->transform = im->transform.then_translate(v);
    } else if (auto* g = std::get_if<GroupItem>(&item)) {
      // The same limit as in `draw_items`, so the groups left unmoved here are ones that painting
      // skips too.
      if (depth >= k_max_group_depth) continue;
      if (g->clip) g->clip->apply_affine(by);
      // A mask has content of its own, which must shift with the group to keep lining up with it.
      if (g->mask) {
        if (g->mask->group.clip) g->mask->group.clip->apply_affine(by);
        translate_items(g->mask->group.items, v, depth + 1);
      }
      translate_items(g->items, v, depth + 1);
    }
  }
}

}  // namespace canvas_detail

void translate(std::vector<Item>& items, ::vt::geom::Vec2 offset) { canvas_detail::translate_items(items, offset, 0); }

}  // namespace vt::prepress::flatten::shade
