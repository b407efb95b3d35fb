/*
 * Draws the bar and turns presses on it into window and workspace commands. `app_bar` takes the
 * panel off the caller's area, opens one ImGui window and runs the drag area, the caption buttons,
 * the row and the title in that order, with rectangles computed by the model functions. Within a
 * pass, `row` fills `Limits` so that `title` knows the free gap. Between passes the per-widget
 * memory carries the menus' end, the controls' start and the controls' width, because `drag_area`
 * and the slot need them before the row is laid out. `resize_borders` is a separate entry point
 * that lays its own windows over the rest.
 */
#include "app-ui/chrome/app_bar.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "app-ui/kit/app_core.h"
#include "app-ui/chrome/draw_kit.h"
#include "app-ui/chrome/search.h"
#include "app-ui/chrome/start_screen.h"
#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/kit/icons/icons.h"
#include "app-ui/commands/menus/bar.h"
#include "app-ui/kit/rtl/rtl.h"
#include "app-ui/kit/rtl/shown.h"
#include "app-ui/kit/theme/tokens.h"
#include "app-ui/kit/widgets/widgets.h"
#include "base/log.h"
#include "ui/access.h"
#include "ui/imgui_toolkit.h"
#include "ui/interact.h"
#include "ui/scopes.h"
#include "window/title_bar.h"

