#pragma once
// The dialogs that menu commands and panels open by themselves, for the main window to install.

#include "app-ui/commands/menus/openers.h"
#include "app-ui/panels/dialog_openers.h"

namespace vt::app_ui::dialogs {

[[nodiscard]] const menus::openers::Openers& menu_openers() noexcept;
/// The dialogs the panels open.
[[nodiscard]] const panels::openers::Openers& panel_openers() noexcept;

}  // namespace vt::app_ui::dialogs
