/*
 * Traces a stencil's painted samples into rectangles, turns a rectangle into a path, and scales a
 * mask to another size. trace_stencil carries the previous row's runs along and extends those that
 * recur with the same ends; the others become rectangles. rect_path takes such a rectangle on to a
 * path, while resample works on its own.
 */
#include "prepress/flatten/shade/stencil.h"

#include <algorithm>
#include <cmath>

namespace vt::prepress::flatten::shade {

namespace stencil_detail {

// end is exclusive; first_row is the row where the unchanged run began.
struct Run {
  std::size_t start, end, first_row;
};

}  // namespace stencil_detail

std::optional<std::vector<StencilRect>> trace_stencil(std::span<const std::uint8_t> samples, std::size_t row_len,
                                                      std::size_t rows, std::size_t limit) {
  using stencil_detail::Run;
  std::vector<StencilRect> rects;
  // A row of length 0 would also never run short of samples, so a huge row count would be walked
  // to its end.
  if (row_len == 0) return rects;  // nothing can be painted
  // The runs of a row are found left to right, so both rows' runs stay sorted by start and a run is
  // matched with the previous row's by one merge walk.
  std::vector<Run> open, found;
  // The extra pass at r == rows finds no runs and so closes those still open. Painted patterns
  // 0110, 0110, 0100 give columns 1 to 3 over rows 0 to 2, closed at r = 2, then columns 1 to 2
  // over rows 2 to 3.
  for (std::size_t r = 0; r <= rows; ++r) {
    found.clear();
    if (r < rows) {
      std::size_t offset = 0;
      // offset is compared with the size before the subtraction, which is unsigned and would wrap.
      if (__builtin_mul_overflow(r, row_len, &offset) || offset > samples.size() ||
          samples.size() - offset < row_len)
        return std::nullopt;
      const std::uint8_t* row = samples.data() + offset;
      std::size_t prev = 0;
      for (std::size_t c = 0; c < row_len;) {
        if (row[c] < 128) {
          ++c;
          continue;
        }
        const std::size_t start = c;
        while (c < row_len && row[c] >= 128) ++c;
        while (prev < open.size() && open[prev].start < start) ++prev;
        const bool continues = prev < open.size() && open[prev].start == start && open[prev].end == c;
        found.push_back({start, c, continues ? open[prev].first_row : r});
      }
    }
    // Runs of the previous row that did not continue close here, in column order.
    std::size_t f = 0;
    for (const Run& run : open) {
      while (f < found.size() && found[f].start < run.start) ++f;
      const bool continued = f < found.size() && found[f].start == run.start && found[f].end == run.end &&
                             found[f].first_row == run.first_row;
      if (continued) continue;
      rects.push_back({double(run.start), double(run.first_row), double(run.end), double(r)});
      if (rects.size() > limit) return std::nullopt;
    }
    std::swap(open, found);
  }
  return rects;
}

::vt::geom::BezPath rect_path(const StencilRect& r, const ::vt::geom::Affine& m) {
  ::vt::geom::BezPath p;
  p.move_to(m.apply({r.x0, r.y0}));
  p.line_to(m.apply({r.x1, r.y0}));
  p.line_to(m.apply({r.x1, r.y1}));
  p.line_to(m.apply({r.x0, r.y1}));
  p.close_path();
  return p;
}

std::vector<std::uint8_t> resample(std::span<const std::uint8_t> samples, std::size_t sw, std::size_t sh,
                                   std::size_t tw, std::size_t th) {
  std::vector<std::uint8_t> out;
  if (tw == 0 || th == 0) return out;
  std::size_t size = 0;
  if (__builtin_mul_overflow(tw, th, &size)) return out;
  out.assign(size, 0);
  if (sw == 0 || sh == 0) return out;
  const auto at = [&](std::size_t row, std::size_t col) -> double {
    std::size_t i = 0;
    if (__builtin_mul_overflow(row, sw, &i) || __builtin_add_overflow(i, col, &i)) return 0.0;
    return i < samples.size() ? double(samples[i]) : 0.0;
  };
  for (std::size_t j = 0; j < th; ++j) {
    // The halves align sample centres. Scaling two rows of 10 and 20 to four gives sy = 0 (raised
    // from −0.25), 0.25, 0.75 and 1.25, and so 10, 13, 18 and 20; for the last, ra and rb both
    // clamp to row 1.
    const double sy = std::max((double(j) + 0.5) * double(sh) / double(th) - 0.5, 0.0);
    const auto y0 = std::size_t(std::floor(sy));
    const std::size_t ra = std::min(y0, sh - 1), rb = std::min(y0 + 1, sh - 1);
    const double fy = sy - std::trunc(sy);
    for (std::size_t i = 0; i < tw; ++i) {
      const double sx = std::max((double(i) + 0.5) * double(sw) / double(tw) - 0.5, 0.0);
      const auto x0 = std::size_t(std::floor(sx));
      const std::size_t ca = std::min(x0, sw - 1), cb = std::min(x0 + 1, sw - 1);
      const double fx = sx - std::trunc(sx);
      const double v = (1 - fy) * ((1 - fx) * at(ra, ca) + fx * at(ra, cb)) + fy * ((1 - fx) * at(rb, ca) + fx * at(rb, cb));
      out[j * tw + i] = std::uint8_t(std::clamp(std::round(v), 0.0, 255.0));
    }
  }
  return out;
}

}  // namespace vt::prepress::flatten::shade