namespace vt::app_ui::chrome {
namespace {

using Json = base::json::Value;

constexpr std::string_view k_log = "vellumtrove::chrome";
constexpr std::string_view k_discard_reason = "app bar: the right-hand controls changed width";

// Key of the screen x where the menu titles end. `row` writes it after `drag_area` has already
// run, so the drag area works with the value of the pass before.
ui::MemoryId menus_end_id() noexcept { return ui::MemoryId::of("app_bar_menus_end"); }
// Key of the left edge of Share, the leftmost of the right-hand controls, also read one pass later
// by `drag_area`.
ui::MemoryId tools_start_id() noexcept { return ui::MemoryId::of("app_bar_tools_start"); }
/// "tools_width" combined with the content area's id.
ui::MemoryId tools_width_id() noexcept {
  return ui::MemoryId::of("tools_width").with(ui::MemoryId::of("app_bar_scroll").value);
}
ui::MemoryId discards_id() noexcept { return ui::MemoryId::of("app_bar_discards"); }
/// A press in the drag zone that has not moved far enough to be a drag yet.

ImU32 im(ui::Premul c) {
  // ImGui's packed colours carry straight alpha, so a premultiplied colour has to be converted
  // first; otherwise translucent colours would be darkened twice.
  const ui::Rgba8 s = ui::to_straight(c);
  return IM_COL32(s.r, s.g, s.b, s.a);
}

// Copies the stored value out, or gives nullopt when nothing was stored, so that callers can tell
// "not measured yet" from a real 0.
std::optional<float> remembered(ui::Context& ctx, ui::MemoryId id) {
  const float* v = ctx.memory().temporary<float>(id);
  return v ? std::optional(*v) : std::nullopt;
}

/// Runs a window command and sends the queue at once, so the window acts while the button is down.
void window_command(AppCore& app, ui::Context& ctx, std::string_view id, Json params) {
  (void)app.run(id, std::move(params));
  // `run` alone leaves the command in the queue. A window drag or resize has to begin during the
  // press that asked for it, hence the flush right here.
  app.flush_window_commands(ctx);
}

/// The pointer is over the bar itself, not over a menu or a popup laid on it.
bool over_bar(ImGuiWindow* bar) {
  // Compares root windows because the row lives in a child window: a pointer over "app_bar_scroll"
  // still counts as over the bar, while a popup has a root of its own and does not.
  const ImGuiWindow* hovered = GImGui->HoveredWindow;
  return hovered && hovered->RootWindow == bar;
}

/// Step 3: the window's own drag area.
void drag_area(AppCore& app, ui::Context& ctx, ui::Rect content, const BarMetrics& m) {
  // Adding the left margin back makes the area start at the panel's own edge. On the right it
  // stops 146 points short, before the caption buttons, and its height includes the bottom band.
  const ui::Rect area{{content.min.x - m.left_margin, content.min.y},
                      {content.max.x - k_caption_area, content.min.y + m.panel_height()}};
  ui::rects::record(ctx, ImGui::GetID("window_title_drag"), area);
  const ImGuiIO& io = ImGui::GetIO();
  const bool pressed_now = io.MouseDown[0];
  // While the button is down the place of the press decides, not the current pointer. A drag begun
  // in the zone therefore stays valid after the pointer has left it, and one begun elsewhere does
  // not turn into a window drag by passing over the zone.
  const ui::Vec2 point = pressed_now ? ui::Vec2{io.MouseClickedPos[0].x, io.MouseClickedPos[0].y}
                                     : ui::Vec2{io.MousePos.x, io.MousePos.y};
  const bool valid = ImGui::IsMousePosValid(&io.MousePos);
  // In the first pass neither limit is remembered, so only the bottom band can drag the window
  // until `row` has stored both.
  const bool zone = valid && ui::contains(area, point) &&
                    in_drag_zone(point, content, m.height, remembered(ctx, menus_end_id()), remembered(ctx, tools_start_id()));
  // A widget under the pointer (a menu title, a control) keeps its own press.
  const bool no_widget = over_bar(ImGui::GetCurrentWindow()->RootWindow) && GImGui->HoveredIdPreviousFrame == 0;
  // `free` and `covered` split the zone: at most one is true, and outside the zone both are false.
  // The hovered id of the previous frame is used because this frame's menus and controls have not
  // been submitted yet.
  const window::title_bar::Pointer pointer{.free = zone && no_widget,
                                           .covered = zone && !no_widget,
                                           .double_clicked = ImGui::IsMouseDoubleClicked(0),
                                           .clicked = ImGui::IsMouseClicked(0),
                                           .down = pressed_now,
                                           .dragging = ImGui::IsMouseDragging(0)};
  using window::title_bar::Action;
  // The toolkit tells no full-screen state apart from a maximised one.
  switch (window::title_bar::empty_area(ctx.memory(), static_cast<std::uint64_t>(ImGui::GetFrameCount()), pointer,
                                        false)) {
    // The parameter is the opposite of the current state, so a double click on a maximised window
    // sends "on": false and restores it.
    case Action::toggle_maximize: window_command(app, ctx, "window.maximize", maximize_params(app.window_maximized)); break;
    case Action::minimize: window_command(app, ctx, "window.minimize", Json::object()); break;
    case Action::drag: window_command(app, ctx, "window.drag", Json::object()); break;
    case Action::none: break;
  }
}

/// One selectable row of the workspace drop-down, published for assistive technology.
bool menu_row(ui::Context& ctx, const std::string& label, bool selected) {
  // The id scope uses the label as given, while the row displays the form prepared for
  // right-to-left text. `DontClosePopups` leaves closing to `workspace_menu`, which does it once
  // after all rows are drawn.
  const ui::scope::Id scope(label.c_str());
  const bool clicked =
      ImGui::Selectable(rtl::Shown(ctx, label).c_str(), selected, ImGuiSelectableFlags_DontClosePopups);
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  // `GetItemID` and the item rectangle refer to the last submitted item, so they must be read
  // before another widget is added.
  ui::rects::record(ctx, ImGui::GetItemID(), {{a.x, a.y}, {b.x, b.y}});
  ui::access::Node node{ImGui::GetItemID(), ui::access::Role::button, label};
  node.selected = selected;
  ui::access::publish(ctx, std::move(node));
  return clicked;
}

/// Step 8: the switcher's drop-down.
void workspace_menu(AppCore& app, ui::Context& ctx) {
  const std::string_view lang = app.state.language;
  std::vector<std::string> saved;
  for (const state::SavedWorkspace& w : app.state.custom_workspaces) saved.push_back(w.name);
  // Rows only note the choice here. The command runs after the whole menu is drawn, so it cannot
  // change the workspace list while the loops are still using it.
  std::optional<std::pair<std::string, Json>> chosen;
  // The row shows the translated name, but the command carries `e.name` untranslated, which is
  // also what `workspace_entries` compares with the current workspace.
  for (const WorkspaceEntry& e : workspace_entries(app.state.workspace, saved))
    if (menu_row(ctx, std::string(i18n::workspace_name(lang, e.name)), e.selected))
      chosen = {"window.workspace", Json{{"name", e.name}}};
  ImGui::Separator();
  const std::string reset = fmt::format("{} {}", app.tr("Reset"), i18n::workspace_name(lang, app.state.workspace));
  if (menu_row(ctx, reset, false)) chosen = {"window.resetWorkspace", Json::object()};
  if (menu_row(ctx, app.tr("New Workspace…"), false)) chosen = {"window.newWorkspace", Json::object()};
  // The submenu is left out when there are no saved workspaces, since only those are offered for
  // deletion; the built-in ones never appear in it.
  if (!saved.empty())
    (void)menus::bar::menu_button(app, ctx, "app_bar/delete_workspace", app.tr("Delete Workspace"), [&] {
      for (const std::string& name : saved)
        if (menu_row(ctx, name, false)) chosen = {"window.deleteWorkspace", Json{{"name", name}}};
    });
  // Without a choice the menu stays open and nothing is run.
  if (!chosen) return;
  // Closes the whole chain from the innermost menu.
  ImGui::CloseCurrentPopup();
  (void)app.run(chosen->first, std::move(chosen->second));
}

/// Step 6: the right-hand controls; their total width.
float right_hand_controls(AppCore& app, ui::Context& ctx, float slot_right, float centre_y) {
  // The label holds the workspace's translated name, so changing the workspace or the language
  // changes the switcher's width, and with it the width that `row` remembers.
  const std::string label = fmt::format("{} ▾", i18n::workspace_name(app.state.language, app.state.workspace));
  rtl::TextFormat format;
  const rtl::GalleyRef text = rtl::plain(ctx, label, format);
  // The text has to be measured before placing anything: Share sits left of the switcher and moves
  // with its width.
  const ui::Vec2 switcher{text->size.x + 2.0f * menus::bar::k_title_padding, 24.0f};
  const RightControls c = right_controls(slot_right, centre_y, switcher);
  search_field(app, ctx, c.search);
  (void)menus::bar::menu_button(app, ctx, "app_bar/workspace", label, [&] { workspace_menu(app, ctx); }, c.switcher);
  ImGui::SetCursorScreenPos({c.share.min.x, c.share.min.y});
  const ui::Response share = icons::button(ctx, "share", false, app.tr("Share"), k_share_size);
  ui::rects::record(ctx, share.id, share.rect);
  if (share.clicked)
    app.status(app.tr("Export a PDF, IDML or package to share — no cloud account needed."));
  // Stored in screen coordinates for the next pass of `drag_area`; empty bar between the menus'
  // end and this x drags the window.
  ctx.memory().set_temporary(tools_start_id(), c.left);
  return c.width;
}

/// The limits the title keeps clear of: where the menus end and the controls begin.
struct Limits {
  float left = 0.0f;
  float right = 0.0f;
};

/// Steps 4 to 6: the row in its horizontal scroll area.
void row(AppCore& app, ui::Context& ctx, ui::Rect area, const BarMetrics& m, Arrangement arrangement,
         Limits& limits) {
  // With no room, for example when the caption buttons take the whole width, `limits` keeps the
  // content edges set by the caller and the remembered values stay untouched.
  if (area.width() <= 0.0f || area.height() <= 0.0f) return;
  ImGui::SetCursorScreenPos({area.min.x, area.min.y});
  const auto thin = widgets::overflow_scrolling();
  const ui::scope::StyleColor clear(ImGuiCol_ChildBg, IM_COL32(0, 0, 0, 0));
  const ui::scope::StyleVar padding(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
  const ui::scope::Child child("app_bar_scroll", {area.width(), area.height()}, false,
                              ImGuiWindowFlags_HorizontalScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                                  ImGuiWindowFlags_NoNav);
  // The cursor position already includes the child's scroll offset, so everything derived from
  // `origin`, including the stored limits, follows the row when it is scrolled.
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  const float centre_y = origin.y + area.height() * 0.5f;
  const float tools_width = remembered(ctx, tools_width_id()).value_or(0.0f);
  // 5.1.
  float x = origin.x;
  ImGui::SetCursorScreenPos({x, centre_y - m.home_icon * 0.5f});
  const ui::Response home = icons::button(ctx, "home", app.session.active() == nullptr, app.tr("Home"), m.home_icon);
  ui::rects::record(ctx, home.id, home.rect);
  if (home.clicked) app.status(app.tr("Home"));
  // 5.2.
  x += m.home_icon + 6.0f;
  // 5.3.
  if (!arrangement.native_menu_bar) {
    // Makes the titles' button background transparent so that they read as plain text on the bar;
    // the scope ends with this block and leaves the right-hand controls alone.
    const ui::scope::StyleColor flat(ImGuiCol_Button, IM_COL32(0, 0, 0, 0));
    // `menu_titles` returns the x where the titles end. With a system menu bar the block is
    // skipped and x stays just after Home: origin + 24 + 6 = origin + 30.
    x = menus::bar::menu_titles(app, ctx, {{x, centre_y - menus::bar::k_bar_height * 0.5f},
                                           {x, centre_y + menus::bar::k_bar_height * 0.5f}});
  }
  // 5.4.
  limits.left = x;
  ctx.memory().set_temporary(menus_end_id(), x);
  // 5.5.
  const float available = origin.x + area.width() - x;
  // Say 200 points are left and the controls need 265. With nothing remembered the slot is 199,
  // and the controls would start 66 points left of the menus' end. Once 265 is remembered the slot
  // is 265, they start exactly at the menus' end and the row scrolls instead.
  const float slot = tools_slot_width(available, tools_width);
  const float used = right_hand_controls(app, ctx, x + slot, centre_y);
  // The slot's right edge less the measured width is the left edge of Share, the same x that was
  // stored for the drag area.
  limits.right = x + slot - used;
  ImGui::SetCursorScreenPos(origin);
  // The controls are placed at absolute positions, so an item as wide as the whole row tells the
  // child window how far its content reaches and how far it can scroll.
  ImGui::Dummy({x + slot - origin.x, 1.0f});
  // 5.6.
  if (tools_width_changed(used, tools_width)) {
    // The width is stored before the discard is requested, so the repeated pass already reads it.
    // If no discard is granted, the next frame picks it up all the same.
    ctx.memory().set_temporary(tools_width_id(), used);
    // Only the ImGui toolkit can repeat a pass. With another context, or when the request is
    // refused, the counter and the log stay unchanged.
    if (auto* tk = dynamic_cast<ui::ImGuiToolkit*>(&ctx); tk && tk->request_discard()) {
      ++ctx.memory().temporary_or<std::uint64_t>(discards_id(), 0);
      base::log(base::LogLevel::debug, k_log, std::string(k_discard_reason));
    }
  }
}

/// Step 7.
void title(AppCore& app, ui::Context& ctx, ui::Rect content, Limits limits) {
  const engine::DocState* doc = app.session.active();
  std::optional<std::string> name;
  if (doc) name = doc->title();
  std::string text = title_text(app.tr("Pellam Layout — {}"), name);
  rtl::TextFormat format;
  format.size = 11.5f;
  format.color = theme::Tokens::get(ctx).text;
  const rtl::GalleyRef galley = rtl::plain(ctx, text, format);
  // Centred on the whole content, not on the gap between menus and controls, so the title does not
  // shift when a menu or the workspace name changes width.
  const float x = title_x(content, galley->size.x);
  ui::access::Node node{ImGui::GetID("app_bar_title"), ui::access::Role::label, text};
  const bool visible = title_visible(x, galley->size.x, limits.left, limits.right);
  node.enabled = visible;
  // The node is published before the early return: a title that does not fit is still announced,
  // marked as not enabled.
  ui::access::publish(ctx, std::move(node));
  if (!visible) return;
  ImDrawList& list = *ImGui::GetWindowDrawList();
  ui::DrawListTarget target(list, *ImGui::GetFont());
  ui::Painter painter(target, ctx.viewport().pixels_per_point,
                      {{list.GetClipRectMin().x, list.GetClipRectMin().y}, {list.GetClipRectMax().x, list.GetClipRectMax().y}});
  rtl::draw(painter, *galley, {x, (content.min.y + content.max.y) * 0.5f - galley->size.y * 0.5f});
}

}  // namespace

Arrangement arrangement_of(const AppCore& app) noexcept {
  return {false, app.custom_window_controls, app.native_menu_active};
}

float remembered_tools_width(ui::Context& ctx) { return remembered(ctx, tools_width_id()).value_or(0.0f); }

std::uint64_t discards_asked(ui::Context& ctx) {
  const std::uint64_t* n = ctx.memory().temporary<std::uint64_t>(discards_id());
  return n ? *n : 0;
}

void app_bar(AppCore& app, ui::Area& area) { app_bar(app, area, arrangement_of(app)); }

void app_bar(AppCore& app, ui::Area& area, Arrangement arrangement) {
  ui::Context& ctx = area.context;
  const BarMetrics m = bar_metrics(arrangement);
  const ui::Rect panel = panel_rect(area.remaining, m);
  // The band is taken off before any early return, so what lies below gets the same area whether
  // or not the bar is drawn.
  area.remaining.min.y = panel.max.y;
  if (!ui::in_pass(ctx) || panel.width() <= 0.0f || panel.height() <= 0.0f) return;
  const theme::Tokens tokens = theme::Tokens::get(ctx);
  // 1.
  ImGui::SetNextWindowPos({panel.min.x, panel.min.y});
  ImGui::SetNextWindowSize({panel.width(), panel.height()});
  // ImGui reads padding, border and rounding when the window begins, so these scopes must come
  // before it.
  const ui::scope::StyleVar padding(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
  const ui::scope::StyleVar border(ImGuiStyleVar_WindowBorderSize, 0.0f);
  const ui::scope::StyleVar rounding(ImGuiStyleVar_WindowRounding, 0.0f);
  const ui::scope::StyleColor fill(ImGuiCol_WindowBg, im(tokens.chrome_bg));
  const ui::scope::Window window("app_bar", nullptr, draw::k_fixed_window);
  if (!window) return;
  ImDrawList& list = *ImGui::GetWindowDrawList();
  list.AddRectFilled({panel.min.x, panel.max.y - k_band}, {panel.max.x, panel.max.y}, im(tokens.workspace_bg));
  list.AddLine({panel.min.x, panel.max.y - 0.5f}, {panel.max.x, panel.max.y - 0.5f}, im(tokens.divider_strong), 1.0f);
  const ui::Rect content = content_rect(panel, m);
  // 2. No platform built here keeps its title-bar buttons inside the content, so the system's
  // title-bar area has nothing to hand over.
  // 3.
  const float limit = right_limit(content, arrangement);
  if (arrangement.custom_frame) {
    drag_area(app, ctx, content, m);
    caption_buttons(app, ctx, {{limit, content.min.y}, {content.max.x, content.max.y}});
  }
  // 4-6.
  Limits limits{content.min.x, content.max.x};
  row(app, ctx, {content.min, {limit, content.max.y}}, m, arrangement, limits);
  // 7.
  title(app, ctx, content, limits);
}

void caption_buttons(AppCore& app, ui::Context& ctx, ui::Rect area) {
  const theme::Tokens tokens = theme::Tokens::get(ctx);
  ImDrawList& list = *ImGui::GetWindowDrawList();
  const bool maximized = app.window_maximized;
  std::optional<CaptionButton> clicked;
  for (const CaptionButton& b : caption_layout(area, maximized)) {
    // The id comes from the command, not the label, so the middle button stays the same widget
    // when "Maximize" becomes "Restore".
    const ui::WidgetId id = ImGui::GetID(b.command.data(), b.command.data() + b.command.size());
    const ui::Response r = ui::interact(ctx, id, b.rect, ui::Sense::clicks());
    const bool close = b.command == "window.close";
    // The hover fill goes into the draw list before the strokes, otherwise it would cover the
    // glyph.
    if (r.hovered) list.AddRectFilled({b.rect.min.x, b.rect.min.y}, {b.rect.max.x, b.rect.max.y},
                                      im(close ? tokens.danger : tokens.hover_bg));
    const ImU32 ink = im(close && r.hovered ? tokens.on_danger : tokens.text);
    const ui::Vec2 centre{(b.rect.min.x + b.rect.max.x) * 0.5f, (b.rect.min.y + b.rect.max.y) * 0.5f};
    for (const Stroke& s : caption_glyph(b.label, centre)) list.AddLine({s.a.x, s.a.y}, {s.b.x, s.b.y}, ink, 1.0f);
    ui::access::publish(ctx, {.id = id, .role = ui::access::Role::button, .label = std::string(b.label)});
    if (r.hovered) rtl::tooltip(ctx, app.tr(b.label));
    if (r.clicked) clicked = b;
  }
  // Runs after the loop, so all three buttons are drawn and published from the one `maximized`
  // value read at the start.
  if (clicked) window_command(app, ctx, clicked->command, caption_params(clicked->command, maximized));
}

void resize_borders(AppCore& app, ui::Area& area) {
  ui::Context& ctx = area.context;
  if (!ui::in_pass(ctx)) return;
  const ui::ViewportInfo facts = ctx.viewport();
  const ui::Rect window{{0.0f, 0.0f}, facts.inner_size};
  // The toolkit tells no full-screen state apart from a maximised one.
  for (const ResizeZone& z : resize_zones(window, facts.maximized, false)) {
    // Each zone is a window of its own laid over everything drawn before it.
    ImGui::SetNextWindowPos({z.rect.min.x, z.rect.min.y});
    ImGui::SetNextWindowSize({z.rect.width(), z.rect.height()});
    const ui::scope::StyleVar padding(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    // ImGui's default minimum window size is larger than a 4-point edge strip; without this
    // override the zones would grow inwards and take presses from the content.
    const ui::scope::StyleVar min_size(ImGuiStyleVar_WindowMinSize, ImVec2(1.0f, 1.0f));
    constexpr ImGuiWindowFlags k_flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                         ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBackground |
                                         ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoFocusOnAppearing;
    // Each edge name yields its own window; the "##" prefix keeps the name from being displayed.
    const std::string name = fmt::format("##window_resize_{}", z.edge);
    const ui::scope::Window w(name.c_str(), nullptr, k_flags);
    if (!w) continue;
    // Repeated every frame because a window that gains focus is raised above the zones.
    ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
    const ui::WidgetId id = ImGui::GetID(z.edge.data(), z.edge.data() + z.edge.size());
    const ui::Response r = ui::interact(ctx, id, z.rect, ui::Sense::drags());
    if (r.hovered || r.dragged) ctx.set_cursor_icon(z.cursor);
    // Sent once, when the drag starts, and flushed while the button is still held.
    if (r.drag_started) window_command(app, ctx, "window.resize", Json{{"edge", std::string(z.edge)}});
  }
}

}  // namespace vt::app_ui::chrome
