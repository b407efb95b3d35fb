// What OK does in the style deletion dialogs and the local paragraph dialogs for borders and shading
// and for rules: one command each, the dialog closing with its answer.

#include <string>
#include <utility>

#include "app-ui/kit/app_core.h"
#include "app-ui/dialogs/confirm.h"

namespace vt::app_ui::dialogs {
namespace {

using Json = base::json::Value;

/// The fields whose key begins with `prefix`, keyed by the rest.
Json prefixed(const Dialog& d, std::string_view prefix) {
  Json out = Json::object();
  for (auto it = d.fields.begin(); it != d.fields.end(); ++it)
    if (const std::string& key = it.key(); key.size() > prefix.size() && key.starts_with(prefix))
      out[key.substr(prefix.size())] = *it;
  return out;
}

/// "style.{kind}.delete" of the named style, its uses given `fallback` when no replacement is named.
Outcome delete_style(AppCore& app, const Dialog& d, std::string_view kind, std::string_view fallback) {
  std::string replacement = d.s("replaceWith");
  if (replacement.empty()) replacement = fallback;
  return closed(app.run(std::string("style.") + std::string(kind) + ".delete",
                        Json{{"name", d.s("name")}, {"replaceWith", std::move(replacement)}}));
}

Outcome delete_paragraph_style(AppCore& app, Dialog d) {
  return delete_style(app, d, "paragraph", "[Basic Paragraph]");
}

Outcome delete_character_style(AppCore& app, Dialog d) { return delete_style(app, d, "character", "[None]"); }

/// "type.para" with `attrs`; nothing runs when the dialog set no attribute.
Outcome paragraph_attrs(AppCore& app, Json attrs) {
  if (attrs.empty()) return closed(Json(nullptr));
  return closed(app.run("type.para", Json{{"attrs", std::move(attrs)}}));
}

Outcome paragraph_local(AppCore& app, Dialog d) { return paragraph_attrs(app, prefixed(d, "p.")); }

Outcome paragraph_rules(AppCore& app, Dialog d) {
  Json attrs = Json::object();
  for (const std::string_view rule : {"ruleAbove", "ruleBelow"})
    if (Json edits = rule_edits(d, "", rule); !edits.empty()) attrs[std::string(rule)] = std::move(edits);
  return paragraph_attrs(app, std::move(attrs));
}

}  // namespace

Json rule_edits(const Dialog& dialog, std::string_view base, std::string_view rule) {
  return prefixed(dialog, std::string(base) + std::string(rule) + ".");
}

void add_text_style_confirms(ConfirmTable& table) {
  const std::pair<std::string_view, ConfirmHandler> rows[] = {{"deleteParagraphStyle", delete_paragraph_style},
                                                              {"deleteCharacterStyle", delete_character_style},
                                                              {"paragraphLocal", paragraph_local},
                                                              {"paragraphRules", paragraph_rules}};
  for (const auto& [id, handler] : rows) table.emplace(std::string(id), handler);
}

}  // namespace vt::app_ui::dialogs
