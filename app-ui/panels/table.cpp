/*
 * Draws the panel that edits the table around the insertion point. Each pass fetches the table as
 * JSON, describe reads it into plain fields, and the section functions draw controls from those
 * fields. A section runs nothing itself: it leaves a command in the shared Pending, and send runs
 * the one that remains after the last section is drawn. The description points into the fetched
 * JSON, so that JSON must stay alive until the pass ends. Turning typed numbers into commands is
 * kept in small functions that draw nothing.
 */
#include "app-ui/panels/table.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "app-ui/kit/app_core.h"
#include "app-ui/kit/dialog/numbers.h"
#include "app-ui/panels/dock/bodies.h"
#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/kit/icons/icons.h"
#include "app-ui/chrome/font_menu/pickers.h"
#include "app-ui/panels/named_field.h"
#include "app-ui/panels/properties/host.h"
#include "app-ui/panels/properties/sections.h"
#include "app-ui/kit/panel_query.h"
#include "app-ui/kit/rtl/rtl.h"
#include "app-ui/kit/rtl/shown.h"
#include "app-ui/kit/theme/tokens.h"
#include "app-ui/kit/widgets/num_field.h"
#include "app-ui/kit/widgets/widgets.h"
#include "base/translatable.h"
#include "doc/document.h"
#include "doc/styles.h"
#include "engine/session.h"
#include "ui/access.h"
#include "ui/combo.h"
#include "ui/interact.h"
#include "ui/scopes.h"

