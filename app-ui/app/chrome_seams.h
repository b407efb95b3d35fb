#pragma once
// The chrome's seams, filled where the main-window object is whole: the app bar, the status bar and
// document tabs, the start screen, the control bar, the tools panel with the colour commands, and
// the canvas's task bar. The chrome's own functions take the core.

#include <cstddef>
#include <functional>
#include <memory>

#include "app-ui/chrome/recent_checks.h"

namespace vt::app_ui {
class VellumtroveApp;
struct AppSeams;
}  // namespace vt::app_ui

namespace vt::app_ui::chrome {

/// The active document's count of preflight errors; the panels above this library supply it.
using PreflightCount = std::function<std::size_t(VellumtroveApp&)>;
/// Fills the `app_bar`, `resize_borders`, `status_bar`, `doc_tabs` and `start_screen` seams: the
/// status bar counts preflight errors with `preflight` (none counted without it), and the start
/// screen checks recent files through `probe` (the disk without it) on a worker it starts when
/// first drawn.
void connect(AppSeams& seams, PreflightCount preflight = {}, std::shared_ptr<RecentProbe> probe = {});
/// Fills the `control_bar` seam.
void connect_control_bar(AppSeams& seams);

}  // namespace vt::app_ui::chrome

namespace vt::app_ui::taskbar {

/// Fills the canvas's task-bar seam.
void connect(AppSeams& seams);

}  // namespace vt::app_ui::taskbar

namespace vt::app_ui::toolbar {

/// Fills the tools panel's seam and the colour commands' seam.
void connect(AppSeams& seams);

}  // namespace vt::app_ui::toolbar
