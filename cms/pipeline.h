#pragma once
// Pipelines: the ordered stage lists into which every profile direction and every transform is
// computed. One colour passes through a 16-slot working buffer of 32-bit floats on the stack;
// pipelines are immutable once optimised and are evaluated by many threads at once.

#include <array>
#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "cms/clut.h"
#include "cms/curve.h"
#include "cms/error.h"

namespace vt::cms {

inline constexpr float lab_epsilon = 0.008856452f;  // 216/24389
inline constexpr float lab_kappa = 903.2963f;       // 24389/27
/// The inverse of the Lab companding function: f to the ratio of a component to its white.
inline float lab_ratio(float f) {
  const float cube = f * f * f;
  return cube > lab_epsilon ? cube : (116.0f * f - 16.0f) / lab_kappa;
}

enum class StageKind : std::uint8_t {
  curves,          ///< channel i through curve i
  inverse_curves,  ///< channel i through the inverse of curve i
  matrix,          ///< offsets plus coefficients times the channels
  clut,            ///< a colour lookup table
  lab_to_xyz,      ///< CIE Lab to XYZ, D50 white
  xyz_to_lab,      ///< XYZ to CIE Lab, D50 white
  lab_v4_decode,   ///< Lab from the version 4 encoding on the 0..1 scale
  lab_v4_encode,   ///< Lab to the version 4 encoding, clamped
  lab_v2_decode,   ///< Lab from the version 2 (legacy 16-bit) encoding
  lab_v2_encode,   ///< Lab to the version 2 encoding, clamped
  xyz_decode,      ///< XYZ from the 16-bit XYZ encoding
  xyz_encode,      ///< XYZ to the 16-bit XYZ encoding, clamped
  clamp,           ///< every channel clamped to 0..1
};

/// Output r = offsets[r] + sum over c of coefficients[r * cols + c] times input c.
struct MatrixStage {
  std::vector<double> coefficients;  ///< row by row
  std::vector<double> offsets;       ///< one per row
  std::size_t rows = 0;
  std::size_t cols = 0;
  friend bool operator==(const MatrixStage&, const MatrixStage&) = default;
};

using Matrix3 = std::array<std::array<double, 3>, 3>;

/// One stage. Only the payload of its kind is used; a lookup table is shared, since stage lists
/// are copied from profiles into every transform built from them.
struct Stage {
  StageKind kind = StageKind::clamp;
  std::vector<Curve> curves;        ///< curves, inverse_curves
  MatrixStage matrix;               ///< matrix
  std::shared_ptr<const Clut> clut; ///< clut

  static Stage of(StageKind kind) { return Stage{kind, {}, {}, {}}; }
  static Stage make_curves(std::vector<Curve> c) { return Stage{StageKind::curves, std::move(c), {}, {}}; }
  static Stage make_inverse_curves(std::vector<Curve> c) {
    return Stage{StageKind::inverse_curves, std::move(c), {}, {}};
  }
  static Stage make_matrix(MatrixStage m) { return Stage{StageKind::matrix, {}, std::move(m), {}}; }
  /// A 3x3 matrix stage with zero offsets.
  static Stage matrix3(const Matrix3& m);
  static Stage make_clut(Clut c) {
    return Stage{StageKind::clut, {}, {}, std::make_shared<const Clut>(std::move(c))};
  }
  static Stage make_clut(std::shared_ptr<const Clut> c) { return Stage{StageKind::clut, {}, {}, std::move(c)}; }

  /// Checks a matrix's shape and the stage's output count for `arriving` channels.
  [[nodiscard]] static CmsStatus check(const Stage& stage, std::size_t arriving);

  friend bool operator==(const Stage& a, const Stage& b);
};

class Pipeline {
 public:
  static constexpr std::size_t max_channels = limits::max_pipeline_channels;

  /// Checks every stage in order against the running channel count; returns the first error.
  [[nodiscard]] static CmsResult<Pipeline> create(std::size_t inputs, std::vector<Stage> stages);

  Pipeline() = default;

  /// Evaluates one colour after checking that `in` has inputs() values and `out` outputs() slots;
  /// writes exactly outputs() values.
  [[nodiscard]] CmsStatus eval(std::span<const float> in, std::span<float> out) const;
  /// As eval without the checks: the caller guarantees the lengths.
  void run(const float* in, float* out) const;
  /// Drops identity stages, cancels inverse conversions and folds 3x3 matrices.
  void optimize();

  [[nodiscard]] const std::vector<Stage>& stages() const { return stages_; }
  [[nodiscard]] std::size_t inputs() const { return inputs_; }
  [[nodiscard]] std::size_t outputs() const { return outputs_; }

 private:
  std::vector<Stage> stages_;
  std::size_t inputs_ = 0;
  std::size_t outputs_ = 0;
};

/// Applies one stage to the working buffer and returns the channel count after it.
std::size_t apply_stage(const Stage& stage, std::array<float, Pipeline::max_channels>& slots, std::size_t channels);

}  // namespace vt::cms
