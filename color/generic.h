#pragma once
// The generic CMYK press: a parametric model of an offset press (paper, seven CMY overprints and
// black measured as Lab, dot gains, black generation, an ink limit) that predicts the colour of ink
// amounts and separates colours back into inks. It backs the default working CMYK space.
//
// Everything is in 32-bit floats against the D50 white of lab.h; the model is a plain Neugebauer
// average with Demichel weights, linear in black, whose black overprints come from optical
// densities. It is independent of the engine's synthetic printing model, whose constants differ.
//
// A GenericCmyk is immutable once built, except that its gamut boundary is computed on the first
// gamut query under once-only initialisation; every method may run on any thread.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "color/cms_types.h"
#include "color/lab.h"

namespace vt::color::generic {

/// Ink amounts C, M, Y, K, nominally 0..1.
using Cmyk = std::array<float, 4>;

/// The press parameters.
struct PressParams {
  std::string name;
  std::array<float, 4> dot_gain{};  ///< at 50 %, C M Y K
  Lab paper;
  std::array<Lab, 7> solids{};      ///< C, M, C+M, Y, C+Y, M+Y, C+M+Y
  Lab black;                        ///< solid black alone
  float total_ink = 0.0f;           ///< area coverage limit, 1.0 = 100 %
  float gcr_start = 0.0f;           ///< grey component where black generation starts
  float black_max = 0.0f;           ///< black at full grey component
  float gcr_power = 1.0f;           ///< exponent of the black-generation curve
};

/// The parameters of the default working CMYK space, "Pellam Layout Generic CMYK (SWOP-like)".
[[nodiscard]] PressParams swop_like();

/// The model's gamut boundary in media-relative LCh.
struct Gbd {
  static constexpr std::size_t rows = 51;     ///< row r stands for L = 2r
  static constexpr std::size_t columns = 72;  ///< column h for hue 5h degrees
  std::vector<float> chroma = std::vector<float>(rows * columns, 0.0f);  ///< row by row
  std::array<float, columns> cusp_l{};  ///< L of the most chromatic sample per column

  [[nodiscard]] float at(std::size_t row, std::size_t column) const { return chroma[row * columns + column]; }
};

class GenericCmyk {
 public:
  explicit GenericCmyk(PressParams params);
  GenericCmyk(GenericCmyk&&) noexcept;
  GenericCmyk& operator=(GenericCmyk&&) noexcept;
  ~GenericCmyk();

  [[nodiscard]] const PressParams& params() const { return params_; }
  /// Entries 0..7: the overprints without black by bits (bit 0 C, bit 1 M, bit 2 Y); 8..15 with
  /// solid black. XYZ against a D50 diffuser of Y = 1.
  [[nodiscard]] const std::array<Float3, 16>& primaries() const { return primaries_; }
  [[nodiscard]] const Float3& paper_white() const { return primaries_[0]; }
  /// The darkest reproducible colour as media-relative XYZ on the D50 scale.
  [[nodiscard]] const Float3& black_point() const { return black_point_; }

  /// XYZ of ink amounts; amounts are clamped to 0..1 before and after dot gain.
  [[nodiscard]] Float3 to_xyz(const Cmyk& cmyk) const;
  /// Lab with the paper scaled to the D50 white (paper is L = 100, a = b = 0).
  [[nodiscard]] Lab to_lab_rel(const Cmyk& cmyk) const;
  /// sRGB 0..1 of the absolute colour, or of the media-relative one when `absolute` is false.
  [[nodiscard]] Float3 to_srgb(const Cmyk& cmyk, bool absolute) const;

  /// The gamut boundary, built on the first call.
  [[nodiscard]] const Gbd& gbd() const;
  /// The boundary chroma at a lightness and hue (degrees), interpolated bilinearly.
  [[nodiscard]] float max_chroma(float l, float hue) const;
  /// Maps media-relative Lab toward the gamut for an intent, with optional black-point scaling.
  [[nodiscard]] Lab gamut_map(const Lab& lab, Intent intent, bool black_point_compensation) const;

  /// The C, M, Y nearest `target` with black `k`: a damped least-squares search from `start`.
  [[nodiscard]] Float3 solve_cmy(const Lab& target, const Float3& start, float k) const;
  /// A starting point from sRGB for black `k` and divisor `d`: clamp((1 − v − k) / d, 0, 1).
  [[nodiscard]] static Float3 initial_cmy(const Float3& srgb, float k, float d);
  /// Inks for a media-relative Lab, with black generation and the ink limit.
  [[nodiscard]] Cmyk separate(const Lab& lab) const;
  [[nodiscard]] Cmyk from_lab(const Lab& lab, Intent intent, bool black_point_compensation) const;
  [[nodiscard]] Cmyk from_srgb(const Float3& srgb, Intent intent, bool black_point_compensation) const;
  /// CIEDE2000 between a Lab and the reproduction of its separation, without gamut mapping.
  [[nodiscard]] float gamut_error(const Lab& lab) const;

 private:
  struct GbdCell;
  [[nodiscard]] Float3 relative(const Float3& xyz) const;

  PressParams params_;
  std::array<Float3, 16> primaries_{};
  Float3 black_point_{};
  std::unique_ptr<GbdCell> gbd_;
};

/// The process-wide model of swop_like(), built on the first call.
[[nodiscard]] std::shared_ptr<const GenericCmyk> shared();

}  // namespace vt::color::generic
