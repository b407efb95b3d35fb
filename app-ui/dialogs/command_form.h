#pragma once
// The form a dialog "cmd:" followed by a command id shows when the command has no dialog of its
// own: one row per parameter its one-line parameter text declares, a check box for a flag, a combo
// box for a closed list of words and a text field for the rest. The text is the one the control
// channel checks parameter names against; this reader keeps to the narrower grammar of the form
// (quotation marks are not special, each item is one name) and takes nothing it cannot read.

#include <string>
#include <string_view>
#include <vector>

#include "app-ui/dialogs/dialog.h"
#include "app-ui/kit/dialog/command_fields.h"
#include "ui/toolkit.h"

namespace vt::app_ui {
class AppCore;
}

namespace vt::app_ui::dialogs {

/// Text fields of the form are this many points wide.
inline constexpr float k_form_field_width = 240.0f;

/// Draws the form of the open "cmd:" dialog `d`.
void command_form(AppCore& app, ui::Context& ctx, Dialog& d);

}  // namespace vt::app_ui::dialogs
