#pragma once
// Colour arithmetic in 64-bit floats for the built-in and synthetic profiles.

#include <array>

#include "cms/pipeline.h"

namespace vt::cms::math {

using Vec3 = std::array<double, 3>;

/// CIE Lab of an XYZ colour relative to `white`; nothing is clamped.
[[nodiscard]] Vec3 xyz_to_lab(const Vec3& xyz, const Vec3& white);
/// The product a times b.
[[nodiscard]] Matrix3 mul(const Matrix3& a, const Matrix3& b);
/// The Bradford matrix that adapts XYZ from the white `src` to the white `dst`.
[[nodiscard]] Matrix3 bradford(const Vec3& src, const Vec3& dst);
/// The determinant, expanded along the first row.
[[nodiscard]] double determinant(const Matrix3& m);
/// The inverse as the adjugate divided by the determinant; the caller checks the determinant.
[[nodiscard]] Matrix3 inverse(const Matrix3& m);
/// Rounds to the nearest multiple of 1/65536, halves away from zero: the ICC s15Fixed16 grid.
[[nodiscard]] double s15f16_round(double v);

}  // namespace vt::cms::math
