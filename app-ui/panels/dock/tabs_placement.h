#pragma once
// What the floating Tabs panel keeps between frames, in the toolkit's memory under one key: the
// stop its controls act on, the alignment new stops get, the zoom its ruler is held at, and where
// its window is to go, which the docking takes once and clears.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "ui/memory.h"

namespace vt::app_ui::dock {

struct TabsPlacement {
  float x = 0.0f, y = 0.0f, width = 0.0f;
  friend bool operator==(const TabsPlacement&, const TabsPlacement&) = default;
};

struct TabsPanelState {
  std::optional<std::size_t> selected;
  std::uint8_t new_align = 0;
  std::optional<TabsPlacement> placement;
  std::optional<float> zoom_lock;
  /// The window's height when the placement last looked, and how many frames it has kept changing.
  std::optional<float> last_height;
  std::uint8_t unsettled = 0;
  /// How far right of its window's left edge the ruler's zero was last drawn; none before.
  std::optional<float> zero_offset;
};

[[nodiscard]] inline ui::MemoryId tabs_state_key() noexcept { return ui::MemoryId::of("tabs_panel_state"); }

}  // namespace vt::app_ui::dock
