#pragma once
// The strip across the top of the main window: the Home button, the in-window menus, the centred
// title, Share, the workspace switcher and the command search; without a system frame also the
// caption buttons, the window's drag area and, drawn last in the frame, its resize zones.
//
// The right-hand controls are sized from the width they measured in an earlier frame ("tools_width"
// in the per-widget memory), so a steady bar never lays a frame out twice; when that width changes
// the pass is thrown away and laid out again once.

#include <cstdint>

#include <memory>

#include "app-ui/chrome/app_bar_model.h"
#include "app-ui/chrome/recent_checks.h"
#include "app-ui/chrome/status_bar.h"
#include "ui/memory.h"
#include "ui/toolkit.h"

namespace vt::app_ui {
class AppCore;
}  // namespace vt::app_ui

namespace vt::app_ui::chrome {

/// The main window's arrangement as the object holds it. No platform this builds for draws its own
/// title-bar buttons inside the content area, so `native_title_buttons` is false.
[[nodiscard]] Arrangement arrangement_of(const AppCore& app) noexcept;

/// Draws the bar for this frame at the top of `area` and takes its band off it.
void app_bar(AppCore& app, ui::Area& area);
/// The same for a given arrangement.
void app_bar(AppCore& app, ui::Area& area, Arrangement arrangement);
/// The three caption buttons at the right of `area` (custom frame only).
void caption_buttons(AppCore& app, ui::Context& ctx, ui::Rect area);
/// The eight resize zones along the window's edges (custom frame only), above everything else.
void resize_borders(AppCore& app, ui::Area& area);

/// The remembered width of the right-hand controls, 0 when absent.
[[nodiscard]] float remembered_tools_width(ui::Context& ctx);
/// How many passes the bar asked to lay out again since the context began.
[[nodiscard]] std::uint64_t discards_asked(ui::Context& ctx);


}  // namespace vt::app_ui::chrome
