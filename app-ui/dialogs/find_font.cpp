// Find/Replace Font: a snapshot of "font.list" kept in "_fonts" until a replacement, an undo or a
// redo drops it, the selected font's suggested replacement, and Replace All, which keeps the
// dialog open so that several fonts can be replaced in one visit.

#include <imgui.h>

#include <algorithm>

#include <fmt/format.h>

#include "app-ui/kit/app_core.h"
#include "app-ui/dialogs/info_theme_font.h"
#include "app-ui/dialogs/open.h"
#include "app-ui/dialogs/widgets.h"
#include "app-ui/kit/rtl/rtl.h"
#include "app-ui/kit/rtl/shown.h"
#include "app-ui/kit/theme/tokens.h"
#include "base/ascii.h"
#include "base/translatable.h"
#include "engine/session.h"
#include "fonts/db.h"
#include "ui/scopes.h"

namespace vt::app_ui::dialogs {
namespace {

using Json = base::json::Value;

// Draws the font replacement dialog from a cached list and applies a replacement when it is
// confirmed. Each frame find_font_body finds the selected entry in the list, loads its suggested
// replacement when the selection has changed, and settles the style against those the chosen
// family has. confirm_find_font runs the command and puts the dialog back either way; on success
// it first drops the cached list and the selection, so the next frame fetches anew and starts from
// the first font.
constexpr float k_list_height = 180.0f;
constexpr float k_combo_width = 170.0f;
constexpr float k_gap = 8.0f;
constexpr float k_note_size = 11.0f;
constexpr std::string_view k_default_family = "Source Sans 3";
constexpr std::string_view k_warning = "\u26A0 ";

// Null until set_find_font_family_combo is called; the body then falls back to plain_family_combo.
FamilyCombo g_family_combo = nullptr;

std::string member(const Json& entry, const char* key) {
  const auto it = entry.find(key);
  return it != entry.end() && it->is_string() ? it->get<std::string>() : std::string();
}
// Only a JSON true counts; 1 or "true" does not.
bool flag(const Json& entry, const char* key) {
  const auto it = entry.find(key);
  return it != entry.end() && *it == Json(true);
}
// An entry counts as missing even when its family is there and only the style is not.
bool missing(const Json& entry) { return flag(entry, "missing") || flag(entry, "styleMissing"); }

std::vector<std::string> styles_of(const AppCore& app, std::string_view family) {
  const engine::DocState* state = app.session.active();
  return fonts::FontDb::global().scoped(state ? state->doc->font_scope : 0).styles(family);
}

void label(AppCore& app, ui::Context& ctx, std::string text, ui::Premul colour, float size = 11.0f) {
  rtl::label(rtl::WidgetArea{.context = ctx, .style = {.size = size, .color = colour}, .language = app.state.language},
             std::move(text));
}

// Replaces the first occurrence only, and returns the text unchanged when a translation lacks the
// placeholder.
std::string replaced(std::string text, std::string_view placeholder, std::string_view value) {
  if (const std::size_t at = text.find(placeholder); at != std::string::npos) text.replace(at, placeholder.size(), value);
  return text;
}

/// The drop-down without the font menu: every family the document sees, by name.
std::optional<FamilyChoice> plain_family_combo(AppCore& app, ui::Context& ctx, std::string_view family,
                                               float width) {
  const engine::DocState* state = app.session.active();
  std::optional<FamilyChoice> chosen;
  const std::string face(family);
  ImGui::SetNextItemWidth(width);
  if (!ImGui::BeginCombo("##toFamily", rtl::Shown(ctx, face).c_str())) return chosen;
  std::size_t i = 0;
  for (const std::string& name : fonts::FontDb::global().scoped(state ? state->doc->font_scope : 0).families()) {
    // The running number after "##" isn't shown but keeps the ImGui ids apart.
    const std::string line = fmt::format("{}##family_{}", name, i++);
    if (ImGui::Selectable(rtl::Shown(ctx, line).c_str(), name == family))
      chosen = FamilyChoice{name, std::nullopt};
  }
  ImGui::EndCombo();
  return chosen;
}

// Lists the fonts and writes a click into "family" and "style". The body has picked its selected
// entry before this runs, so the suggestion for a clicked font appears on the next frame.
void font_list(ui::Context& ctx, Dialog& d, const Json& list) {
  const theme::Tokens tokens = theme::Tokens::get(ctx);
  const float rows = static_cast<float>(list.size());
  // Grows with the rows up to the limit: at a line height of 17, 3 rows give 59, while 20 rows
  // would need 348 and are held to 180.
  const float height = std::min(k_list_height, rows * ImGui::GetTextLineHeightWithSpacing() + 8.0f);
  const ui::scope::Child area("find_font_list", {0.0f, std::max(height, 8.0f)}, true);
  if (!area) return;
  // Copied before the loop, so a click doesn't change which row is marked halfway through the
  // frame.
  const std::string family = d.s("family"), style = d.s("style");
  std::size_t i = 0;
  for (const Json& entry : list) {
    if (!entry.is_object()) continue;
    const std::string f = member(entry, "family"), s = member(entry, "style");
    const bool selected = f == family && s == style;
    const bool warn = missing(entry);
    const std::string line = fmt::format("{}{} {}##font_{}", warn ? k_warning : "", f, s, i++);
    // Decided once for both the push and the pop, which must stay balanced. The selected row keeps
    // the normal text colour.
    const bool coloured = warn && !selected;
    if (coloured) {
      const ui::Premul c = tokens.danger;
      ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(c.r, c.g, c.b, c.a));
    }
    if (ImGui::Selectable(rtl::Shown(ctx, line).c_str(), selected)) {
      d.fields["family"] = f;
      d.fields["style"] = s;
    }
    if (coloured) ImGui::PopStyleColor();
  }
}

void find_font_body(AppCore& app, ui::Context& ctx, Dialog& d, BodyArea, Action&) {
  const theme::Tokens tokens = theme::Tokens::get(ctx);
  // 1. One fetch per snapshot; a failure is kept as null and not retried.
  if (!d.field("_fonts")) {
    engine::CmdResult fetched = app.session.execute("font.list", Json::object());
    d.fields["_fonts"] = fetched ? std::move(*fetched) : Json(nullptr);
  }
  const Json* held = d.field("_fonts");
  // A copy, so that the pointer "selected" into it stays valid while d.fields is written to below.
  // A failed fetch gives an empty list.
  const Json list = held->is_array() ? *held : Json::array();
  // 2.
  const Json* selected = nullptr;
  for (const Json& e : list)
    if (e.is_object() && member(e, "family") == d.s("family") && member(e, "style") == d.s("style")) selected = &e;
  // When no entry matches, as after a successful replacement has erased the selection, the first
  // one is taken and written back to the fields.
  if (!selected && !list.empty() && list[0].is_object()) {
    selected = &list[0];
    d.fields["family"] = member(*selected, "family");
    d.fields["style"] = member(*selected, "style");
  }
  // 3.-5.
  const std::size_t missing_count = static_cast<std::size_t>(std::ranges::count_if(list, [](const Json& e) {
    return e.is_object() && missing(e);
  }));
  if (d.b("onOpen") && missing_count > 0)
    label(app, ctx, app.tr(TR_NOOP("This document uses unavailable fonts. Choose replacements, or select Done to continue with fallback fonts.")),
          tokens.text);
  if (const std::string error = d.s("error"); !error.empty()) label(app, ctx, error, tokens.text);
  label(app, ctx,
        replaced(replaced(app.tr(TR_NOOP("Fonts in Document: {count}    Missing: {missing}")), "{count}",
                          std::to_string(list.size())),
                 "{missing}", std::to_string(missing_count)),
        tokens.text);
  // 6.
  font_list(ctx, d, list);
  // 7.
  if (selected) {
    // The line break keeps pairs apart that a plain joining would mix up: "A B" with "C" and "A"
    // with "B C".
    const std::string key = member(*selected, "family") + "\n" + member(*selected, "style");
    // The suggestion is loaded only when the selection changes; doing so on each frame would
    // overwrite what the user picked.
    if (d.s("_fontKey") != key) {
      d.fields["_fontKey"] = key;
      d.fields["toFamily"] = member(*selected, "replacementFamily");
      d.fields["toStyle"] = member(*selected, "replacementStyle");
    }
    label(app, ctx,
          fmt::format("{}: {} {}", app.tr(TR_NOOP("Currently Rendered With")), member(*selected, "resolvedFamily"),
                      member(*selected, "resolvedStyle")),
          tokens.text);
  }
  // 8., 9.
  widgets::heading(ctx, app.state.language, app.tr(TR_NOOP("Replace With")));
  // Covers an entry without a suggested family, and must come before the styles are looked up by
  // that family.
  if (d.s("toFamily").empty()) d.fields["toFamily"] = std::string(k_default_family);
  // 10.
  {
    const ui::scope::StyleVar cell(ImGuiStyleVar_CellPadding, ImVec2(4.0f, 3.0f));
    if (ImGui::BeginTable("find_font_replace", 2, ImGuiTableFlags_SizingFixedFit)) {
      ImGui::TableNextRow();
      ImGui::TableNextColumn();
      widgets::caption_right(ctx, app.state.language, app.tr(TR_NOOP("Font Family:")));
      ImGui::TableNextColumn();
      const FamilyCombo combo = g_family_combo ? g_family_combo : plain_family_combo;
      if (std::optional<FamilyChoice> chosen = combo(app, ctx, d.s("toFamily"), k_combo_width)) {
        // A pick with its own style wins, otherwise the current style is kept if the new family
        // has it. This has to precede the next line, which moves the family's name away.
        d.fields["toStyle"] = chosen->style ? *chosen->style : kept_style(d.s("toStyle"), styles_of(app, chosen->family));
        d.fields["toFamily"] = std::move(chosen->family);
      }
      ImGui::TableNextRow();
      ImGui::TableNextColumn();
      widgets::caption_right(ctx, app.state.language, app.tr(TR_NOOP("Font Style:")));
      ImGui::TableNextColumn();
      const std::vector<std::string> styles = styles_of(app, d.s("toFamily"));
      // Run on each frame before the drop-down is drawn, since a suggestion or the default family
      // may have left a style this family lacks.
      d.fields["toStyle"] = settled_style(d.s("toStyle"), selected ? member(*selected, "style") : "", styles);
      std::vector<widgets::Entry> entries;
      for (const std::string& s : styles) entries.push_back({s, s});
      (void)widgets::combo(ctx, d, "toStyle", entries, k_combo_width);
      ImGui::EndTable();
    }
  }
  // 11.
  ImGui::Dummy({0.0f, k_gap});
  label(app, ctx,
        app.tr(TR_NOOP("Replace All updates this font throughout text and styles. Done keeps remaining fallback fonts.")),
        tokens.text_muted, k_note_size);
}

}  // namespace

