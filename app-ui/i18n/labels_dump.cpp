// Writes the interface's table labels as a catalogue template on standard output, for po/check to
// merge with what xgettext finds in the sources: the interface commands' labels, the tools'
// names, the themes' names, and the nouns that take counted forms.

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "app-ui/i18n/po_reader.h"
#include "app-ui/menus/ui_commands.h"
#include "app-ui/theme/tokens.h"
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
