/*
 * Draws the tool strip at the window's left edge on every pass and turns clicks, holds and double
 * clicks on it into tool choices, flyouts and dialogs. show picks the column count, takes the
 * panel's width off the area and runs body in a scrolling child; body places the rows through
 * entry_button and the fill and stroke proxy below them. Buttons and flyout rows only note a
 * choice in a Pass, which body applies once all rows are drawn and before it checks whether the
 * flyout closes. Whatever must outlast a pass, such as the one-column height, the hold timers and
 * the flyout's rectangle, is kept in the context's temporary memory.
 */
#include "app-ui/chrome/toolbar/tools_panel.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "app-ui/kit/app_core.h"
#include "app-ui/kit/icons/icons.h"
#include "app-ui/commands/menus/invoke.h"
#include "app-ui/commands/menus/state.h"
#include "app-ui/chrome/toolbar/draw_internal.h"
#include "app-ui/chrome/toolbar/proxy.h"
#include "app-ui/kit/widgets/widgets.h"
#include "ui/pass.h"
#include "ui/scopes.h"

namespace vt::app_ui::toolbar {
namespace {

using Json = base::json::Value;
using detail::im;
using detail::iv;

constexpr std::string_view k_discard_reason = "tools panel: one column does not fit";

ui::MemoryId single_height_id() noexcept { return ui::MemoryId::of("tools_single_column_height"); }
// Keyed by the group's index, so that a press on one group's button is timed apart from the
// others.
ui::MemoryId hold_id(std::size_t group) noexcept { return ui::MemoryId::of("flyout_hold").with(group); }
ui::MemoryId discards_id() noexcept { return ui::MemoryId::of("tools_discards"); }
ui::MemoryId columns_id() noexcept { return ui::MemoryId::of("tools_columns"); }
/// Where the open flyout was drawn in this pass or the last.
ui::MemoryId flyout_area_id() noexcept { return ui::MemoryId::of("tools_flyout_area"); }

/// What the rows decided in one pass.
struct Pass {
  // Holds the tool's id as a copy and is applied by body after the rows, so a choice does not
  // change which button is marked halfway through a pass.
  std::optional<std::string> chosen;
  // Set only when a flyout opens or another group's replaces it, which keeps the input that opened
  // it from closing it in the same pass.
  bool opened_flyout = false;
};

/// Step 10: the open flyout beside its button.
void flyout(AppCore& app, ui::Context& ctx, std::size_t group, ui::Rect button, Pass& pass) {
  const theme::Tokens tokens = theme::Tokens::get(ctx);
  const std::string name = fmt::format("##flyout_{}", group);
  ImGui::SetNextWindowPos({button.max.x + 4.0f, button.min.y});
  // With no item spacing the rows touch, leaving no dead strip between two tools.
  const ui::scope::StyleVar padding(ImGuiStyleVar_WindowPadding, ImVec2(4.0f, 4.0f));
  const ui::scope::StyleVar spacing(ImGuiStyleVar_ItemSpacing, ImVec2(0.0f, 0.0f));
  constexpr ImGuiWindowFlags k_flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                       ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_AlwaysAutoResize |
                                       ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav;
  const ui::scope::Window window(name.c_str(), nullptr, k_flags);
  if (!window) return;
  // ImGui does not raise a window that appears without taking focus, so the flyout is put in front
  // on each pass to stay above its neighbours.
  ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
  detail::WindowPainter paint(ctx);
  const std::string_view current = app.session.tool_id();
  const rtl::TextFormat name_format = chrome::draw::text_format(12.5f, tokens.text);
  const rtl::TextFormat key_format = chrome::draw::text_format(11.5f, tokens.text_muted);
  for (const engine::ToolInfo& tool : engine::catalog::groups()[group]) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const ui::Rect row{{at.x, at.y}, {at.x + k_flyout_row_width, at.y + k_flyout_row_height}};
    // Reserves the row's space, which moves the cursor to the next row and gives the self-sizing
    // window its size. Input is handled separately over the same rectangle.
    ImGui::Dummy({k_flyout_row_width, k_flyout_row_height});
    const std::string field = fmt::format("flyout:{}", tool.id);
    const ui::WidgetId id = detail::id_of(field);
    const ui::Response r = ui::interact(ctx, id, row, ui::Sense::clicks());
    if (r.hovered) paint.list.AddRectFilled(iv(row.min), iv(row.max), im(tokens.hover_bg), 2.0f);
    icons::paint(paint.painter, {{row.min.x + 4, row.min.y + 3}, {row.min.x + 22, row.min.y + 21}}, tool.icon, tokens.icon);
    // The dot sits in the window's 4-point left padding: centred 2 points left of the row with
    // radius 2, it spans from -4 to 0 and never touches the icon.
    if (tool.id == current) paint.painter.fill_circle({row.min.x - 2, row.min.y + 12}, 2.0f, tokens.accent);
    const std::string label = app.tr(tool.label);
    const rtl::GalleyRef text = rtl::plain(ctx, label, name_format);
    // Text is centred on 12, the middle of the icon's span from 3 to 21; a text 16 high starts at
    // 12 - 8 = 4.
    rtl::draw(paint.painter, *text, {row.min.x + 28, row.min.y + 12 - text->size.y * 0.5f});
    if (const std::optional<std::string> key = app.tool_shortcut_label(tool.id)) {
      const rtl::GalleyRef k = rtl::plain(ctx, *key, key_format);
      rtl::draw(paint.painter, *k, {row.max.x - 6 - k->size.x, row.min.y + 12 - k->size.y * 0.5f});
    }
    detail::shown(ctx, id, field, label, tool.id == current);
    if (r.clicked) pass.chosen = std::string(tool.id);
  }
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  // Kept for close_flyout_when_left. The whole window is stored, padding included, so a press on
  // the margin around the rows does not count as outside.
  ctx.memory().set_temporary(flyout_area_id(), ui::Rect{{w->Pos.x, w->Pos.y}, {w->Pos.x + w->Size.x, w->Pos.y + w->Size.y}});
}

/// Steps 6 to 9 for one button.
void entry_button(AppCore& app, ui::Context& ctx, const Entry& entry, ui::Vec2 at, Pass& pass) {
  const auto tools = tools_of(entry);
  const std::string_view current = app.session.tool_id();
  const engine::ToolInfo& shown = shown_tool(tools, current);
  const bool selected = holds_current(tools, current);
  // A group holding a single tool acts as a plain button: no triangle, no hold and no flyout.
  const bool grouped = entry.kind == EntryKind::group && tools.size() >= 2;
  const std::string tip = tool_tooltip(app.tr(shown.label), app.tool_shortcut_label(shown.id));
  ImGui::SetCursorScreenPos(iv(at));
  // A group's id uses its flyout key, not the tool shown, so the widget stays the same when the
  // group shows another of its tools. A member entry uses its own tool's id.
  const std::string id_text = fmt::format("tool:{}", entry.kind == EntryKind::member ? tools.front().id : flyout_key(entry.group));
  // The flyout stands where the tooltip would: open, it describes the button itself.
  const bool flyout_open = grouped && app.tool_flyout == flyout_key(entry.group);
  const ui::Response r = tool_button(ctx, id_text, shown.icon, selected, tip, !flyout_open);
  if (grouped) {
    detail::WindowPainter paint(ctx);
    const ui::Rect b = r.rect;
    const std::array<ui::Vec2, 3> tri{{{b.max.x - 3, b.max.y - 3}, {b.max.x - 7, b.max.y - 3}, {b.max.x - 3, b.max.y - 7}}};
    paint.painter.fill_convex(tri, theme::Tokens::get(ctx).icon);
  }
  // 7.
  Hold& hold = ctx.memory().temporary_or(hold_id(entry.group), Hold{});
  // The press must have begun on this button and with the left mouse button, so a secondary press
  // kept down never starts the timer.
  const bool held = r.press_origin.has_value() && ImGui::IsMouseDown(ImGuiMouseButton_Left) &&
                    GImGui->ActiveIdMouseButton == ImGuiMouseButton_Left;
  const double now = app.now_ms();
  // The click goes through step_hold instead of choosing directly, because the release that ends a
  // completed hold also arrives as a click and must not choose the tool.
  const HoldStep step = step_hold(hold, held, r.clicked, grouped, now);
  if (step.choose) pass.chosen = std::string(shown.id);
  // A pointer held still sends no events: the frame that opens the flyout is asked for.
  if (grouped && held && !step.open_flyout && hold.since)
    ctx.repainter().request_repaint_after(
        std::chrono::milliseconds(std::int64_t(std::ceil(std::max(0.0, k_hold_ms - (now - *hold.since)))) + 1));
  // 8.
  const std::string_view key = flyout_key(entry.group);
  if (grouped && (r.clicked_by[1] || step.open_flyout)) {
    // app.tool_flyout holds one key, so opening this group's flyout also closes any other. Opening
    // the one already open is not marked as new.
    if (app.tool_flyout != key) pass.opened_flyout = true;
    app.tool_flyout = std::string(key);
  }
  // 9.
  if (r.double_clicked) {
    if (opens_polygon_settings(shown.id)) {
      // The settings are fetched first because they fill the dialog's fields. If the command
      // fails, the dialog still opens, with null in their place.
      auto settings = app.session.execute("tool.polygonSettings", Json::object());
      app.open_dialog("polygonSettings", settings ? std::move(*settings) : Json(nullptr));
    } else if (const auto command = transform_dialog_of(shown.id)) {
      menus::invoke::activate(app, *command, Json(nullptr));
    }
  }
  // 10.
  if (grouped && app.tool_flyout == key) flyout(app, ctx, entry.group, r.rect, pass);
}

/// Step 4.5: a press outside the open flyout or Escape closes it.
void close_flyout_when_left(AppCore& app, ui::Context& ctx, const Pass& pass) {
  // A pass that chose a tool or opened a flyout skips the check. The same early return leaves
  // Escape untaken when no flyout is open.
  if (!app.tool_flyout || pass.chosen || pass.opened_flyout) return;
  const ImGuiIO& io = ImGui::GetIO();
  const ui::Rect* area = ctx.memory().temporary<ui::Rect>(flyout_area_id());
  for (int b = 0; b < 3; ++b) {
    if (!io.MouseClicked[b]) continue;
    const ui::Vec2 at{io.MouseClickedPos[b].x, io.MouseClickedPos[b].y};
    // Without a stored rectangle any press counts as outside. The group's own button is outside
    // too, so pressing it closes the flyout first, and a secondary click opens it again on
    // release.
    if (!area || !ui::contains(*area, at)) {
      app.tool_flyout.reset();
      return;
    }
  }
  if (ui::take_key(ctx, "Escape") > 0) app.tool_flyout.reset();
}

/// Step 4: the body; the height its content took.
float body(AppCore& app, ui::Context& ctx, ui::Area& area, Columns columns, float width) {
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  const float left = origin.x;
  float y = origin.y;
  // Every item is followed by the body's 1-point spacing.
  const auto advance = [&](float h) { y += h + 1.0f; };
  // 1.
  advance(3.0f);
  // 2.
  const float space = std::round((width * 0.5f - 8.0f) * 32.0f) / 32.0f;
  ImGui::SetCursorScreenPos({left + space, y});
  {
    ImGui::BeginDisabled(columns.forced);
    const ui::Response toggle = icons::button(ctx, columns.count == 1 ? "double-chevron-right" : "double-chevron-left",
                                              false, app.tr("Toggle double column"), 16.0f);
    ImGui::EndDisabled();
    ui::rects::record(ctx, toggle.id, toggle.rect);
    control::add_shown_field(ctx, "tools:toggle", toggle.rect);
    // Empty arguments make the command flip the setting. This pass keeps the columns it was given;
    // the new count comes with the next one.
    if (toggle.clicked && !columns.forced) (void)app.run("window.toolsDoubleColumn", Json::object());
  }
  advance(16.0f);
  // 3.
  advance(2.0f);
  // 4, 6.
  const std::vector<Entry> list = entries(columns.count);
  Pass pass;
  const theme::Tokens tokens = theme::Tokens::get(ctx);
  for (const std::vector<std::size_t>& row : rows(list, columns.count)) {
    // A separator stands for its whole row, so the first entry decides. Rows must not be empty,
    // since front() is read unchecked.
    if (list[row.front()].kind == EntryKind::separator) {
      ImGui::GetWindowDrawList()->AddLine({left + 6.0f, y + 2.0f}, {left + width - 6.0f, y + 2.0f}, im(tokens.divider), 1.0f);
      advance(5.0f);
      continue;
    }
    float x = left + k_side_margin;
    for (const std::size_t i : row) {
      entry_button(app, ctx, list[i], {x, y}, pass);
      x += k_button + k_button_gap;
    }
    advance(k_button);
  }
  // 5.
  if (pass.chosen) app.select_tool(*pass.chosen);
  close_flyout_when_left(app, ctx, pass);
  // 6.
  advance(8.0f);
  ImGui::SetCursorScreenPos({left, y});
  fill_stroke_proxy(app, area, columns.count, width);
  // The proxy leaves the cursor at its lower end, and that position closes the measurement.
  const float end = ImGui::GetCursorScreenPos().y;
  ImGui::SetCursorScreenPos({left, end});
  // Moving the cursor alone does not extend a child's content in ImGui; this small item does, so
  // scrolling reaches the end. Its own point is not part of the returned height.
  ImGui::Dummy({1.0f, 1.0f});
  return end - origin.y;
}

}  // namespace