namespace vt::app_ui::panels::table {
namespace {

using Json = base::json::Value;

// The Move row's caption and four buttons fit a docked column 260 points wide.
constexpr float k_caption = 48.0f;
// The caption and four buttons take 48 + 4 × 40 = 208 points, which leaves 52 of the 260 for the
// four gaps between them.
constexpr float k_move_button = 40.0f;

// The result points into `object`, so it is good only while that value lives unchanged. A key that
// is present with a JSON null gives a valid pointer, not nullptr; the altRows option depends on
// the difference.
const Json* member(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// Accepts a null object, so the result of one lookup can be passed straight into the next. A
// number written as a string counts as absent.
std::optional<double> number_of(const Json* object, std::string_view key) {
  const Json* v = object ? member(*object, key) : nullptr;
  if (!v || !v->is_number()) return std::nullopt;
  return v->get<double>();
}

/// A non-negative JSON integer, signed or not.
std::optional<std::size_t> index_in(const Json* object, std::string_view key) {
  const Json* v = object ? member(*object, key) : nullptr;
  if (!v || !v->is_number_integer()) return std::nullopt;
  // Unsigned values are read first, because the upper half of their range does not fit the int64_t
  // used below.
  if (v->is_number_unsigned()) return v->get<std::size_t>();
  const auto n = v->get<std::int64_t>();
  // A negative value is refused; converted to size_t, -1 would become a huge index.
  return n < 0 ? std::nullopt : std::optional(std::size_t(n));
}

// Use this only where a missing index may stand for 0. Where the difference matters, index_in
// keeps it.
std::size_t index_of(const Json* object, std::string_view key) { return index_in(object, key).value_or(0); }

// An empty optional equals no number, so a cell without coordinates never passes for the one at
// (0, 0).
bool at(const Json& cell, std::size_t r, std::size_t c) {
  return index_in(&cell, "row") == r && index_in(&cell, "col") == c;
}

/// The cell at (r, c). The engine lists cells by row, then column, so a binary search finds it
/// without reading the whole table; a list in another order is searched in full when that misses.
const Json* cell_at(const Json& cells, std::size_t r, std::size_t c) {
  if (!cells.is_array() || cells.empty()) return nullptr;
  const auto key = [](const Json& cell) {
    return std::pair{index_of(&cell, "row"), index_of(&cell, "col")};
  };
  // Finds the first key not less than (r, c) in the half-open range from lo to hi. With six cells
  // in two rows of three, (1, 0) goes: mid 3 is not less, so hi = 3; mid 1 is less, so lo = 2; mid
  // 2 is less, so lo = 3, which is the cell.
  std::size_t lo = 0, hi = cells.size();
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (key(cells[mid]) < std::pair{r, c})
      lo = mid + 1;
    else
      hi = mid;
  }
  // In a list by row and column the first match follows the last smaller key.
  if (lo < cells.size() && at(cells[lo], r, c) && (lo == 0 || key(cells[lo - 1]) < std::pair{r, c})) return &cells[lo];
  // Also reached when no such cell exists, in which case the whole list is read before null is
  // returned.
  for (const Json& cell : cells)
    if (at(cell, r, c)) return &cell;
  return nullptr;
}

// An empty string counts as missing, so a table with an empty style name shows the fallback.
std::string text_or(const Json* object, std::string_view key, std::string_view fallback) {
  const Json* v = object ? member(*object, key) : nullptr;
  if (!v || !v->is_string() || v->get_ref<const std::string&>().empty()) return std::string(fallback);
  return v->get<std::string>();
}

/// A selectable label as wide as its text, published under it; the text is laid out right to left
/// when it needs it.
bool choice(ui::Context& ctx, const std::string& label, bool selected) {
  // Every choice uses the same inner id, so the label is what tells them apart. Callers add a
  // scope of their own, which keeps equal labels in different groups from clashing.
  const ui::scope::Id scoped{label.c_str()};
  const ImVec2 text = ImGui::CalcTextSize(label.c_str());
  // The "##" label draws no text; the text is painted below by the right-to-left code. The extra 6
  // points are the 3 on each side of it.
  const bool clicked = ImGui::Selectable("##choice", selected, 0, {text.x + 6.0f, 0.0f});
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  // Has to come before any other item is drawn, as ImGui's item id and rectangle always refer to
  // the last one.
  ui::rects::record(ctx, ImGui::GetItemID(), {{a.x, a.y}, {b.x, b.y}});
  ui::access::publish(ctx, {.id = ImGui::GetItemID(), .role = ui::access::Role::button, .label = label,
                            .selected = selected});
  rtl::TextFormat f;
  f.size = ImGui::GetFontSize();
  f.color = theme::Tokens::get(ctx).text;
  properties::paint_here(ctx, [&](ui::Painter& p) {
    (void)rtl::paint(ctx, p, rtl::Anchor{0, 1}, label, f, {a.x + 3.0f, (a.y + b.y) / 2.0f});
  });
  return clicked;
}

/// Keeps where a widget kit control stands, so scripts and tests find it by its name.
ui::Response placed(ui::Context& ctx, ui::Response r) {
  // Recorded for greyed controls as well, since `button` comes through here whether or not it is
  // enabled.
  ui::rects::record(ctx, r.id, r.rect);
  return r;
}

/// A button that is greyed and inert when `enabled` is off: whether it was clicked.
bool button(ui::Context& ctx, const std::string& label, float width, bool enabled = true) {
  // Greys the button until the function returns. The test of `enabled` on the result makes sure
  // that an inert button never reports a click.
  const ui::scope::Disabled off(!enabled);
  return placed(ctx, widgets::outline_button(ctx, label, width)).clicked && enabled;
}

/// Collects the frame's command: the last control drawn wins.
struct Pending {
  std::optional<Command> command;
  // Replaces whatever an earlier control left. `reported` decides whether send shows a failure in
  // the status line; by default a failure stays silent.
  void set(std::string id, Json params, bool reported = false) {
    command = Command{std::move(id), std::move(params), reported};
  }
};

// Draws the style list and the "plus" button for either table styles or cell styles. It needs an
// active document, which it reads without a check; show calls it only after the table query has
// answered.
void style_row(AppCore& app, ui::Context& ctx, Pending& out, const Description& d, bool cell) {
  const engine::DocState* state = std::as_const(app.session).active();
  std::vector<std::string> names;
  // Both lists are walked but only the one asked for is collected. The names are copies, so the
  // popup does not depend on the document.
  for (const auto& s : state->doc->styles->table) if (!cell) names.push_back(s.name);
  for (const auto& s : state->doc->styles->cell) if (cell) names.push_back(s.name);
  const std::string_view kind = cell ? "cell" : "table";
  const std::string label = app.tr(cell ? TR_NOOP("Cell Style") : TR_NOOP("Table Style"));
  const std::string& current = cell ? d.cell_style : d.style;
  // a.
  (void)widgets::caption_w(ctx, label, 70.0f);
  ImGui::SameLine();
  // b.
  std::optional<std::string> chosen;
  // The kind is part of the salt, so the table list and the cell list, drawn one after the other,
  // get different ids.
  const auto combo =
      rtl::with_face(ui::combo::ComboBox::from_id_salt(std::string("tp_style\x1f") + std::string(kind)), ctx,
                     current, i18n::is_rtl(app.state.language))
          .width(130.0f)
          .show_ui(ctx, [&] {
            for (std::size_t i = 0; i < names.size(); ++i)
              if (font_menu::list_line(ctx, i, names[i], names[i] == current)) chosen = names[i];
          });
  widgets::name_combo(ctx, combo.response, label);
  ui::rects::record(ctx, combo.response.id, combo.response.rect);
  Json table = d.table ? *d.table : Json();
  // The choice is not compared with the current style, so picking that style again also sends the
  // command.
  if (chosen) out.set(cell ? "style.cell.apply" : "style.table.apply", Json{{"name", *chosen}, {"table", table}});
  // c.
  ImGui::SameLine();
  // The two rows have the same "plus" icon, so the kind keeps their ids apart. Passing data() as a
  // C string works because both kinds are whole string literals.
  const ui::scope::Id scoped{kind.data()};
  if (icons::button(ctx, "plus", false, app.tr(cell ? TR_NOOP("New Cell Style") : TR_NOOP("New Table Style")), 20.0f)
          .clicked) {
    // A new cell style asks to take its look from the selection; a new table style sends only a
    // name.
    if (cell)
      out.set("style.cell.create", Json{{"name", "Cell Style 1"}, {"fromSelection", true}});
    else
      out.set("style.table.create", Json{{"name", "Table Style 1"}});
  }
}

// Lays out counts, row height and column width in a grid of four columns. Mode and height go out
// as separate commands, each with only the key that changed.
void sizing(AppCore& app, ui::Context& ctx, Pending& out, const Description& d, geom::Unit unit) {
  const std::string& language = app.state.language;
  const Json table = d.table ? *d.table : Json();
  ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, {3.0f, 3.0f});
  // EndTable may be called only when BeginTable returned true, so this path pops the style by
  // itself and leaves.
  if (!ImGui::BeginTable("table_panel", 4, ImGuiTableFlags_SizingFixedFit)) {
    ImGui::PopStyleVar();
    return;
  }
  // First row.
  ImGui::TableNextRow();
  ImGui::TableNextColumn();
  (void)widgets::caption(ctx, app.tr(TR_NOOP("Rows")));
  ImGui::TableNextColumn();
  const std::string rows_name = app.tr(TR_NOOP("Rows"));
  // The typed count is turned into an insertion or a deletion by count_command. It returns nothing
  // when the count is unchanged, hence the inner test before the pending command is replaced.
  if (const auto v = named_field(ctx, widgets::NumField::number("tp_rows", double(d.rows), "", 0).width(52.0f).name(rows_name),
                                 rows_name, 52.0f))
    if (auto c = count_command(true, table, d.rows, *v)) out.command = std::move(*c);
  ImGui::TableNextColumn();
  // Translated with the context "table", so a language can use another word here than for other
  // kinds of columns.
  const std::string cols_name(i18n::tr_context(language, TR_NOOP("Columns"), "table"));
  (void)widgets::caption(ctx, cols_name);
  ImGui::TableNextColumn();
  if (const auto v = named_field(ctx, widgets::NumField::number("tp_cols", double(d.cols), "", 0).width(52.0f).name(cols_name),
                                 cols_name, 52.0f))
    if (auto c = count_command(false, table, d.cols, *v)) out.command = std::move(*c);
  // Second row.
  ImGui::TableNextRow();
  ImGui::TableNextColumn();
  const std::string height_name = app.tr(TR_NOOP("Row Height"));
  (void)widgets::caption(ctx, height_name);
  ImGui::TableNextColumn();
  const std::string at_least = app.tr(TR_NOOP("At Least")), exactly = app.tr(TR_NOOP("Exactly"));
  // Holds the word the command expects, not the translated label in the list, so the language of
  // the panel never reaches the engine.
  std::optional<std::string_view> mode;
  const auto combo = rtl::with_face(ui::combo::ComboBox::from_id_salt("tp_rowmode"), ctx,
                                    d.exactly ? exactly : at_least, i18n::is_rtl(app.state.language))
                         .width(70.0f)
                         .show_ui(ctx, [&] {
                           if (font_menu::list_line(ctx, 0, at_least, !d.exactly)) mode = "atLeast";
                           if (font_menu::list_line(ctx, 1, exactly, d.exactly)) mode = "exactly";
                         });
  widgets::name_combo(ctx, combo.response, height_name);
  ui::rects::record(ctx, combo.response.id, combo.response.rect);
  if (mode) out.set("table.setRowHeight", Json{{"mode", std::string(*mode)}});
  ImGui::TableNextColumn();
  if (const auto v = named_field(ctx, widgets::NumField::measure("tp_rowh", d.row_height, unit).width(64.0f).name(height_name),
                                 height_name, 64.0f))
    out.set("table.setRowHeight", Json{{"height", *v}});
  // Third row.
  ImGui::TableNextRow();
  ImGui::TableNextColumn();
  const std::string width_name = app.tr(TR_NOOP("Column Width"));
  (void)widgets::caption(ctx, width_name);
  ImGui::TableNextColumn();
  // The second call skips the column that holds the mode list in the row above, so the width field
  // lines up under the height field.
  ImGui::TableNextColumn();
  if (const auto v = named_field(ctx, widgets::NumField::measure("tp_colw", d.col_width, unit).width(64.0f).name(width_name),
                                 width_name, 64.0f))
    out.set("table.setColumnWidth", Json{{"width", *v}});
  ImGui::EndTable();
  ImGui::PopStyleVar();
}

void cell_text(AppCore& app, ui::Context& ctx, Pending& out, const Description& d, geom::Unit unit) {
  // 1.
  widgets::divider(ctx);
  (void)widgets::caption(ctx, app.tr(TR_NOOP("Cell Text")));
  // 2.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 4> k_vj{
      {{"top", TR_NOOP("Top")}, {"center", TR_NOOP("Center")}, {"bottom", TR_NOOP("Bottom")}, {"justify", TR_NOOP("Justify")}}};
  {
    // Top and Bottom are also used as captions further down; the scope keeps the ids of these
    // choices to themselves.
    const ui::scope::Id scoped{"tp_vj"};
    bool first = true;
    for (const auto& [key, label] : k_vj) {
      if (!first) ImGui::SameLine();
      first = false;
      if (choice(ctx, app.tr(label), d.vj == key)) out.set("table.setCell", Json{{"vj", std::string(key)}});
    }
  }
  // 3.
  ImGui::Dummy({0.0f, 4.0f});
  // 4.
  static constexpr std::array<std::string_view, 4> k_sides{TR_NOOP("Top"), TR_NOOP("Left"), TR_NOOP("Bottom"),
                                                           TR_NOOP("Right")};
  ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, {3.0f, 3.0f});
  if (ImGui::BeginTable("table_insets", 4, ImGuiTableFlags_SizingFixedFit)) {
    for (std::size_t i = 0; i < 4; ++i) {
      // A new row starts at 0 and 2, which gives Top and Left, then Bottom and Right. The index is
      // also the place in the insets array, so the captions must keep this order.
      if (i % 2 == 0) ImGui::TableNextRow();
      ImGui::TableNextColumn();
      const std::string caption = app.tr(k_sides[i]);
      (void)widgets::caption(ctx, caption);
      ImGui::TableNextColumn();
      // A list with fewer than four numbers leaves the remaining fields without a value instead of
      // reading past its end.
      const std::optional<double> shown = i < d.insets.size() ? std::optional(d.insets[i]) : std::nullopt;
      // Gives names such as "Inset Top", so scripts can tell the field from the Top alignment
      // choice above.
      const std::string name = app.tr(TR_NOOP("Inset")) + " " + caption;
      if (const auto v = named_field(ctx,
                                     widgets::NumField::measure("tp_inset" + std::to_string(i), shown, unit).width(56.0f).name(name),
                                     name, 56.0f)) {
        // The command takes all four insets at once, so the three that were not edited are sent
        // along with the new one.
        const std::array<double, 4> four = insets_after(d.insets, i, *v);
        out.set("table.setCell", Json{{"insets", Json{four[0], four[1], four[2], four[3]}}});
      }
    }
    ImGui::EndTable();
  }
  ImGui::PopStyleVar();
}

