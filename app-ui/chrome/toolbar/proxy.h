#pragma once
// The lower part of the tools panel: the fill and stroke proxy (two overlapping squares, the one in
// front taking colour edits), the default and swap buttons, the formatting-affects toggles, the
// apply buttons, the View Options menu and the screen-mode buttons; and the six colour commands
// behind them. The commands take their target from the selection and the interface state only, so
// the menus, the shortcuts and the control channel reach the same result without the panel.

#include <expected>
#include <string>

#include "base/json.h"
#include "ui/toolkit.h"

namespace vt::app_ui {
class AppCore;
}  // namespace vt::app_ui

namespace vt::app_ui::toolbar {

/// Draws the proxy and its rows into the current window at `area`'s cursor, `columns` (1 or 2)
/// and `panel_width` (40 or 68) as the tools panel laid itself out.
void fill_stroke_proxy(AppCore& app, ui::Area& area, int columns, float panel_width);

using Outcome = std::expected<base::json::Value, std::string>;

/// "[None]" on the front paint (fill, or stroke when the stroke is in front).
Outcome apply_none(AppCore& app);
/// The last colour applied while the active document still has it, else "[Black]".
Outcome apply_color(AppCore& app);
/// The last gradient while it resolves, else the document's first gradient swatch, else (objects
/// only) a new white-to-black gradient, whose swatch is remembered.
Outcome apply_gradient(AppCore& app);
Outcome swap_fill_stroke(AppCore& app);
/// Black fill and no stroke on text; "object.defaultFillStroke" on objects.
Outcome default_fill_stroke(AppCore& app);
/// Inverts which paint is in front; {"strokeFront": the new value}.
Outcome toggle_fill_stroke(AppCore& app);


}  // namespace vt::app_ui::toolbar
