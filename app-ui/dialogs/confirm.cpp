/*
 * Maps the id of a confirmed dialog to the handler that carries it out. The dialog travels by
 * value: confirm_dialog moves it into the handler, which either lets it go, leaving it closed, or
 * hands it to one of the helpers that put it back with its fields. The error is returned as well
 * when a dialog is reopened, so the caller learns of the failure in both cases. Ids without a
 * handler of their own that begin with "cmd:" go through form_params and form_value, which turn
 * typed texts into typed parameters.
 */
#include "app-ui/dialogs/confirm.h"

#include <array>
#include <cmath>

#include <fmt/format.h>

#include "app-ui/kit/app_core.h"
#include "app-ui/dialogs/bodies/register.h"
#include "app-ui/dialogs/color_picker.h"
#include "app-ui/dialogs/document_dialogs.h"
#include "app-ui/dialogs/info_theme_font.h"
#include "app-ui/dialogs/layout_dialogs.h"
#include "app-ui/dialogs/open.h"
#include "app-ui/dialogs/object_dialogs.h"
#include "app-ui/dialogs/options.h"
#include "app-ui/dialogs/style/confirm.h"
#include "app-ui/dialogs/style_cjk/ruby.h"
#include "app-ui/dialogs/effects/model.h"
#include "app-ui/dialogs/output_dialogs.h"
#include "app-ui/dialogs/preferences.h"
#include "app-ui/dialogs/references.h"
#include "app-ui/dialogs/new_document/preview.h"
#include "app-ui/dialogs/pages_panel_options.h"
#include "app-ui/commands/menus/update_links.h"
#include "app-ui/dialogs/section_options/section_options.h"
#include "base/json.h"

