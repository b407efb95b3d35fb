/*
 * Draws the command table, a header above a scrolling list of group, fixed and command lines, and
 * handles its keyboard navigation. table() settles the focus, applies the keys straight to the
 * state, computes the column width and calls rows() for each range the clipper asks for. rows()
 * passes each line to group(), fixed() or row(). Clicks on lines travel back as a RowAction, which
 * table() carries out once the list is closed, so a click does not change the state while the
 * lines are being walked. Scrolling to the selection relies on the visible range stored by an
 * earlier frame.
 */
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "app-ui/dialogs/shortcuts/view/draw.h"
#include "app-ui/dialogs/shortcuts/view/paint.h"
#include <fmt/format.h>

#include "plait_i18n/fmt.h"
#include "ui/access.h"
#include "ui/ids.h"
#include "ui/interact.h"
#include "ui/memory.h"

namespace vt::keymap::ui::view {

namespace vui = vt::ui;

namespace {

// The colour is premultiplied, so all four channels are halved together: that halves the opacity
// and keeps the hue. {100, 60, 20, 200} becomes {50, 30, 10, 100}; odd values round up, 255 to
// 128.
vui::Premul halved(vui::Premul c) {
  const auto h = [](std::uint8_t v) { return static_cast<std::uint8_t>(std::lround(v / 2.0)); };
  return {h(c.r), h(c.g), h(c.b), h(c.a)};
}

/// The shortcut column's widest need, kept while the lines and the font are the same.
struct ColumnCache {
  // The build count at the time of measuring. It tells a new build from an old one even when both
  // sit at the same address.
  std::size_t rebuilds = 0;
  // Only compared, never followed, so it may outlive what it points to.
  const Built* built = nullptr;
  const void* font = nullptr;
  float font_size = 0.0f;
  float width = 0.0f;
};

/// One entry of the keyboard navigation: a command row and its shortcuts.
struct NavRow {
  // Points into Built::lines and is valid only as long as that build.
  const Row* row;
};

std::vector<NavRow> navigation(const Built& built) {
  std::vector<NavRow> out;
  for (const Line& l : built.lines)
    if (const auto* r = std::get_if<Row>(&l)) out.push_back({r});
  return out;
}

}  // namespace

// Returns at least 110, except that the cap of 40% of the pane wins: a pane 200 wide gives 80.
// Without lines the 110 is returned uncapped.
float Draw::shortcut_column(const Built& built, float pane_width) const {
  if (built.lines.empty()) return 110.0f;
  // The widths need every row's chips measured: done once per build of the lines and font.
  vui::Memory& memory = ctx.memory();
  const vui::MemoryId key = vui::dock_key(id, "column");
  const ColumnCache* cached = memory.temporary<ColumnCache>(key);
  const void* font = ImGui::GetFont();
  float widest = 110.0f;
  if (cached && cached->rebuilds == state.rows.rebuilds() && cached->built == &built && cached->font == font &&
      cached->font_size == ImGui::GetFontSize()) {
    widest = cached->width;
  } else {
    for (const Line& l : built.lines) {
      const auto* r = std::get_if<Row>(&l);
      if (!r) continue;
      // Each chip adds its text plus 14, which is the padding of 10 and the gap of 4 that row()
      // uses. Chips with texts 40 and 60 wide need 24 + 54 + 74 = 152.
      float sum = 24.0f;
      for (const Chip& c : r->chips) sum += ImGui::CalcTextSize(c.text.c_str()).x + 14.0f;
      widest = std::fmax(widest, sum);
    }
    // The width is stored before the cap, so resizing the pane needs no new measuring.
    memory.set_temporary(key, ColumnCache{state.rows.rebuilds(), &built, font, ImGui::GetFontSize(), widest});
  }
  return std::fmin(widest, 0.4f * pane_width);
}

// Until a chord is pending this is only the prompt; afterwards it shows the chord and the hint
// about pressing it again.
std::string Draw::recording_text() const {
  if (!state.recording || !state.recording->pending) return ui("press keys");
  const std::string chord = trigger_text(env.text, Trigger(*state.recording->pending), env.keymap.platform());
  const std::string whole = plait_i18n::fmt(ui("{chord} (press again for a double press)"), {{"chord", chord}});
  return visual_around(env.text, whole, chord);
}

void Draw::table(vui::Rect rect) const {
  ImDrawList& list = *ImGui::GetWindowDrawList();
  // 1. The pane, beneath its rows (a widget added later wins the pointer).
  const vui::WidgetId pane = vui::dock_id(id, "table");
  const vui::Response r = vui::interact(ctx, pane, rect, vui::Sense::clicks());
  if (r.clicked) vui::focus::request(ctx, pane, r.layer);
  // A press anywhere else takes the focus away, as it would from a field.
  if (ImGui::IsMouseClicked(ImGuiMouseButton_Left) && !vui::contains(rect, {ImGui::GetMousePos().x, ImGui::GetMousePos().y}))
    vui::focus::surrender(ctx, pane);
  const bool focused = vui::focus::has(ctx, pane);
  vui::access::publish(ctx, vui::access::Node{.id = pane, .role = vui::access::Role::label, .label = ui("Commands")});
  // 3. Losing the focus ends a recording.
  if (vui::focus::turned_false(ctx, vui::dock_key(id, "table.focus"), focused) && state.recording)
    state.stop_recording();
  const Built& built = state.lines(env);
  // 2.
  if (focused && !state.recording) {
    // Not reached while recording, so the arrows, Enter and Delete are not taken for navigation
    // then.
    const auto pressed = [&](std::string_view key) { return vui::take_key(ctx, key) > 0; };
    const bool up = pressed("ArrowUp"), down = pressed("ArrowDown"), home = pressed("Home"), end = pressed("End");
    const bool left = pressed("ArrowLeft"), right = pressed("ArrowRight"), enter = pressed("Enter");
    const bool del = pressed("Delete");
    const std::vector<NavRow> nav = navigation(built);
    // Stays empty when nothing is selected or when the selected command is not among the current
    // lines.
    std::optional<std::size_t> at;
    for (std::size_t i = 0; state.selected && i < nav.size(); ++i)
      if (nav[i].row->command == *state.selected) at = i;
    if (!nav.empty() && (up || down || home || end)) {
      // Without a current row, Up and Down go to the first one. The ends do not wrap: with 5 rows,
      // Down at 4 stays at 4 and Up at 0 stays at 0.
      std::size_t to = 0;
      if (up) to = at ? (*at == 0 ? 0 : *at - 1) : 0;
      else if (down) to = at ? std::min(*at + 1, nav.size() - 1) : 0;
      else if (home) to = 0;
      else to = nav.size() - 1;
      state.select_row(nav[to].row->command);
      state.scroll_to_selected = true;
    } else if (at) {
      const Row& row = *nav[*at].row;
      const std::size_t last = row.chips.empty() ? 0 : row.chips.size() - 1;
      // The index may come from a row with more chips, or point one past the end after the add
      // button was used, so it is clamped before it indexes row.chips.
      state.focused_chip = std::min(state.focused_chip, last);
      if (left && state.focused_chip > 0) --state.focused_chip;
      else if (right && state.focused_chip < last) ++state.focused_chip;
      else if (enter && env.options.editable) {
        // Stays empty for a row without chips, which makes the recording add a shortcut instead of
        // replacing one.
        std::optional<Binding> old;
        if (!row.chips.empty()) old = row.chips[state.focused_chip].binding;
        state.record(env, target::Binding{row.command, old});
      } else if (del && env.options.editable && !row.chips.empty()) {
        // The chip is removed before the index moves, because the index names the chip to remove.
        // The focus then goes to the left neighbour: after deleting chip 2 it is on chip 1.
        state.remove(env, row.command, row.chips[state.focused_chip].binding);
        if (state.focused_chip > 0) --state.focused_chip;
      }
    }
  }
  // The header and the rows share this width, so their columns line up. With a table from 0 to 600
  // and w = 150, the column runs from 426 to 576, leaving 24 for the reset button, and the
  // "Command" heading may reach 420.
  const float w = shortcut_column(built, rect.width());
  // 4. The header.
  const vui::Rect head{rect.min, {rect.max.x, rect.min.y + row_height}};
  (void)label(head, head.min.x + 6.0f, vis(ui("Command")), weak_color(), head.width() - w - 36.0f);
  (void)label(head, head.max.x - w - 24.0f, vis(ui("Shortcut")), weak_color(), w);
  const vui::theme::Stroke edge = visuals.widgets.noninteractive.bg_stroke;
  list.AddLine({head.min.x, head.max.y}, {head.max.x, head.max.y}, col(edge.color), std::fmax(edge.width, 1.0f));
  const vui::Rect body{{rect.min.x, head.max.y}, rect.max};
  std::optional<RowAction> action;
  if (built.lines.empty()) {
    // 5.
    ImGui::SetCursorScreenPos({body.min.x + 6.0f, body.min.y + 6.0f});
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::ColorConvertU32ToFloat4(col(weak_color())));
    ImGui::TextUnformatted(vis(ui("No matching commands")).c_str());
    ImGui::PopStyleColor();
  } else if (body.height() >= 1.0f) {
    // 6. Only the lines in view are drawn.
    ImGui::SetCursorScreenPos(im(body.min));
    const std::size_t n = built.lines.size();
    // A line index that counts group and fixed lines too, as the scroll offset needs it.
    const std::optional<std::size_t> p = state.selected ? built.position(*state.selected) : std::nullopt;
    const auto [prev_first, prev_last] = state.visible_rows;
    if (state.scroll_to_selected && p && !(prev_first < *p && *p + 1 < prev_last)) {
      const float offset = std::fmax(float(*p) * row_height - (body.height() - row_height) / 2.0f, 0.0f);
      // Applies to the next window, so it has to precede BeginChild(). The negative x leaves the
      // horizontal scroll as it is.
      ImGui::SetNextWindowScroll({-1.0f, offset});
    }
    // Dropped even if no scrolling was needed, so the request cannot fire later. While the list is
    // empty or has no height, this is not reached and the request waits.
    state.scroll_to_selected = false;
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0.0f, 0.0f});
    // No vertical spacing: the lines must lie exactly row_height apart for the scroll offset, the
    // visible range and the clipper to agree.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {ImGui::GetStyle().ItemSpacing.x, 0.0f});
    if (ImGui::BeginChild(vui::dock_id(id, "rows"), {body.width(), body.height()}, false,
                          ImGuiWindowFlags_NoNavInputs | ImGuiWindowFlags_NoBackground)) {
      // The lines in view; the clipper may draw a few more (around the toolkit's focus).
      const float top = ImGui::GetScrollY();
      // With rows 20 high, a scroll of 50 and a body of 200, first is 2 and last is 13, so partly
      // visible lines are included. Both are limited to the number of lines.
      const auto first = std::min(n, std::size_t(std::fmax(std::floor(top / row_height), 0.0f)));
      const auto last = std::min(n, std::size_t(std::fmax(std::ceil((top + body.height()) / row_height), 0.0f)));
      ImGuiListClipper clipper;
      clipper.Begin(int(n), row_height);
      while (clipper.Step()) {
        const auto from = std::size_t(clipper.DisplayStart), to = std::size_t(clipper.DisplayEnd);
        // The clipper may step several times in a frame. A later range replaces the action only if
        // it has one of its own.
        if (auto a = rows(from, to, focused, w)) action = std::move(a);
      }
      state.visible_rows = {first, last};
    }
    // EndChild() and the style pops are due even when BeginChild() returned false.
    ImGui::EndChild();
    ImGui::PopStyleVar(2);
  }
  // 7.
  if (focused)
    list.AddRect(im(rect.min), im(rect.max), col(visuals.selection_stroke), 2.0f, 0, 1.0f);
  // 8.
  if (!action) return;
  // Rows lie above the pane and take its clicks, so the pane asks for the focus here. Folding a
  // group leaves the focus where it was.
  if (!std::holds_alternative<row_action::Toggle>(*action)) vui::focus::request(ctx, pane, r.layer);
  std::visit(
      [&](auto& a) {
        using T = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<T, row_action::Select>) {
          state.select_row(a.command);
        } else if constexpr (std::is_same_v<T, row_action::Record>) {
          state.record(env, target::Binding{a.command, a.binding});
          // Set after record(), so the clicked cell's index stands. For the add button it equals
          // the number of chips, which is where row() puts the cell being recorded.
          state.focused_chip = a.chip;
        } else if constexpr (std::is_same_v<T, row_action::UseDefault>) {
          state.select_row(a.command);
          state.use_default(env, a.command);
        } else {
          state.toggle_group(a.label);
        }
      },
      *action);
}

