#pragma once
// The status bar along the window's bottom (zoom menu, page navigation with the page box, the
// preflight indicator and menu, the status line) and the document tabs above the canvas. Both read
// everything afresh each frame.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app-ui/chrome/status_bar_model.h"
#include "ui/toolkit.h"

namespace vt::app_ui {
class AppCore;
}

namespace vt::app_ui::chrome {


/// Draws the bar at the bottom of `area` and takes its 17 points off it; `preflight` is asked only
/// while a document is open.
void status_bar(AppCore& app, ui::Area& area, const std::function<std::size_t()>& preflight);
/// Draws the tab strip at the top of `area`, takes its 28 points off it and acts on its clicks.
void doc_tabs(AppCore& app, ui::Area& area);
/// A tab where the last pass drew it, for the control channel's inspection.
struct ShownTab {
  std::string title;
  ui::Rect rect;
  ui::Rect close;
  bool active = false;
};
[[nodiscard]] std::vector<ShownTab> shown_tabs(ui::Context& ctx);
/// The bar's rectangle and, with a document, its zoom button's and page box's texts.
struct ShownStatus {
  ui::Rect rect;
  std::string zoom;
  std::string page;
};
[[nodiscard]] std::optional<ShownStatus> shown_status(ui::Context& ctx);
/// Opens the Preflight panel unless it is already the open flyout; a failure goes to the status line.
void show_preflight(AppCore& app);

}  // namespace vt::app_ui::chrome