void set_find_font_family_combo(FamilyCombo combo) { g_family_combo = combo; }

// Used when a family is picked without a style. With "Regular" and "Bold" on offer, "Bold" stays
// and "Black" becomes "Regular"; with only "Light" and "Medium", "Black" becomes "Light". An empty
// list leaves the style as it is.
std::string kept_style(std::string_view current, const std::vector<std::string>& styles) {
  if (styles.empty() || std::ranges::find(styles, current) != styles.end()) return std::string(current);
  if (std::ranges::find(styles, std::string_view("Regular")) != styles.end()) return "Regular";
  return styles.front();
}

// Like kept_style, but tries the replaced font's own style before "Regular", ignoring ASCII case
// and returning the list's spelling: "Heavy" with "bold" selected and "Regular" and "Bold" on
// offer gives "Bold".
std::string settled_style(std::string_view current, std::string_view selected, const std::vector<std::string>& styles) {
  if (styles.empty() || std::ranges::find(styles, current) != styles.end()) return std::string(current);
  // The outer loop runs over the wishes, so a match for the selected style wins even if "Regular"
  // stands earlier in the list.
  for (const std::string_view wanted : {selected, std::string_view("Regular")})
    for (const std::string& s : styles)
      if (base::ascii_iequal(s, wanted)) return s;
  return styles.front();
}

// Takes the dialog by value because it changes the fields and then hands the dialog on to
// put_back.
Outcome confirm_find_font(AppCore& app, Dialog d) {
  Json params{{"family", d.s("family")}, {"style", d.s("style")}, {"toFamily", d.s("toFamily")}, {"toStyle", d.s("toStyle")}};
  Outcome r = run_if_built(app, "font.replace", std::move(params));
  if (!r) {
    // The body shows this text above the list. The cached list and the choices stay, so the user
    // can try again from the same state.
    d.fields["error"] = r.error();
    put_back(app, std::move(d));
    return r;
  }
  // "toFamily", "toStyle" and "_fontKey" are kept; the body replaces the first two once the newly
  // selected font's key differs.
  for (const char* key : {"_fonts", "family", "style", "error"}) d.fields.erase(key);
  put_back(app, std::move(d));
  return r;
}

void add_find_font_body(BodyTable& table) { table.emplace("findFont", find_font_body); }
void add_find_font_confirm(ConfirmTable& table) { table.emplace("findFont", confirm_find_font); }

}  // namespace vt::app_ui::dialogs
