#pragma once
// When a stroke's dash pattern draws dashes, shared by every stroker so they all draw solid alike.

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace vt::geom {

/// Lengths of dashes and gaps, an odd count repeated twice over, and their sum.
struct DashPattern {
  std::vector<double> lengths;
  double total = 0.0;

  /// Dash entries (dashes and gaps) the pattern lays along `length`.
  [[nodiscard]] double entries(double length) const {
    return length / total * static_cast<double>(lengths.size());
  }
};

/// More dash entries than this along one path draw it solid: a tiny pattern on a long path would
/// otherwise build an outline without bound.
inline constexpr double k_max_dashes = 1 << 20;

/// None for a pattern that draws solid: empty, a length negative or not finite, or no positive sum.
[[nodiscard]] std::optional<DashPattern> usable_pattern(std::span<const double> pattern);

}  // namespace vt::geom