ui::Response tool_button(ui::Context& ctx, std::string_view id_text, std::string_view icon, bool selected,
                         std::string_view tooltip, bool tip_shown) {
  ui::Response r;
  // Outside a pass there is no window to draw in, so callers get a default response with nothing
  // clicked or hovered.
  if (!ui::in_pass(ctx)) return r;
  const theme::Tokens tokens = theme::Tokens::get(ctx);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const ui::Rect rect{{at.x, at.y}, {at.x + k_button, at.y + k_button}};
  ImGui::Dummy({k_button, k_button});
  const ui::WidgetId id = detail::id_of(id_text);
  r = ui::interact(ctx, id, rect, ui::Sense::clicks());
  detail::WindowPainter paint(ctx);
  const ui::Vec2 c{(rect.min.x + rect.max.x) * 0.5f, (rect.min.y + rect.max.y) * 0.5f};
  // The mark is 28 by 20 around the centre of the 24-point button: 2 points wider on each side,
  // and 2 points short at top and bottom.
  const ui::Rect mark{{c.x - 14, c.y - 10}, {c.x + 14, c.y + 10}};
  if (selected) {
    detail::outlined(paint.list, mark, 2.0f, tokens.toggled_bg, tokens.toggled_border);
  } else if (r.hovered) {
    paint.list.AddRectFilled(iv(mark.min), iv(mark.max), im(tokens.hover_bg), 2.0f);
  }
  icons::paint(paint.painter, {{c.x - 8.5f, c.y - 8.5f}, {c.x + 8.5f, c.y + 8.5f}}, icon,
               selected ? tokens.text_strong : tokens.icon);
  // The tooltip text is recorded as the button's label even when tip_shown is off, so its
  // accessible name does not vanish while its flyout is open.
  detail::shown(ctx, id, id_text, std::string(tooltip), selected);
  if (r.hovered && tip_shown) detail::tooltip(ctx, tooltip);
  return r;
}