void editing(AppCore& app, ui::Context& ctx, Pending& out) {
  widgets::divider(ctx);
  // One row of two buttons: each has an English caption, translated when drawn, and the id of the
  // command it sends.
  struct Pair {
    std::string_view first, first_id, second, second_id;
  };
  static constexpr std::array<Pair, 3> k_rows{{{TR_NOOP("Merge Cells"), "table.merge", TR_NOOP("Unmerge"), "table.unmerge"},
                                               {TR_NOOP("Insert Row"), "table.insertRowBelow", TR_NOOP("Insert Column"),
                                                "table.insertColumnRight"},
                                               {TR_NOOP("Delete Row"), "table.deleteRow", TR_NOOP("Delete Column"),
                                                "table.deleteColumn"}}};
  for (const Pair& p : k_rows) {
    // Two equal buttons with the 10 point gap between them: a full width of 240 gives 115 each.
    const float w = (widgets::full_width(ctx) - 10.0f) * 0.5f;
    // The parameters are empty, so these commands are told neither table nor range, unlike those
    // built by count_command.
    if (button(ctx, app.tr(p.first), w)) out.set(std::string(p.first_id), Json::object());
    ImGui::SameLine(0.0f, 10.0f);
    if (button(ctx, app.tr(p.second), w)) out.set(std::string(p.second_id), Json::object());
  }
}

