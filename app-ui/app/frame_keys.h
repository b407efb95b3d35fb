#pragma once
// The main window's own key routing: each frame's key presses taken and run as shortcuts
// (commands/menus/keys.h says what they stand for).
//
// The frame's presses are taken in the toolkit's input phase (ui/input_phase.h), before the
// toolkit reads them, so that a press a shortcut consumed never reaches a focused field; the quiet
// rules read what the last pass left. The taken keys run when the frame's layout asks
// (`shortcuts`). A toolkit that ran no input phase this frame gets both steps there. Injected key
// events come through the frame's events and go the same way.

#include <vector>

#include "ui/input_phase.h"
#include "ui/toolkit.h"

namespace vt::app_ui {
class VellumtroveApp;
struct AppSeams;
}  // namespace vt::app_ui

namespace vt::app_ui::menus::keys {

/// The frame's shortcuts: the keys the input phase took run now; without an input phase this
/// frame, the keys are taken from the frame's events and run here.
void shortcuts(VellumtroveApp& app, ui::Context& ctx);
/// The input phase's part: unless shortcuts are quiet, takes the frame's keys for `shortcuts`.
void take_frame_keys(VellumtroveApp& app, ui::Context& ctx, ui::InputLock& lock);
/// Key presses forwarded from a floating panel window, on a copy of the frame's input holding
/// them; what no shortcut consumed goes on to the canvas (`canvas::input::forwarded_keys`).
void forwarded_shortcuts(VellumtroveApp& app, ui::Context& ctx, std::vector<ui::InputEvent> events,
                         ui::Modifiers modifiers);

/// Fills the `shortcuts` seam.
void connect(AppSeams& seams);

}  // namespace vt::app_ui::menus::keys
