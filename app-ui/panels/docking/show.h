#pragma once
// The panels around the canvas, once a frame: the stored layout is checked (one the panel docking
// cannot use is logged and removed, and the default takes its place), the surface draws the
// current layout with the host's style and `PanelContent`, and the layout edits it reports are
// applied to the stored layout after it returns, so the next frame draws them.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_fwd.h"

#include "app-ui/panels/docking/content.h"

namespace vt::app_ui {
class AppCore;
}

namespace vt::app_ui::panel_docking {

/// The dock area's id, made from "vellumtrove-panel-docking"; every memory key of the surface
/// hangs under it.
[[nodiscard]] ui::WidgetId area_id() noexcept;
/// The surface's style from the toolkit's look and the current theme's tokens, right to left for
/// such languages, with the host's texts translated into `language`.
[[nodiscard]] ui::docking::DockStyle host_style(ui::Context& ctx, std::string_view language);
/// Removes a stored layout `valid` rejects (or that does not read), logging its JSON first so it
/// can be recovered by hand, and says so in the status line; true when it removed one.
bool repair(AppCore& app);
/// Forgets the focused, current, raised and flyout panels, in that order, leaving the layout
/// alone; the workspace commands call it when they replace the workspace.
void forget_panels(AppCore& app);
/// The panel is the remembered flyout and still sits in a dock column collapsed to icons.
[[nodiscard]] bool flyout_open(const AppCore& app, std::string_view panel);
/// The panel is placed and visible in the current layout, or open as the flyout.
[[nodiscard]] bool showing(const AppCore& app, std::string_view panel);
/// Closes the icon column's flyout (in the surface too while a frame runs) and answers as a
/// committed transaction does, with no closed panels.
[[nodiscard]] base::json::Value close_flyout(AppCore& app);
/// Cancels any running docking drag of the main dock area.
void cancel_gesture(ui::Context& ctx);
/// The desktop viewports of `layout`'s floating windows, in layout order: none while the toolkit
/// draws every viewport inside the main window.
[[nodiscard]] std::vector<std::string> native_viewports(const ui::docking::Layout& layout, bool embedded);
/// Those of the current layout, for the canvas's test of the pointer over a panel window.
[[nodiscard]] std::vector<std::string> native_viewports(const AppCore& app, ui::Context& ctx);
/// A dialog, the quick-apply palette or the About window is open: the surface takes no input.
[[nodiscard]] bool input_modal(const AppCore& app);
/// Where the surface may not take pointer input: all of `content` while `modal` or a popup menu is
/// open, else the story editor's window while it shows (all of `content` before it has one), else
/// nowhere.
[[nodiscard]] std::vector<ui::Rect> blocked_rects(const AppCore& app, ui::Rect content, bool modal);
/// The toolkit's content rectangle, below an app bar in the title-bar area.
[[nodiscard]] ui::Rect content_rect(const AppCore& app, ui::Context& ctx);
/// What the host makes of the surface's report after it returns: its events, the focus, its
/// error, each action run as "window.panel.layout" (a failure goes to the status line and the rest
/// still run), the focus kept through them, the dropped files opened and forwarded keys dispatched.
void take_output(AppCore& app, ui::Context& ctx, ui::docking::DockOutput out);
/// One frame of the docking in `area`.
void show(AppCore& app, const dock::BodyTable& bodies, ui::Area& area);

}  // namespace vt::app_ui::panel_docking
