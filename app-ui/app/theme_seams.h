#pragma once
// The interface fonts' seams, filled where the program builds the main-window object: the theme
// sits in the kit, below the object whose seams these are.

namespace vt::app_ui {
struct AppSeams;
}

namespace vt::app_ui::theme {

/// Fills the main-window object's font seams with the process's installer: the program's, not the
/// headless tests' (whose frames would otherwise wait on a scan of the machine's fonts).
void connect(AppSeams& seams);

}  // namespace vt::app_ui::theme
