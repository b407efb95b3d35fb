/*
 * Fills two seams of the main window with small functions that pass the application and the area's
 * context on to a window's `show`. They capture nothing, so they need no owner.
 */
#include "app-ui/app/dialog_seams.h"

#include "app-ui/app/app.h"
#include "app-ui/dialogs/frame.h"
#include "app-ui/dialogs/story_editor/story_editor.h"

namespace vt::app_ui::dialogs {

void connect(AppSeams& seams) {
  seams.modal_dialog = [](VellumtroveApp& app, ui::Area& area) { show(app, area.context); };
}

}  // namespace vt::app_ui::dialogs

namespace vt::app_ui::story_editor {

void connect(AppSeams& seams) {
  seams.story_editor = [](VellumtroveApp& app, ui::Area& area) { show(app, area.context); };
}

}  // namespace vt::app_ui::story_editor
