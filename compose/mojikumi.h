#pragma once
// Japanese character spacing at line edges, as the line breaker asks for it. Until the spacing
// rules are built the glyphs carry no line-edge elasticity, so both answer (0, 0).

#include "compose/shape.h"

namespace vt::compose::mojikumi {

/// Stretch and shrink a glyph gains at a line edge.
struct EdgeElastic {
  double stretch = 0;
  double shrink = 0;
  friend bool operator==(const EdgeElastic&, const EdgeElastic&) = default;
};

/// At a line start: (0, 0) for now.
[[nodiscard]] inline EdgeElastic start_elastic(const shape::Glyph&, bool /*justified*/, bool /*may_shrink*/) {
  return {};
}
/// At a line end, replacing the glyph's inter-cluster elasticity: (0, 0) for now.
[[nodiscard]] inline EdgeElastic end_elastic(const shape::Glyph&, bool /*justified*/, bool /*may_shrink*/) {
  return {};
}

}  // namespace vt::compose::mojikumi