void options(AppCore& app, ui::Context& ctx, Pending& out, const Description& d) {
  widgets::divider(ctx);
  // 6.
  (void)widgets::caption(ctx, app.tr(TR_NOOP("Direction")));
  ImGui::SameLine();
  {
    const ui::scope::Id scoped{"tp_direction"};
    // The choice stands first in the condition because it also draws the control; with the test in
    // front, the label would vanish whenever it was already selected. A click on the current
    // direction sends nothing.
    if (choice(ctx, app.tr(TR_NOOP("Left to Right")), !d.right_to_left) && d.right_to_left)
      out.set("table.options", Json{{"direction", "leftToRight"}});
    ImGui::SameLine();
    if (choice(ctx, app.tr(TR_NOOP("Right to Left")), d.right_to_left) && !d.right_to_left)
      out.set("table.options", Json{{"direction", "rightToLeft"}});
  }
  // 7.
  bool alt = d.alt_rows;
  // The checkbox changes `alt` in place, so the code below sees the new state.
  if (placed(ctx, widgets::checkbox(ctx, app.tr(TR_NOOP("Alternating Row Fills")), alt)).changed) {
    // Switching on sends a fixed pattern, one row of [Black] at tint 0.1 and then one row of
    // [None]. Switching off sends a JSON null, which describe reads back as no alternating fills.
    Json fills = alt ? Json{{"first", 1}, {"firstColor", "[Black]"}, {"firstTint", 0.1}, {"next", 1}, {"nextColor", "[None]"}}
                     : Json();
    out.set("table.options", Json{{"altRows", std::move(fills)}});
  }
  // 8.
  bool repeat = d.repeat_header;
  if (placed(ctx, widgets::checkbox(ctx, app.tr(TR_NOOP("Repeat Header Rows")), repeat)).changed)
    out.set("table.options", Json{{"repeatHeader", repeat}});
  // 9.
  const auto edge = [&](std::string_view caption, const char* id, std::string_view key, std::optional<double> value) {
    // The one translated string serves as visible caption and as the name of the field.
    const std::string name = app.tr(caption);
    (void)widgets::caption(ctx, name);
    ImGui::SameLine();
    if (const auto v = named_field(ctx, widgets::NumField::number(id, value, "", 0).width(40.0f).name(name), name, 40.0f))
      out.set("table.options", Json{{std::string(key), edge_rows_entered(*v, d.rows)}});
  };
  edge(TR_NOOP("Header Rows"), "tp_hdr", "headerRows", d.header_rows);
  ImGui::SameLine();
  edge(TR_NOOP("Footer Rows"), "tp_ftr", "footerRows", d.footer_rows);
}