std::optional<RowAction> Draw::rows(std::size_t first, std::size_t last, bool focused, float w) const {
  const Built& built = state.lines(env);
  // The lines are fetched anew here, so the range is checked against their present count before
  // any indexing.
  if (first >= last || last > built.lines.size()) return std::nullopt;
  std::optional<RowAction> action;
  const float width = ImGui::GetContentRegionAvail().x;
  for (std::size_t i = first; i < last; ++i) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const vui::Rect rect{{at.x, at.y}, {at.x + width, at.y + row_height}};
    std::optional<RowAction> a;
    const Line& l = built.lines[i];
    if (const auto* r = std::get_if<Row>(&l)) a = row(rect, *r, focused, w);
    else if (const auto* g = std::get_if<line::Group>(&l)) a = group(rect, *g);
    else fixed(rect, std::get<FixedLine>(l), w);
    if (a) action = std::move(a);
    // Drawing a line may move the cursor. Going back to its start and adding a dummy of fixed size
    // makes each line advance the layout by exactly row_height.
    ImGui::SetCursorScreenPos(at);
    ImGui::Dummy({width, row_height});
  }
  return action;
}

std::optional<RowAction> Draw::group(vui::Rect rect, const line::Group& g) const {
  ImDrawList& list = *ImGui::GetWindowDrawList();
  // The label is the group's identity, here and in toggle_group(), so two groups with equal labels
  // would share one.
  const vui::WidgetId gid = vui::dock_id(id, "group", g.label);
  const vui::Response r = vui::interact(ctx, gid, rect, vui::Sense::clicks());
  vui::access::publish(ctx, vui::access::Node{.id = gid, .role = vui::access::Role::button, .label = g.label,
                                              .expanded = !g.collapsed});
  // 2. The triangle points down when open, in the reading direction when closed.
  const float cx = lead(rect, rect.min.x + 6.0f, 8.0f) + 4.0f, cy = (rect.min.y + rect.max.y) / 2.0f;
  const ImU32 c = col(strong_color());
  if (!g.collapsed) list.AddTriangleFilled({cx - 4.0f, cy - 4.0f}, {cx + 4.0f, cy - 4.0f}, {cx, cy + 4.0f}, c);
  else if (env.text.rtl()) list.AddTriangleFilled({cx + 4.0f, cy - 4.0f}, {cx + 4.0f, cy + 4.0f}, {cx - 4.0f, cy}, c);
  else list.AddTriangleFilled({cx - 4.0f, cy - 4.0f}, {cx - 4.0f, cy + 4.0f}, {cx + 4.0f, cy}, c);
  // 3.
  const std::string text = vis(g.label);
  const OneLine shown = label(rect, rect.min.x + 20.0f, text, strong_color(), rect.width() - 24.0f);
  // The text goes through "%s" because a label may contain percent signs, which would otherwise be
  // read as format codes.
  if (shown.cut && r.hovered) ImGui::SetTooltip("%s", text.c_str());
  // 4.
  if (r.clicked || r.activated) return row_action::Toggle{g.label};
  return std::nullopt;
}

