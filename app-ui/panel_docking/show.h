#pragma once
// The panels around the canvas, once a frame: the stored layout is checked (one the panel docking
// cannot use is logged and removed, and the default takes its place), the surface draws the
// current layout with the host's style and `PanelContent`, and the layout edits it reports are
// applied to the stored layout after it returns, so the next frame draws them.

#include <memory>

#include "app-ui/app/seams.h"
#include "app-ui/panel_docking/content.h"

namespace vt::app_ui::panel_docking {

/// The dock area's id, made from "vellumtrove-panel-docking"; every memory key of the surface
/// hangs under it.
[[nodiscard]] ui::WidgetId area_id() noexcept;
/// The surface's style from the toolkit's look and the current theme's tokens, right to left for
/// such languages, with the host's texts translated into `language`.
[[nodiscard]] ui::docking::DockStyle host_style(ui::Context& ctx, std::string_view language);
/// Removes a stored layout `valid` rejects (or that does not read), logging its JSON first so it
/// can be recovered by hand, and says so in the status line; true when it removed one.
bool repair(VellumtroveApp& app);
/// One frame of the docking in `area`.
void show(VellumtroveApp& app, const dock::BodyTable& bodies, ui::Area& area);
/// Fills the frame's docking and float-only window seams over `bodies`.
void connect(AppSeams& seams, std::shared_ptr<const dock::BodyTable> bodies);

}  // namespace vt::app_ui::panel_docking
