#pragma once
// Splitting an affine transform into scales, rotation and shear, and building one back.

#include "geom/affine.h"

namespace vt::geom::decompose {

struct Decomposition {
  double scale_x = 1.0;
  double scale_y = 1.0;   ///< negative when the transform mirrors
  double rotation = 0.0;  ///< degrees in (−179.999999999, 180]; positive turns x towards up on the page
  double shear = 0.0;     ///< degrees
  friend bool operator==(const Decomposition&, const Decomposition&) = default;
};

/// The decomposition of m's linear part (the translation is ignored); all zero when the x axis
/// collapses (scale below 1e-12).
[[nodiscard]] Decomposition decompose(const Affine& m) noexcept;
/// The rotation after the shear after the scaling, with no translation; decompose(compose(x))
/// gives x back for a positive scale_x, a rotation in range and a shear within (−90, 90).
[[nodiscard]] Affine compose(const Decomposition& d) noexcept;

}  // namespace vt::geom::decompose
