// Writes the interface's table labels as a catalogue template on standard output, for po/check to
// merge with what xgettext finds in the sources: the interface and engine commands' labels and
// their forms' field names, the menus' titles, submenus and entry labels, the panels' titles, the page-size presets, the
// rendering intents, the tools' names, the themes' names, and the nouns that take counted forms.

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "app-ui/dialogs/command_form.h"
#include "app-ui/kit/i18n/po_reader.h"
#include "app-ui/commands/menus/tables.h"
#include "app-ui/commands/menus/ui_commands.h"
#include "app-ui/kit/panel_registry.h"
#include "app-ui/kit/theme/tokens.h"
#include "color/cms_types.h"
#include "doc/new_document.h"
#include "engine/families.h"
#include "engine/tool_catalog.h"

using vt::app_ui::i18n::po_quoted;

int main() {
  // Each label once, with where it comes from.
  std::map<std::string, std::set<std::string>> labels;
  for (const auto& c : vt::app_ui::menus::ui_commands::all())
    if (!c.label.empty()) labels[std::string(c.label)].insert("interface command table");
  for (const auto& group : vt::engine::catalog::groups())
    for (const auto& tool : group) labels[std::string(tool.label)].insert("tool catalogue");
  for (const auto b : vt::app_ui::theme::k_brightnesses)
    labels[std::string(vt::app_ui::theme::label(b))].insert("brightness themes");
  for (const auto intent : {vt::cms::Intent::perceptual, vt::cms::Intent::relative_colorimetric,
                            vt::cms::Intent::saturation, vt::cms::Intent::absolute_colorimetric})
    labels[std::string(vt::color::label(intent))].insert("rendering intents");
  for (const auto& preset : vt::doc::presets()) labels[std::string(preset.name)].insert("page-size presets");
  // The engine commands the menus hold, whose entries open their form when they have no dialog of
  // their own.
  std::set<std::string_view> in_menus;
  for (const auto& menu : vt::app_ui::menus::tables::all())
    for (std::string_view line : menu.lines)
      if (line.starts_with("cmd:")) in_menus.insert(line.substr(4, line.find('|') == std::string_view::npos ? line.npos : line.find('|') - 4));
  for (const auto& spec : vt::engine::command_specs()) {
    if (!spec.label.empty()) labels[std::string(spec.label)].insert("engine command table");
    if (!in_menus.contains(spec.id)) continue;
    // The form names its parameters and the words of their closed lists.
    for (const auto& field : vt::app_ui::dialogs::command_fields(spec.params)) {
      labels[vt::app_ui::dialogs::humanize(field.name)].insert("command forms");
      for (const std::string& choice : field.choices) labels[vt::app_ui::dialogs::humanize(choice)].insert("command forms");
    }
  }
  for (const auto& panel : vt::app_ui::panel_docking::registry()) labels[std::string(panel.title)].insert("panels");
  labels[std::string(vt::app_ui::panel_docking::k_float_only.title)].insert("panels");
  // A menu line is "-", "<", ">Submenu title", "ui:id" or "cmd:id", the latter two optionally
  // "|label|{params}" or "|label" (the label of a command not built yet).
  for (const auto& menu : vt::app_ui::menus::tables::all()) {
    labels[std::string(menu.title)].insert("menus");
    for (const std::string_view line : menu.lines) {
      if (line.starts_with('>')) labels[std::string(line.substr(1))].insert("menus");
      const std::size_t first = line.find('|');
      if (first == std::string_view::npos) continue;
      const std::size_t second = line.find('|', first + 1);
      labels[std::string(line.substr(first + 1, second == std::string_view::npos ? second : second - first - 1))].insert("menus");
    }
  }

  std::printf("msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n");
  for (const auto& [label, sources] : labels) {
    std::string from;
    for (const std::string& s : sources) from += (from.empty() ? "" : ", ") + s;
    std::printf("\n#. Table: %s\nmsgid %s\nmsgstr \"\"\n", from.c_str(), po_quoted(label).c_str());
  }
  // The nouns with counted forms (where a language has them) under the context "count".
  for (const std::string_view noun :
       {"pages", "stories", "items", "objects", "error", "errors", "warnings", "layer", "layers"})
    std::printf("\nmsgctxt \"count\"\nmsgid %s\nmsgid_plural %s\nmsgstr[0] \"\"\nmsgstr[1] \"\"\n",
                po_quoted(noun).c_str(), po_quoted(noun).c_str());
  return 0;
}
