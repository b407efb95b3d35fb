/*
 * Draws one paragraph section on the formatting the dialog holds in "current", by handing it to
 * the section table that the paragraph style options dialog uses. On each draw the "section" field
 * is turned into a LocalSection, which decides whether the Border and Shading switch row appears
 * and which table entry is drawn. A click in that row just writes "section" back, so the new
 * section is drawn from the next frame on.
 */
#include "app-ui/dialogs/style/local.h"

#include <imgui.h>

#include <array>
#include <string>
#include <vector>

#include "app-ui/kit/app_core.h"
#include "app-ui/kit/control/shown_fields.h"
#include "app-ui/dialogs/style/fields.h"
#include "app-ui/dialogs/style/options.h"
#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/kit/rtl/shown.h"
#include "base/translatable.h"
#include "doc/document.h"
#include "engine/session.h"

namespace vt::app_ui::dialogs::style {
namespace {

using Json = base::json::Value;

constexpr std::array<std::string_view, 5> k_plain = {"bullets", "span", "keep", "nested", "grep"};

/// A selectable label that stores `value` as "section" when clicked; shown as "local" + value.
void switch_label(std::string_view language, ui::Context& ctx, Dialog& d, std::string_view english,
                  std::string_view value, bool selected) {
  const std::string text(i18n::tr(language, english));
  const rtl::Shown id(ctx, text + "##local" + std::string(value));
  // Measured without the "##" suffix, so the label is as wide as its text; a Selectable of width
  // zero would take the rest of the row, which the second label needs.
  if (ImGui::Selectable(id.c_str(), selected, 0, ImGui::CalcTextSize(id.c_str(), nullptr, true)))
    d.fields["section"] = std::string(value);
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  control::add_shown_field(ctx, "local" + std::string(value), {{a.x, a.y}, {b.x, b.y}});
}

}  // namespace

LocalSection local_section(std::string_view section) {
  // The view returned is the table's own, not the argument, so it outlives a temporary string
  // passed in.
  for (const std::string_view id : k_plain)
    if (section == id) return {.body = id};
  // An empty or unknown section ends up here too: it gets the border section and the switch row,
  // with neither label selected.
  const bool shading = section == "shading";
  return {.body = shading ? "shading" : "border",
          .switcher = true,
          .border_selected = section == "border",
          .shading_selected = shading};
}

void paragraph_local(AppCore& app, ui::Context& ctx, Dialog& d) {
  const engine::DocState* active = app.session.active();
  if (!active) return;
  const doc::Document& doc = *active->doc;
  const std::string& language = app.state.language;
  const Json* current = d.field("current");
  // Copied because the section body may write to the dialog's fields while it reads the base
  // through a pointer; null without a "current".
  const Json base = current ? *current : Json(nullptr);
  // The bullets section reads the selection's font through the character fields.
  const Json font{{"fontFamily", d.s("family")}, {"fontStyle", d.s("style")}};
  const CharFields chars{font, false};
  std::vector<std::string> char_styles;
  for (const doc::CharacterStyle& s : doc.styles->character) char_styles.push_back(s.name);
  ImGui::Dummy({k_local_min_width, 0.0f});
  const LocalSection shown = local_section(d.s("section"));
  if (shown.switcher) {
    switch_label(language, ctx, d, TR_NOOP("Border"), "border", shown.border_selected);
    ImGui::SameLine();
    switch_label(language, ctx, d, TR_NOOP("Shading"), "shading", shown.shading_selected);
    ImGui::Separator();
  }
  const SectionTable& table = paragraph_section_table();
  if (const auto it = table.find(shown.body); it != table.end())
    it->second(SectionContext{app, ctx, d, doc, shown.body, &base, chars, char_styles});
}

void add_local_body(BodyTable& table) {
  table.insert_or_assign("paragraphLocal", [](AppCore& app, ui::Context& ctx, Dialog& d, BodyArea, Action&) {
    paragraph_local(app, ctx, d);
  });
}

}  // namespace vt::app_ui::dialogs::style