void Draw::fixed(vui::Rect rect, const FixedLine& line, float w) const {
  // Label and keys together form the identity, so lines with the same label but different keys
  // stay apart.
  const vui::WidgetId fid = vui::dock_id(id, "fixed", line.label, line.keys);
  const vui::Response r = vui::interact(ctx, fid, rect, vui::Sense::hover());
  std::string text = plait_i18n::fmt(ui("{label}: {chord}"), {{"label", line.label}, {"chord", line.keys}});
  if (line.holder)
    text = plait_i18n::fmt(ui("{label}: {chord} (Now used by {holder})"),
                           {{"label", line.label}, {"chord", line.keys}, {"holder", *line.holder}});
  vui::access::publish(ctx, vui::access::Node{.id = fid, .role = vui::access::Role::label, .label = text});
  const vui::Premul c = line.holder ? weak_color() : text_color();
  const OneLine shown = label(rect, rect.min.x + 8.0f, vis(line.label), c, rect.width() - w - 32.0f);
  (void)label(rect, rect.max.x - w - 24.0f, line.keys, c, w);
  if (line.holder) {
    const float y = (rect.min.y + rect.max.y) / 2.0f;
    // Uses the label's own indent and its drawn width, so the strike-through covers exactly the
    // visible text, cut or not.
    const float x = lead(rect, rect.min.x + 8.0f, shown.width);
    ImGui::GetWindowDrawList()->AddLine({x, y}, {x + shown.width, y}, col(c), 1.0f);
  }
  if (!r.hovered) return;
  std::vector<std::string> tips;
  if (shown.cut) tips.push_back(vis(line.label));
  if (line.holder) tips.push_back(vis(plait_i18n::fmt(ui("Now used by {label}"), {{"label", *line.holder}})));
  std::string tip;
  // Joins the tips with line breaks between them. With the label fully shown and no holder, the
  // tip stays empty and no tooltip appears.
  for (const std::string& t : tips) tip += (tip.empty() ? "" : "\n") + t;
  if (!tip.empty()) ImGui::SetTooltip("%s", tip.c_str());
}