namespace vt::app_ui::dialogs {
namespace {

using Json = base::json::Value;

/// Kinds that have a title and a body but whose confirm lands with their own module: none now.
constexpr std::array<std::string_view, 0> k_pending{};

/// "updateLink": `run_update_links` with the dialog's "target" ({} when absent).
Outcome confirm_update_link(AppCore& app, Dialog d) {
  const Json* target = d.field("target");
  return closed(panels::properties::links::run_update_links(app, target ? *target : Json::object()));
}

/// A number read from a text is finite, or the text stays text.
bool finite_throughout(const Json& v) {
  // Arrays and objects are searched to any depth, so one infinite or NaN number inside a list
  // keeps the whole text a string. Integers, booleans, null and strings pass.
  if (v.is_number_float()) return std::isfinite(v.get<double>());
  if (v.is_array() || v.is_object())
    for (const Json& e : v)
      if (!finite_throughout(e)) return false;
  return true;
}

Outcome not_built(AppCore&, Dialog d) { return std::unexpected(fmt::format("`{}` is not built yet", d.id)); }

// emplace leaves an id that is already present untouched, so if two modules register the same id
// the earlier call here wins.
ConfirmTable build() {
  ConfirmTable table;
  add_message_confirms(table);
  table.emplace("newDocument", new_document::create);
  add_page_layout_confirms(table);
  add_object_page_confirms(table);
  add_document_confirms(table);
  add_layout_confirms(table);
  add_output_confirms(table);
  add_output_dialog_confirms(table);
  add_unsaved_confirms(table);
  add_colour_confirms(table);
  add_text_style_confirms(table);
  section_options::add_confirm(table);
  add_find_font_confirm(table);
  pages_panel::add_confirm(table);
  table.emplace("updateLink", confirm_update_link);
  add_preferences_confirm(table);
  options::add_confirms(table);
  style::add_confirms(table);
  style_cjk::add_ruby_confirm(table);
  color_picker::add_confirm(table);
  add_object_dialog_confirms(table);
  add_workspace_menu_confirms(table);
  add_reference_confirms(table);
  effects_dialog::add_confirm(table);
  for (const std::string_view id : k_pending) table.try_emplace(std::string(id), not_built);
  return table;
}

}  // namespace

// Nothing needs doing to close: the dialog was already taken out, and it stays closed unless a
// handler puts it back. The call just names the ending.
Outcome closed(Outcome result) { return result; }

Outcome kept_open(AppCore& app, Dialog dialog, std::string error) {
  put_back(app, std::move(dialog));
  // Must run before the return, which moves the error's text away.
  app.status(error);
  return std::unexpected(std::move(error));
}

Outcome refused_field(AppCore& app, Dialog dialog, std::string_view key, std::string text) {
  dialog.fields[std::string(k_refused)] = text;
  dialog.fields[std::string(k_refused_field)] = std::string(key);
  dialog.fields[std::string(k_refocus)] = true;
  put_back(app, std::move(dialog));
  return std::unexpected(std::move(text));
}

Outcome kept_open_with_message(AppCore& app, Dialog dialog, std::string error, Json extra) {
  // Set before `extra` is merged, so a "status" member in `extra` replaces the error shown in the
  // dialog, while the returned error stays the same.
  dialog.fields["status"] = error;
  if (extra.is_object())
    for (auto it = extra.begin(); it != extra.end(); ++it) dialog.fields[it.key()] = std::move(*it);
  put_back(app, std::move(dialog));
  return std::unexpected(std::move(error));
}

Outcome run_if_built(AppCore& app, std::string_view id, Json params) {
  if (!app.session.registry().find(id)) return std::unexpected(fmt::format("`{}` is not built yet", id));
  return app.run(id, std::move(params));
}

Outcome owned_confirm(AppCore& app, Dialog dialog, OwnedFailure on_failure) {
  std::optional<Outcome> r = app.owned_confirm(dialog);
  // An empty optional means that no module owns this confirm, which differs from a confirm that
  // ran and failed; the latter is an Outcome holding an error.
  if (!r) return not_built(app, std::move(dialog));
  if (*r || on_failure == OwnedFailure::closed) return closed(std::move(*r));
  return kept_open(app, std::move(dialog), std::move(r->error()));
}

const ConfirmTable& confirm_table() {
  // Built on the first call and shared from then on, so handlers have to be registered inside
  // build().
  static const ConfirmTable table = build();
  return table;
}

std::span<const std::string_view> pending_confirms() noexcept { return k_pending; }

Outcome confirm_dialog(AppCore& app, Dialog dialog) {
  const ConfirmTable& table = confirm_table();
  // The exact id is tried first, so a command can have its own handler under its full "cmd:" id
  // and bypass the generic form.
  if (const auto it = table.find(std::string_view(dialog.id)); it != table.end()) return it->second(app, std::move(dialog));
  if (dialog.id.starts_with("cmd:")) return confirm_command_form(app, std::move(dialog));
  return closed(std::unexpected(fmt::format("unknown dialog {}", dialog.id)));
}

// A check box's boolean passes unchanged. Of the texts, " 12 " becomes the number 12, "true" a
// boolean, and "abc" stays a string. A text typed with quotation marks parses as a JSON string and
// so is kept as typed, marks included.
std::optional<Json> form_value(const Json& field) {
  if (!field.is_string()) return field;
  const std::string_view text = trim_blanks(field.get_ref<const std::string&>());
  if (text.empty()) return std::nullopt;
  if (auto parsed = base::json::parse(text); parsed && !parsed->is_string() && finite_throughout(*parsed))
    return std::move(*parsed);
  return Json(std::string(text));
}

Json form_params(const Dialog& dialog, std::span<const CommandField> fields) {
  Json params = Json::object();
  // Goes by the declared parameters, not by the dialog's fields, so an undeclared field such as an
  // earlier "status" is not sent. A blank field is left out rather than sent as an empty string.
  for (const CommandField& f : fields)
    if (const Json* v = dialog.field(f.name))
      if (std::optional<Json> value = form_value(*v)) params[f.name] = std::move(*value);
  return params;
}

Outcome confirm_command_form(AppCore& app, Dialog dialog) {
  // Relies on the "cmd:" test in confirm_dialog, since substr throws when the id has fewer than
  // four characters.
  const std::string command = dialog.id.substr(4);
  const engine::CommandSpec* spec = app.session.registry().find(command);
  const std::vector<CommandField> fields = command_fields(spec ? spec->params : std::string_view{});
  // The dialog is only read here and moved afterwards, because a failure has to reopen it with
  // everything the user typed.
  Outcome r = app.run(command, form_params(dialog, fields));
  if (r) return closed(std::move(r));
  return kept_open_with_message(app, std::move(dialog), std::move(r.error()));
}

}  // namespace vt::app_ui::dialogs
