// The Change Format box of Find/Change and the nested dialog it opens, in their plainest form: a
// button that opens the nested dialog on the format now chosen, and inside it the character and
// paragraph style to give the changed text. The format editor with the character attributes
// replaces this file whole; the frame keeps the nested window, its keys and the joining of its
// fields back into "changeFormat".

#include <string>
#include <vector>

#include "app-ui/app/app.h"
#include "app-ui/dialogs/bodies/rows.h"
#include "app-ui/dialogs/references.h"
#include "app-ui/dialogs/widgets.h"
#include "app-ui/i18n/i18n.h"
#include "base/translatable.h"
#include "doc/document.h"
#include "engine/session.h"

namespace vt::app_ui::dialogs {
namespace {

using Json = base::json::Value;

constexpr std::string_view k_unchanged = TR_NOOP("(unchanged)");

/// A style menu over the active document's names; "(unchanged)" removes the field.
template <class List>
void style_menu(VellumtroveApp& app, ui::Context& ctx, Dialog& d, std::string_view key, const List& styles,
                std::string name) {
  const std::string current = d.s(key);
  std::vector<std::string> values{""};
  std::vector<rows::Choice> lines{{app.tr(k_unchanged), current.empty()}};
  for (const auto& s : styles) {
    values.push_back(s.name);
    lines.push_back({std::string(i18n::style_name(app.state.language, s.name)), s.name == current});
  }
  const std::string closed =
      current.empty() ? app.tr(k_unchanged) : std::string(i18n::style_name(app.state.language, current));
  const auto picked = rows::menu(ctx, key, closed, lines, widgets::k_combo_width, std::move(name));
  if (!picked) return;
  if (values[*picked].empty())
    d.fields.erase(std::string(key));
  else
    d.fields[std::string(key)] = values[*picked];
}

void change_format_settings(VellumtroveApp& app, ui::Context& ctx, Dialog& d, BodyArea, Action&) {
  const engine::DocState* active = app.session.active();
  if (!active) return;
  const std::string& language = app.state.language;
  rows::grid("cfs", 2, [&] {
    const std::string character = app.tr(TR_NOOP("Character Style:"));
    rows::cell_label(ctx, language, character);
    ImGui::TableNextColumn();
    style_menu(app, ctx, d, "charStyle", active->doc->styles->character, widgets::without_colons(character));
    const std::string paragraph = app.tr(TR_NOOP("Paragraph Style:"));
    rows::cell_label(ctx, language, paragraph);
    ImGui::TableNextColumn();
    style_menu(app, ctx, d, "paraStyle", active->doc->styles->paragraph, widgets::without_colons(paragraph));
  });
}

}  // namespace

Json change_format_fields(const Dialog& d) {
  Json nested = Json::object();
  const Json* format = d.field("changeFormat");
  if (!format || !format->is_object()) return nested;
  for (const char* key : {"charStyle", "paraStyle"})
    if (const auto it = format->find(key); it != format->end() && it->is_string()) nested[key] = *it;
  if (const auto it = format->find("chars"); it != format->end() && it->is_object())
    for (auto c = it->begin(); c != it->end(); ++c) nested["c." + c.key()] = *c;
  return nested;
}

void change_format_box(std::string_view language, ui::Context& ctx, Dialog& d) {
  if (rows::button(ctx, std::string(i18n::tr(language, TR_NOOP("Change Format\u2026")))))
    d.fields["formatEdit"] = change_format_fields(d);
}

void add_change_format_body(BodyTable& table) {
  table.insert_or_assign("changeFormat", change_format_settings);
}

}  // namespace vt::app_ui::dialogs