// Runs the command left by the controls, if there is one. It must come after the last section,
// because running it can replace the document the sections draw from.
void send(AppCore& app, const Pending& pending) {
  if (!pending.command) return;
  const Command& c = *pending.command;
  auto ran = app.run(c.id, c.params);
  // Only commands marked as reported show their failure; the error of any other is dropped here.
  if (!ran && c.reported) app.status_error(TR_NOOP("Table"), ran.error());
}

}  // namespace

// Every key may be missing or of the wrong type; the field then gets a fallback or stays as
// Description starts it. The table and cell members point into `got`, so the caller must keep it
// alive as long as the description.
Description describe(const Json& got) {
  Description d;
  const Json* rows = member(got, "rows");
  const Json* cols = member(got, "columns");
  d.rows = rows && rows->is_array() ? rows->size() : 0;
  d.cols = cols && cols->is_array() ? cols->size() : 0;
  const Json* range = member(got, "range");
  // Without a range the first cell stands in, as both indices become 0.
  d.r0 = index_of(range, "r0");
  d.c0 = index_of(range, "c0");
  d.table = member(got, "table");
  // Stays null when no cell is listed at that place; the cell style then reads "[None]" and the
  // alignment and insets are left alone.
  if (const Json* cells = member(got, "cells")) d.cell = cell_at(*cells, d.r0, d.c0);
  d.style = text_or(&got, "style", "[Basic Table]");
  d.cell_style = text_or(d.cell, "style", "[None]");
  // Guards the index and the pointer: with `rows` missing, d.rows is 0 and this block is never
  // entered.
  if (d.r0 < d.rows) {
    const Json& row = (*rows)[d.r0];
    d.row_height = number_of(&row, "height");
    const Json* mode = member(row, "mode");
    d.exactly = mode && mode->is_string() && mode->get_ref<const std::string&>() == "exactly";
  }
  if (d.c0 < d.cols) d.col_width = number_of(&(*cols)[d.c0], "width");
  if (const Json* vj = d.cell ? member(*d.cell, "vj") : nullptr; vj && vj->is_string()) d.vj = vj->get<std::string>();
  if (const Json* insets = d.cell ? member(*d.cell, "insets") : nullptr; insets && insets->is_array()) {
    // Happens only when the cell lists its own insets, so other cells keep the values Description
    // starts with.
    d.insets.clear();
    for (const Json& v : *insets)
      if (v.is_number()) d.insets.push_back(v.get<double>());
  }
  if (const Json* o = member(got, "options")) {
    const Json* direction = member(*o, "direction");
    d.right_to_left = direction && direction->is_string() && direction->get_ref<const std::string&>() == "rightToLeft";
    const Json* alt = member(*o, "altRows");
    // Both a missing key and an explicit null mean that the fills are off.
    d.alt_rows = alt && !alt->is_null();
    const Json* repeat = member(*o, "repeatHeader");
    // On unless the option is plainly false; a missing or non-boolean value counts as on.
    d.repeat_header = !(repeat && repeat->is_boolean() && !repeat->get<bool>());
  }
  d.header_rows = number_of(&got, "headerRows");
  d.footer_rows = number_of(&got, "footerRows");
  return d;
}

