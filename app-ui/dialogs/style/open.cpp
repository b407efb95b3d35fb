/*
 * Builds the starting fields of the two style options dialogs and opens them. For a new style,
 * open_new_style asks the session for the attributes of the selected text, new_style_fields
 * reduces them to "p." and "c." fields, and app.open_dialog receives the result. An existing style
 * is passed by name with the preview setting, since its attributes are read from the document when
 * the dialog draws.
 */
#include "app-ui/dialogs/style/open.h"

#include <fmt/format.h>

#include "app-ui/dialogs/open.h"
#include "app-ui/kit/app_core.h"
#include "doc/document.h"
#include "doc/styles.h"
#include "engine/session.h"

namespace vt::app_ui::dialogs::style {
namespace {

using Json = base::json::Value;

constexpr std::string_view k_no_paragraph_style = "[No Paragraph Style]";

/// Members of `given` that are set, known to `defaults` and differ from them, as prefix + key.
void seed_differences(Json& fields, std::string_view prefix, const Json& given, const Json& defaults) {
  if (!given.is_object()) return;
  for (auto it = given.begin(); it != given.end(); ++it) {
    if (it->is_null()) continue;
    const auto known = defaults.find(it.key());
    // A key the defaults do not know is dropped and an equal value is skipped: 12 given against a
    // default of 12 writes nothing, while 14 writes the field.
    if (known == defaults.end() || *known == *it) continue;
    fields[fmt::format("{}{}", prefix, it.key())] = *it;
  }
}

}  // namespace

std::string free_style_name(const doc::Styles& styles, bool paragraph) {
  const std::string_view stem = paragraph ? "Paragraph Style" : "Character Style";
  for (std::size_t n = 1;; ++n) {
    std::string name = fmt::format("{} {}", stem, n);
    // The cast gives both branches one pointer type, as the two lookups return different ones.
    if (!(paragraph ? static_cast<const void*>(styles.para(name)) : styles.char_style(name))) return name;
  }
}

Json new_style_fields(const doc::Styles& styles, bool paragraph, const Json& attrs) {
  Json fields{{"new", true}, {"rename", free_style_name(styles, paragraph)}};
  // Without attributes the style starts with just a name, and "apply" stays unset.
  if (!attrs.is_object()) return fields;
  if (paragraph) {
    const auto [para, chars] = styles.resolve_para_style(k_no_paragraph_style);
    seed_differences(fields, "p.", attrs.value("para", Json(nullptr)), para.serialize());
    seed_differences(fields, "c.", attrs.value("chars", Json(nullptr)), chars.serialize());
  } else if (const auto own = attrs.find("ownChars"); own != attrs.end() && own->is_object()) {
    for (auto it = own->begin(); it != own->end(); ++it)
      if (!it->is_null()) fields[fmt::format("c.{}", it.key())] = *it;
  }
  fields["apply"] = true;
  return fields;
}

void open_new_style(AppCore& app, bool paragraph) {
  const engine::DocState* active = app.session.active();
  if (!active) return;
  Json attrs(nullptr);
  if (active->selection.text) {
    // A failed command leaves attrs null, so the dialog still opens with just the name.
    engine::CmdResult r = app.session.execute("type.selectionAttrs", Json::object());
    if (r && r->is_object()) attrs = std::move(*r);
  }
  app.open_dialog(paragraph ? "paragraphStyleOptions" : "characterStyleOptions",
              new_style_fields(*active->doc->styles, paragraph, attrs));
}

void open_style_options(AppCore& app, bool paragraph, std::string_view name) {
  if (name == (paragraph ? k_no_paragraph_style : std::string_view("[None]"))) return;
  app.open_dialog(paragraph ? "paragraphStyleOptions" : "characterStyleOptions",
              Json{{"name", std::string(name)}, {"preview", app.state.style_preview}});
}

}  // namespace vt::app_ui::dialogs::style
