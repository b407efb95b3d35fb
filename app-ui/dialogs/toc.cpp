// Table of Contents: the stored setup (or a fresh one) as fields, the included styles with Add and
// Remove, each row's entry settings with its separator in the "^t ^m ^>" codes, and OK as one
// "toc.generate"; a refusal keeps the dialog open with the command's message.

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "app-ui/kit/app_core.h"
#include "app-ui/kit/control/shown_fields.h"
#include "app-ui/dialogs/kit.h"
#include "app-ui/dialogs/open.h"
#include "app-ui/dialogs/references.h"
#include "app-ui/dialogs/widgets.h"
#include "app-ui/kit/rtl/rtl.h"
#include "app-ui/kit/rtl/shown.h"
#include "app-ui/kit/theme/fonts.h"
#include "app-ui/kit/theme/tokens.h"
#include "base/enum_names.h"
#include "base/translatable.h"
#include "doc/document.h"
#include "engine/session.h"
#include "ui/scopes.h"

namespace vt::app_ui::dialogs {
namespace {

using Json = base::json::Value;

// The level list offers 1 to this value, toc_add stops counting up at it, and entry_settings
// clamps to it when naming a default style.
constexpr std::uint8_t k_deepest = 9;
constexpr float k_list_width = 200.0f;
constexpr float k_list_height = 150.0f;
constexpr float k_combo_width = 200.0f;
constexpr std::string_view k_no_paragraph_style = "[No Paragraph Style]";
// Used twice: open_toc drops the character style of this name, and entry_settings shows the
// translated text as the default line that stands for an empty value.
constexpr std::string_view k_none = "[None]";

// A missing field or one that is not an array gives an empty list. Elements that are not strings
// are skipped, so the result can be shorter than the array.
std::vector<std::string> names_of(const Dialog& d, std::string_view key) {
  std::vector<std::string> out;
  if (const Json* v = d.field(key); v && v->is_array())
    for (const Json& e : *v)
      if (e.is_string()) out.push_back(e.get<std::string>());
  return out;
}

// A missing, NaN or negative index becomes 0. The result is not checked against the number of
// rows, so it is 0 even for an empty list; toc_dialog and toc_remove compare it with the row count
// before indexing.
std::size_t selected_of(const Dialog& d) {
  const std::optional<double> v = d.n("selected");
  if (!v || std::isnan(*v) || *v < 0.0) return 0;
  return trunc_sat<std::size_t>(*v);
}

// Replaces the whole "included" array. With toc_rows it forms the round trip of a frame: JSON to
// rows, edits, rows to JSON.
void store_rows(Dialog& d, const std::vector<TocRow>& rows) {
  Json list = Json::array();
  for (const TocRow& r : rows) list.push_back(r.to_json());
  d.fields["included"] = std::move(list);
}

/// The names of "styles" no included row uses.
std::vector<std::string> other_styles(const Dialog& d, const std::vector<TocRow>& rows) {
  std::vector<std::string> out;
  for (std::string& name : names_of(d, "styles"))
    if (std::none_of(rows.begin(), rows.end(), [&](const TocRow& r) { return r.style == name; }))
      out.push_back(std::move(name));
  return out;
}

void heading(AppCore& app, ui::Context& ctx, std::string text) {
  rtl::label(rtl::WidgetArea{.context = ctx,
                             .style = {.family = std::string(theme::k_semibold), .size = 12.0f,
                                       .color = theme::Tokens::get(ctx).text},
                             .language = app.state.language},
             std::move(text));
}

// Leaves the cursor in the second column, so the caller draws its control straight after. The
// checkbox row passes an empty label.
void row(AppCore& app, ui::Context& ctx, std::string_view label) {
  ImGui::TableNextRow();
  ImGui::TableNextColumn();
  widgets::caption_right(ctx, app.state.language, app.tr(label));
  ImGui::TableNextColumn();
}

/// The default label first (highlighted while `value` is empty), then the names; picking the
/// default empties the value.
bool style_combo(ui::Context& ctx, const char* salt, const std::vector<std::string>& names,
                 const std::string& fallback, std::string& value) {
  // The combo label is the same "##style" in each call, so the salt tells the combos of one window
  // apart. Callers pass distinct ones, such as "entry" and "separator".
  const ui::scope::Id scope("toc_style");
  const ui::scope::Id id(salt);
  ImGui::SetNextItemWidth(k_combo_width);
  bool changed = false;
  if (const ui::scope::Combo combo("##style", rtl::Shown(ctx, value.empty() ? fallback : value).c_str());
      combo) {
    if (ImGui::Selectable(rtl::Shown(ctx, fallback).c_str(), value.empty())) {
      changed = !value.empty();
      value.clear();
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
      // A name equal to the default label is already offered as the first line. For a level 2 row
      // in English that label is "TOC Level 2", so a style of that name is not listed twice.
      if (names[i] == fallback) continue;
      const ui::scope::Id line(static_cast<int>(i));
      if (ImGui::Selectable(rtl::Shown(ctx, names[i]).c_str(), names[i] == value)) {
        changed = names[i] != value;
        value = names[i];
      }
    }
  }
  return changed;
}

/// A list framed and scrolling within its height; `pick` gets the index clicked. The rows in view
/// are shown fields "<id>:<label>" for scripts that click them.
template <class Label>
std::optional<std::size_t> framed_list(ui::Context& ctx, const char* id, std::size_t count, Label label,
                                       std::size_t highlighted) {
  std::optional<std::size_t> picked;
  const ui::scope::StyleVar pad(ImGuiStyleVar_WindowPadding, ImVec2(6.0f, 6.0f));
  if (const ui::scope::Child list(id, {k_list_width, k_list_height}, true); list) {
    const ImVec2 top = ImGui::GetWindowPos(), bottom{top.x + ImGui::GetWindowWidth(), top.y + ImGui::GetWindowHeight()};
    // A `highlighted` equal to `count` matches no line, which is how toc_dialog shows a list with
    // nothing chosen.
    for (std::size_t i = 0; i < count; ++i) {
      const ui::scope::Id line(static_cast<int>(i));
      const std::string text = label(i);
      if (ImGui::Selectable(rtl::Shown(ctx, text).c_str(), i == highlighted)) picked = i;
      const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
      // A line cut by the top or bottom edge is left out, so a published rectangle is visible over
      // its full height.
      if (a.y >= top.y && b.y <= bottom.y)
        control::add_shown_field(ctx, fmt::format("{}:{}", id, text), {{a.x, a.y}, {b.x, b.y}});
    }
  }
  return picked;
}

// Edits `rows[at]` in place; the caller makes sure `at` is in range and stores the rows
// afterwards. With `more` off just the entry style is drawn, and the row's other values stay as
// they are.
void entry_settings(AppCore& app, ui::Context& ctx, Dialog& d, std::vector<TocRow>& rows, std::size_t at,
                    bool more) {
  TocRow& r = rows[at];
  const std::vector<std::string> styles = names_of(d, "styles"), chars = names_of(d, "charStyles");
  ImGui::Dummy({0.0f, 8.0f});
  heading(app, ctx, app.tr(TR_NOOP("Style:")) + ' ' + r.style);
  const ui::scope::StyleVar cell(ImGuiStyleVar_CellPadding, ImVec2(4.0f, 3.0f));
  if (!ImGui::BeginTable("toc_entry", 4, ImGuiTableFlags_SizingFixedFit)) return;
  // Clamped for the default label alone; `r.level` keeps its value. A level of 0 reads "TOC Level
  // 1" and 12 reads "TOC Level 9".
  const std::uint8_t level = std::clamp<std::uint8_t>(r.level, 1, k_deepest);
  const std::string none = app.tr(k_none);
  row(app, ctx, TR_NOOP("Entry Style:"));
  (void)style_combo(ctx, "entry", styles, fmt::format("{} {}", app.tr(TR_NOOP("TOC Level")), level),
                    r.entry_style);
  if (more) {
    row(app, ctx, TR_NOOP("Page Number:"));
    static constexpr std::pair<const char*, const char*> k_positions[] = {
        {"after", TR_NOOP("After Entry")}, {"before", TR_NOOP("Before Entry")}, {"none", TR_NOOP("No Page Number")}};
    // A `page_number` that matches none of the positions is shown as "After Entry", yet the row
    // keeps its own text until a line is picked.
    std::size_t shown = 0;
    for (std::size_t i = 0; i < std::size(k_positions); ++i)
      if (r.page_number == k_positions[i].first) shown = i;
    ImGui::SetNextItemWidth(k_combo_width);
    if (const ui::scope::Combo combo("##toc_page_number",
                                     rtl::Shown(ctx, app.tr(k_positions[shown].second)).c_str());
        combo)
      for (const auto& [value, label] : k_positions)
        if (ImGui::Selectable(rtl::Shown(ctx, app.tr(label)).c_str(), r.page_number == value))
          r.page_number = value;
    ImGui::TableNextColumn();
    widgets::caption_right(ctx, app.state.language, app.tr(TR_NOOP("Style:")));
    ImGui::TableNextColumn();
    (void)style_combo(ctx, "page_number", chars, none, r.page_number_style);
    row(app, ctx, TR_NOOP("Between Entry and Number:"));
    // The row's separator is no field of its own: edited through a one-field stand-in.
    Dialog one{.id = d.id, .fields = Json{{"tocSeparator", r.separator}}};
    if (widgets::text_field(ctx, one, "tocSeparator", 80.0f)) r.separator = one.s("tocSeparator");
    ImGui::TableNextColumn();
    widgets::caption_right(ctx, app.state.language, app.tr(TR_NOOP("Style:")));
    ImGui::TableNextColumn();
    (void)style_combo(ctx, "separator", chars, none, r.separator_style);
    row(app, ctx, {});
    (void)ImGui::Checkbox(rtl::Shown(ctx, app.tr(TR_NOOP("Sort Entries in Alphabetical Order"))).c_str(),
                          &r.sort);
    row(app, ctx, TR_NOOP("Level:"));
    ImGui::SetNextItemWidth(60.0f);
    // std::to_string widens the 8-bit level to int, so the digit is shown and not the character
    // with that code.
    if (const ui::scope::Combo combo("##toc_level", std::to_string(r.level).c_str()); combo)
      for (std::uint8_t n = 1; n <= k_deepest; ++n)
        if (ImGui::Selectable(rtl::Shown(ctx, std::to_string(n)).c_str(), r.level == n)) r.level = n;
  }
  ImGui::EndTable();
}

}  // namespace

void open_toc(AppCore& app) {
  const engine::DocState* active = app.session.active();
  if (!active) return;
  const doc::Document& doc = *active->doc;
  Json styles = Json::array(), chars = Json::array();
  for (const doc::ParagraphStyle& s : doc.styles->paragraph)
    if (s.name != k_no_paragraph_style) styles.push_back(s.name);
  for (const doc::CharacterStyle& s : doc.styles->character)
    if (s.name != k_none) chars.push_back(s.name);
  Json fields = Json::object();
  // A stored setup counts only while its story can be found. Otherwise the dialog opens as for a
  // new table, with "replace" off.
  const bool has = doc.toc && doc.story(doc.toc->story) != nullptr;
  if (has) {
    const doc::Toc& toc = *doc.toc;
    // Absent style names become empty strings, which style_combo shows as the default. A missing
    // separator counts as a tab, and a table without page numbers gives each row "none", whatever
    // position its entry holds.
    std::vector<TocRow> rows;
    for (const doc::TocEntry& e : toc.entries)
      rows.push_back({.style = e.style,
                      .level = e.level,
                      .entry_style = e.entry_style.value_or(""),
                      .page_number = toc.page_numbers ? std::string(base::name_of(e.page_number)) : "none",
                      .separator = to_codes(e.separator.value_or("\t")),
                      .page_number_style = e.page_number_style.value_or(""),
                      .separator_style = e.separator_style.value_or(""),
                      .sort = e.sort});
    fields = Json{{"title", toc.title}, {"titleStyle", toc.title_style.value_or("")},
                  {"createBookmarks", toc.create_bookmarks}, {"hasToc", true}, {"replace", true}};
    // A throwaway dialog lets store_rows do the conversion, so rows loaded here get the same JSON
    // form as those written back later.
    Dialog scratch;
    store_rows(scratch, rows);
    fields["included"] = std::move(scratch.fields["included"]);
  } else {
    fields = Json{{"title", "Contents"}, {"titleStyle", ""},  {"included", Json::array()},
                  {"createBookmarks", true}, {"hasToc", false}, {"replace", false}};
  }
  // These come after the branches because both assign `fields` as a whole and would wipe anything
  // put in earlier.
  fields["selected"] = 0;
  fields["styles"] = std::move(styles);
  fields["charStyles"] = std::move(chars);
  app.open_dialog("cmd:toc.generate", std::move(fields));
}

// All or nothing: one entry that TocRow::read refuses gives an empty result, not a shorter list
// whose indexes would no longer match "selected".
std::vector<TocRow> toc_rows(const Dialog& d) {
  std::vector<TocRow> out;
  const Json* list = d.field("included");
  if (!list || !list->is_array()) return out;
  for (const Json& e : *list) {
    std::expected<TocRow, std::string> r = TocRow::read(e);
    if (!r) return {};
    out.push_back(std::move(*r));
  }
  return out;
}

// Moves the style chosen in "other" to the end of the included rows and selects it. A name that is
// not among the unused styles is ignored, so Add cannot include a style twice.
void toc_add(Dialog& d) {
  std::vector<TocRow> rows = toc_rows(d);
  const std::string other = d.s("other");
  const std::vector<std::string> others = other_styles(d, rows);
  if (std::find(others.begin(), others.end(), other) == others.end()) return;
  // The level is one more than the number of rows so far, up to the deepest: after two rows the
  // third gets level 3, and a tenth row still gets 9.
  rows.push_back({.style = other,
                  .level = static_cast<std::uint8_t>(std::min<std::size_t>(rows.size() + 1, k_deepest)),
                  .page_number = "after",
                  .separator = "^t"});
  d.fields["selected"] = rows.size() - 1;
  d.fields["other"] = "";
  store_rows(d, rows);
}

void toc_remove(Dialog& d) {
  std::vector<TocRow> rows = toc_rows(d);
  const std::size_t at = selected_of(d);
  if (at >= rows.size()) return;
  // Read before the erase, while the index still points at the row. Pressing Add next brings the
  // style back, at the end and with fresh settings.
  d.fields["other"] = rows[at].style;
  rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(at));
  // The index stays put, so the row that followed moves under it; at the end it steps back.
  // Removing index 2 of three rows gives 1. The empty case is split off because size() - 1 would
  // wrap.
  d.fields["selected"] = rows.empty() ? 0 : std::min(at, rows.size() - 1);
  store_rows(d, rows);
}

