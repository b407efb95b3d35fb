/*
 * Draws the font and paragraph style controls for one frame and sends on what was chosen. A
 * control turns the values it is given into a shown text, draws its field and records the field's
 * rectangle under its id. The family control then hands that field to `font_popup`, while the two
 * style controls fill a combo's list through `list_line`. A choice made in such a list is first
 * noted in a local and becomes a command only after the combo has been drawn.
 */
#include "base/json.h"

#include "app-ui/chrome/font_menu/pickers.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <string>
#include <utility>
#include <vector>

#include "app-ui/kit/app_core.h"
#include "app-ui/kit/control/shown_fields.h"
#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/chrome/font_menu/menu.h"
#include "app-ui/kit/rtl/rtl.h"
#include "app-ui/kit/rtl/shown.h"
#include "app-ui/kit/widgets/widgets.h"
#include "doc/document.h"
#include "engine/session.h"
#include "ui/access.h"
#include "ui/combo.h"
#include "ui/interact.h"
#include "ui/scopes.h"

namespace vt::app_ui::panels::font_menu {
namespace {

using Json = base::json::Value;

}  // namespace

bool list_line(ui::Context& ctx, std::size_t index, std::string_view text, bool selected) {
  // Every line has the same hidden label, so the index alone keeps their ids apart; two lines of
  // one list must not share an index.
  const ui::scope::Id scoped{int(index)};
  const bool clicked = ImGui::Selectable("##line", selected);
  // Read before the text is drawn, because ImGui's item queries answer for the last item
  // submitted.
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  ui::rects::record(ctx, ImGui::GetItemID(), {{a.x, a.y}, {b.x, b.y}});
  ui::access::publish(ctx, {.id = ImGui::GetItemID(), .role = ui::access::Role::button, .label = std::string(text),
                            .selected = selected});
  // Returns to the selectable's own line, so that the text lands on it, inset by the frame
  // padding.
  ImGui::SameLine(ImGui::GetStyle().FramePadding.x);
  rtl::text(ctx, text);
  return clicked;
}


std::optional<FontPick> font_combo(AppCore& app, ui::Context& ctx, std::string_view salt,
                                   std::string_view family, float width) {
  if (!ui::in_pass(ctx)) return std::nullopt;
  // 1.
  const FamilyList families = font_menu(app);
  // 2.
  const std::string text = family.empty() ? std::string("\u2014") : font_label(app, *families, family);
  // 3.
  const ui::Response field = widgets::dropdown(ctx, salt, text, width);
  control::add_shown_field(ctx, salt, field.rect);
  ui::rects::record(ctx, field.id, field.rect);
  // 4.
  return font_popup(app, ctx, field, families, family);
}

void font_family_picker(AppCore& app, ui::Context& ctx, std::string_view family, float width) {
  // Applied in the same call that returns the pick. The pick of a family row has no style; that of
  // a style row has both.
  if (const std::optional<FontPick> pick = font_combo(app, ctx, "font_family", family, width)) apply_font(app, *pick);
}

void font_style_picker(AppCore& app, ui::Context& ctx, std::string_view family, std::string_view style,
                       float width) {
  if (!ui::in_pass(ctx)) return;
  // Set inside the list's callback and read once the combo is done, so the command does not run
  // while `styles` is being walked.
  std::optional<std::string> chosen;
  const std::string text = style_shown(style);
  const auto shown = ui::combo::ComboBox::from_id_salt("font_style")
                         .selected_text(text)
                         .width(width)
                         .text_painter(rtl::combo_text(ctx, text, i18n::is_rtl(app.state.language)))
                         .show_ui(ctx, [&] {
                           // 1. Listed only while open.
                           const std::vector<std::string> styles = fonts(app).styles(family);
                           // 3.
                           for (std::size_t i = 0; i < styles.size(); ++i) {
                             if (list_line(ctx, i, styles[i], styles[i] == style)) chosen = styles[i];
                             // Scripts find a style's line by its name.
                             const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
                             control::add_shown_field(ctx, "font_style:" + styles[i], {{a.x, a.y}, {b.x, b.y}});
                           }
                         });
  // 2.
  widgets::name_combo(ctx, shown.response, app.tr("Font Style"));
  ui::rects::record(ctx, shown.response.id, shown.response.rect);
  // 4.
  if (chosen) (void)app.run("type.char", Json{{"attrs", Json{{"fontStyle", *chosen}}}});
}

void para_style_picker(AppCore& app, ui::Context& ctx, std::string_view style, bool overrides, float width) {
  if (!ui::in_pass(ctx)) return;
  // 1.
  std::vector<std::string> names;
  // Without an active document the list stays empty, yet the field is still drawn with the given
  // style.
  if (const engine::DocState* state = std::as_const(app.session).active())
    for (const auto& s : state->doc->styles->paragraph.items()) names.push_back(s.name);
  const std::string& language = app.state.language;
  // 2.
  std::string text(i18n::style_name(language, style));
  // Goes on the shown text only. The selected line is found by comparing the plain `style`, which
  // would match no name with a plus added.
  if (overrides) text += "+";
  std::optional<std::string> chosen;
  // 3.
  const auto shown = ui::combo::ComboBox::from_id_salt("para_style")
                         .selected_text(text)
                         .width(width)
                         .text_painter(rtl::combo_text(ctx, text, i18n::is_rtl(language)))
                         .show_ui(ctx, [&] {
    // 4.
    for (std::size_t i = 0; i < names.size(); ++i) {
      // The skipped entry still uses up its index: if it stands at 0, the first line drawn has
      // index 1.
      if (names[i] == "[No Paragraph Style]") continue;
      // The translated name is only shown; the comparison and the command use the document's own
      // name.
      if (list_line(ctx, i, i18n::style_name(language, names[i]), names[i] == style)) chosen = names[i];
    }
  });
  widgets::name_combo(ctx, shown.response, app.tr("Paragraph Style"));
  ui::rects::record(ctx, shown.response.id, shown.response.rect);
  // 5.
  if (chosen) (void)app.run("style.paragraph.apply", Json{{"name", *chosen}, {"clearOverrides", false}});
}

}  // namespace vt::app_ui::panels::font_menu