std::size_t count_entered(double v, std::size_t now) noexcept {
  // Caught first because clamp compares, and every comparison with NaN is false, so NaN would come
  // out unchanged.
  if (std::isnan(v)) return 1;
  const double n = std::clamp(std::round(v), 1.0, double(now) + k_max_inserted);
  return dialogs::trunc_sat<std::size_t>(n);
}

std::optional<Command> count_command(bool rows, const Json& table, std::size_t now, double v) {
  // With nothing to count from, `now - 1` below would wrap round to a huge index.
  if (now == 0) return std::nullopt;
  const std::size_t n = count_entered(v, now);
  const std::size_t last = now - 1;
  const char* span = rows ? "rows" : "cols";
  // Insertion goes after the last row or column. Typing 6 over 4 rows sends the span [3, 3],
  // "below" and count 2.
  if (n > now)
    return Command{rows ? "table.insertRow" : "table.insertColumn",
                   Json{{"table", table}, {span, Json{last, last}}, {"where", rows ? "below" : "right"}, {"count", n - now}}};
  // Deletion takes the end of the table, with both ends of the span included. Typing 2 over 4 rows
  // sends [2, 3]. As n is at least 1, index 0 is never in the span.
  if (n < now)
    return Command{rows ? "table.deleteRow" : "table.deleteColumn", Json{{"table", table}, {span, Json{n, last}}}};
  return std::nullopt;
}

