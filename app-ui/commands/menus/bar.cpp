#include "app-ui/commands/menus/bar.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <utility>

#include <fmt/format.h>

#include "app-ui/kit/app_core.h"
#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/commands/menus/invoke.h"
#include "app-ui/commands/menus/state.h"
#include "app-ui/commands/menus/ui_commands.h"
#include "app-ui/kit/rtl/rtl.h"
#include "app-ui/kit/rtl/shown.h"
#include "app-ui/kit/theme/tokens.h"
#include "ui/access.h"
#include "ui/interact.h"
#include "ui/memory.h"
#include "ui/modal.h"
#include "ui/painter.h"
#include "ui/scopes.h"

namespace vt::app_ui::menus::bar {
namespace {

using Titles = std::vector<std::pair<std::string, ui::Rect>>;
ui::MemoryId titles_id() noexcept { return ui::MemoryId::of("menu_bar_titles"); }
/// A bar button pressed while its menu was open: the release must not open it again.
ui::MemoryId closing_id(ui::WidgetId id) noexcept { return ui::MemoryId::of("menu_button_closing").with(id); }

ui::Rect rect_of(ImVec2 a, ImVec2 b) { return {{a.x, a.y}, {b.x, b.y}}; }

/// The entries of the open menus drawn in the toolkit's pass `pass`.
struct Drawn {
  int pass = -1;
  std::vector<ShownEntry> entries;
};
ui::MemoryId drawn_id() noexcept { return ui::MemoryId::of("menu_entries_shown"); }

void note_entry(ui::Context& ctx, std::string_view label, ui::Rect rect, bool enabled) {
  Drawn& d = ctx.memory().temporary_or(drawn_id(), Drawn{});
  const int pass = ImGui::GetFrameCount();
  if (d.pass != pass) d = Drawn{pass, {}};
  if (d.entries.size() < ui::rects::k_max_widgets) d.entries.push_back({std::string(label), rect, enabled});
}

rtl::TextFormat text_format(ui::Context& ctx, bool weak) {
  const theme::Tokens tokens = theme::Tokens::get(ctx);
  rtl::TextFormat f;
  f.color = weak ? tokens.text_muted : tokens.text;
  return f;
}

/// Draws a finished label on a window's draw list, clipped to that window.
void draw_galley(ui::Context& ctx, ImDrawList& list, const rtl::Galley& galley, ui::Vec2 at) {
  ui::DrawListTarget target(list, *ImGui::GetFont());
  const ImVec2 a = list.GetClipRectMin(), b = list.GetClipRectMax();
  ui::Painter painter(target, ctx.viewport().pixels_per_point, rect_of(a, b));
  rtl::draw(painter, galley, at);
}

/// The entry's label at the start of its row, the shortcut at the far end (mirrored right to
/// left), each centred in the row's height.
void draw_row(ui::Context& ctx, ImDrawList& list, ui::Rect row, const rtl::Galley& label, const rtl::Galley* shortcut,
              bool right_to_left) {
  const auto y = [&](const rtl::Galley& g) { return row.min.y + (row.height() - g.size.y) * 0.5f; };
  draw_galley(ctx, list, label, {right_to_left ? row.max.x - label.size.x : row.min.x, y(label)});
  if (shortcut)
    draw_galley(ctx, list, *shortcut, {right_to_left ? row.min.x : row.max.x - shortcut->size.x, y(*shortcut)});
}

/// Chooses an entry: the chain of open menus closes from the innermost, then the command runs.
void choose(AppCore& app, std::string_view id, const base::json::Value& params) {
  ImGui::CloseCurrentPopup();
  invoke::activate(app, id, params);
}

float line_height() { return ImGui::GetTextLineHeight() + 2.0f; }

bool rtl_of(const AppCore& app) { return i18n::is_rtl(app.state.language); }

/// A clickable row of the current menu, `width` at least, stretched to the menu's width; never
/// closes the menu by itself. Publishes it for assistive technology.
bool row_button(ui::Context& ctx, std::string_view label, float width, bool enabled, std::optional<bool> checked,
                ui::Rect& row) {
  bool clicked = false;
  {
    const ui::scope::Disabled disabled(!enabled);
    clicked = ImGui::Selectable("##entry", false,
                                ImGuiSelectableFlags(ImGuiSelectableFlags_DontClosePopups) | int(ImGuiSelectableFlags_SpanAvailWidth),
                                {width, line_height()});
  }
  row = rect_of(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
  const ui::WidgetId id = ImGui::GetItemID();
  ui::rects::record(ctx, id, row);
  ui::access::Node node{id, ui::access::Role::button, std::string(label)};
  node.enabled = enabled;
  node.selected = checked;
  ui::access::publish(ctx, std::move(node));
  note_entry(ctx, label, row, enabled);
  return clicked && enabled;
}

/// A section of a column as it stands in the menu tree or in a caller's list.
struct Part {
  std::string_view path;
  std::span<const Item> items;
};
void column(AppCore& app, ui::Context& ctx, std::span<const Part> parts);

}  // namespace

// [SECTION] The bar

std::vector<ShownEntry> shown_entries(ui::Context& ctx) {
  const Drawn* d = ctx.memory().temporary<Drawn>(drawn_id());
  if (!d || ctx.imgui_context() == nullptr || d->pass < ImGui::GetFrameCount() - 1) return {};
  return d->entries;
}

std::vector<std::string_view> bar_titles(const Tree& tree, bool right_to_left) {
  std::vector<std::string_view> out;
  out.reserve(tree.size());
  for (const auto& [title, items] : tree) out.push_back(title);
  if (right_to_left && out.size() >= 2) std::ranges::reverse(out);
  return out;
}

std::vector<ui::Rect> title_rects(ui::Rect row, std::span<const float> text_widths) {
  std::vector<ui::Rect> out;
  out.reserve(text_widths.size());
  float x = row.min.x;
  for (const float w : text_widths) {
    const float width = std::max(0.0f, w) + 2.0f * k_title_padding;
    out.push_back({{x, row.min.y}, {x + width, row.max.y}});
    x += width;
  }
  return out;
}

std::vector<std::pair<std::string, ui::Rect>> shown_titles(ui::Context& ctx) {
  const Titles* titles = ctx.memory().temporary<Titles>(titles_id());
  return titles ? *titles : Titles{};
}

float menu_titles(AppCore& app, ui::Context& ctx, ui::Rect row) {
  if (ctx.imgui_context() == nullptr || row.height() <= 0.0f) return row.min.x;
  // 1.
  const Tree& tree = tree::menu_tree();
  // 2.
  const bool right_to_left = rtl_of(app);
  const std::vector<std::string_view> titles = bar_titles(tree, right_to_left);
  std::vector<std::string> labels;
  std::vector<float> widths;
  const rtl::TextFormat format = text_format(ctx, false);
  for (const std::string_view t : titles) {
    labels.push_back(app.tr(t));
    widths.push_back(rtl::plain(ctx, labels.back(), format)->size.x);
  }
  const std::vector<ui::Rect> rects = title_rects(row, widths);
  Titles shown;
  for (std::size_t i = 0; i < titles.size(); ++i) shown.emplace_back(std::string(titles[i]), rects[i]);
  ctx.memory().set_temporary(titles_id(), std::move(shown));
  // 3.
  for (std::size_t i = 0; i < titles.size(); ++i) {
    const auto top = std::ranges::find(tree, titles[i], &Tree::value_type::first);
    // The tree's entries are read where they stand: a copy each frame would cost more than drawing.
    const Part part{titles[i], top->second};
    (void)menu_button(app, ctx, titles[i], labels[i], [&] { column(app, ctx, {&part, 1}); }, rects[i]);
  }
  return rects.empty() ? row.min.x : rects.back().max.x;
}

void menu_bar(AppCore& app, ui::Area& area) {
  ui::Context& ctx = area.context;
  const ui::Rect full = area.remaining;
  const ui::Rect row{full.min, {full.max.x, std::min(full.max.y, full.min.y + k_bar_height)}};
  area.remaining.min.y = row.max.y;
  if (ctx.imgui_context() == nullptr || row.width() <= 0.0f || row.height() <= 0.0f) return;
  ImGui::SetNextWindowPos({row.min.x, row.min.y});
  ImGui::SetNextWindowSize({row.width(), row.height()});
  const ui::scope::StyleVar padding(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
  const ui::scope::StyleVar border(ImGuiStyleVar_WindowBorderSize, 0.0f);
  const ui::scope::StyleVar rounding(ImGuiStyleVar_WindowRounding, 0.0f);
  constexpr ImGuiWindowFlags k_flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                       ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                                       ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoScrollWithMouse;
  const ui::scope::Window window("##menu_bar", nullptr, k_flags);
  if (!window) return;
  (void)menu_titles(app, ctx, row);
}

// [SECTION] Menu buttons and their height

float menu_max_height(ui::Rect screen, std::optional<ui::Rect> button, bool submenu, FrameMargins margins) noexcept {
  // 1.
  float available = screen.height();
  if (button && !submenu)
    available = std::max(screen.max.y - button->max.y, button->min.y - screen.min.y);
  else if (button)
    available = std::max(screen.max.y - button->min.y, button->max.y - screen.min.y);
  // 2.
  const float h = std::min(available, screen.height()) -
                  (margins.top + margins.bottom + 2.0f * margins.outline + k_height_slack);
  return std::max(1.0f, h);
}

float menu_max_height(ui::Context& ctx, std::optional<ui::Rect> button) {
  (void)ctx;
  const ImGuiViewport* view = ImGui::GetMainViewport();
  const ui::Rect screen{{view->WorkPos.x, view->WorkPos.y},
                        {view->WorkPos.x + view->WorkSize.x, view->WorkPos.y + view->WorkSize.y}};
  const ImGuiStyle& style = ImGui::GetStyle();
  const bool submenu = (ImGui::GetCurrentWindow()->Flags & ImGuiWindowFlags_Popup) != 0;
  return menu_max_height(screen, button, submenu, {style.WindowPadding.y, style.WindowPadding.y, style.PopupBorderSize});
}

ImVec2 menu_padding() {
  for (const ImGuiStyleMod& m : GImGui->StyleVarStack)
    if (m.VarIdx == ImGuiStyleVar_WindowPadding) return {m.BackupFloat[0], m.BackupFloat[1]};
  return ImGui::GetStyle().WindowPadding;
}

void column_constraints(const AppCore& app, float max_height) {
  const ImGuiStyle& style = ImGui::GetStyle();
  const float frame = style.WindowPadding.y * 2.0f + style.PopupBorderSize * 2.0f;
  const float max_width = rtl_of(app) ? k_column_max_width_rtl : FLT_MAX;
  ImGui::SetNextWindowSizeConstraints({k_column_min_width, 0.0f}, {max_width, max_height + frame});
}

bool menu_button(AppCore& app, ui::Context& ctx, std::string_view id, std::string_view label,
                 const std::function<void()>& contents, std::optional<ui::Rect> at) {
  const bool right_to_left = rtl_of(app);
  // Before the heights: they count the popup's padding.
  const ui::scope::StyleVar padding(ImGuiStyleVar_WindowPadding, menu_padding());
  const ui::scope::Id scope(fmt::format("menu:{}", id).c_str());
  const ui::WidgetId wid = ImGui::GetID("##button");
  // 1.
  const float max_height = menu_max_height(ctx, ui::rects::previous(ctx, wid));
  const rtl::GalleyRef text = rtl::plain(ctx, label, text_format(ctx, false));
  ImDrawList* list = ImGui::GetWindowDrawList();
  constexpr ImGuiWindowFlags k_popup = ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings;
  const bool in_menu = (ImGui::GetCurrentWindow()->Flags & ImGuiWindowFlags_Popup) != 0;
  if (in_menu) {
    // 3. A submenu title: the toolkit's own, opening beside it and drawn "open" while it is; its
    // label is ours.
    const ImVec2 p = ImGui::GetCursorScreenPos();
    const float avail = std::max(ImGui::GetContentRegionAvail().x, text->size.x + k_shortcut_gap);
    // The toolkit's title is one text line tall and reaches into half the item spacing around it:
    // more spacing, and the title moved down by what that adds above, give it the row of an
    // entry, so that its label starts and its highlight lies where theirs do.
    const ImGuiStyle& style = ImGui::GetStyle();
    const float text_height = ImGui::GetTextLineHeight();
    const ImVec2 spacing{style.ItemSpacing.x, style.ItemSpacing.y + line_height() - text_height};
    const ImVec2 before{IM_FLOOR(spacing.x * 0.5f), IM_FLOOR(spacing.y * 0.5f)};
    const float down = before.y - IM_FLOOR(style.ItemSpacing.y * 0.5f);
    const ui::Rect row{{p.x - before.x, p.y + down - before.y},
                       {p.x + avail + spacing.x - before.x, p.y + down + text_height + spacing.y - before.y}};
    ImGuiWindow* self = ImGui::GetCurrentWindow();
    self->DC.CursorMaxPos.x = std::max(self->DC.CursorMaxPos.x, p.x + text->size.x + k_shortcut_gap);
    ui::rects::record(ctx, wid, row);
    // 4. No least width for a submenu: only its height is limited.
    ImGui::SetNextWindowSizeConstraints({0.0f, 0.0f},
                                        {FLT_MAX, max_height + ImGui::GetStyle().WindowPadding.y * 2.0f});
    bool open = false;
    // A submenu Escape closed stays closed while the pointer rests on its row: the toolkit would
    // open it again on hover at once. Leaving the row lets it open again.
    const std::uint64_t* escaped = ctx.memory().temporary<std::uint64_t>(ui::escape_closed_key());
    const bool held_closed = escaped && *escaped == wid && ImGui::IsMouseHoveringRect({row.min.x, row.min.y}, {row.max.x, row.max.y}, false);
    if (escaped && *escaped == wid && !held_closed) ctx.memory().remove(ui::escape_closed_key());
    {
      // Popped inside the child menu when it opens: its own entries keep the style's spacing.
      const ui::scope::StyleVar taller(ImGuiStyleVar_ItemSpacing, spacing);
      self->DC.CursorPos.y += down;
      // Its label is drawn below, so only the toolkit's hover (which would open it) is off.
      open = ImGui::BeginMenu("##button", !held_closed);
      self->DC.CursorPos.y -= down;
    }
    draw_row(ctx, *list, row, *text, nullptr, right_to_left);
    ui::access::Node node{wid, ui::access::Role::button, std::string(label)};
    node.expanded = open;
    ui::access::publish(ctx, std::move(node));
    note_entry(ctx, label, row, true);
    if (!open) return false;
    contents();
    ImGui::EndMenu();
    return true;
  }
  // 3. A button of a bar or a panel: its popup drops below it, or above when there is more room.
  ui::Rect r;
  if (at) {
    r = *at;
  } else {
    const ImVec2 p = ImGui::GetCursorScreenPos();
    r = {{p.x, p.y}, {p.x + text->size.x + 2.0f * k_title_padding, p.y + ImGui::GetFrameHeight()}};
  }
  const std::string popup = "##popup";
  const ImGuiID popup_id = ImGui::GetID(popup.c_str());
  bool open = ImGui::IsPopupOpen(popup_id, 0);
  ImGui::SetCursorScreenPos({r.min.x, r.min.y});
  const bool clicked = ImGui::InvisibleButton("##button", {std::max(r.width(), 1.0f), std::max(r.height(), 1.0f)});
  ui::rects::record(ctx, wid, r);
  ui::Memory& m = ctx.memory();
  // The toolkit closes an open menu when its own button is pressed; the release must not reopen it.
  if (ImGui::IsItemActivated()) m.set_temporary(closing_id(wid), open);
  const bool was_open_at_press = m.temporary<bool>(closing_id(wid)) && *m.temporary<bool>(closing_id(wid));
  bool raise = false;
  if (clicked) {
    m.remove(closing_id(wid));
    if (!was_open_at_press) {
      ImGui::OpenPopup(popup_id);
      raise = true;
    }
  } else if (!open && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenBlockedByPopup) &&
             ImGui::IsPopupOpen(0u, ImGuiPopupFlags_AnyPopupId) &&
             GImGui->OpenPopupStack.Size == 1 && GImGui->OpenPopupStack[0].SourceWindow == ImGui::GetCurrentWindow()) {
    // Moving along the bar with a menu open opens the menu under the pointer instead.
    ImGui::OpenPopup(popup_id);
  }
  open = ImGui::IsPopupOpen(popup_id, 0);
  if (open || ImGui::IsItemHovered())
    list->AddRectFilled({r.min.x, r.min.y}, {r.max.x, r.max.y},
                        ImGui::GetColorU32(open ? ImGuiCol_HeaderActive : ImGuiCol_HeaderHovered));
  draw_galley(ctx, *list, *text, {r.min.x + (r.width() - text->size.x) * 0.5f, r.min.y + (r.height() - text->size.y) * 0.5f});
  ui::access::Node node{wid, ui::access::Role::button, std::string(label)};
  node.expanded = open;
  ui::access::publish(ctx, std::move(node));
  if (!open) return false;
  // 4.
  const ImGuiViewport* view = ImGui::GetMainViewport();
  const float below = view->WorkPos.y + view->WorkSize.y - r.max.y;
  const float above = r.min.y - view->WorkPos.y;
  const bool drop_down = below >= above;
  // A menu from a button near the window's far edge is moved back inside it, by the width it had
  // last frame (it is measured before it is first shown).
  float x = right_to_left ? r.max.x : r.min.x;
  char name[24];
  ImFormatString(name, IM_ARRAYSIZE(name), "##Popup_%08x", popup_id);
  if (const ImGuiWindow* last = ImGui::FindWindowByName(name)) {
    const float left = view->WorkPos.x, right = view->WorkPos.x + view->WorkSize.x;
    if (right_to_left)
      x = std::min(std::max(x, left + last->Size.x), right);
    else
      x = std::max(std::min(x, right - last->Size.x), left);
  }
  ImGui::SetNextWindowPos({x, drop_down ? r.max.y : r.min.y}, ImGuiCond_Always,
                          {right_to_left ? 1.0f : 0.0f, drop_down ? 0.0f : 1.0f});
  column_constraints(app, max_height);
  if (!ImGui::BeginPopup(popup.c_str(), k_popup)) return false;
  if (raise) ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
  contents();
  ImGui::EndPopup();
  return true;
}

// [SECTION] Menu columns and entries

std::string entry_label(const AppCore& app, const Item& item) {
  std::string label;
  // 3.3.
  if (item.id == "window.resetWorkspace")
    label = fmt::format("{} {}", app.tr("Reset"), i18n::workspace_name(app.state.language, app.state.workspace));
  else if (item.id == "window.workspace")
    label = fmt::format("[{}]", i18n::workspace_name(app.state.language, item.label));
  else
    label = app.tr(item.label);
  // 3.4.
  const std::optional<bool> checked = app.menu_checked(item.id, item.params);
  if (checked) return fmt::format("{}{}", *checked ? "✓ " : "   ", label);
  return label;
}

void menu_column(AppCore& app, ui::Context& ctx, std::span<const Section> sections) {
  std::vector<Part> parts;
  parts.reserve(sections.size());
  for (const Section& s : sections) parts.push_back({s.path, s.items});
  column(app, ctx, parts);
}

namespace {

void column(AppCore& app, ui::Context& ctx, std::span<const Part> parts) {
  // 3.
  std::size_t hidden = 0;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const ui::scope::Id scope(static_cast<int>(i));
    hidden += menu_items(app, ctx, parts[i].items, parts[i].path);
  }
  // 4.
  if (hidden == 0 || app.state.show_full_menus) return;
  ImGui::Separator();
  const std::string label = app.tr("Show All Menu Items");
  const rtl::GalleyRef text = rtl::plain(ctx, label, text_format(ctx, false));
  ImDrawList* list = ImGui::GetWindowDrawList();
  ui::Rect row;
  const ui::scope::Id scope("show all");
  if (row_button(ctx, label, text->size.x, true, std::nullopt, row)) app.state.show_full_menus = true;
  draw_row(ctx, *list, row, *text, nullptr, rtl_of(app));
}

}  // namespace

std::size_t menu_items(AppCore& app, ui::Context& ctx, std::span<const Item> items, std::string_view path) {
  const bool right_to_left = rtl_of(app);
  const rtl::TextFormat format = text_format(ctx, false);
  const rtl::TextFormat weak = text_format(ctx, true);
  std::size_t hidden = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const Item& item = items[i];
    const ui::scope::Id scope(static_cast<int>(i));
    // 1.
    if (item.is_separator()) {
      ImGui::Separator();
      continue;
    }
    // 2.
    if (item.is_submenu()) {
      const std::string sub = fmt::format("{}/{}", path, item.label);
      (void)menu_button(app, ctx, sub, app.tr(item.label), [&] {
        if (sub == "File/Open Recent") recent_menu_items(app, ctx);
        hidden += menu_items(app, ctx, item.items, sub);
      });
      continue;
    }
    // 3.1.
    if (!ui_commands::shown(app, item.id)) continue;
    // 3.2.
    if (!app.state.show_full_menus && std::ranges::find(app.state.hidden_menu_items, tree::menu_key(path, item.label)) !=
                                          app.state.hidden_menu_items.end()) {
      ++hidden;
      continue;
    }
    // 3.3, 3.4.
    const std::string label = entry_label(app, item);
    // 3.5.
    const std::optional<std::string> shortcut = app.shortcut_label(item.id, item.params);
    const rtl::GalleyRef text = rtl::plain(ctx, label, format);
    const rtl::GalleyRef keys = shortcut ? rtl::plain(ctx, *shortcut, weak) : nullptr;
    const float width = text->size.x + (keys ? k_shortcut_gap + keys->size.x : 0.0f);
    // 3.6.
    const bool enabled = app.menu_enabled(item.id);
    ImDrawList* list = ImGui::GetWindowDrawList();
    ui::Rect row;
    const bool clicked = row_button(ctx, app.tr(item.label), width, enabled,
                                    app.menu_checked(item.id, item.params), row);
    draw_row(ctx, *list, row, *text, keys.get(), right_to_left);
    // 3.7.
    if (clicked) choose(app, item.id, item.params);
  }
  // 4.
  return hidden;
}

