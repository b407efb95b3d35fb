/*
 * Builds lookup tables and interpolates in them. create() and sample() pass a shape through
 * check_dims before from_checked computes the strides, and the reading code relies on that check
 * because it tests no index itself. On reading, locate() turns each input into an offset, a stride
 * and a fraction; the offsets add up to the lowest corner of a cell, and the strides lead to its
 * other corners. interp() picks the method by number of inputs.
 */
#include "cms/clut.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "base/numeric.h"

namespace vt::cms {

CmsResult<std::size_t> Clut::check_dims(std::span<const std::uint32_t> grid, std::size_t outputs) {
  const std::size_t inputs = grid.size();
  if (inputs < 1 || inputs > max_channels || outputs < 1 || outputs > max_channels)
    return std::unexpected(CmsError::invalid_argument(fmt::format(
        "CLUT with {} inputs and {} outputs (1 to {} each)", inputs, outputs, max_channels)));
  // A zero count would make the product 0 and pass the size test below, leaving a table with no
  // values to read.
  if (std::ranges::find(grid, 0u) != grid.end())
    return std::unexpected(CmsError::invalid_argument("CLUT grid with zero points in a dimension"));
  std::optional<std::size_t> total = outputs;
  // The multiplication is checked so that a huge grid cannot wrap round to a small total. A grid
  // of 64 × 64 × 64 × 64 with one output has exactly 2^24 values and is accepted; with three
  // outputs it is refused.
  for (auto g : grid) {
    if (!total) break;
    total = base::checked_mul(*total, static_cast<std::size_t>(g));
  }
  if (!total || *total > max_values)
    return std::unexpected(CmsError::invalid_argument(
        fmt::format("CLUT grid [{}] × {} exceeds {} values", fmt::join(grid, ", "), outputs, max_values)));
  return *total;
}

CmsResult<Clut> Clut::create(std::vector<std::uint32_t> grid, std::size_t outputs, std::vector<float> samples) {
  auto total = check_dims(grid, outputs);
  if (!total) return std::unexpected(std::move(total.error()));
  if (samples.size() != *total)
    return std::unexpected(CmsError::invalid_argument(
        fmt::format("CLUT data has {} values, the grid needs {}", samples.size(), *total)));
  return from_checked(std::move(grid), outputs, std::move(samples));
}

// Strides count floats and are built from the last input, which varies fastest. Grid {5, 3, 2}
// with 3 outputs gives strides 18, 6 and 3. The caller guarantees the shape and the number of
// samples.
Clut Clut::from_checked(std::vector<std::uint32_t> grid, std::size_t outputs, std::vector<float> samples) {
  Clut c;
  c.strides_.assign(grid.size(), 0);
  std::size_t stride = outputs;
  for (std::size_t d = grid.size(); d-- > 0;) {
    c.strides_[d] = stride;
    stride *= grid[d];
  }
  c.grid_ = std::move(grid);
  c.samples_ = std::move(samples);
  c.outputs_ = outputs;
  return c;
}

CmsResult<Clut> Clut::sample(std::vector<std::uint32_t> grid, std::size_t outputs, const SampleFn& fn) {
  auto total = check_dims(grid, outputs);
  if (!total) return std::unexpected(std::move(total.error()));
  std::vector<float> values(*total, 0.0f);
  std::array<float, max_channels> in{};
  const std::size_t inputs = grid.size();
  const std::size_t points = *total / outputs;
  // Splits the point number into one index per input, last input first. In grid {2, 3}, point 4
  // gives 4 % 3 = 1 and then 1 % 2 = 1, so fn receives {1.0, 0.5}. A single-point dimension passes
  // 0, which avoids dividing by zero.
  for (std::size_t p = 0; p < points; ++p) {
    std::size_t rest = p;
    for (std::size_t d = inputs; d-- > 0;) {
      const std::size_t index = rest % grid[d];
      rest /= grid[d];
      in[d] = grid[d] >= 2 ? static_cast<float>(index) / static_cast<float>(grid[d] - 1) : 0.0f;
    }
    fn(std::span<const float>(in.data(), inputs), std::span<float>(values.data() + p * outputs, outputs));
  }
  return from_checked(std::move(grid), outputs, std::move(values));
}

Clut::Cell Clut::locate(std::size_t dim, float v) const {
  const std::uint32_t g = grid_[dim];
  // Stride 0 makes the upper neighbour the same point, so a dimension with one point needs no
  // special case in the tetrahedral code.
  if (g < 2) return {0, 0, 0.0f};
  // NaN counts as 0: an index must never come from NaN.
  if (!(v > 0.0f)) v = 0.0f;
  if (v > 1.0f) v = 1.0f;
  const float x = v * static_cast<float>(g - 1);
  // The cell index stops at g - 2 so that the upper neighbour exists. With 5 points, 0.3 gives x =
  // 1.2, cell 1 and fraction 0.2, while 1.0 gives x = 4, cell 3 and fraction 1.
  const std::size_t i = std::min<std::size_t>(g - 2, static_cast<std::size_t>(x));
  return {i * strides_[dim], strides_[dim], x - static_cast<float>(i)};
}

// Copies the whole table, samples included. The flag is set for three inputs, the one case in
// which interp() looks at it.
Clut Clut::indexed_by_lab() const {
  Clut c = *this;
  c.lab_indexed_ = inputs() == 3;
  return c;
}

// Each method reads its inputs before it writes a result, so `in` and `out` may be the same
// buffer.
void Clut::interp(std::span<const float> in, std::span<float> out) const {
  switch (inputs()) {
    case 1: eval1(in[0], out); break;
    case 3: lab_indexed_ ? multilinear(in, out) : eval3(in, out); break;
    case 4: eval4(in, out); break;
    default: multilinear(in, out); break;
  }
}

void Clut::eval1(float in, std::span<float> out) const {
  const Cell c = locate(0, in);
  const std::size_t n = std::min(outputs_, out.size());
  const float* p = samples_.data() + c.offset;
  if (c.stride == 0) {
    std::copy_n(p, n, out.begin());
    return;
  }
  for (std::size_t k = 0; k < n; ++k) out[k] = p[k] + c.fraction * (p[c.stride + k] - p[k]);
}

// Walks from the base corner to the opposite one, along the axis with the largest fraction first.
// Fractions 0.7, 0.2 and 0.5 go by sx, then sx + sz, and weight the four samples 0.3, 0.2, 0.3 and
// 0.2, which sum to 1. On a tie the corner in between gets weight 0, so the order chosen does not
// matter. Equal fractions use the two end corners alone.
void Clut::tetra(std::size_t base, std::size_t sx, std::size_t sy, std::size_t sz, float rx, float ry,
                 float rz, std::span<float> out) const {
  std::size_t v1, v2;
  float c1, c2, c3;
  if (rx >= ry) {
    if (ry >= rz) {
      v1 = sx, v2 = sx + sy, c1 = rx, c2 = ry, c3 = rz;
    } else if (rx >= rz) {
      v1 = sx, v2 = sx + sz, c1 = rx, c2 = rz, c3 = ry;
    } else {
      v1 = sz, v2 = sx + sz, c1 = rz, c2 = rx, c3 = ry;
    }
  } else {
    if (rx >= rz) {
      v1 = sy, v2 = sx + sy, c1 = ry, c2 = rx, c3 = rz;
    } else if (ry >= rz) {
      v1 = sy, v2 = sy + sz, c1 = ry, c2 = rz, c3 = rx;
    } else {
      v1 = sz, v2 = sy + sz, c1 = rz, c2 = ry, c3 = rx;
    }
  }
  const std::size_t v3 = sx + sy + sz;
  const float* p = samples_.data() + base;
  const std::size_t n = std::min(outputs_, out.size());
  for (std::size_t k = 0; k < n; ++k) {
    const float p0 = p[k], p1 = p[v1 + k], p2 = p[v2 + k], p3 = p[v3 + k];
    out[k] = p0 + c1 * (p1 - p0) + c2 * (p2 - p1) + c3 * (p3 - p2);
  }
}

void Clut::eval3(std::span<const float> in, std::span<float> out) const {
  const Cell x = locate(0, in[0]), y = locate(1, in[1]), z = locate(2, in[2]);
  tetra(x.offset + y.offset + z.offset, x.stride, y.stride, z.stride, x.fraction, y.fraction, z.fraction, out);
}

// The first input selects two neighbouring three-input tables, each is read tetrahedrally, and the
// results are blended linearly. When that input falls on the lower grid point, the second read is
// skipped.
void Clut::eval4(std::span<const float> in, std::span<float> out) const {
  const Cell k = locate(0, in[0]), x = locate(1, in[1]), y = locate(2, in[2]), z = locate(3, in[3]);
  const std::size_t base = k.offset + x.offset + y.offset + z.offset;
  std::array<float, max_channels> first{};
  tetra(base, x.stride, y.stride, z.stride, x.fraction, y.fraction, z.fraction, first);
  const std::size_t n = std::min(outputs_, out.size());
  if (k.fraction > 0.0f && k.stride != 0) {
    std::array<float, max_channels> second{};
    tetra(base + k.stride, x.stride, y.stride, z.stride, x.fraction, y.fraction, z.fraction, second);
    for (std::size_t i = 0; i < n; ++i) out[i] = first[i] + k.fraction * (second[i] - first[i]);
  } else {
    std::copy_n(first.begin(), n, out.begin());
  }
}

void Clut::multilinear(std::span<const float> in, std::span<float> out) const {
  std::array<float, max_channels> fractions{};
  std::array<std::size_t, max_channels> strides{};
  std::size_t active = 0;
  std::size_t base = 0;
  const std::size_t dims = std::min(inputs(), in.size());
  for (std::size_t d = 0; d < dims; ++d) {
    // A single-point dimension adds neither offset nor corners. An input lying on its lower grid
    // point adds its offset but no corners, so each one halves the work below.
    if (grid_[d] < 2) continue;
    const Cell c = locate(d, in[d]);
    base += c.offset;
    if (c.fraction != 0.0f && c.stride != 0) {
      fractions[active] = c.fraction;
      strides[active] = c.stride;
      ++active;
    }
  }
  std::fill_n(out.begin(), outputs_, 0.0f);
  const float* p = samples_.data();
  if (active == 0) {
    for (std::size_t k = 0; k < outputs_; ++k) out[k] += p[base + k];
    return;
  }
  const std::size_t corners = std::size_t{1} << active;
  // Bit a of `corner` selects the upper neighbour in active dimension a. With two active
  // dimensions, corner 2 has weight (1 - f0) · f1 and lies at base + strides[1].
  for (std::size_t corner = 0; corner < corners; ++corner) {
    float weight = 1.0f;
    std::size_t offset = base;
    for (std::size_t a = 0; a < active; ++a) {
      if (corner & (std::size_t{1} << a)) {
        weight *= fractions[a];
        offset += strides[a];
      } else {
        weight *= 1.0f - fractions[a];
      }
    }
    // An input of 1.0 has fraction 1 in the last cell, so its lower corners weigh nothing and need
    // not be read.
    if (weight == 0.0f) continue;
    for (std::size_t k = 0; k < outputs_; ++k) out[k] += weight * p[offset + k];
  }
}

}  // namespace vt::cms
