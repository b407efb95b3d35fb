#pragma once
// One-dimensional tone curves: tone reproduction curves and the input and output curves of
// lookup-table transforms. A curve is a plain value (copying it copies its table), immutable once
// built, and every operation here is a pure function.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vt::cms {

class Curve;

/// Inverts many values through one curve: the flat-run scans of a table run once, so each value
/// costs one binary search. Holds a reference: the curve must outlive it.
struct CurveInverter {
  const Curve* curve = nullptr;
  bool ends_precomputed = false;
  float first_run_end = 0.0f;   ///< on the 0..1 input scale
  float last_run_start = 0.0f;  ///< on the 0..1 input scale

  [[nodiscard]] double eval(double y) const;
};

enum class CurveKind : std::uint8_t {
  identity,    ///< output equals input
  gamma,       ///< input to the power g, mirrored for negative inputs
  parametric,  ///< the ICC parametric function of a type
  table,       ///< outputs on the 0..1 scale at n evenly spaced inputs 0, 1/(n-1), ..., 1
};

class Curve {
 public:
  Curve() = default;
  static Curve identity() { return Curve(); }
  static Curve gamma(double g) {
    Curve c;
    c.kind_ = CurveKind::gamma;
    c.params_[0] = g;
    return c;
  }
  /// The ICC parametric function of `type` (0 to 4; higher types evaluate as 4), parameters in
  /// the order g, a, b, c, d, e, f, the unused ones zero.
  static Curve parametric(std::uint16_t type, const std::array<double, 7>& params) {
    Curve c;
    c.kind_ = CurveKind::parametric;
    c.type_ = type;
    c.params_ = params;
    return c;
  }
  static Curve table(std::vector<float> entries) {
    Curve c;
    c.kind_ = CurveKind::table;
    c.table_ = std::move(entries);
    return c;
  }

  [[nodiscard]] CurveKind kind() const { return kind_; }
  /// The exponent of a gamma curve.
  [[nodiscard]] double exponent() const { return params_[0]; }
  /// The function type and parameters of a parametric curve.
  [[nodiscard]] std::uint16_t function_type() const { return type_; }
  [[nodiscard]] const std::array<double, 7>& params() const { return params_; }
  /// The table's entries, or nothing for the other kinds.
  [[nodiscard]] const std::vector<float>* table_entries() const {
    return kind_ == CurveKind::table ? &table_ : nullptr;
  }

  /// Forward evaluation in double precision (tables interpolate in single precision).
  [[nodiscard]] double eval64(double x) const;
  /// The curve at inputs i/(n-1) for i below n (n = 1 samples the input 0); values not clamped.
  [[nodiscard]] std::vector<float> sample(std::size_t n) const;
  /// True when the curve maps every input to itself within tolerance.
  [[nodiscard]] bool is_identity() const;
  /// The input at which the curve yields y.
  [[nodiscard]] double eval_inverse64(double y) const;
  /// An inverter for many values; see CurveInverter.
  [[nodiscard]] CurveInverter inverse64_many() const;

  friend bool operator==(const Curve&, const Curve&) = default;

 private:
  CurveKind kind_ = CurveKind::identity;
  std::uint16_t type_ = 0;
  std::array<double, 7> params_{};
  std::vector<float> table_;
};

namespace curve {

/// The ICC parametric function of `type` with parameters g, a, b, c, d, e, f at x.
[[nodiscard]] double para(std::uint16_t type, const std::array<double, 7>& params, double x);
/// The closed-form inverse of the parametric function at y, or nothing when it has none.
[[nodiscard]] std::optional<double> para_inverse(std::uint16_t type, const std::array<double, 7>& params,
                                                 double y);
/// A table evaluated in single precision: the input clamped to 0..1 and interpolated linearly;
/// an empty table returns its input and a one-entry table its entry.
[[nodiscard]] float table_eval(std::span<const float> entries, float x);
/// The inverse of a sampled curve. A value beyond either end maps to the inner end of the flat
/// run at that end; for tables of at least 2 entries the result lies in 0..1.
[[nodiscard]] float table_inverse(std::span<const float> entries, float y);
/// As table_inverse, with the flat-run ends already known (positions on the 0..1 scale).
[[nodiscard]] float table_inverse_with(std::span<const float> entries, float y, float first_run_end,
                                       float last_run_start);

}  // namespace curve
}  // namespace vt::cms
