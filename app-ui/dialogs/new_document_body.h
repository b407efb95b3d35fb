#pragma once
// A plain body for the New Document dialog: its fields as labelled rows, so that documents can be
// set up and created from the window before the dialog's full layout lands.

#include "app-ui/dialogs/bodies.h"
#include "ui/toolkit.h"

namespace vt::app_ui::dialogs {

void new_document_body(VellumtroveApp& app, ui::Context& ctx, Dialog& d, BodyArea area, Action& action);
/// Registers the body under "newDocument".
void add_new_document_body(BodyTable& table);

}  // namespace vt::app_ui::dialogs
