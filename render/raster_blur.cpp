// The box blur of blurred layers and drop shadows: three box passes standing in for a Gaussian,
// each rounded to bytes, whose work follows what is drawn and shown rather than the surface.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <variant>
#include <vector>

#include "render/raster_internal.h"

namespace vt::render::detail {

namespace {

// A run of sample indices [lo, hi); empty when lo >= hi.
struct Span {
  std::ptrdiff_t lo = 0, hi = 0;
  [[nodiscard]] bool empty() const { return hi <= lo; }
};

// The samples a pass must produce so that the pass after it can produce `want`, within [0, len).
Span needed_before(Span want, BoxBlur::Pass next, std::ptrdiff_t len) {
  return {std::max<std::ptrdiff_t>(want.lo - next.before, 0), std::min<std::ptrdiff_t>(want.hi + next.after, len)};
}

// The samples of `want` a pass can make other than 0 from input that is 0 outside `valid`.
Span reached(Span valid, Span want, BoxBlur::Pass pass) {
  if (valid.empty()) return {};
  return {std::max<std::ptrdiff_t>(want.lo, valid.lo - pass.after),
          std::min<std::ptrdiff_t>(want.hi, valid.hi + pass.before)};
}

// One box pass along samples `step` bytes apart; the window runs from `before` samples before each
// sample to `after` after it. Input is read inside `valid` only and counts as 0 elsewhere; output
// is written over `reached(valid, want)` only, which it returns: the rest of `want` is 0. So the
// work follows the output asked for and the input drawn, not the surface around them.
Span box_line(const std::uint8_t* in, std::uint8_t* out, std::ptrdiff_t step, BoxBlur::Pass pass, Span valid,
              Span want) {
  const Span span = reached(valid, want, pass);
  if (span.empty()) return {};
  const std::ptrdiff_t lo = pass.before, hi = pass.after;
  const std::uint32_t d = static_cast<std::uint32_t>(lo + hi + 1);
  std::uint32_t sum = 0;
  for (std::ptrdiff_t k = std::max(valid.lo, span.lo - lo); k <= span.lo + hi && k < valid.hi; ++k) sum += in[k * step];
  for (std::ptrdiff_t x = span.lo; x < span.hi; ++x) {
    out[x * step] = static_cast<std::uint8_t>((sum + d / 2) / d);
    if (const std::ptrdiff_t k = x + 1 + hi; k >= valid.lo && k < valid.hi) sum += in[k * step];
    if (const std::ptrdiff_t k = x - lo; k >= valid.lo && k < valid.hi) sum -= in[k * step];
  }
  return span;
}

// One box pass down rows `in_stride` and `out_stride` bytes apart, `row_bytes` columns at once
// (rows stay in cache), with `box_line`'s `valid` and `want` in rows.
Span box_rows(const std::uint8_t* in, std::size_t in_stride, std::uint8_t* out, std::size_t out_stride,
              std::size_t row_bytes, BoxBlur::Pass pass, Span valid, Span want, std::vector<std::uint32_t>& sums) {
  const Span span = reached(valid, want, pass);
  if (span.empty()) return {};
  const std::ptrdiff_t lo = pass.before, hi = pass.after;
  const std::uint32_t d = static_cast<std::uint32_t>(lo + hi + 1);
  sums.assign(row_bytes, 0);
  auto add = [&](std::ptrdiff_t y, bool minus) {
    if (y < valid.lo || y >= valid.hi) return;
    const std::uint8_t* r = in + y * std::ptrdiff_t(in_stride);
    if (minus) for (std::size_t i = 0; i < row_bytes; ++i) sums[i] -= r[i];
    else for (std::size_t i = 0; i < row_bytes; ++i) sums[i] += r[i];
  };
  for (std::ptrdiff_t k = std::max(valid.lo, span.lo - lo); k <= span.lo + hi && k < valid.hi; ++k) add(k, false);
  for (std::ptrdiff_t y = span.lo; y < span.hi; ++y) {
    std::uint8_t* o = out + y * std::ptrdiff_t(out_stride);
    for (std::size_t i = 0; i < row_bytes; ++i) o[i] = static_cast<std::uint8_t>((sums[i] + d / 2) / d);
    add(y + 1 + hi, false);
    add(y - lo, true);
  }
  return span;
}

// The smallest span holding both; an empty one adds nothing.
Span hull(Span a, Span b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return {std::min(a.lo, b.lo), std::max(a.hi, b.hi)};
}

// The first and one past the last sample of a row with a byte other than 0.
Span drawn(const std::uint8_t* row, std::ptrdiff_t w, int channels) {
  auto blank = [&](std::ptrdiff_t x) {
    for (int c = 0; c < channels; ++c)
      if (row[x * channels + c] != 0) return false;
    return true;
  };
  std::ptrdiff_t lo = 0, hi = w;
  while (lo < hi && blank(lo)) ++lo;
  while (hi > lo && blank(hi - 1)) --hi;
  return {lo, hi};
}

}  // namespace

double filter_deviation(const Filter& f) {
  if (const auto* b = std::get_if<Blur>(&f)) return b->deviation;
  if (const auto* d = std::get_if<DropShadow>(&f)) return d->deviation;
  return 0;
}

void blur_plane(std::uint8_t* data, std::size_t stride, int w, int h, int channels, const BoxBlur& box,
                std::ptrdiff_t x0, std::ptrdiff_t y0, std::ptrdiff_t x1, std::ptrdiff_t y1) {
  if (box.reach == 0 || w <= 0 || h <= 0 || x1 <= x0 || y1 <= y0) return;
  const auto& p = box.passes;
  const Span cols3{x0, x1}, cols2 = needed_before(cols3, p[2], w), cols1 = needed_before(cols2, p[1], w);
  const auto row_tmp = std::make_unique_for_overwrite<std::uint8_t[]>(std::size_t(w) * channels);
  std::uint8_t* const t = row_tmp.get();
  Span rows_drawn{h, 0};
  for (int y = 0; y < h; ++y) {
    std::uint8_t* row = data + std::size_t(y) * stride;
    const Span in = drawn(row, w, channels);
    if (in.empty()) continue;  // a blank row blurs to blank
    rows_drawn = {std::min<std::ptrdiff_t>(rows_drawn.lo, y), y + 1};
    for (int c = 0; c < channels; ++c) {
      const Span s1 = box_line(row + c, t + c, channels, p[0], in, cols1);
      const Span s2 = box_line(t + c, row + c, channels, p[1], s1, cols2);
      const Span s3 = box_line(row + c, t + c, channels, p[2], s2, cols3);
      // The shown columns take the last pass (0 where it reached nothing); the second pass's
      // output around them goes back to 0.
      for (std::ptrdiff_t x = hull(s2, cols3).lo; x < hull(s2, cols3).hi; ++x)
        row[x * channels + c] = x >= s3.lo && x < s3.hi ? t[x * channels + c] : 0;
    }
  }
  if (rows_drawn.empty()) return;
  // Down the shown columns only; `tmp` holds them for every row, `row_bytes` a row.
  const std::size_t row_bytes = std::size_t(x1 - x0) * channels;
  const auto col_tmp = std::make_unique_for_overwrite<std::uint8_t[]>(std::size_t(h) * row_bytes);
  std::uint8_t* const cols = data + x0 * channels;
  std::uint8_t* const tmp = col_tmp.get();
  const Span rows3{y0, y1}, rows2 = needed_before(rows3, p[2], h), rows1 = needed_before(rows2, p[1], h);
  std::vector<std::uint32_t> sums;
  const Span s1 = box_rows(cols, stride, tmp, row_bytes, row_bytes, p[0], rows_drawn, rows1, sums);
  const Span s2 = box_rows(tmp, row_bytes, cols, stride, row_bytes, p[1], s1, rows2, sums);
  const Span s3 = box_rows(cols, stride, tmp, row_bytes, row_bytes, p[2], s2, rows3, sums);
  const Span touched = hull(s2, rows3);
  for (std::ptrdiff_t y = touched.lo; y < touched.hi; ++y) {
    std::uint8_t* o = cols + y * std::ptrdiff_t(stride);
    if (y >= s3.lo && y < s3.hi) std::memcpy(o, tmp + std::size_t(y) * row_bytes, row_bytes);
    else std::memset(o, 0, row_bytes);
  }
}

}  // namespace vt::render::detail

namespace vt::render {

BoxBlur box_blur(double deviation) {
  BoxBlur b;
  if (!(deviation > 0)) return b;
  const double sigma = std::min(deviation, kMaxBlurDeviation);
  b.size = static_cast<std::uint32_t>(std::floor(sigma * 3 * std::sqrt(2 * std::numbers::pi) / 4 + 0.5));
  const std::uint32_t d = b.size, half = d / 2;
  if (d < 2) return b;  // a box of one pixel leaves the plane as it is
  if (d % 2 == 1) b.passes = {{{half, half}, {half, half}, {half, half}}};
  else b.passes = {{{half, half - 1}, {half - 1, half}, {half, half}}};
  for (const auto& p : b.passes) b.reach += p.before;
  return b;
}

}  // namespace vt::render
