#pragma once
// The docked Align panel: six align buttons and two distribute buttons on the selection. It sends
// no "to", so what the items align to is the command's default (the key object while one is set),
// and it reads nothing of the document.

#include <span>
#include <string_view>

#include "ui/toolkit.h"

namespace vt::app_ui {
class AppCore;
}

namespace vt::app_ui::panels::properties::object_panels {

struct DistributeButton {
  std::string_view axis, icon, tip;
};
/// Horizontal, vertical.
[[nodiscard]] std::span<const DistributeButton> distribute_buttons() noexcept;

/// The body of the panel "align".
void align_panel(AppCore& app, ui::Area& area);

}  // namespace vt::app_ui::panels::properties::object_panels