// Keeps header and footer counts between 0 and the number of rows. Unlike count_entered it cuts
// the fraction off, so 2.9 gives 2 here and 3 there.
std::size_t edge_rows_entered(double v, std::size_t rows) noexcept {
  if (std::isnan(v)) return 0;
  return dialogs::trunc_sat<std::size_t>(std::clamp(v, 0.0, double(rows)));
}

// Returns all four insets with side `i` replaced. For insets {1, 2}, side 2 and value 5 the result
// is {1, 2, 5, k_default_inset}.
std::array<double, 4> insets_after(const std::vector<double>& insets, std::size_t i, double v) {
  std::array<double, 4> out{k_default_inset, k_default_inset, k_default_inset, k_default_inset};
  // The limit of 4 keeps a longer list from writing past the array.
  std::copy_n(insets.begin(), std::min<std::size_t>(insets.size(), 4), out.begin());
  // A negative value becomes 0. NaN is tested separately because std::max would return it, and an
  // index beyond 3 changes nothing.
  if (i < 4) out[i] = std::isnan(v) ? 0.0 : std::max(v, 0.0);
  return out;
}

// Written as `r0 + 1 < rows` because `rows - 1` would wrap round for an empty table. With 3 rows
// and r0 = 2, up is allowed and down is not.
Moves moves(const Description& d) noexcept {
  return {d.r0 > 0, d.r0 + 1 < d.rows, d.c0 > 0, d.c0 + 1 < d.cols};
}

