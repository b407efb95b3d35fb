#pragma once
// The Cell Options body, built with the panels' library: the edge proxy, the stroke rows and the
// swatch picker are the Stroke panel's and the swatch lists' own blocks.

#include "app-ui/dialogs/dialog.h"
#include "ui/toolkit.h"

namespace vt::app_ui::dialogs {

/// One frame: the edge proxy (a change reads the stroke of the new edges), the stroke rows
/// (disabled with no edge chosen) and the fill's swatch and tint.
void cell_options(AppCore& app, ui::Context& ctx, Dialog& d);
/// Makes `cell_options` the dialog's body (`set_cell_options_body`).
void connect_cell_options();

}  // namespace vt::app_ui::dialogs
