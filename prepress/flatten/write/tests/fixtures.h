#pragma once
// What the writer's tests build pages from: a conversion that converts nothing (spots carry their
// CMYK) and a set of numbered spots.

#include <array>
#include <optional>
#include <string>

#include "prepress/ink.h"

namespace vt::prepress::flatten::write::testing {

struct NoConversion final : CmykConversion {
  std::optional<std::array<float, 4>> from_pcs_xyz(const std::array<float, 3>&) const override { return std::nullopt; }
};

/// The process inks and `n` spots "Spot 0" … over distinct CMYK equivalents.
inline InkSet spots(int n) {
  InkSet inks;
  for (int i = 0; i < n; ++i) inks.add(Spot{"Spot " + std::to_string(i), CmykSpot{{0.1f * float(i % 10), 0.5f, 0, 0}}});
  return inks;
}

}  // namespace vt::prepress::flatten::write::testing
