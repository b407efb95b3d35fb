#pragma once
// The canvas's seams, filled where the program builds the main-window object: the canvas sits
// below the object whose seams these are.

namespace vt::app_ui {
struct AppSeams;
}

namespace vt::app_ui::canvas {

/// The frame's seams: the canvas's start of frame, the active pane's canvas in an area, the input
/// method's observation, the separations preview and the canvas's own layers (`fill_layers`).
void connect(AppSeams& seams);

}  // namespace vt::app_ui::canvas

namespace vt::app_ui::canvas::separations {

/// The preview's seams: its canvas layer, the current spread's sheet and the control channel's
/// description; where the preview is not built the seams keep their defaults.
void connect(AppSeams& seams);

}  // namespace vt::app_ui::canvas::separations

namespace vt::app_ui::canvas::view {

/// The main-window object's view seams filled with the canvas view's operations.
void connect(AppSeams& seams);

}  // namespace vt::app_ui::canvas::view