// Builds the command's parameters. Empty style names, an empty page number position and a `sort`
// of false are left out, while the separator is sent even when empty.
Json toc_params(const AppCore& app, const Dialog& d) {
  Json entries = Json::array();
  for (const TocRow& r : toc_rows(d)) {
    Json e = Json::object();
    e["style"] = r.style;
    e["level"] = r.level;
    e["separator"] = from_codes(r.separator);
    for (const auto& [key, text] : {std::pair{"entryStyle", &r.entry_style}, std::pair{"pageNumber", &r.page_number},
                                    std::pair{"pageNumberStyle", &r.page_number_style},
                                    std::pair{"separatorStyle", &r.separator_style}})
      if (!text->empty()) e[key] = *text;
    if (r.sort) e["sort"] = true;
    entries.push_back(std::move(e));
  }
  Json out = Json::object();
  out["title"] = d.s("title");
  out["entries"] = std::move(entries);
  out["replace"] = d.b("replace");
  out["createBookmarks"] = d.b("createBookmarks");
  if (const std::string style = d.s("titleStyle"); !style.empty()) out["titleStyle"] = style;
  // The page index counts from 0 and the parameter from 1. Without an active document or a current
  // page the key is absent.
  if (app.session.active())
    if (const std::optional<std::size_t> page = app.current_page()) out["page"] = *page + 1;
  return out;
}

