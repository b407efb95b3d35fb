#pragma once
// While the dialog records a shortcut, the key presses of a frame become chords and do nothing
// else: no text reaches a field, no menu shortcut fires, Tab and Escape move no focus. `take` works
// on the frame's raw input before the toolkit sees it, so the widgets of that frame never get the
// keys at all (which is also what keeps the focus where it is).

#include <vector>

#include "keymap/chord.h"
#include "ui/toolkit.h"

namespace vt::keymap::ui::capture {

/// Removes the key, text, input-method and clipboard events of `raw` and returns the chords they
/// make, in event order; other events stay, in their order. `held` is the modifier state of the
/// frame, which the clipboard events carry none of. A clipboard event that repeats the key press
/// before it (Ctrl+C, then the Copy the platform layer makes of it) gives no second chord.
[[nodiscard]] std::vector<Chord> take(vt::ui::RawInput& raw, Platform platform, vt::ui::Modifiers held);

}  // namespace vt::keymap::ui::capture
