#pragma once
// Where the menus join the window: the quick-apply palette each frame; the canvas's context menu
// in a popup at the click. The menu bar is drawn by the app bar (chrome).

namespace vt::app_ui {
struct AppSeams;
}

namespace vt::app_ui::menus {

/// Fills the seams named above.
void connect(AppSeams& seams);

}  // namespace vt::app_ui::menus
