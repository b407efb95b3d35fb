#pragma once
// The standalone Paragraph Rules dialog's place in the dialog host: its body is drawn by the
// panels' library (it places swatch menus), which hands it over at start-up; until then the
// dialog shows the host's line for a body not built.

#include "app-ui/dialogs/bodies.h"
#include "app-ui/dialogs/dialog.h"
#include "ui/toolkit.h"

namespace vt::app_ui::dialogs::style {

inline constexpr std::string_view k_rules_dialog = "paragraphRules";

using RulesBody = void (*)(AppCore&, ui::Context&, Dialog&);
void set_rules_body(RulesBody body);
void add_rules_dialog(BodyTable& table);

}  // namespace vt::app_ui::dialogs::style
