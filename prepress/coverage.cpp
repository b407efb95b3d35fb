/*
 * Reads ink amounts off a page's plates and turns byte sums into percentages. totals adds the
 * chosen plates into one 32-bit sum per pixel, and stats and above both build on that vector,
 * while coverage_at reads a single pixel directly. above turns the sums into one flag per pixel,
 * which Above::regions groups into boxes and Above::paint copies onto an image. Sums stay integers
 * until percent converts them. If a per-pixel buffer cannot be allocated, the results that depend
 * on it stay empty.
 */
#include "prepress/coverage.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vt::prepress {

// Takes 64 bits because callers also pass sums over plates or pixels: 255 gives 100, and two full
// plates, 510, give 200.
float percent(std::uint64_t value) { return static_cast<float>(static_cast<double>(value) * 100.0 / 255.0); }

bool chosen(std::span<const bool> list, std::size_t ink) { return ink >= list.size() || list[ink]; }

std::optional<Coverage> coverage_at(const Planes& p, std::uint32_t column, std::uint32_t row,
                                    std::span<const bool> list) {
  if (column >= p.width || row >= p.height) return std::nullopt;
  const std::size_t at = static_cast<std::size_t>(row) * p.width + column;
  Coverage c;
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < p.planes.size(); ++i) {
    const std::uint8_t v = at < p.planes[i].size() ? p.planes[i][at] : 0;
    c.inks.push_back(percent(v));
    if (chosen(list, i)) total += v;
  }
  c.total = percent(total);
  return c;
}

std::vector<std::uint32_t> totals(const Planes& p, std::span<const bool> list) {
  const std::size_t n = p.pixels();
  auto sums = filled<std::uint32_t>(n, 0);
  if (!sums) return {};
  std::uint32_t* out = sums->data();
  for (std::size_t i = 0; i < p.planes.size(); ++i) {
    if (!chosen(list, i)) continue;
    const std::uint8_t* in = p.planes[i].data();
    const std::size_t m = std::min(n, p.planes[i].size());
    // Saturating without a branch, so that the loop vectorises.
    for (std::size_t k = 0; k < m; ++k) {
      const std::uint32_t sum = out[k] + in[k];
      // A wrapped sum is smaller than the old value, so the comparison gives 1 and 0u - 1 sets
      // every bit: 0xFFFFFFFF + 1 wraps to 0 and is stored as 0xFFFFFFFF again. Otherwise the mask
      // is 0 and the sum stays.
      out[k] = sum | (0u - static_cast<std::uint32_t>(sum < out[k]));
    }
  }
  return std::move(*sums);
}

Stats stats(const Planes& p, std::span<const bool> list) {
  const std::size_t n = p.pixels();
  Stats s;
  for (const auto& plane : p.planes) {
    const std::size_t m = std::min(n, plane.size());
    std::uint64_t sum = 0, nonzero = 0;
    std::uint8_t top = 0;
    // 32-bit sums over blocks that cannot overflow them (255 × 2^16), so the loop vectorises.
    constexpr std::size_t k_block = std::size_t{1} << 16;
    for (std::size_t first = 0; first < m; first += k_block) {
      const std::uint8_t* v = plane.data() + first;
      const std::size_t count = std::min(k_block, m - first);
      std::uint32_t block_sum = 0, block_nonzero = 0;
      std::uint8_t block_top = 0;
      for (std::size_t k = 0; k < count; ++k) {
        block_sum += v[k];
        block_nonzero += v[k] != 0 ? 1u : 0u;
        block_top = v[k] > block_top ? v[k] : block_top;
      }
      sum += block_sum;
      nonzero += block_nonzero;
      top = std::max(top, block_top);
    }
    InkStats ink;
    ink.max = percent(top);
    // Without pixels, mean and area keep their 0 and nothing is divided by zero. The divisor is
    // the page's pixel count, not the plate's length, so pixels a short plate lacks count as no
    // ink.
    if (n != 0) {
      ink.mean = percent(sum) / static_cast<float>(n);
      ink.area = static_cast<float>(static_cast<double>(nonzero) * 100.0 / static_cast<double>(n));
    }
    s.inks.push_back(ink);
  }
  const std::vector<std::uint32_t> t = totals(p, list);
  if (t.empty()) return s;
  std::uint64_t sum = 0;
  std::size_t best = 0;
  for (std::size_t k = 0; k < t.size(); ++k) {
    sum += t[k];
    if (t[k] > t[best]) best = k;
  }
  s.max_total = percent(t[best]);
  // Back from index to position: with width 10, index 23 is column 3, row 2. A non-empty t means
  // width is not 0.
  s.max_total_at = std::array<std::uint32_t, 2>{static_cast<std::uint32_t>(best % p.width),
                                                static_cast<std::uint32_t>(best / p.width)};
  s.mean_total = percent(sum) / static_cast<float>(n);
  return s;
}

