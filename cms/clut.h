#pragma once
// Multidimensional colour lookup tables: 1 to 15 inputs, 1 to 15 outputs, at most 2^24 values.
// A table's shape is checked once at construction; interpolation then reads it unchecked, clamps
// its inputs to 0..1 and allocates nothing.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "cms/error.h"
#include "cms/limits.h"

namespace vt::cms {

class Clut {
 public:
  static constexpr std::size_t max_channels = limits::max_clut_channels;
  static constexpr std::size_t max_values = limits::max_clut_values;

  /// The total number of values of a grid with `outputs` values per point, or invalid_argument
  /// when the channel counts leave 1..15, a grid count is 0, or the total exceeds 2^24.
  [[nodiscard]] static CmsResult<std::size_t> check_dims(std::span<const std::uint32_t> grid,
                                                         std::size_t outputs);
  /// A table from given values (first input slowest); refuses a shape check_dims refuses or a
  /// value count other than the total.
  [[nodiscard]] static CmsResult<Clut> create(std::vector<std::uint32_t> grid, std::size_t outputs,
                                              std::vector<float> samples);
  /// A table whose shape the caller has already checked.
  [[nodiscard]] static Clut from_checked(std::vector<std::uint32_t> grid, std::size_t outputs,
                                         std::vector<float> samples);
  /// A table filled by calling `fn(inputs, outputs)` at every grid point in storage order.
  using SampleFn = std::function<void(std::span<const float>, std::span<float>)>;
  [[nodiscard]] static CmsResult<Clut> sample(std::vector<std::uint32_t> grid, std::size_t outputs,
                                              const SampleFn& fn);

  Clut() = default;

  /// The same table read trilinearly: a table indexed by Lab has its neutral axis along L* with
  /// a* and b* at the middle, not along the cube's diagonal that tetrahedral cells split on, so
  /// cutting its cells into tetrahedra bends the colours either side of grey.
  [[nodiscard]] Clut indexed_by_lab() const;
  [[nodiscard]] bool lab_indexed() const { return lab_indexed_; }

  /// Interpolates: linearly for one input, tetrahedrally for three (trilinearly when indexed by
  /// Lab), tetrahedrally plus linearly for four, multilinearly otherwise. `in` holds at least
  /// inputs() values.
  void interp(std::span<const float> in, std::span<float> out) const;
  void eval1(float in, std::span<float> out) const;
  /// Writes all outputs(): `out` must hold that many.
  void multilinear(std::span<const float> in, std::span<float> out) const;
  /// Tetrahedral interpolation in an already located cell: base offset, the strides of the three
  /// inputs (0 for a single-point dimension) and their fractions.
  void tetra(std::size_t base, std::size_t sx, std::size_t sy, std::size_t sz, float rx, float ry,
             float rz, std::span<float> out) const;
  void eval3(std::span<const float> in, std::span<float> out) const;
  void eval4(std::span<const float> in, std::span<float> out) const;

  [[nodiscard]] const std::vector<std::uint32_t>& grid() const { return grid_; }
  [[nodiscard]] const std::vector<float>& samples() const { return samples_; }
  [[nodiscard]] const std::vector<std::size_t>& strides() const { return strides_; }
  [[nodiscard]] std::size_t inputs() const { return grid_.size(); }
  [[nodiscard]] std::size_t outputs() const { return outputs_; }

  friend bool operator==(const Clut& a, const Clut& b) {
    return a.grid_ == b.grid_ && a.outputs_ == b.outputs_ && a.samples_ == b.samples_ &&
           a.lab_indexed_ == b.lab_indexed_;
  }

 private:
  struct Cell {
    std::size_t offset;  // i times the stride
    std::size_t stride;  // 0 for a single-point dimension
    float fraction;
  };
  [[nodiscard]] Cell locate(std::size_t dim, float v) const;

  std::vector<std::uint32_t> grid_;
  std::vector<float> samples_;
  std::vector<std::size_t> strides_;
  std::size_t outputs_ = 0;
  bool lab_indexed_ = false;
};

}  // namespace vt::cms