void show(AppCore& app, ui::Area& area) {
  ui::Context& ctx = area.context;
  if (!ui::in_pass(ctx)) return;
  Pending out;
  // 1. Held for the frame: a command sent below installs a new document while this one draws.
  const std::shared_ptr<const Json> got = kept_query(app, ctx, "table.get", Json::object());
  // Without an answer there is no table to describe, so only a hint and the button that creates
  // one are drawn.
  if (!got) {
    const theme::Tokens t = theme::Tokens::get(ctx);
    const std::string hint = app.tr(TR_NOOP("Place the insertion point in a table, or create one."));
    // The token holds channels from 0 to 255 while ImVec4 wants 0 to 1. GetColorU32 also applies
    // the current style's opacity.
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetColorU32(ImVec4(t.text_muted.r / 255.0f, t.text_muted.g / 255.0f,
                                                                   t.text_muted.b / 255.0f, t.text_muted.a / 255.0f)));
    rtl::wrapped(area.context, hint);
    ImGui::PopStyleColor();
    ImGui::Dummy({0.0f, 6.0f});
    // Runs at once rather than through Pending, since the function returns right after and nothing
    // else is drawn from the document.
    if (button(ctx, app.tr(TR_NOOP("Create Table…")), 120.0f))
      (void)app.run("app.insertTableDialog", Json::object());
    return;
  }
  // 2.
  const Description d = describe(*got);
  const geom::Unit unit = properties::units(app);
  // 3.
  (void)widgets::caption_w(ctx, app.tr(TR_NOOP("Cell Type")), k_caption);
  ImGui::SameLine();
  if (button(ctx, app.tr(TR_NOOP("Graphic…")), 70.0f)) out.set("app.graphicCell", Json::object(), true);
  ImGui::SameLine();
  if (button(ctx, app.tr(TR_NOOP("Text")), 50.0f)) out.set("table.textCell", Json::object());
  // 4.
  const Moves can = moves(d);
  (void)widgets::caption_w(ctx, app.tr(TR_NOOP("Move")), k_caption);
  // One move button: `row` picks between rows and columns, and the sign of `by` gives the
  // direction.
  struct Move {
    std::string_view label;
    bool enabled;
    bool row;
    int by;
  };
  const std::array<Move, 4> k_moves{{{TR_NOOP("Row ↑"), can.up, true, -1},
                                     {TR_NOOP("Row ↓"), can.down, true, 1},
                                     {TR_NOOP("Col ←"), can.left, false, -1},
                                     {TR_NOOP("Col →"), can.right, false, 1}}};
  for (const Move& m : k_moves) {
    ImGui::SameLine();
    // A greyed button is still drawn, but returns false and sends nothing.
    if (!button(ctx, app.tr(m.label), k_move_button, m.enabled)) continue;
    // `from - 1` cannot wrap, because the buttons for up and left are enabled only when the index
    // is above 0. Moving row 2 up sends from 2 to 1.
    const std::size_t from = m.row ? d.r0 : d.c0;
    out.set(m.row ? "table.moveRow" : "table.moveColumn",
            Json{{"from", from}, {"to", m.by < 0 ? from - 1 : from + 1}}, true);
  }
  // 5.
  style_row(app, ctx, out, d, false);
  style_row(app, ctx, out, d, true);
  // 6.
  sizing(app, ctx, out, d, unit);
  // 7.
  const ui::Response distribute =
      placed(ctx, widgets::outline_button(ctx, app.tr(TR_NOOP("Distribute Rows Evenly")), widgets::full_width(ctx)));
  if (distribute.clicked) out.set("table.distributeRows", Json::object(), true);
  // Asked separately from the click, so the explanation appears while the pointer merely rests on
  // the button.
  if (distribute.hovered)
    rtl::tooltip(area.context,
                 app.tr(TR_NOOP("Equal fixed heights for the selected rows; cell text may become overset.")));
  // 8.
  cell_text(app, ctx, out, d, unit);
  editing(app, ctx, out);
  options(app, ctx, out, d);
  // Stays last: everything above reads the description of the table as it was before the command.
  send(app, out);
}

// Makes `show` the body drawn for the panel with the id "table".
void add_body(dock::BodyTable& bodies) { bodies.set("table", show); }

}  // namespace vt::app_ui::panels::table
