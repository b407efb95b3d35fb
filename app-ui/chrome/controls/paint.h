#pragma once
// What the property sections and the bars that reuse their controls draw with: a painter over the
// current toolkit window, an accent icon, a number field placed on the sections' grid, and vertical
// space.

#include <functional>
#include <optional>
#include <string_view>

#include "app-ui/kit/widgets/num_field.h"
#include "ui/painter.h"
#include "ui/toolkit.h"

namespace vt::app_ui::panels::properties {

/// Paints into the toolkit's current window; nothing outside a pass.
void paint_here(ui::Context& ui, const std::function<void(ui::Painter&)>& paint);
/// The icon in the accent colour at `r`; a non-empty `hover` shows as its tip.
void accent_icon(ui::Context& ui, ui::Rect r, std::string_view icon, std::string_view hover = {});
/// Shows the number field in a child area at `r` (`place`) and records it under `id` where scripts
/// find the panel's fields: the value entered, if any.
std::optional<double> place_field(ui::Context& ui, ui::Rect r, std::string_view id, const widgets::NumField& field);
/// Moves the layout's cursor down by `h` points, beside the item spacing.
void space(float h);

}  // namespace vt::app_ui::panels::properties
