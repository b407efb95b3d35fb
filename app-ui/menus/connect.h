#pragma once
// Where the menus join the window: until the app bar lands the menu bar alone is drawn at the
// window's top; the quick-apply palette each frame; the canvas's context menu in a popup at the
// click.

namespace vt::app_ui {
struct AppSeams;
}

namespace vt::app_ui::menus {

/// Fills the seams named above.
void connect(AppSeams& seams);

}  // namespace vt::app_ui::menus
