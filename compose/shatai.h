#pragma once
// Shatai: glyphs squeezed along a diagonal the Japanese way, optionally turned back upright, and
// advances widened or narrowed to fit the squeezed shape.

#include <array>
#include <optional>
#include <span>

namespace vt::doc {
struct CharProps;
}

namespace vt::compose::shape {
struct Glyph;
}

namespace vt::compose::shatai {

/// (a, b, c, d) of a 2 × 2 matrix in font coordinates (y up): x' = a x + c y, y' = b x + d y.
using Matrix = std::array<double, 4>;

struct Shatai {
  /// The squeeze, 0 … 0.9.
  double magnification = 0;
  /// Degrees, 0 ≤ angle < 180.
  double angle = 45;
  bool adjust_rotation = false;
  bool adjust_tsume = false;

  /// A run's settings; none unless its magnification is positive and finite.
  [[nodiscard]] static std::optional<Shatai> of(const doc::CharProps& props);
  /// The squeeze across the angle's direction, turned back (keeping the vertical axis of an upright
  /// glyph, the horizontal one of any other) when `adjust_rotation` is set.
  [[nodiscard]] static Matrix linear(const Shatai& shatai, bool upright) noexcept;
  friend bool operator==(const Shatai&, const Shatai&) = default;
};

/// With `adjust_tsume`, widens or narrows each glyph's advance (and moves it by half the change) to
/// the width of its squeezed em box; spaces, controls and glyphs without advance keep theirs.
void fit_advances(std::span<shape::Glyph> glyphs, const doc::CharProps& props);

}  // namespace vt::compose::shatai
