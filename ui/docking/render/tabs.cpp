// Tab groups: the header with its host area, the fitted tab strip, the overflow button and the
// host's extra tabs, the two handles that move the whole group, wheel switching, then the body.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "ui/docking/chrome.h"
#include "ui/docking/render/draw.h"
#include "ui/docking/render/renderer.h"
#include "ui/ids.h"
#include "ui/interact.h"
#include "ui/memory.h"

namespace vt::ui::docking::render {

using draw::pointer;

namespace {

/// A host width: 0 when not finite, else within 0 … `cap`.
float host_width(float v, float cap) { return std::isfinite(v) ? std::clamp(v, 0.0f, std::max(cap, 0.0f)) : 0.0f; }

// Returns 0 without an ImGui context or font, where measuring is impossible. The end pointer is
// passed because a string_view need not be null-terminated.
float text_width(std::string_view text) {
  if (!ImGui::GetCurrentContext() || !ImGui::GetFont()) return 0.0f;
  return ImGui::CalcTextSize(text.data(), text.data() + text.size()).x;
}

// Reads the raw mouse buttons instead of claiming the area with interact, so a press on the host's
// own widgets also counts and they keep their input. A disabled scope reports no press.
bool pressed_in(Context& ctx, Rect r) {
  const ImGuiContext* g = ctx.imgui_context();
  const auto p = pointer(ctx);
  return g && p && !(g->CurrentItemFlags & ImGuiItemFlags_Disabled) && vt::ui::contains(r, *p) &&
         (g->IO.MouseClicked[0] || g->IO.MouseClicked[1] || g->IO.MouseClicked[2]);
}

float distance(Vec2 a, Vec2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

Bounds bounds_of(Rect r) { return {r.min.x, r.min.y, r.width(), r.height()}; }

/// The rectangle of a tab in the overflow: empty wherever it is compared.
constexpr float k_inf = std::numeric_limits<float>::infinity();
// With its minimum at infinity and its maximum at minus infinity, no point can lie within it.
constexpr Rect k_no_rect{{k_inf, k_inf}, {-k_inf, -k_inf}};

}  // namespace

// Fits the real tabs together with the host's extra tabs, which never go into the overflow list:
// they are shown in full, narrowed or, when nothing is left, given a width of 0.
StripFit fit_with_extra(std::span<const float> widths, std::size_t active, float strip, float extra, float min_tab_width) {
  StripFit out;
  // Written as a negated comparison so that a NaN width also counts as no extra tabs.
  if (!(extra > 0.0f)) {
    out.fit = tabs::fit(widths, active, strip, min_tab_width, k_overflow_button);
    return out;
  }
  // The extra tabs fitted as one more tab after the real ones.
  std::vector<float> with(widths.begin(), widths.end());
  // Appended last, so the real tabs and `active` keep their indices and widths.size() identifies
  // the extra entry.
  with.push_back(extra);
  tabs::TabFit f = tabs::fit(with, active, strip, min_tab_width, k_overflow_button);
  if (!f.overflow.empty()) {
    // Once something overflows, the real tabs are fitted again with a minimum share held back for
    // the extra ones. With a strip of 400, extra 120 and a minimum of 60, the tabs get 340; if
    // they and the button use 300, the extra tabs take the remaining 100.
    out.fit = tabs::fit(widths, active, std::max(strip - std::min(extra, min_tab_width), 0.0f), min_tab_width,
                        k_overflow_button);
    float used = out.fit.overflow_button;
    for (const auto& [i, w] : out.fit.shown) used += w;
    out.extra = std::max(std::min(extra, strip - used), 0.0f);
    return out;
  }
  if (!f.shown.empty()) {
    const auto [last, w] = f.shown.back();
    // Takes the extra entry out again, so the list returned refers to real panels only.
    f.shown.pop_back();
    if (last == widths.size()) out.extra = w;
  }
  out.fit = std::move(f);
  return out;
}

// An empty result means the group cannot be minimised, otherwise it is the current state. Groups
// in a dock column qualify, and so does a floating group whose path is empty, meaning it is the
// whole window and not a part of a split one.
std::optional<bool> Renderer::minimise_state(const PanelId& panel, const GroupContext* g) const {
  if (!g) return std::nullopt;
  if (g->home.kind == GroupHome::Kind::dock_column) return g->minimized;
  if (g->home.kind == GroupHome::Kind::floating_window) {
    const auto p = place(panel);
    if (p && std::holds_alternative<Place::Floating>(p->kind) && std::get<Place::Floating>(p->kind).path.empty())
      return g->minimized;
  }
  return std::nullopt;
}

// Lays out the header from left to right: tabs, overflow button, extra tabs, drag bar, host area.
// The drop target is filled along the way and recorded once the tab rectangles are known. User
// choices go to `output` as actions and are not applied here.
void Renderer::group(Area& ui, std::span<const PanelId> panels, std::size_t active, bool minimized, Rect rect,
                     const GroupHome& home) {
  // This also rejects an empty group, which the uses of panels.front() further down rely on.
  if (active >= panels.size()) return;
  Context& ctx = ui.context;
  const PanelId& active_panel = panels[active];
  record_float(panels, {rect.width(), rect.height()}, {rect.width(), rect.height()});
  const Permissions granted = content->permissions(active_panel);
  targets::DropTarget target{active_panel, {}, mirrored(rect), std::nullopt,
                             home.kind != GroupHome::Kind::dock_column && granted.split_target, granted.tab_target,
                             style->right_to_left};
  // A headerless group gives its whole rectangle to the content. Its tab is recorded with the
  // empty rectangle, so it can still be a drop target but no point hits a tab.
  if (draw::headerless(panels, *content)) {
    target.tabs.emplace_back(active_panel, k_no_rect);
    targets::record(targets, std::move(target));
    contents(ui, active_panel, rect);
    return;
  }
  // One entry per panel in panel order, so the strip loop can fill in target.tabs[i] by index;
  // tabs in the overflow keep the empty rectangle.
  for (const PanelId& p : panels) target.tabs.emplace_back(p, k_no_rect);
  // The group moves as a unit, so a locked layout or a single immovable panel keeps all of it in
  // place.
  bool movable = !locked;
  for (const PanelId& p : panels)
    if (!movable || !content->permissions(p).movable) {
      movable = false;
      break;
    }
  const bool in_window = home.kind == GroupHome::Kind::floating_window;
  // Positions here are kept in left-to-right coordinates and pass through mirrored where they are
  // drawn, hit or recorded. `contents` and the group context get the unmirrored rectangle, so
  // mirroring it before those calls would apply it twice or not match. The header is cut to the
  // height of a very low group.
  const Rect header{rect.min, {rect.max.x, std::min(rect.min.y + style->header_height, rect.max.y)}};
  draw::fill(mirrored(header), style->strip_fill);

  // The host's header area at the header's end.
  const float width = std::max(rect.width(), 0.0f);
  // The width comes from the host and is forced into the range from 0 to the group's width, so a
  // NaN or an oversized value cannot push the strip out of the header.
  const float host = host_width(content->group_header_width(panels, active, in_window, width), width);
  if (host > 0.0f) {
    const Rect area_rect = mirrored({{header.max.x - host, header.min.y}, header.max});
    (void)child_area(ctx, dock_id(area, "header", active_panel), area_rect,
                     [&](Area& inner) { content->group_header(inner, panels, active, in_window, area_rect); });
    if (pressed_in(ctx, area_rect)) output.focused = active_panel;
  }

  // The strip: the space left of the host area less the drag bar's reserve.
  std::vector<float> widths;
  widths.reserve(panels.size());
  for (const PanelId& p : panels) widths.push_back(text_width(content->label(p, *style)) + k_tab_padding);
  const float space = std::max(width - host, 0.0f);
  // The reserve keeps some of the drag bar free even when the tabs fill the strip. A width of 500
  // with a host area of 80 and a reserve of 40 leaves 380 for tabs. A reserve larger than the
  // space leaves 0.
  const float strip = std::max(space - std::clamp(style->strip_reserve, 0.0f, space), 0.0f);
  const float extra = host_width(content->group_extra_tabs_width(panels, active, in_window), strip);
  const StripFit sf = fit_with_extra(widths, active, strip, extra, style->min_tab_width);

  const GroupContext gc{panels, active_panel, rect, home, minimized};
  // x is the running end of what has been placed; the overflow button, extra tabs and drag bar
  // continue from it in that order.
  float x = header.min.x;
  for (const auto& [i, w] : sf.fit.shown) {
    if (i >= panels.size()) continue;
    const Rect t{{x, header.min.y}, {x + w, header.max.y}};
    x += w;
    target.tabs[i].second = mirrored(t);
    tab(ui, panels[i], mirrored(t), i == active, rect, &gc);
  }
  if (!sf.fit.overflow.empty() && sf.fit.overflow_button > 0.0f) {
    const Rect b = mirrored({{x, header.min.y}, {x + sf.fit.overflow_button, header.max.y}});
    x += sf.fit.overflow_button;
    const WidgetId oid = dock_id(area, "overflow", active_panel);
    const Response r = interact(ctx, oid, b, {true, false, true});
    register_interaction(ctx, oid);
    draw::text_in(b, chrome::k_ellipsis, style->text_color, true);
    const ImGuiID popup = ImGuiID(dock_id(oid, "menu"));
    // The button toggles: a second press closes the menu, at the current popup depth so that
    // popups enclosing it stay open.
    if (r.clicked || r.activated) {
      if (ImGui::IsPopupOpen(popup, 0)) ImGui::ClosePopupToLevel(ImGui::GetCurrentContext()->BeginPopupStack.Size, true);
      else ImGui::OpenPopupEx(popup);
    }
    // Placed only when open: a placement left unused would move the next window made.
    const bool open = ImGui::IsPopupOpen(popup, 0);
    if (open) {
      // Under the button, aligned with its left edge, or from right to left with its right edge
      // through a pivot of 1.
      ImGui::SetNextWindowPos({style->right_to_left ? b.max.x : b.min.x, b.max.y}, ImGuiCond_Always,
                              {style->right_to_left ? 1.0f : 0.0f, 0.0f});
      ImGui::SetNextWindowSizeConstraints({0, 0}, {FLT_MAX, k_overflow_menu_height});
    }
    if (open && ImGui::BeginPopupEx(popup, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar |
                                       ImGuiWindowFlags_NoSavedSettings)) {
      for (const std::size_t i : sf.fit.overflow) {
        if (i >= panels.size()) continue;
        // The index separates the entries' ids, so two panels with the same label remain distinct.
        ImGui::PushID(int(i));
        if (menu_label(panels[i])) {
          output.actions.emplace_back(Action::Activate{panels[i]});
          output.focused = panels[i];
          ImGui::CloseCurrentPopup();
        }
        ImGui::PopID();
      }
      ImGui::EndPopup();
    }
  }
  Rect extra_rect{};
  if (sf.extra > 0.0f) {
    extra_rect = mirrored({{x, header.min.y}, {x + sf.extra, header.max.y}});
    x += sf.extra;
    (void)child_area(ctx, dock_id(area, "extra-tabs", active_panel), extra_rect,
                     [&](Area& inner) { content->group_extra_tabs(inner, panels, active, in_window, extra_rect); });
    if (pressed_in(ctx, extra_rect)) output.focused = active_panel;
  }

  // The handles come after the tabs, so the border over the tabs' top takes the pointer there.
  const float strip_end = header.max.x - host;
  // The start is limited to strip_end so that the bar cannot have a negative width; group_handle
  // ignores a rectangle that is not usable.
  group_handle(ui, "drag-bar", mirrored({{std::min(x, strip_end), header.min.y}, {strip_end, header.max.y}}), gc,
               movable);
  group_handle(ui, "drag-border",
               mirrored({header.min, {strip_end, std::min(header.min.y + k_drag_border, header.max.y)}}), gc, movable);
  // The extra tabs' rectangle is passed along so that the wheel over them does not switch panels.
  if (style->wheel_tabs)
    wheel_tabs(ctx, panels, active, mirrored({header.min, {strip_end, header.max.y}}), extra_rect);

  target.strip = mirrored(header);
  targets::record(targets, std::move(target));
  // A minimized group ends with its header and its content is not called. The outline follows the
  // content, so it is drawn over it.
  if (!minimized) contents(ui, active_panel, {{rect.min.x, header.max.y}, rect.max});
  draw::stroke(mirrored(rect), style->separator_stroke.width, style->separator_stroke.colour);
}

// Draws one tab and turns its input into actions: activating, expanding or minimising, closing,
// the context menu and the start of a drag. `g` may be null, in which case nothing here minimises
// and the undock latch is not set.
void Renderer::tab(Area& ui, const PanelId& panel, Rect rect, bool active, Rect group_rect, const GroupContext* g) {
  Context& ctx = ui.context;
  Memory& memory = ctx.memory();
  const Permissions perm = permissions(panel);
  const std::optional<bool> minimise = minimise_state(panel, g);
  const WidgetId id = dock_id(area, "tab", panel);
  const MemoryId pointer_focus = dock_key(id, "pointer-focus");
  // The flag records that focus came from the pointer. Pressing a navigation key clears it, so the
  // focus ring appears once the keyboard is used.
  for (const InputEvent& e : ctx.input_events())
    if (const auto* k = std::get_if<event::Key>(&e); k && k->pressed &&
        (k->key == "Tab" || k->key == "ArrowLeft" || k->key == "ArrowRight" || k->key == "ArrowUp" || k->key == "ArrowDown"))
      memory.remove(pointer_focus);
  const bool usable = usable_rect(rect);
  const Sense sense = !usable ? Sense::hover() : perm.movable ? Sense{true, true, true} : Sense{true, false, true};
  // A tab too small to use still passes through interact under its id, with an empty rectangle and
  // a sense for hovering alone, and is registered below like the others.
  const Response r = interact(ctx, id, usable ? rect : Rect{}, sense);
  const std::string logical = content->logical_label(panel);
  if (usable) {
    const Premul colour = active ? style->text_color : style->weak_text_color;
    const float room = std::max(rect.width() - k_tab_padding, 0.0f);
    const std::string label = content->label(panel, *style);
    chrome::Truncated text = chrome::truncated(label, room, text_width);
    // A label that is its logical title shown is cut in logical order.
    if (text.cut && content->shown(logical) == label)
      text = chrome::truncated(logical, room, text_width, [&](std::string_view s) { return content->shown(s); });
    draw::fill(rect, active || r.hovered ? style->hover_fill : style->strip_fill);
    draw::text_in(rect, text.text, colour, false, k_tab_text_inset);
    const bool by_pointer = memory.temporary<bool>(pointer_focus) != nullptr;
    // The ring is inset by 2 on each side, so a tab of 4 or less in either direction has no room
    // for it.
    if (r.has_focus && !by_pointer && rect.width() > 4.0f && rect.height() > 4.0f) {
      const Rect ring{{rect.min.x + 2, rect.min.y + 2}, {rect.max.x - 2, rect.max.y - 2}};
      draw::stroke(ring, std::min(1.0f, std::min(ring.width(), ring.height()) / 2), style->accent);
    }
    // Shown only when the label was cut, with the full logical title. It goes through "%s" because
    // a percent sign in a title would otherwise be read as a format.
    if (text.cut && r.hovered) ImGui::SetTooltip("%s", logical.c_str());
  }
  register_interaction(ctx, id);
  if (r.dragged || r.clicked) memory.set_temporary(pointer_focus, true);

  // A press that moved past the threshold is a drag, not a click.
  const std::optional<Vec2> at = pointer(ctx);
  // Without a known press position or pointer this is false, so the press counts as a click and
  // cannot start a drag.
  const bool moved = r.press_origin && at && distance(*r.press_origin, *at) >= k_tab_drag_threshold;
  // The first panel of the group keys the time stamp, so the tabs of a group share it and a double
  // click is judged for the group as a whole.
  const MemoryId expanded = g ? dock_key(area, "expanded-by-click", g->panels.front()) : dock_key(area, "expanded-by-click");
  const double now = ImGui::GetCurrentContext() ? ImGui::GetTime() : 0.0;
  if ((r.clicked && !moved) || r.activated) {
    output.actions.emplace_back(Action::Activate{panel});
    output.focused = panel;
    if (minimise && *minimise) {
      if (!active) output.actions.emplace_back(Action::SetMinimized{panel, false});
      // Remembers when this click met a minimized group, so that the double click it may be part
      // of does not fold the group again.
      memory.set_temporary(expanded, now);
    }
  }
  if (r.double_clicked && minimise) {
    const std::optional<double> since = memory.take<double>(expanded);
    // The stamp is taken, so it counts once. With a double-click time of 0.30 s and a click on the
    // minimized group at 10.00, a double click at 10.20 is ignored because 0.30 < 0.20 fails,
    // while one at 10.50 toggles the state.
    if (!since || double(ImGui::GetIO().MouseDoubleClickTime) < now - *since)
      output.actions.emplace_back(Action::SetMinimized{panel, !*minimise});
  }
  if (r.clicked_by[2] && style->middle_click_close && perm.closable) output.actions.emplace_back(Action::Close{panel});
  if (usable) context_menu(ctx, id, r, false, [&] { return tab_menu(panel, group_rect, g); }, panel);
  // begin_drag comes last in the chain, so it runs only for a real movement of a movable tab and
  // while this area has no drag in memory. It may also refuse, and then nothing is latched.
  if (r.dragged && moved && perm.movable && !memory.temporary<Drag>(dock_key(area, keys::drag)) &&
      begin_drag(ctx, area, panel, group_rect)) {
    const bool float_only = ImGui::GetIO().KeyCtrl || ImGui::GetIO().KeySuper;
    // Holding Ctrl or Super at the start latches the drag for groups outside a dock column. The
    // drag is looked up again because begin_drag returns just success or failure.
    if (style->latch_undock && g && g->home.kind != GroupHome::Kind::dock_column && float_only)
      if (Drag* d = memory.temporary<Drag>(dock_key(area, keys::drag))) d->latched = true;
  }
}

// Serves both handles, told apart by name: each can drag the group, but the double click, outline
// and context menu belong to "drag-bar" alone.
void Renderer::group_handle(Area& ui, std::string_view name, Rect rect, const GroupContext& g, bool movable) {
  if (!usable_rect(rect) || g.panels.empty()) return;
  Context& ctx = ui.context;
  const bool bar = name == "drag-bar";
  // Built from the first panel and not the active one, so switching tabs does not change the
  // handle's identity in the middle of an interaction.
  const WidgetId id = dock_id(area, name, g.panels.front());
  const Response r = interact(ctx, id, rect, bar ? Sense{true, true, true} : Sense{false, true, true});
  if (movable && (r.hovered || r.dragged)) ctx.set_cursor_icon(r.dragged ? CursorIcon::grabbing : CursorIcon::grab);
  register_interaction(ctx, id);
  // True when the group is the entire floating window. A drag then carries the window's rectangle,
  // while a group inside a split window carries its own.
  const bool window_root = [&] {
    const auto p = place(g.panels.front());
    return g.home.kind == GroupHome::Kind::floating_window && p && std::holds_alternative<Place::Floating>(p->kind) &&
           std::get<Place::Floating>(p->kind).path.empty();
  }();
  if (movable && r.drag_started) {
    const Rect source = window_root ? g.home.window : g.rect;
    const Vec2 centre{(source.min.x + source.max.x) / 2, (source.min.y + source.max.y) / 2};
    // The press position is preferred because the pointer may have moved on by the time a drag is
    // recognised; the centre is the last resort when there is no pointer.
    const Vec2 grab = r.press_origin ? *r.press_origin : pointer(ctx).value_or(centre);
    // The panel ids are copied into a vector because the drag is kept in memory beyond this call,
    // while g.panels merely views the caller's list.
    ctx.memory().set_temporary(dock_key(area, keys::group_drag),
                               GroupDrag{g.panels.front(), std::vector<PanelId>(g.panels.begin(), g.panels.end()),
                                         bounds_of(source), grab, source, GroupDrag::Kind::group_move});
  }
  if (!bar) return;
  if (r.double_clicked && (g.home.kind == GroupHome::Kind::dock_column || window_root))
    output.actions.emplace_back(Action::SetMinimized{g.active, !g.minimized});
  if (r.has_focus || r.hovered)
    draw::stroke({{rect.min.x + 1, rect.min.y + 1}, {rect.max.x - 1, rect.max.y - 1}}, 1.0f, style->accent);
  context_menu(ctx, id, r, true, [&] { return group_menu(g, g.active); }, g.active);
}

// Adds up scrolling over the strip and switches tabs by whole steps. `panels` must not be empty,
// since the first panel forms the key and the size less one is the upper bound.
void Renderer::wheel_tabs(Context& ctx, std::span<const PanelId> panels, std::size_t active, Rect strip, Rect extra) {
  const MemoryId key = dock_key(area, "tab-wheel", panels.front());
  const auto p = pointer(ctx);
  // Leaving the strip, or entering the extra tabs, drops the saved fraction, so an old partial
  // scroll does not count towards a later one.
  if (!p || !vt::ui::contains(strip, *p) || (usable_rect(extra) && vt::ui::contains(extra, *p))) {
    ctx.memory().remove(key);
    return;
  }
  float amount = 0.0f;
  // Scrolling with Ctrl or Command held is skipped. Amounts given in points are converted to steps
  // so that they can be summed with the other units.
  for (const InputEvent& e : ctx.input_events())
    if (const auto* s = std::get_if<event::Scroll>(&e); s && !s->modifiers.ctrl && !s->modifiers.command)
      amount += s->unit == WheelUnit::point ? s->delta.y / k_wheel_points_per_step : s->delta.y;
  if (amount == 0.0f || !std::isfinite(amount)) return;
  const float* kept = ctx.memory().temporary<float>(key);
  const float sum = amount + (kept ? *kept : 0.0f);
  const float step = std::trunc(sum);
  // The fraction is kept for later frames, so slow scrolling still adds up. A saved 0.4 plus 0.7
  // makes 1.1: one step is taken and 0.1 stays.
  ctx.memory().set_temporary(key, sum - step);
  // A positive step goes towards the first tab, so a step of 1 leads from index 3 to 2. The
  // subtraction is done in double because an unsigned index would wrap below zero; the clamp stops
  // at either end without cycling round.
  const double target = std::clamp(double(active) - double(step), 0.0, double(panels.size() - 1));
  const auto index = std::size_t(target);
  if (index != active) {
    output.actions.emplace_back(Action::Activate{panels[index]});
    output.focused = panels[index];
  }
}

}  // namespace vt::ui::docking::render
