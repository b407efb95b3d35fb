#pragma once
// The IDML names of a frame's four corners ("TopLeft" …), by where each anchor of a four-anchor
// path lies, so that import and export put a corner's options under the same name.

#include <array>
#include <string_view>

#include "geom/path.h"

namespace vt::idml {

/// For anchors 0 to 3: clockwise from "TopLeft", unless the path is one sub-path of four anchors
/// lying in four different quadrants of its bounds, which then name them.
[[nodiscard]] std::array<std::string_view, 4> corner_names(const geom::PathData& path);

}  // namespace vt::idml
