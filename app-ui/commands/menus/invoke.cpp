#include "app-ui/commands/menus/invoke.h"

#include <array>
#include <string>
#include <utility>

#include "app-ui/kit/app_core.h"
#include "app-ui/kit/dialog/command_fields.h"
#include "app-ui/commands/menus/openers.h"
#include "app-ui/commands/menus/run.h"
#include "app-ui/commands/menus/update_links.h"
#include "app-ui/commands/menus/state.h"
#include "doc/document.h"
#include "tools/layout.h"

namespace vt::app_ui::menus::invoke {
namespace {

using Json = base::json::Value;

std::size_t page_in_view(const AppCore& app) {
  return app.current_page().value_or(0);
}

void open(AppCore& app, std::string id, Json fields = Json::object()) {
  app.open_dialog(std::move(id), std::move(fields));
}

// [SECTION] Dialog openers. The dialogs' own subsystems seed them further once they land; until
// then each opener builds the record with its id and what this side knows.

/// The style edit ids open their dialog only when the selection names a style of that kind.
bool edit_style(AppCore& app, bool paragraph) {
  const std::optional<Json> attrs = text_attrs(app);
  if (!attrs) return false;
  const std::string* name = run::text_member(*attrs, paragraph ? "paragraphStyle" : "characterStyle");
  if (!name) return false;
  const auto style_options = openers::installed().style_options;
  if (!style_options) return false;
  style_options(app, paragraph, *name);
  return true;
}

/// A dedicated dialog's opener; false when the id has none (or its condition does not hold).
bool open_dedicated(AppCore& app, std::string_view id) {
  using Opener = void (*)(AppCore&);
  static constexpr std::pair<std::string_view, Opener> k_openers[] = {
      {"file.close", [](AppCore& a) { close_document(a, std::nullopt); }},
      {"file.revert", revert_document},
      {"object.textFrameOptions", [](AppCore& a) { open(a, "textFrameOptions"); }},
  };
  if (id == "style.paragraph.edit") return edit_style(app, true);
  if (id == "style.character.edit") return edit_style(app, false);
  // Through its seam, which a test may replace.
  if (id == "swatch.addColorTheme") {
    app.open_color_theme(Json::object());
    return true;
  }
  for (const auto& [own, opener] : k_openers)
    if (own == id) {
      opener(app);
      return true;
    }
  for (const auto& [own, opener] : openers::installed().dedicated)
    if (own == id) {
      opener(app);
      return true;
    }
  return false;
}

/// An engine command that needs the user's input: its label asks for it ("…"), or a parameter is
/// required.
bool needs_form(const AppCore& app, std::string_view id) {
  if (entry_state::is_interface_command(id)) return false;
  const engine::CommandSpec* spec = app.session.registry().find(id);
  if (!spec) return false;
  const std::vector<dialogs::CommandField> fields = dialogs::command_fields(spec->params);
  if (fields.empty()) return false;
  if (spec->label.ends_with("\u2026")) return true;
  for (const dialogs::CommandField& f : fields)
    if (!f.optional) return true;
  return false;
}

/// The activation of an entry without parameters that opens something or does nothing; false when
/// the command should run with empty parameters.
bool without_params(AppCore& app, std::string_view id) {
  if (const auto page = openers::installed().page; page && page(app, id)) return true;
  if (open_dedicated(app, id)) return true;
  if (needs_form(app, id)) {
    open(app, "cmd:" + std::string(id));
    return true;
  }
  if (id == "guide.selectAll") {
    if (!app.state.guides || app.state.guides_locked) return true;
    if (std::optional<Json> spread = guide_spread(app)) (void)app.run(id, Json{{"spread", std::move(*spread)}});
    return true;
  }
  return false;
}

bool find_change_open(const AppCore& app) {
  return app.dialog && app.dialog->id == "findChange";
}

/// The synthetic press and release of a key with the command modifier.
void queue_chord(AppCore& app, std::string key, bool shift) {
  ui::Modifiers mods;
  mods.command = true;
  mods.shift = shift;
  for (const bool pressed : {true, false}) {
    ui::event::Key e;
    e.key = key;
    e.physical = key;
    e.pressed = pressed;
    e.modifiers = mods;
    app.inject_event(std::move(e));
  }
}

}  // namespace

void activate(AppCore& app, std::string_view id, Json params) {
  if (entry_state::waits_for_ime(app, id)) return;
  const bool had_find_change = find_change_open(app);
  const bool handled = params.is_null() && without_params(app, id);
  if (!handled) {
    if (params.is_null()) params = Json::object();
    if (id == "links.update")
      panels::properties::links::update_links(app, params);
    else
      (void)app.run(id, std::move(params));
  }
  if (had_find_change && !find_change_open(app)) app.session.reset_find_scope();
}

void activate_native(AppCore& app, ui::Context& ctx, std::string_view id, Json params) {
  if (!params.is_null()) return activate(app, id, std::move(params));
  if (ctx.text_field_focused() && forward_to_text_edit(app, ctx, id)) return;
  const bool clipboard = id == "edit.cut" || id == "edit.copy" || id == "edit.paste";
  if (clipboard && app.session.wants_text() && forward_to_text_edit(app, ctx, id)) return;
  activate(app, id, std::move(params));
}

bool forward_to_text_edit(AppCore& app, ui::Context& ctx, std::string_view id) {
  if (id == "edit.cut") {
    app.inject_event(ui::event::Cut{});
  } else if (id == "edit.copy") {
    app.inject_event(ui::event::Copy{});
  } else if (id == "edit.paste") {
    // The field takes the clipboard's text as a paste event.
    const std::optional<std::string> text = app.services.read_clipboard ? app.services.read_clipboard() : std::nullopt;
    if (text) app.inject_event(ui::event::Paste{*text});
  } else if (id == "edit.undo") {
    queue_chord(app, "Z", false);
  } else if (id == "edit.redo") {
    queue_chord(app, "Z", true);
  } else if (id == "edit.selectAll") {
    queue_chord(app, "A", false);
  } else {
    return false;
  }
  ctx.request_repaint();
  return true;
}

void close_document(AppCore& app, std::optional<std::size_t> index) {
  if (!index) index = app.session.active_index();
  if (!index) return;
  const auto docs = app.session.documents();
  if (*index < docs.size() && docs[*index]->is_dirty()) {
    const engine::DocState& d = *docs[*index];
    return open(app, "closeDocument", Json{{"uid", d.view_id}, {"title", d.title()}, {"discard", false}});
  }
  (void)app.run("file.close", Json{{"index", *index}});
}

void revert_document(AppCore& app) {
  // The changes a revert drops are not kept for Undo, so losing them takes a second answer.
  if (const engine::DocState* d = app.session.active(); d && d->is_dirty())
    return open(app, "revertDocument", Json{{"uid", d->view_id}, {"title", d->title()}});
  (void)app.run("file.revert", Json::object());
}

std::optional<Json> guide_spread(const AppCore& app) {
  const engine::DocState* active = app.session.active();
  if (!active) return std::nullopt;
  const std::size_t page = page_in_view(app);
  if (active->show_parents) {
    const engine::CanvasLayout layout = engine::CanvasLayout::make(*active->doc, true);
    const std::optional<std::size_t> slot = app.current_slot(layout);
    const doc::SpreadRef ref =
        slot && *slot < layout.slots.size() ? layout.slots[*slot].spread : doc::SpreadRef::parent_spread(0);
    return base::json::to_value(ref);
  }
  const auto loc = active->doc->page_loc(page);
  return Json(loc ? loc->spread : 0);
}

std::optional<Json> text_attrs(AppCore& app, Json params) {
  engine::CmdResult r = app.session.execute("type.selectionAttrs", params);
  if (!r || r->is_null()) return std::nullopt;
  return std::move(*r);
}

}  // namespace vt::app_ui::menus::invoke
