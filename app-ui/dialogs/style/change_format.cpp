/*
 * Draws the "Change Format:" box of a find/change dialog and the nested editor that builds its
 * format. The find-format button copies "changeFormat" into working fields under "formatEdit", the
 * editor body edits such fields, and `change_format_finished` either keeps them, drops them or
 * turns them into a new "changeFormat". Character attributes sit inside "chars" in the stored
 * format but are flat fields with a "c." prefix while edited, so `change_format_fields` and
 * `change_format_built` must stay inverse to each other. An absent field means that the attribute
 * or style is not part of the change.
 */
#include "app-ui/dialogs/style/change_format.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <vector>

#include <fmt/format.h>

#include "app-ui/kit/app_core.h"
#include "app-ui/kit/control/shown_fields.h"
#include "app-ui/dialogs/bodies/rows.h"
#include "app-ui/dialogs/style/fields.h"
#include "app-ui/dialogs/style/options.h"
#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/kit/icons/icons.h"
#include "app-ui/kit/rtl/rtl.h"
#include "app-ui/kit/theme/fonts.h"
#include "app-ui/kit/theme/tokens.h"
#include "base/translatable.h"
#include "doc/document.h"
#include "doc/styles.h"
#include "engine/session.h"
#include "ui/interact.h"
#include "ui/scopes.h"

namespace vt::app_ui::dialogs {
namespace {

using Json = base::json::Value;

// Kept in English and translated when a row is drawn; it is shown only and does not reach the
// stored format.
constexpr std::string_view k_any_style = TR_NOOP("[Any Style]");
constexpr float k_box_margin = 6.0f;
constexpr float k_box_gap = 6.0f;
constexpr float k_heading_size = 13.0f;
constexpr float k_heading_gap = 6.0f;

/// Style Options, then the character dialog's format sections in its order.
std::vector<widgets::Section> build_sections() {
  // The character dialog's "general" section edits a style's name and parent, which a format does
  // not have, so "style" takes its place at the top.
  std::vector<widgets::Section> out{{"style", TR_NOOP("Style Options")}};
  for (const widgets::Section& s : style::character_sections())
    if (s.id != "general") out.push_back(s);
  return out;
}

// ImGui draw lists take straight alpha, so the premultiplied theme colour is converted first.
ImU32 colour(ui::Premul c) {
  const ui::Rgba8 s = ui::to_straight(c);
  return IM_COL32(s.r, s.g, s.b, s.a);
}

// Accepts null and values that are not objects, so lookups can be chained without checks. The
// result points into `object` and is valid only until that is changed.
const Json* member(const Json* object, const char* key) {
  if (!object || !object->is_object()) return nullptr;
  const auto it = object->find(key);
  return it == object->end() ? nullptr : &*it;
}

void label(ui::Context& ctx, std::string_view language, std::string text) {
  rtl::label(rtl::WidgetArea{.context = ctx, .style = {.color = theme::Tokens::get(ctx).text},
                             .language = std::string(language)},
             std::move(text));
}

/// An icon button whose place is kept, so that it can be found by its tooltip.
bool icon(ui::Context& ctx, std::string_view name, std::string_view tooltip) {
  const ui::Response r = icons::button(ctx, name, false, tooltip, k_change_format_button);
  if (r.id != 0) ui::rects::record(ctx, r.id, r.rect);
  control::add_shown_field(ctx, fmt::format("changeFormat:{}", name), r.rect);
  return r.clicked;
}

/// One style row: "[Any Style]" removes the field, a name stores it untranslated.
template <class List>
void style_row(std::string_view language, ui::Context& ctx, Dialog& d, std::string_view key, const List& styles,
               std::string caption) {
  rows::cell_label(ctx, language, caption);
  ImGui::TableNextColumn();
  const Json* current = d.field(key);
  // A field that is absent or holds anything but a string counts as "[Any Style]".
  const bool any = !current || !current->is_string();
  const std::string name = any ? std::string() : current->get<std::string>();
  const std::string any_text(i18n::tr(language, k_any_style));
  // `values` and `lines` run in parallel: entry 0 is "[Any Style]" with an empty placeholder, and
  // style i of the list is entry i + 1. Both must grow together or a pick would store the wrong
  // name.
  std::vector<std::string> values{""};
  std::vector<rows::Choice> lines{{any_text, any}};
  for (const auto& s : styles) {
    values.push_back(s.name);
    // The comparison uses the stored name, not the translated one, so the tick does not depend on
    // the interface language.
    lines.push_back({std::string(i18n::style_name(language, s.name)), !any && s.name == name});
  }
  const std::string closed = any ? any_text : std::string(i18n::style_name(language, name));
  // The key in the id keeps the character row's menu apart from the paragraph row's.
  const ui::scope::Id salt(fmt::format("format_style{}", key).c_str());
  const auto picked = rows::menu(ctx, key, closed, lines, k_format_style_width, widgets::without_colons(caption));
  if (!picked) return;
  // Erasing, rather than storing the empty placeholder, is what lets `change_format_built` end up
  // with an empty format.
  if (*picked == 0)
    d.fields.erase(std::string(key));
  else
    d.fields[std::string(key)] = values[*picked];
}

void editor_body(AppCore& app, ui::Context& ctx, Dialog& d, BodyArea, Action&) {
  const engine::DocState* active = app.session.active();
  if (!active) return;
  const doc::Document& doc = *active->doc;
  const std::string& language = app.state.language;
  // With an empty base nothing is inherited, so an attribute that was not set reads as unset;
  // `true` makes the fields tri-state, so that a control can also clear its value.
  const Json empty = Json::object();
  const style::CharFields chars{empty, true};
  {
    const ui::scope::Child side("format_sections", {style::k_section_list_width, k_change_format_list_height});
    (void)widgets::section_list(language, ctx, d, false, change_format_section_list());
  }
  ImGui::SameLine();
  ImGui::SeparatorEx(ImGuiSeparatorFlags_Vertical);
  ImGui::SameLine();
  ImGui::BeginGroup();
  // A zero-height item as wide as the body keeps the group at least that wide, whichever section
  // is drawn.
  ImGui::Dummy({k_change_format_body_width, 0.0f});
  const std::string section = d.s("section");
  const style::SectionTable& table = style::character_section_table();
  // "style" skips the table on purpose, and a section id the table does not know also ends at
  // `format_style_options`.
  const auto it = section == "style" ? table.end() : table.find(section);
  if (it != table.end()) {
    const std::vector<std::string> char_styles;
    it->second(style::SectionContext{app, ctx, d, doc, section, nullptr, chars, char_styles});
  } else {
    format_style_options(language, ctx, d, *doc.styles);
  }
  ImGui::EndGroup();
}

}  // namespace

const std::vector<widgets::Section>& change_format_section_list() {
  // Built once on the first call; the returned reference stays valid until the program ends.
  static const std::vector<widgets::Section> sections = build_sections();
  return sections;
}

std::string change_format_summary(std::string_view language, const Json* format) {
  if (!format || !format->is_object()) return {};
  // Each part is built on its own so that " + " comes only between parts. A "charStyle" of
  // "Strong" with one attribute gives "Character Style: Strong + " and then the attribute's label,
  // a colon and its value.
  std::vector<std::string> parts;
  if (const Json* s = member(format, "charStyle"); s && s->is_string())
    parts.push_back(std::string(i18n::tr(language, TR_NOOP("Character Style:"))) + " " +
                    std::string(i18n::style_name(language, s->get<std::string>())));
  if (const Json* s = member(format, "paraStyle"); s && s->is_string())
    parts.push_back(std::string(i18n::tr(language, TR_NOOP("Paragraph Style:"))) + " " +
                    std::string(i18n::style_name(language, s->get<std::string>())));
  if (const Json* chars = member(format, "chars"); chars && chars->is_object())
    for (auto c = chars->begin(); c != chars->end(); ++c)
      parts.push_back(widgets::setting_label(language, c.key()) + ": " + widgets::setting_text(*c));
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : " + ") + p;
  return out;
}

