/*
 * Plugs the canvas into the function slots of `AppSeams`, through which the main-window object
 * draws, zooms, changes page and asks for the current spread. The lambdas mostly forward to canvas
 * functions, turning view types into JSON where the slot wants it. The frame's `connect` also runs
 * the one for separations, while the view's `connect` has to be called separately. A paste chord
 * from the menu is handled here too, through the menu's own lookup, enabled state and activation.
 */
#include "app-ui/app/canvas_seams.h"

#include <imgui.h>

#include "app-ui/app/app.h"
#include "app-ui/canvas/frame.h"
#include "app-ui/canvas/ime.h"
#include "app-ui/canvas/separations.h"
#include "app-ui/canvas/view.h"
#include "app-ui/commands/menus/invoke.h"
#include "app-ui/commands/menus/keys.h"
#include "app-ui/commands/menus/state.h"
#include "base/json.h"
#include "ui/painter.h"
#include "ui/response.h"

namespace vt::app_ui {

// A chord that names a paste command counts as taken even when that command is disabled, so true
// means recognised, not pasted.
bool VellumtroveApp::paste_by_menu_chord(const ui::Modifiers& chord) {
  const std::optional<std::string_view> id = menus::keys::paste_chord_command(*this, chord);
  if (!id) return false;
  if (menus::entry_state::enabled(*this, *id)) menus::invoke::activate(*this, *id, base::json::Value::object());
  return true;
}

}  // namespace vt::app_ui

namespace vt::app_ui::canvas {

void connect(AppSeams& seams) {
  seams.fill_rect = [](VellumtroveApp&, ui::Context& ctx, ui::Rect r, ui::Premul colour) {
    // Outside a pass ImGui has no current window to draw into, so `GetWindowDrawList` must not be
    // reached and nothing is painted.
    if (!ui::in_pass(ctx)) return;
    ui::DrawListTarget target(*ImGui::GetWindowDrawList(), *ImGui::GetFont());
    ui::Painter(target, ctx.viewport().pixels_per_point, r).fill_rect(r, colour);
  };
  seams.canvas_begin_frame = [](VellumtroveApp& app, ui::Context& ctx) { input::begin_frame(app, ctx); };
  // The canvas area's own decisions (panes, split, tabs) call this once per pane.
  seams.canvas_show = [](VellumtroveApp& app, ui::Area& area) { canvas::show(app, area); };
  separations::connect(seams);
  canvas::fill_layers(seams.canvas);
  seams.ime_observe = [](VellumtroveApp& app, ui::Area& area) { ime::ime_observe(app, area.context); };
}

}  // namespace vt::app_ui::canvas

namespace vt::app_ui::canvas::separations {

void connect(AppSeams& seams) {
  Seams preview;
  // The argument type picks the overload for the preview's own `Seams`, so this does not call
  // itself.
  separations::connect(preview);
  // A slot the preview left empty is skipped here and below, because assigning it would replace
  // the default with an empty function.
  if (preview.layer) seams.canvas.separations = std::move(preview.layer);
  if (preview.sheet) seams.separations_sheet = [sheet = std::move(preview.sheet)](VellumtroveApp& app) { return sheet(app); };
  if (preview.inspect)
    seams.separations_inspect = [inspect = std::move(preview.inspect)](const VellumtroveApp& app) { return inspect(app); };
}

}  // namespace vt::app_ui::canvas::separations

namespace vt::app_ui::canvas::view {

void connect(AppSeams& s) {
  s.set_zoom = [](VellumtroveApp& app, double zoom) { set_zoom(app, zoom); };
  s.zoom_at = [](VellumtroveApp& app, ui::Vec2 at, double factor) { zoom_at(app, at.x, at.y, factor); };
  s.fit = [](VellumtroveApp& app, ui::Rect area, std::string_view what) { fit(app, area, what); };
  s.current_slot = [](const VellumtroveApp& app, const engine::CanvasLayout& layout) { return current_slot(app, layout); };
  s.current_spread = [](const VellumtroveApp& app) -> std::optional<base::json::Value> {
    const auto spread = current_spread(app);
    if (!spread) return std::nullopt;
    return base::json::to_value(*spread);
  };
  // The pair holds the spread, then the centre as a two-number array, x before y; paste puts them
  // in `spread` and `at`.
  s.view_centre = [](const VellumtroveApp& app) -> std::optional<std::pair<base::json::Value, base::json::Value>> {
    const auto at = view_centre(app);
    if (!at) return std::nullopt;
    return std::pair(base::json::to_value(at->spread), base::json::Value::array({at->at.x, at->at.y}));
  };
  s.current_page = [](const VellumtroveApp& app) { return current_page(app); };
  s.go_to_page = [](VellumtroveApp& app, std::size_t page) { go_to_page(app, page); };
  s.step_spread = [](VellumtroveApp& app, std::int64_t delta) { step_spread(app, delta); };
  s.go_through_history = [](VellumtroveApp& app, int direction) { go_through_history(app, direction); };
  s.page_in_view = [](const VellumtroveApp& app) { return page_in_view(app); };
  s.apply_view_request = [](VellumtroveApp& app, const base::json::Value& request) { apply_view_request(app, request); };
  // Order matters: with `entry` on page 2 and `now` on page 7 the calls are leave 2, visit 7,
  // visit 2, so the entry spot is the last one visited.
  s.record_presentation_return = [](canvas::PageHistory& h, const PageSpot& entry, const PageSpot& now) {
    h.leave(entry.page, entry.offset[0], entry.offset[1]);
    h.visit(now.page, now.offset[0], now.offset[1]);
    h.visit(entry.page, entry.offset[0], entry.offset[1]);
  };
}
}  // namespace vt::app_ui::canvas::view
