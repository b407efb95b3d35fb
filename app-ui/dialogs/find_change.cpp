// The Find/Change body: text, GREP and object modes. Its buttons do the work while the dialog
// stays open, each running one command at once and writing a short result into "status"; OK is
// only the text mode's last Change All. A change of mode or scope that moves the search to
// another domain clears the session's find context, so the next Find Next starts afresh.

#include <imgui.h>
#include <imgui_internal.h>

#include <array>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app-ui/kit/app_core.h"
#include "app-ui/kit/control/shown_fields.h"
#include "app-ui/dialogs/bodies/rows.h"
#include "app-ui/dialogs/references.h"
#include "app-ui/dialogs/style/change_format.h"
#include "app-ui/dialogs/widgets.h"
#include "app-ui/kit/rtl/rtl.h"
#include "app-ui/kit/rtl/shown.h"
#include "app-ui/kit/theme/tokens.h"
#include "base/translatable.h"
#include "color/swatch.h"
#include "doc/document.h"
#include "engine/session.h"
#include "ui/scopes.h"

namespace vt::app_ui::dialogs {
namespace {

using Json = base::json::Value;

constexpr float k_text_field = 260.0f;

struct Keyed {
  std::string_view key;
  std::string_view label;
};
/// A mode or a button: what it stands for, its English text, and the id scripts click it by.
template <class T>
struct Control {
  T value;
  std::string_view english;
  std::string_view id;
};
constexpr auto k_scopes = std::to_array<Keyed>({
    {"document", TR_NOOP("document")},
    {"story", TR_NOOP("story")},
    {"selection", TR_NOOP("selection")},
});
constexpr auto k_kinds = std::to_array<Keyed>({
    {"", TR_NOOP("(any)")},
    {"text", TR_NOOP("text")},
    {"graphic", TR_NOOP("graphic")},
    {"shape", TR_NOOP("shape")},
    {"line", TR_NOOP("line")},
    {"group", TR_NOOP("group")},
});

/// The last widget's rectangle under `id`, for scripts that click it.
void shown(ui::Context& ctx, std::string_view id) {
  control::add_shown_field(ctx, id,
                           {{ImGui::GetItemRectMin().x, ImGui::GetItemRectMin().y},
                            {ImGui::GetItemRectMax().x, ImGui::GetItemRectMax().y}});
}

/// Stores a field that may move the search and clears the find context when it did.
void set_domain_field(AppCore& app, Dialog& d, std::string_view key, Json value) {
  if (d.set_field(key, std::move(value))) app.session.reset_find_scope();
}

/// The mode row: "Text", "GREP" and "Object" as selectable labels on a row that wraps.
void mode_row(AppCore& app, ui::Context& ctx, Dialog& d) {
  enum class Mode : std::uint8_t { text, grep, object };
  const bool object = d.b("objectMode"), grep = d.b("grep");
  const Mode current = object ? Mode::object : grep ? Mode::grep : Mode::text;
  constexpr std::array<Control<Mode>, 3> modes{{{Mode::text, TR_NOOP("Text"), "fc:text"},
                                                {Mode::grep, TR_NOOP("GREP"), "fc:grep"},
                                                {Mode::object, TR_NOOP("Object"), "fc:object"}}};
  const float right = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
  bool first = true;
  for (const auto& [mode, english, id] : modes) {
    const std::string text = app.tr(english);
    const ImVec2 size = ImGui::CalcTextSize(text.c_str());
    if (!first) {
      ImGui::SameLine();
      if (ImGui::GetCursorScreenPos().x + size.x > right) ImGui::NewLine();
    }
    first = false;
    const ui::scope::Id line(static_cast<int>(mode));
    const bool selected = mode == current;
    const bool clicked = ImGui::Selectable(rtl::Shown(ctx, text).c_str(), selected, 0, size);
    rows::publish_last(ctx, ui::access::Role::button, text, selected);
    shown(ctx, id);
    if (!clicked) continue;
    set_domain_field(app, d, "objectMode", mode == Mode::object);
    if (mode != Mode::object) d.fields["grep"] = mode == Mode::grep;
  }
}

/// A choice menu over `choices`, the line whose key equals the field `key` marked, the closed
/// text `closed`. Labels are translated when `translate`, the empty key's always (the user's own
/// names, swatches, never are). The key picked this frame.
std::optional<std::string> choice_menu(AppCore& app, ui::Context& ctx, const Dialog& d,
                                       std::string_view id, std::string_view key, const std::string& closed,
                                       std::span<const Keyed> choices, bool translate, std::string name) {
  const std::string current = d.s(key);
  std::vector<rows::Choice> lines;
  lines.reserve(choices.size());
  for (const Keyed& c : choices)
    lines.push_back({translate || c.key.empty() ? app.tr(c.label) : std::string(c.label), c.key == current});
  const auto picked = rows::menu(ctx, id, closed, lines, widgets::k_combo_width, std::move(name));
  if (!picked) return std::nullopt;
  return std::string(choices[*picked].key);
}

/// A grid row's label, and the name of the control it labels.
std::string row_label(AppCore& app, ui::Context& ctx, std::string_view english) {
  const std::string label = app.tr(english);
  rows::cell_label(ctx, app.state.language, label);
  ImGui::TableNextColumn();
  return widgets::without_colons(label);
}

/// The last result: in text mode only a text, muted; in object mode whatever it holds, plain.
void status_line(AppCore& app, ui::Context& ctx, const Dialog& d, bool text_mode) {
  const Json* status = d.field("status");
  if (!status || (text_mode && !status->is_string())) return;
  const theme::Tokens tokens = theme::Tokens::get(ctx);
  rows::text(rtl::WidgetArea{.context = ctx,
                             .style = {.color = text_mode ? tokens.text_muted : tokens.text},
                             .language = app.state.language},
             d.s("status"));
}

void text_mode(AppCore& app, ui::Context& ctx, Dialog& d) {
  const std::string& language = app.state.language;
  rows::grid("fc", 2, [&] {
    const std::string find = app.tr(TR_NOOP("Find what:"));
    rows::cell_label(ctx, language, find);
    (void)rows::cell_field(ctx, d, "find", k_text_field, find);
    ImGui::TableNextColumn();
    const std::string change = app.tr(TR_NOOP("Change to:"));
    rows::label(ctx, language, change);
    if (const Json* format = d.field("changeFormat"); format && format->is_object() && !format->empty()) {
      ImGui::SameLine();
      widgets::info_icon(
          ctx,
          app.tr(TR_NOOP(
              "With a Change Format and nothing in Change to, the found text stays and is only formatted")));
    }
    (void)rows::cell_field(ctx, d, "change", k_text_field, change);
    const std::string name = row_label(app, ctx, TR_NOOP("Search:"));
    if (auto picked =
            choice_menu(app, ctx, d, "fcscope", "scope", app.tr(d.s("scope")), k_scopes, true, name))
      set_domain_field(app, d, "scope", std::move(*picked));
  });
  (void)rows::check(ctx, language, d, "caseSensitive", app.tr(TR_NOOP("Case sensitive")));
  ImGui::SameLine();
  (void)rows::check(ctx, language, d, "wholeWord", app.tr(TR_NOOP("Whole word")));
  change_format_box(language, ctx, d);
  constexpr std::array<Control<FindButton>, 3> k_buttons{
      {{FindButton::find_next, TR_NOOP("Find Next"), "fc:findNext"},
       {FindButton::change_all, TR_NOOP("Change All"), "fc:changeAll"},
       {FindButton::count, TR_NOOP("Count"), "fc:count"}}};
  bool first = true;
  for (const auto& [button, english, id] : k_buttons) {
    if (!first) ImGui::SameLine();
    first = false;
    const bool clicked = rows::button(ctx, app.tr(english));
    shown(ctx, id);
    if (clicked) press_find_button(app, d, button);
  }
  status_line(app, ctx, d, true);
}

/// The query of both object buttons: the fill and kind asked for, each only when chosen.
Json object_query(const Dialog& d) {
  Json query = Json::object();
  if (std::string fill = d.s("objFill"); !fill.empty()) query["fill"] = std::move(fill);
  if (std::string kind = d.s("objKind"); !kind.empty()) query["kind"] = std::move(kind);
  return query;
}

/// A non-negative whole number as it is; 0 for anything else.
std::uint64_t whole(const Json& v) {
  if (v.is_number_unsigned()) return v.get<std::uint64_t>();
  if (v.is_number_integer() && v.get<std::int64_t>() >= 0)
    return static_cast<std::uint64_t>(v.get<std::int64_t>());
  return 0;
}

void object_mode(AppCore& app, ui::Context& ctx, Dialog& d) {
  std::vector<std::string> swatches;
  if (const engine::DocState* active = app.session.active())
    for (const color::Swatch& s : *active->doc->swatches)
      if (!s.hidden) swatches.push_back(s.name);
  const auto fill_menu = [&](std::string_view key, std::string_view placeholder, std::string name) {
    const std::string current = d.s(key);
    std::vector<Keyed> choices{{"", placeholder}};
    for (const std::string& s : swatches) choices.push_back({s, s});
    if (auto picked = choice_menu(app, ctx, d, key, key, current.empty() ? app.tr(placeholder) : current,
                                  choices, false, std::move(name)))
      d.fields[std::string(key)] = std::move(*picked);
  };
  rows::grid("fco", 2, [&] {
    fill_menu("objFill", TR_NOOP("(any)"), row_label(app, ctx, TR_NOOP("Find fill:")));
    fill_menu("objChangeFill", TR_NOOP("(unchanged)"), row_label(app, ctx, TR_NOOP("Change fill to:")));
    const std::string name = row_label(app, ctx, TR_NOOP("Kind:"));
    const std::string kind = d.s("objKind");
    const std::string closed =
        app.tr(kind.empty() ? std::string_view(TR_NOOP("(any)")) : std::string_view(kind));
    if (auto picked = choice_menu(app, ctx, d, "objKind", "objKind", closed, k_kinds, true, name))
      d.fields["objKind"] = std::move(*picked);
  });
  const Json query = object_query(d);
  const bool find_all = rows::button(ctx, app.tr(TR_NOOP("Find All")));
  shown(ctx, "fc:findAll");
  if (find_all) {
    const Outcome r = app.run("find.objects", query);
    const Json* ids = r && r->is_object() && r->contains("ids") ? &(*r)["ids"] : nullptr;
    d.fields["status"] = fmt::format("{} found", ids && ids->is_array() ? ids->size() : 0);
  }
  ImGui::SameLine();
  const bool change_all = rows::button(ctx, app.tr(TR_NOOP("Change All")));
  shown(ctx, "fc:changeObjects");
  if (change_all && !d.s("objChangeFill").empty()) {
    Json params = query;
    params["change"] = Json{{"fill", d.s("objChangeFill")}};
    const Outcome r = app.run("find.changeObjects", std::move(params));
    const Json* changed = r && r->is_object() && r->contains("changed") ? &(*r)["changed"] : nullptr;
    d.fields["status"] = fmt::format("{} changed", changed ? whole(*changed) : 0);
  }
  status_line(app, ctx, d, false);
}

void find_change(AppCore& app, ui::Context& ctx, Dialog& d, BodyArea, Action&) {
  mode_row(app, ctx, d);
  if (d.b("objectMode"))
    object_mode(app, ctx, d);
  else
    text_mode(app, ctx, d);
}

}  // namespace

void add_find_change_body(BodyTable& table) {
  table.insert_or_assign("findChange", find_change);
}

}  // namespace vt::app_ui::dialogs
