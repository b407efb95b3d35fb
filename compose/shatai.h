#pragma once
// Shatai settings of one run style: glyphs squeezed along a diagonal.

namespace vt::compose::shatai {

struct Shatai {
  /// The squeeze, 0 … 0.9.
  double magnification = 0;
  /// Degrees, 0 ≤ angle < 180.
  double angle = 45;
  bool adjust_rotation = false;
  bool adjust_tsume = false;
  friend bool operator==(const Shatai&, const Shatai&) = default;
};

}  // namespace vt::compose::shatai
