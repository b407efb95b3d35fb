/*
 * Gives the main-window object its small members, which mostly pass a call on to the code that
 * does the work: the canvas, the key map, the menus, the shortcuts dialog or a function held in
 * `seams`. Such a seam lets this object call code that is connected from outside, as the font
 * seams are. Several members test the seam first and fall back to an empty answer. The rest act on
 * the object's own state: the status line, the open dialog, the cached canvas pictures and the
 * stored views.
 */
#include <fmt/format.h>

#include "app-ui/app/app.h"
#include "app-ui/canvas/render.h"
#include "app-ui/canvas/view.h"
#include "app-ui/commands/keys/keys.h"
#include "app-ui/app/frame_keys.h"
#include "app-ui/commands/menus/state.h"
#include "app-ui/commands/menus/ui_commands.h"
#include "app-ui/dialogs/dialog.h"
#include "app-ui/dialogs/shortcuts/host.h"

namespace vt::app_ui {

void VellumtroveApp::status(std::string text) { state.status = std::move(text); }

void VellumtroveApp::status_error(std::string_view context, const StatusError& error) {
  // The error is either an engine error, reduced to its text, or a string used as it stands. Just
  // the context is translated, so the context "Save" with the detail "disk full" reads "Save: disk
  // full" where Save has no translation.
  const std::string detail = std::visit(
      [](const auto& e) -> std::string {
        if constexpr (std::is_same_v<std::decay_t<decltype(e)>, engine::EngineError>)
          return e.text();
        else
          return e;
      },
      error);
  state.status = fmt::format("{}: {}", tr(context), detail);
}

std::string VellumtroveApp::tr(std::string_view english) const { return seams.tr(state.language, english); }

std::optional<std::size_t> VellumtroveApp::current_page() const {
  // An unset seam reads the same as having no current page, so callers must handle nullopt.
  return seams.current_page ? seams.current_page(*this) : std::nullopt;
}

void VellumtroveApp::go_to_page(std::size_t page) {
  // With no seam set the request is dropped silently; show_page goes straight to the canvas view
  // instead.
  if (seams.go_to_page) seams.go_to_page(*this, page);
}

void VellumtroveApp::show_page(std::size_t page) { canvas::view::go_to_page(*this, page); }

bool VellumtroveApp::cjk_features() const { return seams.cjk_features ? seams.cjk_features(*this) : false; }

std::optional<std::size_t> VellumtroveApp::current_slot(const engine::CanvasLayout& layout) const {
  return seams.current_slot ? seams.current_slot(*this, layout) : std::nullopt;
}

void VellumtroveApp::open_dialog(std::string id, base::json::Value fields) {
  open_dialog(Dialog::make(std::move(id), std::move(fields), dialog_defaults()));
}

void VellumtroveApp::open_dialog(Dialog dialog) {
  // What the outgoing dialog changed on the way is undone first, as its Cancel would.
  if (this->dialog) dialogs::cancel(*this);
  // The new dialog arrives by value, so cancelling the old one cannot disturb it. The parameter
  // hides the member, hence `this->`.
  this->dialog = std::move(dialog);
}

std::optional<std::expected<base::json::Value, std::string>> VellumtroveApp::owned_confirm(const Dialog& d) {
  // The outer nullopt differs from an engaged result that holds an error string.
  return seams.owned_confirm ? seams.owned_confirm(*this, d) : std::nullopt;
}

void VellumtroveApp::drop_canvas_picture() { canvas_cache.shown.reset(); }

void VellumtroveApp::drop_canvas_pictures() {
  canvas_cache.shown.reset();
  // The parked cache keeps a picture of its own, which drop_canvas_picture leaves alone.
  if (parked_canvas_cache) parked_canvas_cache->first.shown.reset();
}

void VellumtroveApp::forget_view(std::uint64_t key) {
  views.erase(key);
  page_histories.erase(key);
}

void VellumtroveApp::reset_views() { views.clear(); }

std::shared_ptr<compose::cache::Cache> VellumtroveApp::composition_cache() {
  return canvas::render::composition_cache(*this);
}

std::optional<std::string> VellumtroveApp::shortcut_of(std::string_view command) const {
  return keys::shortcut(keymap, keys::CommandRef(std::string(command)));
}

void VellumtroveApp::forward_shortcuts(ui::Context& ctx, std::vector<ui::InputEvent> events, ui::Modifiers modifiers) {
  menus::keys::forwarded_shortcuts(*this, ctx, std::move(events), modifiers);
}

std::optional<std::string_view> VellumtroveApp::default_ui_shortcut(std::string_view id) const {
  // An undeclared id and a declared one without a shortcut both give nullopt. The current key map
  // is not consulted here, unlike in shortcut_of.
  const auto declared = menus::ui_commands::ui_label(id);
  return declared ? declared->shortcut : std::nullopt;
}

bool VellumtroveApp::menu_enabled(std::string_view id) const { return menus::entry_state::menu_enabled(*this, id); }

std::optional<bool> VellumtroveApp::menu_checked(std::string_view id, const base::json::Value& params) const {
  return menus::entry_state::checked(*this, id, params);
}

std::optional<std::string> VellumtroveApp::shortcut_label(std::string_view id, const base::json::Value& params) const {
  return menus::entry_state::shortcut_label(*this, id, params);
}

std::expected<void, std::string> VellumtroveApp::close_shortcuts_dialog(bool store) {
  return shortcuts_dialog::close(*this, store);
}

void VellumtroveApp::draw_dialog_body(ui::Context& ctx, Dialog& dialog, dialogs::BodyArea area,
                                      dialogs::Action& action) {
  // Called without a test, so this seam must be set before a dialog body is drawn.
  seams.dialog_body(*this, ctx, dialog, area, action);
}

void VellumtroveApp::show_shortcuts_dialog(ui::Context& ctx) { shortcuts_dialog::show(*this, ctx); }

bool VellumtroveApp::holds_shortcuts_dialog() const { return shortcuts_dialog != nullptr; }

void VellumtroveApp::open_color_theme(const base::json::Value& fields) { seams.open_color_theme(*this, fields); }

}  // namespace vt::app_ui
