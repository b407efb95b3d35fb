// The Properties panel's Text Style section (the paragraph or character style of the selection, its
// local overrides and the style buttons) and the text quick actions.

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "app-ui/chrome/draw_kit.h"
#include "app-ui/kit/app_core.h"
#include "app-ui/kit/dialog/numbers.h"
#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/panels/properties/host.h"
#include "app-ui/chrome/controls/place.h"
#include "app-ui/panels/properties/sections.h"
#include "app-ui/chrome/controls/text/controls.h"
#include "app-ui/panels/properties/text/paragraph.h"
#include "app-ui/panels/properties/text/paragraph_fields.h"
#include "app-ui/kit/rtl/shown.h"
#include "app-ui/kit/theme/fonts.h"
#include "app-ui/kit/theme/tokens.h"
#include "app-ui/kit/widgets/widgets.h"
#include "base/translatable.h"
#include "doc/document.h"
#include "doc/styles.h"
#include "engine/session.h"
#include "ui/combo.h"
#include "ui/scopes.h"

namespace vt::app_ui::panels::properties::text {
namespace {

using Json = base::json::Value;

// These are the literals that reach app.tr further down, several of them only through a
// conditional, a table or a lambda parameter. No code here reads the array, hence the
// maybe_unused; a text added to this section or to the quick actions needs its entry here as well.
[[maybe_unused]] constexpr std::string_view k_style_texts[] = {
    TR_NOOP("Text Style"), TR_NOOP("Paragraph Styles"), TR_NOOP("Character Styles"), TR_NOOP("Paragraph Style"),
    TR_NOOP("Character Style"), TR_NOOP("Paragraph Styles panel"), TR_NOOP("Character Styles panel"),
    TR_NOOP("Create new style"), TR_NOOP("Clear overrides"), TR_NOOP("Styles panel"), TR_NOOP("Change Case"),
    TR_NOOP("UPPERCASE"), TR_NOOP("Small Caps"), TR_NOOP("Normal"), TR_NOOP("Story Editor"),
    TR_NOOP("Fill with Placeholder Text")};

/// A count that is not a non-negative integer counts as 0.
std::uint64_t count_of(const Json& attrs, std::string_view key) {
  return dialogs::json_u64(para_member(attrs, key)).value_or(0);
}

/// The "Ag" square and the label over the drop-down button at `r`.
void paint_style_button(ui::Context& ui, ui::Rect r, const std::string& label) {
  // This paints straight onto the window's draw list and submits no item, so it must run after the
  // drop-down has drawn itself; otherwise the button would cover the square and the label.
  const theme::Tokens tokens = theme::Tokens::get(ui);
  ImDrawList* list = ImGui::GetWindowDrawList();
  const ImVec2 sq{r.min.x + 6.0f, r.min.y + 6.0f};
  // The square is 22 wide and high and sits 6 in from the corner, which fills the 34 high button
  // exactly: 6 + 22 + 6.
  list->AddRectFilled(sq, {sq.x + 22.0f, sq.y + 22.0f}, IM_COL32_WHITE, 1.0f);
  if (ImFont* ag = theme::font(ui, theme::FontChoice{"proportional", 13.0f})) {
    // The huge maximum width and the wrap width of 0 measure the text as one unbroken line, and
    // that size then centres it in the square.
    const ImVec2 size = ag->CalcTextSizeA(13.0f, 1e9f, 0.0f, "Ag");
    list->AddText(ag, 13.0f, {sq.x + (22.0f - size.x) / 2.0f, sq.y + (22.0f - size.y) / 2.0f}, IM_COL32_BLACK, "Ag");
  }
  if (ImFont* f = theme::font(ui, theme::FontChoice{"proportional", 11.5f})) {
    const ImVec2 size = f->CalcTextSizeA(11.5f, 1e9f, 0.0f, label.c_str());
    // A long style name is cut 20 before the right edge, which keeps it off the end of the button.
    // The left limit cuts nothing, since the label starts at 6 + 22 + 8 = 36.
    list->PushClipRect({r.min.x + 20.0f, r.min.y}, {r.max.x - 20.0f, r.max.y}, true);
    list->AddText(f, 11.5f, {sq.x + 22.0f + 8.0f, (r.min.y + r.max.y - size.y) / 2.0f}, chrome::draw::im(tokens.text),
                  label.c_str());
    list->PopClipRect();
  }
}

/// Records the last item for scripts under `id`; a row reaching into the window's side margins
/// counts by its visible width.
void record_item(ui::Context& ui, std::string_view id) {
  // ImGui reports the rectangle of the item submitted last, so call this directly after the
  // widget. Only the horizontal extent is clipped; the top and bottom are recorded as they are.
  const ImVec2 lo = ImGui::GetItemRectMin(), hi = ImGui::GetItemRectMax();
  const ImRect clip = ImGui::GetCurrentWindow()->ClipRect;
  record_shown(ui, id, {{std::max(lo.x, clip.Min.x), lo.y}, {std::min(hi.x, clip.Max.x), hi.y}});
}

}  // namespace

// A character style that is missing or not a string reads as "[None]", and that kind never reports
// overrides. For a paragraph the two counts are added, so 0 paragraph overrides and 2 character
// overrides already make it overridden.
StyleShown style_shown(const Json& attrs, bool character) {
  if (character) {
    const Json& name = para_member(attrs, "characterStyle");
    return {name.is_string() ? name.get<std::string>() : std::string("[None]"), false};
  }
  return {para_text(attrs, "paragraphStyle"), count_of(attrs, "paraOverrides") + count_of(attrs, "charOverrides") != 0};
}

// Returns copies of the names in the document's order, or an empty list without an active
// document. "[No Paragraph Style]" is left out, so it can be the current style and still have no
// row in the menu.
std::vector<std::string> listed_styles(const AppCore& app, bool character) {
  std::vector<std::string> out;
  const engine::DocState* state = app.session.active();
  if (!state) return out;
  const doc::Styles& styles = *state->doc->styles;
  if (character) {
    for (const doc::CharacterStyle& s : styles.character.items()) out.push_back(s.name);
  } else {
    for (const doc::ParagraphStyle& s : styles.paragraph.items())
      if (s.name != "[No Paragraph Style]") out.push_back(s.name);
  }
  return out;
}

void text_style_section(AppCore& app, ui::Context& ui) {
  if (!ui::in_pass(ui)) return;
  // 1.
  widgets::section(ui, app.tr("Text Style"));
  // 2.
  const std::optional<Json> attrs = panels::text_attrs(app);
  // The heading is already drawn here, so it stays visible when there are no text attributes to
  // show.
  if (!attrs) return;
  // 3.
  const float W = widgets::full_width(ui);
  const std::string segments[] = {app.tr("Paragraph Styles"), app.tr("Character Styles")};
  // Tab 1 is the character kind; every other stored value counts as the paragraph kind. The flag
  // is read once, so a tab picked below changes the stored value but the rest of this frame still
  // draws the old kind consistently.
  const bool character = app.state.text_style_tab == 1;
  const ImVec2 tabs = ImGui::GetCursorScreenPos();
  record_shown(ui, "tstyle_tabs", {{tabs.x, tabs.y}, {tabs.x + W, tabs.y + 20.0f}});
  if (const auto picked = widgets::segmented(ui, segments, character ? 1 : 0, W))
    app.state.text_style_tab = static_cast<std::uint8_t>(*picked);
  space(5);
  // 4.
  if (!app.session.active()) return;
  // 5.
  const std::string_view lang = app.state.language;
  const StyleShown shown = style_shown(*attrs, character);
  // Only the label is translated. shown.current keeps the document's own name, which the row
  // comparison and the commands below depend on.
  std::string label(i18n::style_name(lang, shown.current));
  if (shown.overridden) label += "+";
  // 6.
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const ui::Rect button{{at.x, at.y}, {at.x + W, at.y + 34.0f}};
  record_shown(ui, "tstyle", button);
  // The drop-down gets an empty text because paint_style_button draws the square and the label
  // over it afterwards, at the rectangle worked out before the widget moved the cursor.
  const ui::Response r = widgets::dropdown_h(ui, "tstyle", "", W, 34.0f);
  widgets::name_combo(ui, r, app.tr(character ? "Character Style" : "Paragraph Style"));
  paint_style_button(ui, button, label);
  // 7.
  std::optional<std::string> chosen;
  {
    ui::combo::Menu menu = ui::combo::Menu::with_popup(ui, ui::combo::popup_id(r.id), r);
    menu.width(W).max_height(k_style_list_height);
    if (r.clicked && !menu.is_open(ui)) menu.open(ui);
    const std::vector<std::string> names = listed_styles(app, character);
    (void)menu.show(ui, [] {}, [&] {
      for (std::size_t i = 0; i < names.size(); ++i) {
        // Selectable takes its ID from its text, so two styles whose shown names are equal would
        // collide without the row index in the ID.
        const ui::scope::Id scoped{int(i)};
        const bool picked = ImGui::Selectable(
            rtl::Shown(ui, std::string(i18n::style_name(lang, names[i]))).c_str(), names[i] == shown.current);
        record_item(ui, fmt::format("tstyle_row{}", i));
        if (picked) {
          // The choice is only noted here and sent once the menu has been drawn, so no command
          // runs while the rows are still being built.
          chosen = names[i];
          ImGui::CloseCurrentPopup();
        }
      }
    }, nullptr);
  }
  if (chosen) {
    // The raw name is sent, not the translated one. Picking a paragraph style passes
    // clearOverrides as false, while the clear button below sends the current style again with
    // true.
    if (character) send(app, "style.character.apply", Json{{"name", *chosen}});
    else send(app, "style.paragraph.apply", Json{{"name", *chosen}, {"clearOverrides", false}});
  }
  // 8.
  space(4);
  const ui::Rect row = block(ui, 21);
  const std::string_view panel = character ? "characterStyles" : "paragraphStyles";
  const auto icon = [&](float x, std::string_view id, std::string_view tip) {
    const ui::Rect b = sub(row.min, x, 0, 23, 21);
    record_shown(ui, fmt::format("tstyle_{}", id), b);
    return place(ui, b, [&](ui::Context& cx) { return widgets::icon_toggle(cx, id, false, app.tr(tip)).clicked; });
  };
  const bool panel_button = icon(0, "pilcrow-menu", character ? "Character Styles panel" : "Paragraph Styles panel");
  // The three buttons on the right are placed from the right edge, each 23 wide with gaps of 12.
  // In a row 240 wide, right is 236 and the buttons start at 213, 178 and 143.
  const float right = row.width() - 4.0f;
  const bool create = icon(right - 23, "style-new", "Create new style");
  const bool clear = icon(right - 2 * 23 - 12, "style-clear", "Clear overrides");
  const bool load = icon(right - 3 * 23 - 24, "style-load", "Styles panel");
  // The leftmost button and "Styles panel" do the same thing: both open the panel of the kind on
  // the current tab.
  if (panel_button || load) show_panel(app, ui, panel);
  if (create) send(app, character ? "style.character.create" : "style.paragraph.create", Json::object());
  // Clearing character overrides is not offered: the button does nothing for that kind.
  if (clear && !character && !shown.current.empty())
    send(app, "style.paragraph.apply", Json{{"name", shown.current}, {"clearOverrides", true}});
}

void quick_actions_text(AppCore& app, ui::Context& ui) {
  if (!ui::in_pass(ui)) return;
  const float W = widgets::full_width(ui);
  // Two equal columns with a gap of 10: a width of 230 gives columns of 110, the second starting
  // at 120.
  const float c = (W - 10.0f) / 2.0f;
  // 1.
  const ui::Rect row = block(ui, 20);
  const ui::Rect case_at = sub(row.min, 0, 0, c, 20);
  record_shown(ui, "qa_case", case_at);
  // Carries the pick out of the popup, so that the command is sent after the popup has been closed
  // off and place has returned.
  std::optional<std::string_view> capitalization;
  place(ui, case_at, [&](ui::Context& cx) {
    const ui::Response r = widgets::outline_button(cx, app.tr("Change Case"), c);
    // OpenPopup and BeginPopup hash the name with the current ID stack, so both have to stay in
    // this same scope or the popup would never appear.
    if (r.clicked) ImGui::OpenPopup("change_case");
    if (ImGui::BeginPopup("change_case", ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings)) {
      static constexpr std::pair<std::string_view, std::string_view> k_cases[] = {
          {"UPPERCASE", "allCaps"}, {"Small Caps", "smallCaps"}, {"Normal", "normal"}};
      for (const auto& [label, value] : k_cases) {
        // The temporary made by rtl::Shown lives until the end of the full expression, so its
        // c_str() stays valid for the whole Button call. The width follows the column but does not
        // drop below 80.
        const bool picked = ImGui::Button(rtl::Shown(ui, app.tr(label)).c_str(), {std::max(c, 80.0f), 0});
        record_item(cx, fmt::format("qa_case_{}", value));
        if (picked) {
          capitalization = value;
          // Unlike a menu item, an ImGui button does not close the popup it sits in, so this has
          // to be done explicitly.
          ImGui::CloseCurrentPopup();
        }
      }
      // ImGui requires EndPopup only when BeginPopup returned true, which is why it stands inside
      // the branch.
      ImGui::EndPopup();
    }
    return 0;
  });
  if (capitalization) send(app, "type.char", Json{{"attrs", {{"capitalization", *capitalization}}}});
  const ui::Rect story_at = sub(row.min, c + 10, 0, c, 20);
  record_shown(ui, "qa_story", story_at);
  if (place(ui, story_at, [&](ui::Context& cx) { return widgets::outline_button(cx, app.tr("Story Editor"), c).clicked; }))
    send(app, "app.storyEditor", Json::object());
  // 2.
  space(4);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  record_shown(ui, "qa_placeholder", {{at.x, at.y}, {at.x + W, at.y + 20}});
  if (widgets::outline_button(ui, app.tr("Fill with Placeholder Text"), W).clicked)
    send(app, "type.fillWithPlaceholder", Json::object());
}

}  // namespace vt::app_ui::panels::properties::text
