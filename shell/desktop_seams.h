#pragma once
// The main-window object's seams as the desktop program connects them (every interface part, the
// panels' bodies and their docking), for the program and for benchmarks of its window.

#include "app-ui/app/seams.h"

namespace vt::shell {

/// Also fills the process-wide tables the dialogs' sections and the panels draw from.
[[nodiscard]] app_ui::AppSeams desktop_seams();

}  // namespace vt::shell