// Draws one frame. Rows, selection and title style are edited in local copies and stored at the
// end, while the title, the checkboxes and "other" go through the dialog at once. Add and Remove
// are only noted as flags, since they work on the stored fields.
void toc_dialog(AppCore& app, ui::Context& ctx, Dialog& d, BodyArea area) {
  std::vector<TocRow> rows = toc_rows(d);
  const std::vector<std::string> styles = names_of(d, "styles");
  const Json* more_field = d.field("moreOptions");
  // Only a boolean false hides the extra options. open_toc does not set the field, so a new dialog
  // starts with them shown.
  const bool more = !(more_field && more_field->is_boolean() && !more_field->get<bool>());
  std::size_t selected = selected_of(d);
  std::string title_style = d.s("titleStyle");
  // An area 450 wide gives a title field of 150; the result stays within 80 to 200.
  const float w = std::clamp(area.width - 300.0f, 80.0f, 200.0f);
  {
    const ui::scope::StyleVar cell(ImGuiStyleVar_CellPadding, ImVec2(4.0f, 3.0f));
    if (ImGui::BeginTable("toc_title", 2, ImGuiTableFlags_SizingFixedFit)) {
      row(app, ctx, TR_NOOP("Title:"));
      (void)widgets::text_field(ctx, d, "title", w);
      row(app, ctx, TR_NOOP("Style:"));
      (void)style_combo(ctx, "title", styles, "TOC Title", title_style);
      ImGui::EndTable();
    }
  }
  ImGui::Dummy({0.0f, 8.0f});
  heading(app, ctx, app.tr(TR_NOOP("Styles in Table of Contents")));
  ImGui::SameLine();
  // The click is only noted here. `more` stays fixed for this frame, and the new value takes
  // effect on the next.
  bool flip = false;
  if (ImGui::Button(
          rtl::Shown(ctx, app.tr(more ? TR_NOOP("Fewer Options") : TR_NOOP("More Options"))).c_str()))
    flip = true;

  ImGui::BeginGroup();
  widgets::caption_right(ctx, app.state.language, app.tr(TR_NOOP("Include Paragraph Styles:")));
  if (const auto picked = framed_list(
          ctx, "toc_included", rows.size(),
          [&](std::size_t i) {
            // Two spaces for each level below the first, so level 3 is indented by 4. A level of 0
            // is treated as 1, as a negative count would turn into a huge string length.
            return std::string(2 * (std::max<int>(rows[i].level, 1) - 1), ' ') + rows[i].style;
          },
          selected))
    selected = *picked;
  ImGui::EndGroup();
  ImGui::SameLine(0.0f, 40.0f);
  bool add = false, remove = false;
  ImGui::BeginGroup();
  ImGui::Dummy({0.0f, 40.0f});
  add = ImGui::Button(rtl::Shown(ctx, app.tr(TR_NOOP("\u00ab Add"))).c_str());
  control::add_shown_field(ctx, "toc:add", {{ImGui::GetItemRectMin().x, ImGui::GetItemRectMin().y},
                                            {ImGui::GetItemRectMax().x, ImGui::GetItemRectMax().y}});
  remove = ImGui::Button(rtl::Shown(ctx, app.tr(TR_NOOP("Remove \u00bb"))).c_str());
  ImGui::EndGroup();
  ImGui::SameLine();
  ImGui::BeginGroup();
  widgets::caption_right(ctx, app.state.language, app.tr(TR_NOOP("Other Styles:")));
  const std::vector<std::string> others = other_styles(d, rows);
  const std::string other = d.s("other");
  const auto at_other = std::find(others.begin(), others.end(), other);
  if (const auto picked = framed_list(
          ctx, "toc_other", others.size(), [&](std::size_t i) { return others[i]; },
          at_other == others.end() ? others.size() : std::size_t(at_other - others.begin())))
    d.fields["other"] = others[*picked];
  ImGui::EndGroup();

  // Covers the empty list too: 0 is not less than 0, so no settings are drawn.
  if (selected < rows.size()) entry_settings(app, ctx, d, rows, selected, more);

  ImGui::Dummy({0.0f, 8.0f});
  heading(app, ctx, app.tr(TR_NOOP("Options")));
  (void)widgets::check(ctx, d, "createBookmarks", app.tr(TR_NOOP("Create PDF Bookmarks")));
  ImGui::BeginDisabled(!d.b("hasToc"));
  (void)widgets::check(ctx, d, "replace", app.tr(TR_NOOP("Replace Existing Table of Contents")));
  ImGui::EndDisabled();
  if (const Json* status = d.field("status"); status && status->is_string()) {
    ImGui::Dummy({0.0f, 6.0f});
    rtl::label(rtl::WidgetArea{.context = ctx, .style = {.color = theme::Tokens::get(ctx).text_muted},
                               .language = app.state.language},
               status->get<std::string>());
  }

  // The working copies back, then the buttons' edits over them.
  d.fields["moreOptions"] = flip ? !more : more;
  // toc_add and toc_remove read "included" and "selected" from the dialog. Storing after them
  // would overwrite their result with this frame's copies.
  store_rows(d, rows);
  d.fields["selected"] = selected;
  d.fields["titleStyle"] = title_style;
  if (add) toc_add(d);
  if (remove) toc_remove(d);
}

}  // namespace vt::app_ui::dialogs