Json change_format_fields(const Dialog& d) {
  Json nested{{"section", "style"}};
  const Json* format = d.field("changeFormat");
  for (const char* key : {"charStyle", "paraStyle"})
    if (const Json* s = member(format, key)) nested[key] = *s;
  // Flattens the attributes for the character sections: {"chars": {"underline": true}} becomes
  // "c.underline": true.
  if (const Json* chars = member(format, "chars"); chars && chars->is_object())
    for (auto c = chars->begin(); c != chars->end(); ++c) nested["c." + c.key()] = *c;
  return nested;
}

Json change_format_built(const Dialog& editor) {
  Json change = Json::object();
  // Only strings are taken over, so a null or damaged style field is treated as no style.
  for (const char* key : {"charStyle", "paraStyle"})
    if (const Json* s = editor.field(key); s && s->is_string()) change[key] = *s;
  Json chars = Json::object();
  // The null of a cleared tri-state control is left out, as are fields without the prefix such as
  // "section". "c.underline": true with "c.noBreak": null gives {"underline": true}.
  for (auto it = editor.fields.begin(); it != editor.fields.end(); ++it)
    if (it.key().starts_with("c.") && !it->is_null()) chars[it.key().substr(2)] = *it;
  // The find parameters read the attributes under this name; see `find_change_params`.
  if (!chars.empty()) change["chars"] = std::move(chars);
  return change;
}

