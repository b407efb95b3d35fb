#pragma once
// The About window's seam, filled where the program builds the main-window object: the window sits
// in the dialogs layer, below the object whose seam this is.

namespace vt::app_ui {
struct AppSeams;
}

namespace vt::app_ui::about {

/// Fills the `about` seam.
void connect(AppSeams& seams);

}  // namespace vt::app_ui::about
