#pragma once
// A number field that also leaves its rectangle under its accessible name and, for scripts'
// "ui.inspect", under its field id, so tests find it as they find buttons.

#include <optional>
#include <string_view>

#include "app-ui/kit/widgets/num_field.h"
#include "ui/toolkit.h"

namespace vt::app_ui::panels {

/// Shows `field` (named `name`, `width` wide) at the layout's cursor: the value entered, if any.
std::optional<double> named_field(ui::Context& ctx, const widgets::NumField& field, std::string_view name,
                                  float width);

}  // namespace vt::app_ui::panels