void flyout_triangle(ui::Painter& painter, ui::Rect rect, ui::Premul colour) {
  const std::array<ui::Vec2, 3> tri{{{rect.max.x - 2, rect.max.y - 2}, {rect.max.x - 6, rect.max.y - 2}, {rect.max.x - 2, rect.max.y - 6}}};
  painter.fill_convex(tri, colour);
}

// Empty until a one-column layout has been measured; two-column passes leave the value as it was.
std::optional<float> single_column_height(ui::Context& ctx) {
  const float* h = ctx.memory().temporary<float>(single_height_id());
  return h ? std::optional(*h) : std::nullopt;
}

std::uint64_t discards_asked(ui::Context& ctx) {
  const std::uint64_t* n = ctx.memory().temporary<std::uint64_t>(discards_id());
  return n ? *n : 0;
}

std::optional<Columns> shown_columns(ui::Context& ctx) {
  const Columns* c = ctx.memory().temporary<Columns>(columns_id());
  return c ? std::optional(*c) : std::nullopt;
}

void show(AppCore& app, ui::Area& area) {
  ui::Context& ctx = area.context;
  // 1.
  const float available = area.remaining.height() - 2.0f;
  const Columns columns = columns_for(app.state.tools_double_column, single_column_height(ctx), available);
  const float width = panel_width(columns.count);
  const ui::Rect panel{area.remaining.min, {area.remaining.min.x + width, area.remaining.max.y}};
  // The width is taken off whether or not anything is drawn below, so whatever is laid out next in
  // the area starts at the panel's right edge.
  area.remaining.min.x = panel.max.x;
  // Stored before drawing, so shown_columns also answers for a pass that drew nothing.
  ctx.memory().set_temporary(columns_id(), columns);
  if (ui::in_pass(ctx) && panel.height() > 0.0f) {
    // 2.
    const theme::Tokens tokens = theme::Tokens::get(ctx);
    ImGui::SetNextWindowPos(iv(panel.min));
    ImGui::SetNextWindowSize({panel.width(), panel.height()});
    const ui::scope::StyleVar padding(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    const ui::scope::StyleVar border(ImGuiStyleVar_WindowBorderSize, 0.0f);
    const ui::scope::StyleVar rounding(ImGuiStyleVar_WindowRounding, 0.0f);
    const ui::scope::StyleColor fill(ImGuiCol_WindowBg, im(tokens.panel_bg));
    const ui::scope::Window window("tools", nullptr, chrome::draw::k_fixed_window);
    if (window) {
      ImGui::GetWindowDrawList()->AddRect(iv(panel.min), iv(panel.max), im(tokens.divider), 0.0f, 0, 1.0f);
      const auto thin = widgets::overflow_scrolling();
      const ui::scope::StyleColor clear(ImGuiCol_ChildBg, IM_COL32(0, 0, 0, 0));
      float height = 0.0f;
      {
        const ui::scope::Child scroll("tools_scroll", {panel.width(), panel.height()}, false, ImGuiWindowFlags_NoNav);
        if (scroll) height = body(app, ctx, area, columns, width);
      }
      // 3. Only a one-column layout measures; two columns keep the height one column needed.
      if (columns.count == 1) {
        // Stored before the discard is asked for, because the repeated pass reads it to choose two
        // columns. That pass does not measure, so it cannot ask for another discard, and the kept
        // height later tells when one column fits again.
        ctx.memory().set_temporary(single_height_id(), height);
        // The counter goes up only when the request is granted, so a refused one is not counted.
        if (overflows(columns.count, height, available) && ui::request_discard(ctx, k_discard_reason))
          ++ctx.memory().temporary_or<std::uint64_t>(discards_id(), 0);
      }
    }
  }
  // 11.
  if (std::getenv("VELLUMTROVE_DEBUG_LAYOUT"))
    std::fputs(debug_line(panel, width, area.remaining).c_str(), stderr);
}

}  // namespace vt::app_ui::toolbar
