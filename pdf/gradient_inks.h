#pragma once
// Gradient stops as printing inks: a stop is either process inks (C, M, Y, K) or one spot ink at a
// tint. The export writes a gradient whose stops are inks as a shading in those inks
// (`Exporter::stop_ink`, `Exporter::unshaded`); here is what needs no export state.

#include <array>
#include <optional>
#include <string>
#include <variant>

#include "color/color.h"

namespace vt::pdf::gradient_inks {

struct Process {
  /// C, M, Y, K, each 0..1.
  std::array<float, 4> cmyk{};
  friend bool operator==(const Process&, const Process&) = default;
};
struct Spot {
  /// The ink's swatch.
  std::string name;
  /// The swatch's colour, the ink's alternate.
  color::Color color;
  /// 0..1.
  float tint = 1;
  friend bool operator==(const Spot&, const Spot&) = default;
};
using Ink = std::variant<Process, Spot>;

/// CMYK: its components; grey: black alone; each held to 0..1, a value that is not a finite
/// number giving 0. None for RGB, which has no inks.
[[nodiscard]] std::optional<Process> process_inks(const color::Color& color);

}  // namespace vt::pdf::gradient_inks
