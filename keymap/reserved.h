#pragma once
// The chords a platform keeps for itself: the system chords that no binding from stored data may
// take (the keymap checks overrides against them, not the catalogue's defaults), and the
// text-editing chords that a focused text field keeps while the user types.

#include <span>

#include "keymap/chord.h"

namespace vt::keymap::reserved {

/// The reserved system chords of the platform, in table order: 4 on Mac, 6 on Windows, 16 on Linux.
[[nodiscard]] std::span<const Chord> system(Platform platform);
/// The text-editing chords of the platform, folded (Cmd is the primary modifier on Windows and
/// Linux): 29 on Mac, 18 on Windows and Linux. Cut, copy and paste are not among them.
[[nodiscard]] std::span<const Chord> text_editing(Platform platform);

}  // namespace vt::keymap::reserved
