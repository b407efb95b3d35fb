/*
 * Turns the fields of the paragraph and character style dialogs into engine commands. The
 * attribute builders collect prefixed fields into objects, the parameter builders add name, base
 * and rename, and the confirm functions run the create or edit before any step that needs the
 * saved style. They write the new name and the section to show back into the dialog, so the
 * wrappers can pass that same dialog on when it stays open after an error.
 */
#include "app-ui/dialogs/style/confirm.h"

#include <fmt/format.h>

#include "app-ui/kit/app_core.h"
#include "app-ui/dialogs/style/hyphenation.h"
#include "app-ui/dialogs/style/justification.h"
#include "app-ui/dialogs/style/options.h"
#include "engine/session.h"

namespace vt::app_ui::dialogs::style {
namespace {

using Json = base::json::Value;

constexpr std::string_view k_no_paragraph_style = "[No Paragraph Style]";

// Blank text gives an empty string, which the parameter builders read as no name typed.
std::string trimmed(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(" \t\r\n");
  return std::string(s.substr(first, last - first + 1));
}

// With no active document there is no selection either, so the apply step is skipped.
bool has_text_selection(const AppCore& app) {
  const engine::DocState* active = app.session.active();
  return active && active->selection.text.has_value();
}

/// A step after the style was saved names itself, since the saved style stays.
std::string later_failure(std::string_view command, const std::string& error) {
  return fmt::format("The style was saved, but `{}` failed: {}", command, error);
}

/// After the create or edit: the dialog now edits the saved style under `name`.
void takes_name(Dialog& d, const std::string& name) {
  // Setting "rename" equal to "name" keeps the next edit from sending a rename, because the
  // parameter builders send one only when the two differ.
  d.fields["new"] = false;
  d.fields["name"] = name;
  d.fields["rename"] = name;
}

/// The apply step of a created style, when asked and the selection is text; `last` otherwise.
std::expected<Json, std::string> apply_new(AppCore& app, const Dialog& d, bool created, std::string_view command,
                                           const std::string& name, std::expected<Json, std::string> last) {
  // `created` comes from the caller because `takes_name` has already cleared "new" by now.
  if (!created || !d.b("apply") || !has_text_selection(app)) return last;
  last = app.run(command, Json{{"name", name}});
  if (!last) return std::unexpected(later_failure(command, last.error()));
  return last;
}

Outcome confirm_paragraph(AppCore& app, Dialog d) {
  std::expected<Json, std::string> r = confirm_paragraph_style_options(app, d);
  if (r) return closed(std::move(r));
  Json extra = Json::object();
  // The section is chosen by matching the error text, so this depends on the wording "bad GREP".
  if (r.error().find("bad GREP") != std::string::npos) extra["section"] = "grep";
  return kept_open_with_message(app, std::move(d), r.error(), std::move(extra));
}

Outcome confirm_character(AppCore& app, Dialog d) {
  // `d` is passed by reference, so the section and name written there are still in the dialog that
  // is kept open.
  std::expected<Json, std::string> r = confirm_character_style_options(app, d);
  if (r) return closed(std::move(r));
  return kept_open_with_message(app, std::move(d), r.error());
}

}  // namespace

Json para_attrs_of(const Dialog& d) {
  Json out = Json::object();
  for (auto it = d.fields.begin(); it != d.fields.end(); ++it) {
    const std::string_view name = it.key();
    if (!name.starts_with(k_para_prefix)) continue;
    const std::string_view key = name.substr(k_para_prefix.size());
    const std::size_t dot = key.find('.');
    if (dot == std::string_view::npos) {
      out[std::string(key)] = *it;
      continue;
    }
    // Members of one attribute gather in one object: "p.a.x" = 3 and "p.a.y" = 4 give "a": {"x":
    // 3, "y": 4}. A missing or null attribute becomes an object first; one holding a plain value
    // keeps it and the member is dropped.
    Json& attr = out[std::string(key.substr(0, dot))];
    if (attr.is_null()) attr = Json::object();
    if (attr.is_object()) attr[std::string(key.substr(dot + 1))] = *it;
  }
  return out;
}

Json char_attrs_of(const Dialog& d) {
  Json out = Json::object();
  // Keys are not split at dots here, and null values are kept.
  for (auto it = d.fields.begin(); it != d.fields.end(); ++it)
    if (std::string_view(it.key()).starts_with(k_char_prefix)) out[it.key().substr(k_char_prefix.size())] = *it;
  return out;
}

Json paragraph_style_params(const Dialog& d) {
  Json p{{"para", para_attrs_of(d)}, {"chars", char_attrs_of(d)}};
  const std::string based_on = d.s("basedOn");
  const std::string rename = trimmed(d.s("rename"));
  if (d.b("new")) {
    p["name"] = rename.empty() ? std::string("Paragraph Style 1") : rename;
    // A new style simply omits the base when there is none, while the edit below sends null to
    // clear it and omits the key when the field is empty.
    if (!based_on.empty() && based_on != k_no_paragraph_style) p["basedOn"] = based_on;
    if (const Json* next = d.field("nextStyle")) p["nextStyle"] = *next;
    return p;
  }
  const std::string name = d.s("name");
  p["name"] = name;
  if (const Json* next = d.field("nextStyle")) p["nextStyle"] = *next;
  if (d.b("resetToBase")) p["resetToBase"] = true;
  if (!based_on.empty()) p["basedOn"] = based_on == k_no_paragraph_style ? Json(nullptr) : Json(based_on);
  if (!rename.empty() && rename != name) p["rename"] = rename;
  return p;
}

Json character_style_params(const Dialog& d) {
  Json p{{"chars", char_attrs_of(d)}};
  const std::string rename = trimmed(d.s("rename"));
  const Json* based = d.field("basedOn");
  const std::string based_on = d.s("basedOn");
  if (d.b("new")) {
    p["name"] = rename.empty() ? std::string("Character Style 1") : rename;
    // Presence of the field decides here, not whether its text is empty as in the paragraph
    // dialog.
    if (based && based_on != "[None]") p["basedOn"] = based_on;
    return p;
  }
  const std::string name = d.s("name");
  p["name"] = name;
  if (based) p["basedOn"] = based_on == "[None]" ? Json(nullptr) : Json(based_on);
  if (!rename.empty() && rename != name) p["rename"] = rename;
  return p;
}

std::expected<Json, std::string> confirm_paragraph_style_options(AppCore& app, Dialog& d) {
  // Checked before any command runs, so a rejected value leaves the document's styles untouched.
  if (std::optional<std::string> message = check_paragraph_style_justification(app, d)) {
    d.fields["section"] = "justify";
    return std::unexpected(std::move(*message));
  }
  const bool created = d.b("new");
  Json params = paragraph_style_params(d);
  const bool renamed = params.contains("rename");
  std::expected<Json, std::string> last =
      app.run(created ? "style.paragraph.create" : "style.paragraph.edit", params);
  if (!last) {
    // Only a failed edit that carried a rename switches to General, where the name is; other
    // failures keep the current section.
    if (!created && renamed) d.fields["section"] = "general";
    return last;
  }
  std::string final_name;
  if (created) final_name = last->is_object() && (*last)["name"].is_string() ? (*last)["name"].get<std::string>() : "";
  else final_name = renamed ? params["rename"].get<std::string>() : params["name"].get<std::string>();
  // Must precede the apply and export steps, so that their failure leaves a dialog that already
  // edits the saved style.
  takes_name(d, final_name);
  last = apply_new(app, d, created, "style.paragraph.apply", final_name, std::move(last));
  if (!last) return last;
  // Without this field no export command runs. "[Automatic]" is sent as an empty tag.
  if (d.field("x.tag")) {
    const std::string tag = d.s("x.tag");
    last = app.run("style.exportTag", Json{{"style", final_name},
                                           {"tag", tag == "[Automatic]" ? std::string() : tag},
                                           {"class", d.s("x.class")},
                                           {"split", d.b("x.split")}});
    if (!last) return std::unexpected(later_failure("style.exportTag", last.error()));
  }
  return last;
}

std::expected<Json, std::string> confirm_character_style_options(AppCore& app, Dialog& d) {
  const bool created = d.b("new");
  Json params = character_style_params(d);
  std::expected<Json, std::string> last =
      app.run(created ? "style.character.create" : "style.character.edit", params);
  if (!last) {
    d.fields["section"] = "general";
    return last;
  }
  // The name sent is the fallback; for a new style, a name reported by the engine replaces it.
  std::string final_name = params.contains("rename") ? params["rename"].get<std::string>()
                                                      : params["name"].get<std::string>();
  if (created && last->is_object() && (*last)["name"].is_string()) final_name = (*last)["name"].get<std::string>();
  takes_name(d, final_name);
  return apply_new(app, d, created, "style.character.apply", final_name, std::move(last));
}

void add_confirms(ConfirmTable& table) {
  table.emplace(std::string(k_paragraph_dialog), confirm_paragraph);
  table.emplace(std::string(k_character_dialog), confirm_character);
  add_justification_confirm(table);
  add_hyphenation_confirms(table);
}

}  // namespace vt::app_ui::dialogs::style
