/*
 * Draws the choices for loading styles: a checkbox for each named entry in the dialog's
 * "paragraph" and "character" arrays, then the ways to settle name conflicts. The entries
 * themselves hold the state: a click writes "on" into the entry, and one without "on" counts as
 * chosen. load_chosen_names and load_chosen_conflicts read the same flags through the same tests,
 * so their results agree with what is ticked. The resolution choices appear only while at least
 * one ticked entry conflicts.
 */
#include "app-ui/dialogs/style/load_styles.h"

#include <imgui.h>

#include <array>
#include <string>

#include <fmt/format.h>

#include "app-ui/kit/app_core.h"
#include "app-ui/dialogs/bodies/rows.h"
#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/kit/rtl/rtl.h"
#include "app-ui/kit/theme/tokens.h"
#include "base/translatable.h"
#include "ui/scroll_area.h"

namespace vt::app_ui::dialogs::style {
namespace {

using Json = base::json::Value;

constexpr std::array<rows::Keyed, 3> k_resolutions{{
    {"redefine", TR_NOOP("Redefine Document Style")},
    {"useExisting", TR_NOOP("Use Document Style Definition")},
    {"autoRename", TR_NOOP("Auto Rename")},
}};

struct Group {
  std::string_view key;
  std::string_view heading;
};
constexpr std::array<Group, 2> k_groups{{
    {"paragraph", TR_NOOP("Paragraph Styles")},
    {"character", TR_NOOP("Character Styles")},
}};

constexpr float k_note_size = 10.5f;
constexpr float k_list_height = 240.0f;
constexpr float k_conflicts_gap = 4.0f;

bool conflicting(const Json& entry) {
  const auto it = entry.find("conflict");
  return it != entry.end() && *it == Json(true);
}

// Entries without a string name are not drawn, counted or listed. In group_rows the test also has
// to come before get_ref, which demands a string.
bool named(const Json& entry) {
  if (!entry.is_object()) return false;
  const auto it = entry.find("name");
  return it != entry.end() && it->is_string();
}

rtl::WidgetArea note_area(AppCore& app, ui::Context& ctx) {
  rtl::WidgetArea a{.context = ctx, .style = {.color = theme::Tokens::get(ctx).text_muted},
                    .language = app.state.language};
  a.style.size = k_note_size;
  return a;
}

/// One group's heading and rows; the chosen conflicting entries after this frame's clicks.
std::size_t group_rows(AppCore& app, ui::Context& ctx, Dialog& d, const Group& group) {
  const auto it = d.fields.find(group.key);
  if (it == d.fields.end() || !it->is_array() || it->empty()) return 0;
  const std::string_view lang = app.state.language;
  rows::group_heading(ctx, lang, app.tr(group.heading));
  std::size_t counted = 0;
  std::size_t index = 0;
  for (Json& entry : *it) {
    // Skipped entries count too, so a row's ID is the group key plus its position in the array:
    // after one unnamed entry, the next row gets "paragraph1". Two entries with the same name
    // still have separate IDs.
    const std::size_t at = index++;
    if (!named(entry)) continue;
    const std::string& name = entry["name"].get_ref<const std::string&>();
    const std::string shown(i18n::style_name(lang, name));
    bool on = load_entry_chosen(entry);
    ImGui::PushID(fmt::format("{}{}", group.key, at).c_str());
    if (ImGui::Checkbox("##on", &on)) entry["on"] = on;
    rows::publish_last(ctx, ui::access::Role::check_box, shown, on);
    ImGui::SameLine();
    rows::label(ctx, lang, shown);
    if (conflicting(entry)) {
      ImGui::SameLine();
      rows::text(note_area(app, ctx), app.tr(TR_NOOP("Differs from this document")));
    }
    ImGui::PopID();
    // Uses `on` as it stands after the click, so unticking the last conflicting style hides the
    // resolution choices in the same frame.
    if (on && conflicting(entry)) ++counted;
  }
  return counted;
}

}  // namespace

bool load_entry_chosen(const Json& entry) noexcept {
  if (!entry.is_object()) return true;
  const auto it = entry.find("on");
  // Only an explicit false unticks an entry; a missing or null "on" leaves it chosen.
  return it == entry.end() || *it != Json(false);
}

Json load_chosen_names(const Json* list) {
  Json out = Json::array();
  if (!list || !list->is_array()) return out;
  for (const Json& e : *list)
    if (named(e) && load_entry_chosen(e)) out.push_back(e["name"]);
  return out;
}

std::size_t load_chosen_conflicts(const Dialog& d) {
  // Reaches the same total as group_rows, without drawing anything.
  std::size_t n = 0;
  for (const Group& g : k_groups)
    if (const Json* list = d.field(g.key); list && list->is_array())
      for (const Json& e : *list)
        if (named(e) && load_entry_chosen(e) && conflicting(e)) ++n;
  return n;
}

void load_choose_all(Dialog& d, bool on) {
  for (const Group& g : k_groups)
    if (const auto it = d.fields.find(g.key); it != d.fields.end() && it->is_array())
      for (Json& e : *it)
        if (e.is_object()) e["on"] = on;
}

void load_styles(AppCore& app, ui::Context& ctx, Dialog& d) {
  const std::string_view lang = app.state.language;
  rows::text(note_area(app, ctx), d.s("path"));
  // Both buttons act before the list is drawn, so the boxes below already show the new state in
  // this frame.
  if (rows::button(ctx, app.tr(TR_NOOP("Select All")))) load_choose_all(d, true);
  ImGui::SameLine();
  if (rows::button(ctx, app.tr(TR_NOOP("Deselect All")))) load_choose_all(d, false);
  std::size_t conflicts = 0;
  {
    // Scoped to this block so that the conflict part below is drawn outside the scroll area.
    const ui::ScrollArea area(ctx, "load_styles", 0.0f, k_list_height);
    for (const Group& g : k_groups) conflicts += group_rows(app, ctx, d, g);
  }
  ImGui::Dummy({0.0f, k_conflicts_gap});
  rows::group_heading(ctx, lang, app.tr(TR_NOOP("Style Name Conflicts")));
  if (conflicts == 0) {
    rows::text(ctx, lang, app.tr(TR_NOOP("No conflicts")));
    return;
  }
  // A copy, so a click stored during the loop does not change what the remaining radios compare
  // with. The field is left alone while there are no conflicts, so an earlier choice is still
  // there when one reappears.
  const std::string chosen = d.s("conflicts");
  for (std::size_t i = 0; i < k_resolutions.size(); ++i) {
    if (i > 0) ImGui::SameLine();
    if (rows::radio(ctx, lang, fmt::format("load_conflict{}", i), app.tr(k_resolutions[i].label),
                    chosen == k_resolutions[i].key))
      d.fields["conflicts"] = std::string(k_resolutions[i].key);
  }
}

void add_load_styles_body(BodyTable& table) {
  table.emplace("loadStyles", [](AppCore& app, ui::Context& ctx, Dialog& d, BodyArea, Action&) {
    load_styles(app, ctx, d);
  });
}

}  // namespace vt::app_ui::dialogs::style