std::optional<RowAction> Draw::row(vui::Rect rect, const Row& row, bool focused, float w) const {
  ImDrawList& list = *ImGui::GetWindowDrawList();
  const bool selected = state.selected && *state.selected == row.command;
  // 1.
  const vui::WidgetId rid = vui::dock_id(id, "row", row.key);
  // Registered before the cells and buttons, so that those, added later, win the pointer over the
  // row.
  const vui::Response r = vui::interact(ctx, rid, rect, vui::Sense::clicks());
  // The notes nest: a changed, cycling "Copy" is announced as "Copy (cycles) (Changed)" in
  // English.
  std::string access = row.label;
  if (row.cycles) access = plait_i18n::fmt(ui("{label} (cycles)"), {{"label", access}});
  if (row.changed) access = plait_i18n::fmt(ui("{label} (Changed)"), {{"label", access}});
  vui::access::publish(ctx, vui::access::Node{.id = rid, .role = vui::access::Role::button, .label = access,
                                              .selected = selected});
  tagged("shortcuts.row." + row.key, rect, row.label);
  // 2.
  if (selected) list.AddRectFilled(im(rect.min), im(rect.max), col(focused ? visuals.selection_bg : halved(visuals.selection_bg)));
  else if (r.hovered) list.AddRectFilled(im(rect.min), im(rect.max), col(visuals.widgets.hovered.weak_bg_fill));
  // 3.
  if (row.changed) {
    const float x = lead(rect, rect.min.x + 1.0f, 3.0f);
    list.AddRectFilled({x, rect.min.y + 3.0f}, {x + 3.0f, rect.max.y - 3.0f}, col(style.selection_b), 1.0f);
  }
  // 4. The label line, in visual order.
  std::vector<Part> parts;
  if (row.conflict) {
    parts.push_back({"\u26A0", style.warning_a});
    parts.push_back({" ", style.warning_a});
  }
  for (const std::string& s : row.path) {
    parts.push_back({vis(s), weak_color()});
    parts.push_back({" \u203A ", weak_color()});
  }
  parts.push_back({vis(row.label), row.changed || selected ? strong_color() : text_color()});
  if (row.cycles) {
    parts.push_back({" ", weak_color()});
    parts.push_back({vis(ui("(cycles)")), weak_color()});
  }
  if (env.text.rtl()) {
    // The parts are laid out from left to right, so right-to-left text needs them reversed and the
    // separator mirrored. The separator is found by its exact text, which must match the one
    // pushed above.
    std::ranges::reverse(parts);
    for (Part& p : parts)
      if (p.text == " \u203A ") p.text = " \u2039 ";
  }
  const OneLine line = one_line(parts, std::fmax(rect.width() - w - 32.0f, 0.0f));
  paint(list, {lead(rect, rect.min.x + 8.0f, line.width), rect.min.y + (rect.height() - ImGui::GetTextLineHeight()) / 2.0f},
        line);
  // 5. The cells, clipped to the shortcut column.
  std::optional<RowAction> action;
  // Set only when the running recording targets this row's command. It points into
  // state.recording, so it must not be used once that changes.
  const target::Binding* rec = nullptr;
  if (state.recording)
    if (const auto* b = std::get_if<target::Binding>(&state.recording->target); b && b->command == row.command) rec = b;
  struct Cell {
    std::string text;
    std::optional<Binding> binding;
    bool recording = false;
    bool added = false;
  };
  std::vector<Cell> cells;
  for (const Chip& c : row.chips) {
    // The chip being replaced shows the recording text in its own place; the other chips keep
    // theirs.
    const bool here = rec && rec->old && *rec->old == c.binding;
    cells.push_back({here ? recording_text() : c.text, c.binding, here, c.added});
  }
  const bool adding = rec && !rec->old;
  if (adding) cells.push_back({recording_text(), std::nullopt, true, false});
  const float column = rect.max.x - w - 24.0f;
  const vui::Rect column_rect{{lead(rect, column, w), rect.min.y}, {lead(rect, column, w) + w, rect.max.y}};
  float x = column;
  // The final argument intersects this with the current clip, so cells stay inside the scrolling
  // list as well as the column.
  list.PushClipRect(im(column_rect.min), im(column_rect.max), true);
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const Cell& c = cells[i];
    const float cw = ImGui::CalcTextSize(c.text.c_str()).x + 10.0f;
    const float left = lead(rect, x, cw);
    const vui::Rect cell{{left, rect.min.y + 2.0f}, {left + cw, rect.max.y - 2.0f}};
    // x advances in reading order, and lead() gives the place on screen. A text 40 wide makes a
    // cell of 50, and the next one starts 54 further on. After the loop x also places the add
    // button.
    x += cw + 4.0f;
    list.AddRectFilled(im(cell.min), im(cell.max), col(visuals.widgets.inactive.weak_bg_fill), 3.0f);
    vui::theme::Stroke border = visuals.widgets.inactive.bg_stroke;
    if (c.recording) border = {1.5f, style.selection_a};
    else if (c.added) border = {1.0f, style.selection_b};
    // Comes last, so the keyboard focus overrides the recording border, which in turn comes before
    // the one for added chips.
    if (selected && focused && i == state.focused_chip) border = {1.0f, visuals.selection_stroke};
    list.AddRect(im(cell.min), im(cell.max), col(border.color), 3.0f, 0, std::fmax(border.width, 1.0f));
    list.AddText({cell.min.x + 5.0f, cell.min.y + (cell.height() - ImGui::GetTextLineHeight()) / 2.0f},
                 col(text_color()), c.text.c_str());
    const vui::WidgetId cid = vui::dock_id(id, "cell", row.key, i);
    const std::string cell_label =
        c.recording ? plait_i18n::fmt(ui("{label}: press keys"), {{"label", row.label}})
                    : plait_i18n::fmt(ui("{label}: {chord}"), {{"label", row.label}, {"chord", c.text}});
    vui::access::publish(ctx, vui::access::Node{.id = cid, .role = vui::access::Role::button, .label = cell_label});
    tagged(fmt::format("shortcuts.cell.{}.{}", row.key, i), cell, cell_label);
    if (env.options.editable && cell.max.x > column_rect.min.x && cell.min.x < column_rect.max.x) {
      // Only the part inside the column takes clicks: a cell from 500 to 600 in a column ending at
      // 576 is hit up to 576, which keeps it off the reset button.
      const vui::Rect hit{{std::fmax(cell.min.x, column_rect.min.x), cell.min.y},
                          {std::fmin(cell.max.x, column_rect.max.x), cell.max.y}};
      if (vui::interact(ctx, cid, hit, vui::Sense::clicks()).clicked)
        action = row_action::Record{row.command, c.binding, i};
    }
  }
  list.PopClipRect();
  // 6. A row without shortcuts: one empty cell to click.
  if (cells.empty()) {
    // With the right edge at 600 and the column at 426, the cell is 126 wide. In a very narrow
    // column the span is 0 and the cell takes no clicks.
    const float span = std::fmax(rect.max.x - 48.0f - column, 0.0f);
    const float left = lead(rect, column, span);
    const vui::Rect empty{{left, rect.min.y}, {left + span, rect.max.y}};
    const std::string none = plait_i18n::fmt(ui("{label}: {chord}"), {{"label", row.label}, {"chord", ui("None")}});
    // The same identity as the first chip's cell; the two never occur together, as this branch
    // runs only without cells.
    const vui::WidgetId cid = vui::dock_id(id, "cell", row.key, std::size_t{0});
    vui::access::publish(ctx, vui::access::Node{.id = cid, .role = vui::access::Role::button, .label = none});
    tagged(fmt::format("shortcuts.cell.{}.0", row.key), empty, none);
    if (env.options.editable && span > 0.0f && vui::interact(ctx, cid, empty, vui::Sense::clicks()).clicked)
      action = row_action::Record{row.command, std::nullopt, 0};
  }
  // 7. The buttons.
  if (env.options.editable) {
    const float cy = (rect.min.y + rect.max.y) / 2.0f;
    if (row.chips.size() < k_max_chips && !adding) {
      // The button follows the last cell but stops at the column's end: with the right edge at 600
      // it starts at 556 at most and ends at 576, just before the reset button at 578.
      const float at = std::fmin(x, rect.max.x - 44.0f);
      const float left = lead(rect, at, 20.0f);
      const vui::Rect add{{left, cy - 10.0f}, {left + 20.0f, cy + 10.0f}};
      const std::string text = plait_i18n::fmt(ui("Add a shortcut to {label}"), {{"label", row.label}});
      if (icon_button(vui::dock_id(id, "add", row.key), add, text, false, true, paint_plus).clicked)
        action = row_action::Record{row.command, std::nullopt, row.chips.size()};
      tagged("shortcuts.add." + row.key, add, text);
    }
    const float left = lead(rect, rect.max.x - 22.0f, 20.0f);
    const vui::Rect reset{{left, cy - 10.0f}, {left + 20.0f, cy + 10.0f}};
    const std::string text = plait_i18n::fmt(ui("Restore the default for {label}"), {{"label", row.label}});
    if (icon_button(vui::dock_id(id, "reset", row.key), reset, text, false, row.changed, paint_reset).clicked)
      action = row_action::UseDefault{row.command};
    tagged("shortcuts.reset." + row.key, reset, text);
  }
  // 8. The tooltip, over the row itself.
  if (r.hovered) {
    std::string tip = vis(row.label);
    // A command unknown to the keymap gives null, and the tooltip then holds the label alone.
    if (const Bindable* entry = env.keymap.bindable(row.command)) {
      if (!entry->menus.empty() && !entry->menus.front().empty()) tip += "\n" + path_text(entry->menus.front());
      if (auto hint = env.text.hint(*entry)) tip += "\n" + vis(*hint);
    }
    ImGui::SetTooltip("%s", tip.c_str());
  }
  // 9.
  if (action) return action;
  // Reached only when no cell or button gave an action, so clicking a cell records instead of
  // merely selecting the row.
  if (r.clicked || r.activated) return row_action::Select{row.command};
  return std::nullopt;
}

}  // namespace vt::keymap::ui::view
