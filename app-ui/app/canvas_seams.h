#pragma once
// The canvas view's seams, filled where the program builds the main-window object: the canvas sits
// below the object whose seams these are.

namespace vt::app_ui {
struct AppSeams;
}

namespace vt::app_ui::canvas::view {

/// The main-window object's view seams filled with the canvas view's operations.
void connect(AppSeams& seams);

}  // namespace vt::app_ui::canvas::view