bool entry_row(AppCore& app, ui::Context& ctx, std::string_view label, bool enabled) {
  const rtl::GalleyRef text = rtl::plain(ctx, label, text_format(ctx, !enabled));
  ImDrawList* list = ImGui::GetWindowDrawList();
  ui::Rect row;
  const bool clicked = row_button(ctx, label, text->size.x, enabled, std::nullopt, row);
  draw_row(ctx, *list, row, *text, nullptr, rtl_of(app));
  return clicked;
}

void recent_menu_items(AppCore& app, ui::Context& ctx) {
  const bool right_to_left = rtl_of(app);
  const rtl::TextFormat format = text_format(ctx, false);
  const std::vector<Item> entries = tree::recent_items(app);
  const std::vector<std::string>& paths = app.session.prefs.recent_files;
  const ui::scope::Id scope("recent");
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Item& e = entries[i];
    const ui::scope::Id entry(static_cast<int>(i));
    // 2.
    if (e.is_separator()) {
      ImGui::Separator();
      continue;
    }
    // 3.
    const rtl::GalleyRef text = rtl::plain(ctx, e.label, format);
    ImDrawList* list = ImGui::GetWindowDrawList();
    ui::Rect row;
    const bool clicked = row_button(ctx, e.label, text->size.x, true, std::nullopt, row);
    if (ImGui::IsItemHovered() && i < paths.size()) rtl::tooltip(ctx, paths[i]);
    draw_row(ctx, *list, row, *text, nullptr, right_to_left);
    // 4.
    if (clicked) choose(app, e.id, e.params);
  }
}

}  // namespace vt::app_ui::menus::bar
