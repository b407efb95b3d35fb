/*
 * Draws the status bar along the bottom of the window area and the document tabs along its top,
 * each cutting its strip off the shared remaining area before the rest is laid out. Within the bar
 * a single x position runs through the helpers, which draw at it and move it on, so call order is
 * screen order. Clicks become commands on AppCore or calls into the view and menu code. What was
 * drawn is kept in the context's temporary memory, where shown_status and shown_tabs read it back.
 */
#include "app-ui/chrome/status_bar.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "app-ui/kit/app_core.h"
#include "app-ui/canvas/view.h"
#include "app-ui/chrome/draw_kit.h"
#include "app-ui/kit/icons/icons.h"
#include "app-ui/commands/menus/bar.h"
#include "app-ui/commands/menus/invoke.h"
#include "app-ui/kit/rtl/rtl.h"
#include "app-ui/kit/rtl/shown.h"
#include "app-ui/kit/theme/fonts.h"
#include "app-ui/kit/theme/tokens.h"
#include "base/translatable.h"
#include "ui/access.h"
#include "ui/imgui_toolkit.h"
#include "ui/interact.h"
#include "ui/memory.h"
#include "ui/scopes.h"

namespace vt::app_ui::chrome {
namespace {

using Json = base::json::Value;
using draw::im;
using draw::Paint;
using draw::text_format;

constexpr ui::Premul k_dot_errors{0xeb, 0x32, 0x32, 0xff};
constexpr ui::Premul k_dot_clean{0x3c, 0xc8, 0x5a, 0xff};

// Writer and reader must use the same id with the same type: doc_tabs stores a vector of ShownTab
// here, and the bar stores a ShownStatus under the other id.
ui::MemoryId shown_tabs_id() noexcept { return ui::MemoryId::of("doc_tabs_shown"); }
ui::MemoryId shown_status_id() noexcept { return ui::MemoryId::of("status_bar_shown"); }

// Empty when there is no view, which differs from a zoom of zero; the zoom button and the tabs
// both pass that case on to their label functions.
std::optional<double> view_zoom(const AppCore& app) {
  const state::View* view = app.view();
  return view ? std::optional(view->zoom) : std::nullopt;
}

void zoom_menu(AppCore& app, ui::Context& ctx, float& x, float centre_y) {
  const std::string label = zoom_button_label(view_zoom(app));
  const rtl::GalleyRef text = rtl::plain(ctx, label, text_format(k_status_text, theme::Tokens::get(ctx).text));
  // The label is laid out first because the button's rectangle, and with it the place of
  // everything to its right, depends on the text's width plus padding on both sides.
  const float w = text->size.x + 2.0f * menus::bar::k_title_padding;
  const ui::Rect at{{x, centre_y - k_status_height * 0.5f}, {x + w, centre_y + k_status_height * 0.5f}};
  // Fills in the record that status_bar stored earlier in the same pass, leaving its other fields
  // alone.
  ctx.memory().temporary_or<ShownStatus>(shown_status_id(), {}).zoom = label;
  (void)menus::bar::menu_button(app, ctx, "status_bar/zoom", label, [&] {
    for (const double f : k_zoom_presets) {
      const std::string entry = zoom_preset_label(f);
      if (ImGui::Button(rtl::Shown(ctx, entry).c_str())) {
        // A plain ImGui button leaves its popup open when clicked, so the popup is closed by hand.
        ImGui::CloseCurrentPopup();
        (void)app.run("view.zoom", Json{{"zoom", f}});
      }
      // ImGui's item functions describe the last widget submitted, so the publishing and recording
      // must come before the next button.
      ui::access::publish(ctx, {.id = ImGui::GetItemID(), .role = ui::access::Role::button, .label = entry});
      ui::rects::record(ctx, ImGui::GetItemID(), {{ImGui::GetItemRectMin().x, ImGui::GetItemRectMin().y},
                                                  {ImGui::GetItemRectMax().x, ImGui::GetItemRectMax().y}});
    }
  }, at);
  x += w;
}

void nav_button(AppCore& app, ui::Context& ctx, float& x, float centre_y, NavButton which,
                const char* icon, const char* tooltip) {
  // The icon button is placed at ImGui's cursor, unlike the neighbours that are given a rectangle,
  // so the cursor is moved to x first.
  ImGui::SetCursorScreenPos({x, centre_y - k_nav_button * 0.5f});
  const ui::Response r = icons::button(ctx, icon, false, app.tr(tooltip), k_nav_button);
  ui::rects::record(ctx, r.id, r.rect);
  // Advanced before the click test, so the next control keeps its place whether or not this one
  // was clicked.
  x += k_nav_button + k_status_spacing;
  if (!r.clicked) return;
  const engine::DocState* doc = app.session.active();
  // Without an active document the count is 0, and nav_target gets that rather than a null
  // document being read.
  const std::size_t pages = doc ? doc->doc->page_count() : 0;
  app.show_page(nav_target(which, canvas::view::current_page(app), pages));
}

void page_box(AppCore& app, ui::Context& ctx, float& x, float centre_y) {
  const theme::Tokens tokens = theme::Tokens::get(ctx);
  // Read once per pass; the label, the list and the final jump all work from this one copy. When
  // it is empty the field is still drawn, but without a name, and a click opens nothing.
  const std::optional<canvas::view::PageBox> box = canvas::view::page_box(app);
  const ui::Rect r{{x, centre_y - k_page_box_height * 0.5f}, {x + k_page_box_width, centre_y + k_page_box_height * 0.5f}};
  x += k_page_box_width + k_status_spacing;
  const ui::WidgetId id = ImGui::GetID("status_bar/page_box");
  const ui::Response response = ui::interact(ctx, id, r, ui::Sense::clicks());
  ui::access::publish(ctx, {.id = id, .role = ui::access::Role::combo_box, .label = app.tr("Page")});
  {
    Paint p(ctx);
    p.painter.fill_rect(r, tokens.field_bg);
    p.painter.stroke_rect(r, 1.0f, tokens.control_border, ui::StrokeAlign::inside);
    const rtl::TextFormat f = text_format(k_status_text, tokens.text);
    const std::optional<std::string> name = box ? box->current_name() : std::nullopt;
    ctx.memory().temporary_or<ShownStatus>(shown_status_id(), {}).page = name.value_or("");
    if (name) {
      // The clip keeps 14 units free at the right, so a long name ends before the arrow instead of
      // running under it.
      p.painter.push_clip({r.min, {r.max.x - 14.0f, r.max.y}});
      (void)rtl::paint(ctx, p.painter, {0, 1}, *name, f, {r.min.x + 5.0f, centre_y});
      p.painter.pop_clip();
    }
    (void)rtl::paint(ctx, p.painter, {2, 1}, "▾", f, {r.max.x - 5.0f, centre_y});
  }
  constexpr const char* k_popup = "status_bar/page_box_menu";
  // OpenPopup and BeginPopup must run at the same level of ImGui's id stack, as the popup's id is
  // derived from it; wrapping just one of them in an id scope would keep the menu from opening.
  if (response.clicked && box) ImGui::OpenPopup(k_popup);
  ImGui::SetNextWindowPos({r.min.x, r.max.y}, ImGuiCond_Appearing, {0.0f, 0.0f});
  if (!ImGui::BeginPopup(k_popup)) return;
  // The loop only notes the choice. The jump waits until the popup has ended, so page changes do
  // not happen halfway through the list; a choice also implies that box holds a value.
  std::optional<std::size_t> chosen;
  if (box)
    for (std::size_t i = 0; i < box->names.size(); ++i) {
      // Separates the pages from the names after them: with page_count 4 and six names the line
      // comes before index 4, the fifth entry. With no pages the i != 0 test avoids a line at the
      // very top.
      if (i == box->page_count && i != 0) ImGui::Separator();
      // The index in the id keeps entries with equal names apart, since ImGui would otherwise
      // derive the same id from the same label.
      const ui::scope::Id scope(static_cast<int>(i));
      if (ImGui::Selectable(rtl::Shown(ctx, box->names[i]).c_str(), i == box->current)) chosen = i;
      ui::access::Node node{ImGui::GetItemID(), ui::access::Role::button, box->names[i]};
      node.selected = i == box->current;
      ui::access::publish(ctx, std::move(node));
      ui::rects::record(ctx, ImGui::GetItemID(), {{ImGui::GetItemRectMin().x, ImGui::GetItemRectMin().y},
                                                  {ImGui::GetItemRectMax().x, ImGui::GetItemRectMax().y}});
    }
  if (chosen) ImGui::CloseCurrentPopup();
  ImGui::EndPopup();
  if (chosen) canvas::view::page_box_go(app, *box, *chosen);
}


// Tests the mouse against a rectangle instead of a widget's response, so it also serves the label,
// whose menu_button result is discarded.
bool double_clicked(ui::Rect r) {
  return ImGui::IsMouseDoubleClicked(0) && ImGui::IsMouseHoveringRect({r.min.x, r.min.y}, {r.max.x, r.max.y});
}

void preflight(AppCore& app, ui::Context& ctx, float& x, float centre_y, std::size_t errors) {
  const ui::Rect dot{{x, centre_y - k_preflight_dot * 0.5f}, {x + k_preflight_dot, centre_y + k_preflight_dot * 0.5f}};
  const ui::WidgetId id = ImGui::GetID("status_bar/preflight_dot");
  (void)ui::interact(ctx, id, dot, ui::Sense::clicks());
  ui::access::publish(ctx, {.id = id, .role = ui::access::Role::button, .label = "preflight"});
  {
    Paint p(ctx);
    p.painter.fill_circle({x + k_preflight_dot * 0.5f, centre_y}, 4.0f, errors > 0 ? k_dot_errors : k_dot_clean);
  }
  // Three triggers share this flag: a double click on the dot, the menu entry, and a double click
  // on the label. The panel is requested once, after all of them have been drawn and tested.
  bool open = double_clicked(dot);
  x += k_preflight_dot + k_status_spacing;
  const std::string label = preflight_label(app.state.language, app.tr("No errors"), errors);
  const rtl::GalleyRef text = rtl::plain(ctx, label, text_format(k_status_text, theme::Tokens::get(ctx).text));
  const float w = text->size.x + 2.0f * menus::bar::k_title_padding;
  const ui::Rect at{{x, centre_y - k_status_height * 0.5f}, {x + w, centre_y + k_status_height * 0.5f}};
  (void)menus::bar::menu_button(app, ctx, "status_bar/preflight", label, [&] {
    const std::string entry = app.tr("Preflight Panel…");
    if (ImGui::Button(rtl::Shown(ctx, entry).c_str())) {
      ImGui::CloseCurrentPopup();
      // Sets the outer flag through the reference capture, so the panel opens after the menu has
      // been built and not from inside it.
      open = true;
    }
    ui::access::publish(ctx, {.id = ImGui::GetItemID(), .role = ui::access::Role::button, .label = entry});
    ui::rects::record(ctx, ImGui::GetItemID(), {{ImGui::GetItemRectMin().x, ImGui::GetItemRectMin().y},
                                                {ImGui::GetItemRectMax().x, ImGui::GetItemRectMax().y}});
  }, at);
  open = open || double_clicked(at);
  x += w;
  if (open) show_preflight(app);
}

}  // namespace

// Returns a copy, so the caller's record does not change when a later pass rewrites the stored
// one. Empty when no record is stored.
std::optional<ShownStatus> shown_status(ui::Context& ctx) {
  const auto* shown = ctx.memory().temporary<ShownStatus>(shown_status_id());
  return shown ? std::optional(*shown) : std::nullopt;
}

std::vector<ShownTab> shown_tabs(ui::Context& ctx) {
  const auto* shown = ctx.memory().temporary<std::vector<ShownTab>>(shown_tabs_id());
  return shown ? *shown : std::vector<ShownTab>{};
}

void show_preflight(AppCore& app) {
  // Comparing with an optional covers both the closed flyout and one showing another panel; the
  // command runs in either case and is skipped when preflight is already up.
  if (app.state.flyout_panel == std::optional<std::string>("preflight")) return;
  if (auto ran = app.run("window.panel", Json{{"panel", "preflight"}}); !ran) app.status(ran.error());
}

void status_bar(AppCore& app, ui::Area& area, const std::function<std::size_t()>& preflight_count) {
  ui::Context& ctx = area.context;
  const ui::Rect panel{{area.remaining.min.x, area.remaining.max.y - k_status_height}, area.remaining.max};
  // The strip is taken before the early returns, so the space left for the rest is the same
  // whether or not anything is drawn.
  area.remaining.max.y = panel.min.y;
  if (!ui::in_pass(ctx) || panel.width() <= 0.0f || panel.height() <= 0.0f) return;
  const theme::Tokens tokens = theme::Tokens::get(ctx);
  // 1.
  ImGui::SetNextWindowPos({panel.min.x, panel.min.y});
  ImGui::SetNextWindowSize({panel.width(), panel.height()});
  // ImGui reads these styles when the window begins, so they are pushed ahead of it. Being
  // declared earlier, they are also destroyed after the window, which keeps the pops in the right
  // order.
  const ui::scope::StyleVar padding(ImGuiStyleVar_WindowPadding, ImVec2(k_status_margin, 0.0f));
  const ui::scope::StyleVar border(ImGuiStyleVar_WindowBorderSize, 0.0f);
  const ui::scope::StyleVar rounding(ImGuiStyleVar_WindowRounding, 0.0f);
  const ui::scope::StyleVar spacing(ImGuiStyleVar_ItemSpacing, ImVec2(k_status_spacing, 0.0f));
  const ui::scope::StyleColor fill(ImGuiCol_WindowBg, im(tokens.panel_bg));
  const ui::scope::Window window("status_bar", nullptr, draw::k_fixed_window);
  if (!window) return;
  // The half unit centres the one-unit line within its row instead of straddling two rows.
  ImGui::GetWindowDrawList()->AddLine({panel.min.x, panel.min.y + 0.5f}, {panel.max.x, panel.min.y + 0.5f},
                                      im(tokens.divider_strong), 1.0f);
  const float centre_y = (panel.min.y + panel.max.y) * 0.5f;
  // With no active document x stays at this margin, and the status message starts here instead of
  // after the controls.
  float x = panel.min.x + k_status_margin;
  // Must come before the controls: zoom_menu and page_box write their texts into this record, and
  // storing it later would wipe them. Without a document both texts stay empty.
  ctx.memory().set_temporary(shown_status_id(), ShownStatus{panel, {}, {}});
  // 3.
  if (app.session.active()) {
    // 4-7.
    zoom_menu(app, ctx, x, centre_y);
    x += 8.0f;
    nav_button(app, ctx, x, centre_y, NavButton::first, "first", TR_NOOP("First Spread"));
    nav_button(app, ctx, x, centre_y, NavButton::previous, "prev", "Previous Spread");
    page_box(app, ctx, x, centre_y);
    nav_button(app, ctx, x, centre_y, NavButton::next, "next", "Next Spread");
    nav_button(app, ctx, x, centre_y, NavButton::last, "last", TR_NOOP("Last Spread"));
    // 8.
    x += 12.0f;
    {
      Paint p(ctx);
      const ui::Rect drawn = rtl::paint(ctx, p.painter, {0, 1}, app.tr("[Basic] (working) ▾"),
                                        text_format(k_status_text, tokens.text), {x, centre_y});
      ui::access::publish(ctx, {.id = ImGui::GetID("status_bar/working"), .role = ui::access::Role::label,
                                .label = app.tr("[Basic] (working) ▾")});
      x += drawn.width() + k_status_spacing;
    }
    // 9, 10.
    x += 8.0f;
    // An empty callback counts as no errors, giving the green dot; calling an empty std::function
    // would throw. The count is asked for only while a document is active.
    preflight(app, ctx, x, centre_y, preflight_count ? preflight_count() : 0);
    // 11.
    x += 12.0f;
  }
  // 12.
  Paint p(ctx);
  (void)rtl::paint(ctx, p.painter, {0, 1}, app.state.status, text_format(k_status_text, tokens.text_muted), {x, centre_y});
  ui::access::publish(ctx, {.id = ImGui::GetID("status_bar/status"), .role = ui::access::Role::label,
                            .label = app.state.status});
}

void doc_tabs(AppCore& app, ui::Area& area) {
  ui::Context& ctx = area.context;
  const ui::Rect strip{area.remaining.min, {area.remaining.max.x, area.remaining.min.y + k_tab_strip_height}};
  area.remaining.min.y = strip.max.y;
  if (!ui::in_pass(ctx) || strip.width() <= 0.0f) return;
  const theme::Tokens tokens = theme::Tokens::get(ctx);
  Paint p(ctx);
  p.painter.push_clip(strip);
  // 1.
  p.painter.fill_rect(strip, tokens.tab_strip_bg);
  p.painter.fill_rect({{strip.min.x, strip.max.y - 1.0f}, strip.max}, tokens.divider_strong);
  const float limit = tab_limit(strip.width());
  // 2.
  const std::optional<double> zoom = view_zoom(app);
  const bool preview = app.state.screen_mode == state::ScreenMode::preview;
  const std::optional<std::size_t> active = app.session.active_index();
  const auto& docs = app.session.documents();
  // Clicks are collected per tab and acted on after the loop, because closing or activating a
  // document inside it could change the list that docs refers to.
  std::vector<bool> tab_clicked(docs.size()), close_clicked(docs.size());
  std::vector<ShownTab> shown;
  const float centre_y = (strip.min.y + strip.max.y) * 0.5f;
  const std::string suffix = app.tr(" [Preview]");
  float x = strip.min.x;
  // 3.
  for (std::size_t i = 0; i < docs.size(); ++i) {
    const engine::DocState& doc = *docs[i];
    // An empty active index equals no i, so without an active document every tab is drawn muted.
    const bool is_active = active == i;
    const ui::Premul c = is_active ? tokens.text_strong : tokens.text_muted;
    const rtl::TextFormat f = text_format(k_tab_text, c, theme::k_semibold);
    // The zoom text is measured first and keeps its full width; the name gets the room left under
    // the limit and is shortened to it.
    const rtl::GalleyRef zoom_text = rtl::plain(ctx, tab_zoom_text(zoom, is_active, preview, suffix), f);
    const std::string title = doc.title();
    const rtl::GalleyRef name = rtl::truncated(ctx, tab_name_text(title, doc.is_dirty()), f,
                                               tab_name_room(limit, zoom_text->size.x));
    const float w = tab_width(name->size.x, zoom_text->size.x, is_active, limit);
    const ui::Rect tab{{x, strip.min.y}, {x + w, strip.max.y}};
    x += w;
    const ui::scope::Id scope("doctab");
    // The inner ids "tab" and "docclose" repeat for each document, so the index is what keeps them
    // distinct, even for equal titles.
    const ui::scope::Id index(static_cast<int>(i));
    const ui::WidgetId tab_id = ImGui::GetID("tab");
    const ui::Response r = ui::interact(ctx, tab_id, tab, ui::Sense::clicks());
    ui::access::publish(ctx, {.id = tab_id, .role = ui::access::Role::button, .label = title});
    // The full title is offered only when the name was shortened; otherwise the tab already shows
    // it.
    if (name->elided && r.hovered) rtl::tooltip(area.context, title);
    p.painter.fill_rect(tab, is_active ? tokens.panel_bg : tokens.tab_strip_bg);
    const ui::Rect close{{tab.min.x + k_tab_close_x - k_tab_close_size * 0.5f, centre_y - k_tab_close_size * 0.5f},
                         {tab.min.x + k_tab_close_x + k_tab_close_size * 0.5f, centre_y + k_tab_close_size * 0.5f}};
    const ui::WidgetId close_id = ImGui::GetID("docclose");
    const ui::Response cr = ui::interact(ctx, close_id, close, ui::Sense::clicks());
    ui::access::publish(ctx, {.id = close_id, .role = ui::access::Role::button,
                              .label = fmt::format("{} {}", app.tr("Close"), title)});
    // Nested inside the strip's clip, this keeps a tab's cross, name and zoom out of its
    // neighbours. Each push needs its pop before the next tab, or later tabs would be clipped to
    // this one.
    p.painter.push_clip(tab);
    (void)rtl::paint(ctx, p.painter, {1, 1}, "×", text_format(14.0f, cr.hovered ? tokens.text_strong : tokens.text_muted),
                     {close.min.x + k_tab_close_size * 0.5f, centre_y});
    const float name_x = tab.min.x + k_tab_name_x;
    rtl::draw(p.painter, *name, {name_x, centre_y - name->size.y * 0.5f});
    rtl::draw(p.painter, *zoom_text, {name_x + name->size.x, centre_y - zoom_text->size.y * 0.5f});
    p.painter.pop_clip();
    p.painter.fill_rect({{tab.max.x - 1.0f, strip.min.y}, tab.max}, tokens.divider_strong);
    // Tabs that run past the strip's right edge are recorded too, since the clip affects painting
    // and not layout.
    shown.push_back({title, tab, close, is_active});
    tab_clicked[i] = r.clicked;
    close_clicked[i] = cr.clicked;
  }
  p.painter.pop_clip();
  ctx.memory().set_temporary(shown_tabs_id(), std::move(shown));
  // 4.
  const TabAction action = resolve_tab_clicks(tab_clicked, close_clicked);
  // The index refers to the document order seen in the loop, so at most one action is taken per
  // pass, with nothing changing the list in between.
  if (action.kind == TabAction::Kind::close) menus::invoke::close_document(app, action.index);
  else if (action.kind == TabAction::Kind::activate) (void)app.run("file.activate", Json{{"index", action.index}});
}

}  // namespace vt::app_ui::chrome
