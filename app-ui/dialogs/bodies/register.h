#pragma once
// The host's own bodies of placing files, of the small object and settings dialogs, and of the
// workspace and menu dialogs, each filled into the body table by its file.

#include "app-ui/dialogs/bodies.h"
#include "app-ui/dialogs/confirm.h"

namespace vt::app_ui::dialogs {

/// "frameSize", "polygonSettings", "fittingOptions", "qrCode", "insertTable", "goToPage",
/// "colorSettings".
void add_settings_bodies(BodyTable& table);
/// "pdfImport", "importOptions", "layerOptions" (the layers of a placed PDF).
void add_place_import_bodies(BodyTable& table);
/// "newWorkspace" and "menus".
void add_workspace_menu_bodies(BodyTable& table);
/// "menus" applies each change at once, so OK only closes it.
void add_workspace_menu_confirms(ConfirmTable& table);

}  // namespace vt::app_ui::dialogs