void change_format_finished(Dialog& find_change, Dialog editor, Action outcome) {
  // No outcome yet means the editor stays open, so its fields are carried over to the next frame.
  if (outcome == Action::none) {
    find_change.fields["formatEdit"] = std::move(editor.fields);
    return;
  }
  // Dropped before the outcome is looked at, because Cancel and OK both close the editor; Cancel
  // then leaves "changeFormat" as it was.
  find_change.fields.erase("formatEdit");
  if (outcome == Action::cancel) return;
  Json change = change_format_built(editor);
  // An empty format removes the field instead of storing {}, so that absence is the one form of
  // "no change".
  if (change.empty())
    find_change.fields.erase("changeFormat");
  else
    find_change.fields["changeFormat"] = std::move(change);
}

void change_format_box(std::string_view language, ui::Context& ctx, Dialog& d) {
  ImGui::Dummy({0.0f, k_box_gap});
  label(ctx, language, std::string(i18n::tr(language, TR_NOOP("Change Format:"))));
  const theme::Tokens& tokens = theme::Tokens::get(ctx);
  ImDrawList* list = ImGui::GetWindowDrawList();
  const ImVec2 start = ImGui::GetCursorScreenPos();
  const ImVec2 inner{start.x + k_box_margin, start.y + k_box_margin};
  // The smallest box: 6 + 340 + 6 = 352 wide and 6 + 40 + 6 = 52 high.
  const ImVec2 end{inner.x + k_change_format_summary_width + k_box_margin,
                   inner.y + k_change_format_summary_height + k_box_margin};
  // The box's height is known only after the text is laid out, yet its fill must lie under the
  // text. So the text goes to channel 1 first, the fill and border to channel 0, and the merge
  // puts channel 0 underneath.
  list->ChannelsSplit(2);
  list->ChannelsSetCurrent(1);
  ImGui::SetCursorScreenPos(inner);
  ImGui::BeginGroup();
  ImGui::PushTextWrapPos(inner.x + k_change_format_summary_width);
  rtl::label(rtl::WidgetArea{.context = ctx, .style = {.color = tokens.text}, .language = std::string(language)},
             change_format_summary(language, d.field("changeFormat")));
  ImGui::PopTextWrapPos();
  ImGui::EndGroup();
  // The summary may wrap past 40 points; the box grows with it but never shrinks below.
  const float bottom = std::max(end.y, ImGui::GetItemRectMax().y + k_box_margin);
  control::add_shown_field(ctx, "changeFormat:summary", {{start.x, start.y}, {end.x, bottom}});
  list->ChannelsSetCurrent(0);
  list->AddRectFilled(start, {end.x, bottom}, colour(tokens.field_bg));
  list->AddRect(start, {end.x, bottom}, colour(tokens.border), 0.0f, 0, 1.0f);
  list->ChannelsMerge();
  // Goes back to the corner and claims the whole box as one item, so that the buttons land beside
  // it and later rows below its real height.
  ImGui::SetCursorScreenPos(start);
  ImGui::Dummy({end.x - start.x, bottom - start.y});
  ImGui::SameLine();
  ImGui::BeginGroup();
  // The editor works on this copy, so "changeFormat" keeps its old value until OK.
  if (icon(ctx, "find-format", i18n::tr(language, TR_NOOP("Specify attributes to change"))))
    d.fields["formatEdit"] = change_format_fields(d);
  ImGui::SameLine();
  if (icon(ctx, "trash", i18n::tr(language, TR_NOOP("Clear specified attributes")))) d.fields.erase("changeFormat");
  ImGui::EndGroup();
}

void format_style_options(std::string_view language, ui::Context& ctx, Dialog& editor, const doc::Styles& styles) {
  rtl::label(rtl::WidgetArea{.context = ctx,
                             .style = {.family = std::string(theme::k_semibold), .size = k_heading_size,
                                       .color = theme::Tokens::get(ctx).text_strong},
                             .language = std::string(language)},
             std::string(i18n::tr(language, TR_NOOP("Style Options"))));
  ImGui::Dummy({0.0f, k_heading_gap});
  rows::grid("format_style_options", 2, [&] {
    // The two keys must match those that `change_format_fields` and `change_format_built` copy, or
    // a choice made here would be lost.
    style_row(language, ctx, editor, "charStyle", styles.character,
              std::string(i18n::tr(language, TR_NOOP("Character Style:"))));
    style_row(language, ctx, editor, "paraStyle", styles.paragraph,
              std::string(i18n::tr(language, TR_NOOP("Paragraph Style:"))));
  });
}

// An entry already registered under "changeFormat" is replaced.
void add_change_format_body(BodyTable& table) { table.insert_or_assign("changeFormat", editor_body); }

}  // namespace vt::app_ui::dialogs