Above above(const Planes& p, std::span<const bool> list, float limit) {
  // Replaced before the comparison below: no total is greater than NaN, and none reaches the
  // largest float either, so no pixel is flagged.
  if (!std::isfinite(limit)) limit = std::numeric_limits<float>::max();
  else if (limit < 0) limit = 0;
  Above a;
  a.width = p.width;
  a.height = p.height;
  const std::vector<std::uint32_t> t = totals(p, list);
  auto flags = filled<std::uint8_t>(t.size(), 0);
  // Only the page size is set by now; with over empty, regions and paint do nothing.
  if (!flags) return a;
  a.over = std::move(*flags);
  for (std::size_t k = 0; k < t.size(); ++k) {
    const bool over = percent(t[k]) > limit;
    a.over[k] = over;
    a.pixels += over;
  }
  return a;
}

std::vector<CoverageRegion> Above::regions() const {
  const std::size_t n = static_cast<std::size_t>(width) * height;
  if (over.size() != n || n == 0) return {};
  // Pixels are marked when pushed, not when popped, so each one enters the stack once and is
  // counted once.
  auto seen = filled<std::uint8_t>(n, 0);
  if (!seen) return {};
  std::vector<CoverageRegion> out;
  std::vector<std::size_t> stack;
  for (std::size_t start = 0; start < n; ++start) {
    if (!over[start] || (*seen)[start]) continue;
    (*seen)[start] = 1;
    stack.push_back(start);
    std::uint32_t x0 = width, y0 = height, x1 = 0, y1 = 0;
    std::uint64_t count = 0;
    const auto visit = [&](std::size_t k) {
      if (over[k] && !(*seen)[k]) {
        (*seen)[k] = 1;
        stack.push_back(k);
      }
    };
    while (!stack.empty()) {
      const std::size_t k = stack.back();
      stack.pop_back();
      const auto x = static_cast<std::uint32_t>(k % width), y = static_cast<std::uint32_t>(k / width);
      x0 = std::min(x0, x);
      x1 = std::max(x1, x);
      y0 = std::min(y0, y);
      y1 = std::max(y1, y);
      ++count;
      // The edge tests stop a step from wrapping into another row: with width 4, pixel 4 starts
      // row 1, and k - 1 would be the end of row 0.
      if (x != 0) visit(k - 1);
      if (x + 1 < width) visit(k + 1);
      if (y != 0) visit(k - width);
      if (y + 1 < height) visit(k + width);
    }
    out.push_back({x0, y0, x1 - x0 + 1, y1 - y0 + 1,
                   static_cast<std::uint32_t>(std::min<std::uint64_t>(count, std::numeric_limits<std::uint32_t>::max()))});
  }
  std::stable_sort(out.begin(), out.end(), [](const CoverageRegion& a, const CoverageRegion& b) { return a.pixels > b.pixels; });
  // Cut only after sorting, so the regions dropped are the smallest.
  if (out.size() > k_max_regions) out.resize(k_max_regions);
  return out;
}

void Above::paint(std::span<std::uint8_t> image, const std::array<std::uint8_t, 3>& rgb) const {
  // The division drops a trailing partial pixel, so the three bytes written below fit.
  const std::size_t n = std::min(over.size(), image.size() / 3);
  for (std::size_t k = 0; k < n; ++k)
    if (over[k]) std::copy(rgb.begin(), rgb.end(), image.begin() + static_cast<std::ptrdiff_t>(3 * k));
}

}  // namespace vt::prepress
