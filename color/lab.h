#pragma once
// The small fixed colour arithmetic the colour code shares: CIE Lab with hue and chroma, Lab ⇄ XYZ ⇄
// sRGB, the sRGB transfer curves, the CIEDE2000 difference and a 3×3 product. Everything is
// relative to the D50 white of the profile connection space and computed in 32-bit floats, except
// the colour difference, which runs in 64-bit floats. Nothing here fails: out-of-range inputs pass
// through the formulas, and only the conversions that say so clamp.

#include <array>

namespace vt::color {

/// A triple of XYZ or sRGB components (encoded or linear, as each function says).
using Float3 = std::array<float, 3>;
/// A 3×3 matrix in row order.
using Matrix3 = std::array<float, 9>;

struct Lab {
  float l = 0.0f;  // lightness, 0..100
  float a = 0.0f;
  float b = 0.0f;

  /// Hue angle in degrees, 0 ≤ h < 360 (0 for a neutral colour).
  [[nodiscard]] float hue() const noexcept;
  /// √(a² + b²).
  [[nodiscard]] float chroma() const noexcept;
  [[nodiscard]] static Lab from_lch(float l, float chroma, float hue_degrees) noexcept;

  friend bool operator==(const Lab&, const Lab&) = default;
};

inline constexpr Float3 k_d50_white{0.96422f, 1.0f, 0.82521f};
inline constexpr float k_lab_epsilon = 0.008856452f;  // 216/24389
inline constexpr float k_lab_kappa = 903.2963f;       // 24389/27
/// The float just above κε = 8: the lightness below which Y is linear in L.
inline constexpr float k_lab_lightness_threshold = 8.000001f;

/// Linear sRGB to XYZ (D50): the sRGB primaries adapted from D65 with the Bradford transform.
inline constexpr Matrix3 k_linear_srgb_to_xyz{0.4360747f, 0.3850649f, 0.1430804f,  //
                                              0.2225045f, 0.7168786f, 0.0606169f,  //
                                              0.0139322f, 0.0971045f, 0.7141733f};
/// XYZ (D50) to linear sRGB, the inverse of the above.
inline constexpr Matrix3 k_xyz_to_linear_srgb{3.1338561f,  -1.6168667f, -0.4906146f,  //
                                              -0.9787684f, 1.9161415f,  0.0334540f,   //
                                              0.0719453f,  -0.2289914f, 1.4052427f};

[[nodiscard]] Float3 lab_to_xyz(const Lab& lab) noexcept;
/// Inputs are not clamped.
[[nodiscard]] Lab xyz_to_lab(const Float3& xyz) noexcept;
/// Encoded sRGB, each component clamped to 0..1 and snapped to exactly 0 or 1 at the ends.
[[nodiscard]] Float3 xyz_to_srgb(const Float3& xyz) noexcept;
[[nodiscard]] Float3 lab_to_srgb(const Lab& lab) noexcept;
/// From encoded sRGB; components outside 0..1 pass through the curve unclamped.
[[nodiscard]] Lab srgb_to_lab(const Float3& srgb) noexcept;

[[nodiscard]] float srgb_to_linear(float encoded) noexcept;
[[nodiscard]] float linear_to_srgb(float linear) noexcept;
[[nodiscard]] Float3 srgb_linear(const Float3& encoded) noexcept;

/// CIEDE2000 with kL = kC = kH = 1; symmetric, and exactly 0 for equal colours.
[[nodiscard]] float delta_e2000(const Lab& first, const Lab& second) noexcept;

[[nodiscard]] Float3 mat_mul(const Matrix3& m, const Float3& v) noexcept;

}  // namespace vt::color
