#pragma once
// The dialogs that menu commands and panels open by themselves, for the main window to install.

#include "app-ui/commands/menus/openers.h"

namespace vt::app_ui::dialogs {

[[nodiscard]] const menus::openers::Openers& menu_openers() noexcept;

}  // namespace vt::app_ui::dialogs
