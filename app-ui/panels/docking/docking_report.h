#pragma once
// What the control channel sees of the docking: the layout, the panel references and the regions
// the dock drew last frame by name, and a way to close the panel last worked with.

#include <expected>
#include <string>

#include "base/json_fwd.h"
#include "ui/toolkit.h"

namespace vt::app_ui {
class AppCore;
}

namespace vt::app_ui::panel_docking {

/// The docking state as one object; reads only, the regions from the record of the last frame.
[[nodiscard]] base::json::Value inspect(const AppCore& app, ui::Context& ctx);
/// Closes the current panel through the docking commands and forgets "openPanel"; a failed close
/// changes nothing.
[[nodiscard]] std::expected<void, std::string> close_visible(AppCore& app);

}  // namespace vt::app_ui::panel_docking
