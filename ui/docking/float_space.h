#pragma once
// What the docking surface knows of floating windows that the docking commands read: the content
// size panels had as floating windows, per unit, the area windows are placed in, and whether edge
// docking skips the narrowing test. A plain record; the surface fills it and owns its operations.

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/docking/model.h"

namespace vt::ui::docking {

struct FloatSpace {
  using Sizes = std::vector<std::pair<PanelId, Extent>>;
  Sizes panel_sizes;
  Sizes group_sizes;
  Sizes column_sizes;
  /// The float area by its corners.
  float left = 0.0f;
  float top = 0.0f;
  float right = 0.0f;
  float bottom = 0.0f;
  bool skip_narrowing = false;
};

}  // namespace vt::ui::docking
