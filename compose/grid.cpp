/*
 * Snaps lines of text to evenly spaced grid lines. The reference offset leads from a line's
 * baseline to the point that is aligned, the line count follows from the content height, and
 * place() turns both, as the caller puts them in a request, into a position. Nothing is remembered
 * between lines: the previous bottom comes in through `after`.
 */
#include "compose/grid.h"

#include <algorithm>
#include <cmath>

#include "compose/shape.h"

namespace vt::compose::grid {

namespace {

constexpr double k_slack = 1e-6;
constexpr std::uint32_t k_max_lines = 100;

// The slack keeps a position that is on a line up to rounding from moving on: 24.000001 with pitch
// 12 gives 2, not 3.
double cell_index(double at, double origin, double pitch) noexcept { return std::ceil((at - origin) / pitch - k_slack); }

}  // namespace

double reference_offset(std::span<const shape::Glyph> glyphs, Reference reference) {
  if (reference == 0) return 0;
  const shape::Glyph* big = nullptr;
  for (const shape::Glyph& g : glyphs) {
    if (g.advance > 0 && (!big || g.size >= big->size)) big = &g;
  }
  if (!big) return 0;
  if (reference <= 3) {
    auto [top, bottom] = shape::cjk_em_box(*big);
    return reference == 1 ? top : reference == 2 ? (top + bottom) / 2 : bottom;
  }
  auto [top, bottom] = shape::cjk_icf_box(*big);
  return reference == 4 ? top : bottom;
}

std::uint32_t lines_for(std::uint32_t minimum, double height, double pitch) noexcept {
  std::uint32_t n = 1;
  if (pitch > 0 && height > 0 && std::isfinite(height)) {
    n = static_cast<std::uint32_t>(std::fmin(std::floor(height / pitch + k_slack) + 1, k_max_lines));
  }
  return std::clamp(std::max(n, minimum), 1u, k_max_lines);
}

Placement place(Reference reference, const Request& r, double origin, double pitch) noexcept {
  if (!(pitch > 0) || !std::isfinite(pitch) || !std::isfinite(origin)) {
    return {.reference = r.wanted, .bottom = r.wanted, .top = r.wanted, .lines = 1};
  }
  double i = cell_index(r.wanted, origin, pitch);
  if (r.after) {
    if (r.keep_gap) {
      i = cell_index(*r.after + std::fmax(r.gap, 0.0), origin, pitch);
    } else {
      i = std::fmax(i, cell_index(*r.after, origin, pitch));
    }
  }
  const double top = origin + pitch * i;
  const std::uint32_t n = std::clamp(r.lines, 1u, k_max_lines);
  const double bottom = top + pitch * n;
  // Pitch 12, origin 0, wanted 13, height 9, two lines: top 24, bottom 48, free 3, so a baseline
  // goes to 27 and an em centre to 25.5.
  const double free = std::fmax(pitch * (n - 1) - r.height, 0.0);
  double at = top + free;
  if (reference == 1 || reference == 4) at = top;
  if (reference == 2) at = top + free / 2;
  return {.reference = at, .bottom = bottom, .top = top, .lines = n};
}

}  // namespace vt::compose::grid
