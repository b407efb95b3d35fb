#pragma once
// The seams of the modal dialog frame and the Story editor, filled where the program builds the
// main-window object: both windows sit in the dialogs layer, below the object whose seams these are.

namespace vt::app_ui {
struct AppSeams;
}

namespace vt::app_ui::dialogs {

/// Fills the main window's modal-dialog seam with the dialog frame's `show`.
void connect(AppSeams& seams);

}  // namespace vt::app_ui::dialogs

namespace vt::app_ui::story_editor {

/// Fills the `story_editor` seam with the editor's `show`.
void connect(AppSeams& seams);

}  // namespace vt::app_ui::story_editor
