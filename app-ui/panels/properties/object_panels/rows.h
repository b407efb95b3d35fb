#pragma once
// The small pieces the docked object panels share: a selectable text row published for scripts
// under its text, a caption cell of a fixed width, and a number field recorded for scripts.

#include <string_view>

#include <optional>

#include "app-ui/kit/widgets/num_field.h"
#include "ui/toolkit.h"

namespace vt::app_ui::panels::properties::object_panels {

/// A selectable label showing `text` (given translated) as plain text, published under it with
/// its selected state; true when clicked, selected or not. `index` keeps equal texts apart.
bool choice(ui::Context& ctx, int index, std::string_view text, bool selected, float width = 0.0f);
/// The caption `text` (given translated) in a cell `w` wide, 21 high, with the layout left on the
/// same line after it.
void caption_cell(ui::Context& ctx, std::string_view text, float w);

/// The one label a panel with nothing to show draws (given translated), published under its text.
void notice(ui::Context& ctx, std::string_view text);

/// Shows the field at the layout's cursor and records it where scripts find the panel's fields,
/// under its id: the value committed, if any.
std::optional<double> field(ui::Context& ctx, const widgets::NumField& f, float width);

}  // namespace vt::app_ui::panels::properties::object_panels
