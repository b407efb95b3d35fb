// Floating windows drawn inside the main window: each a layer of the middle band holding a frame,
// a title bar and the window's tree, stacked in the order the user gave them by clicking. A window
// is named by the first panel of its tree, so its layer, its memory and its actions survive a
// reorder of the panels inside it.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <limits>

#include "ui/docking/chrome.h"
#include "ui/docking/render/draw.h"
#include "ui/docking/render/renderer.h"
#include "ui/ids.h"
#include "ui/interact.h"
#include "ui/layers.h"
#include "ui/memory.h"

namespace vt::ui::docking::render {

LayerId floating_layer(WidgetId area, std::string_view first) { return {Band::middle, dock_id(area, "floating", first)}; }

namespace {

Bounds bounds_of(Rect r) { return {r.min.x, r.min.y, r.width(), r.height()}; }

LayerId layer_of(WidgetId area, std::string_view first) { return floating_layer(area, first); }

bool pressed_now(Context& ctx) {
  const ImGuiContext* g = ctx.imgui_context();
  return g && (g->IO.MouseClicked[0] || g->IO.MouseClicked[1] || g->IO.MouseClicked[2]);
}

// Only looks, with any modifiers held: the event stays in the input, where finish_group_drag can
// still take it and send the window back to where the drag began.
bool escape_pressed(Context& ctx) {
  return std::any_of(ctx.input_events().begin(), ctx.input_events().end(), [](const InputEvent& e) {
    const auto* k = std::get_if<event::Key>(&e);
    return k && k->pressed && k->key == "Escape";
  });
}

}  // namespace

Renderer::WindowFacts Renderer::facts_of(const Floating& w) { return facts_of(w, sizes()); }

// Does the same sum as window_body but with the caller's sizer and without the kept facts; the two
// must change together.
Rect Renderer::body_with(const Floating& w, Sizer& sizer) {
  const WindowFacts f = facts_of(w, sizer);
  Rect r = f.rect;
  r.min.y = std::min(r.min.y + f.chrome, r.max.y);
  return r;
}

// Works out everything the window's drawing needs from the layout, the permissions and the size
// limits. The layout's own rectangle is only read, so a size forced here by limits or by
// minimizing is not written back.
Renderer::WindowFacts Renderer::facts_of(const Floating& w, Sizer& sizer) {
  WindowFacts f;
  f.panels = w.panels();
  const auto all = [&](bool Permissions::*flag) {
    // One panel lacking the permission denies it to the whole window. An empty list answers yes,
    // so callers check for empty panels themselves.
    return std::all_of(f.panels.begin(), f.panels.end(), [&](std::string_view p) { return content->permissions(p).*flag; });
  };
  f.movable = !locked && all(&Permissions::movable);
  f.closable = !locked && style->window_close_button && all(&Permissions::closable);
  const Limits l = sizer.limits(w.root);
  // The handle band adds to the height only while the window can be moved, so locking the layout
  // also makes the chrome shorter.
  f.chrome = style->title_height + (f.movable ? k_window_handle_band : 0.0f);
  float low = l.min.height, high = l.max.height;
  // Equal limits pin a minimized window's height: title bar plus one header strip for a tab group,
  // title bar alone for any other tree.
  if (w.minimized) low = high = std::holds_alternative<Tabs>(w.root.kind) ? style->header_height : 0.0f;
  f.min = {std::min(l.min.width, k_max_coordinate), std::min(f.chrome + low, k_max_coordinate)};
  // The maximum is raised to the minimum before the size is clamped. With a minimum width of 300
  // and a maximum of 200 both become 300, and a stored width of 500 is drawn as 300; left at 200,
  // the maximum would win and squeeze the content.
  f.max = {std::min(std::max(l.max.width, f.min.width), k_max_coordinate),
           std::min(std::max(f.chrome + high, f.min.height), k_max_coordinate)};
  const float width = std::min(std::max(w.rect.width, f.min.width), f.max.width);
  const float height = std::min(std::max(w.rect.height, f.min.height), f.max.height);
  f.rect = chrome::clamp({{w.rect.x, w.rect.y}, {w.rect.x + width, w.rect.y + height}}, window_bounds(w));
  return f;
}

// The match is by address, so it holds only for the very object that floating_window was given.
const Renderer::WindowFacts& Renderer::facts(const Floating& w) {
  // Only the window being drawn is kept, and only while it is drawn.
  if (drawing && drawing->first == &w) return drawing->second;
  // Overwritten by the next call for a window not being drawn, so a returned reference must not be
  // held across such a call.
  scratch_facts = facts_of(w);
  return scratch_facts;
}

bool Renderer::window_movable(const Floating& w) { return facts(w).movable; }

bool Renderer::window_closable(const Floating& w) { return facts(w).closable; }

std::pair<Extent, Extent> Renderer::window_limits(const Floating& w) {
  const WindowFacts& f = facts(w);
  return {f.min, f.max};
}

Rect Renderer::window_rect(const Floating& w) { return facts(w).rect; }

Rect Renderer::window_body(const Floating& w) {
  const WindowFacts& f = facts(w);
  Rect r = f.rect;
  // Stops the body turning inside out when the chrome is taller than the window: a rectangle from
  // 100 to 120 with 30 of chrome gives a body of no height at 120.
  r.min.y = std::min(r.min.y + f.chrome, r.max.y);
  return r;
}

// The highlight flag is cleared and set again by finish_group_drag, which runs after the windows
// are drawn, so the opacity seen here follows the previous frame's preview.
float Renderer::drag_opacity(Context& ctx, const PanelId& first) const {
  const GroupDrag* d = ctx.memory().temporary<GroupDrag>(dock_key(area, keys::group_drag));
  const bool* lit = ctx.memory().temporary<bool>(dock_key(area, keys::group_drag_highlighted));
  return d && d->kind == GroupDrag::Kind::window_move && d->panel == first && lit && *lit ? k_dragged_window_opacity
                                                                                          : 1.0f;
}

void Renderer::keep_stacking(Context& ctx, std::span<const Floating> windows) {
  // A window whose first panel changed (its tabs reordered, its first panel moved out) keeps its
  // place in the stacking order under its new name.
  using Names = std::vector<std::pair<WindowId, PanelId>>;
  Names& names = ctx.memory().temporary_or(dock_key(area, "floating-names"), Names{});
  Names now;
  now.reserve(windows.size());
  for (const Floating& w : windows) {
    const std::vector<std::string_view> panels = w.panels();
    if (panels.empty()) continue;
    now.emplace_back(w.id, PanelId(panels.front()));
    const auto was = std::find_if(names.begin(), names.end(), [&](const auto& n) { return n.first == w.id; });
    // The window id is the stable part. If a window known by panel "a" now starts with "b", its
    // layer is renamed from "a" to "b"; without that it would count as new and jump to the top.
    if (was != names.end() && was->second != panels.front())
      rename_layer(ctx, layer_of(area, was->second), layer_of(area, panels.front()));
  }
  // Replacing the whole list also forgets windows that have closed or hold no panels.
  names = std::move(now);
}

void Renderer::floating(Area& ui, std::span<const Floating> windows) {
  if (!usable_rect(screen_rect)) return;
  Context& ctx = ui.context;
  // The layers' drawing order is the user's stacking order; windows the toolkit has not seen yet
  // come last, in layout order, so a new window opens on top.
  keep_stacking(ctx, windows);
  constexpr std::size_t k_unknown = std::numeric_limits<std::size_t>::max();
  std::vector<std::pair<std::size_t, const Floating*>> order;
  order.reserve(windows.size());
  for (const Floating& w : windows) {
    const std::vector<std::string_view> panels = w.panels();
    // The lookup uses the current first panel, so keep_stacking must have renamed the layers
    // before this.
    const auto at = panels.empty() ? std::nullopt : display_index(ctx, layer_of(area, panels.front()));
    order.emplace_back(at.value_or(k_unknown), &w);
  }
  // Unknown windows all share the largest key, and only a stable sort keeps them in layout order
  // among themselves.
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<const Floating*> sorted;
  sorted.reserve(order.size());
  for (const auto& [at, w] : order) sorted.push_back(w);
  // Drawing order is also the order in which floating_body records hits, and window_block relies
  // on it to find the topmost window.
  for (const Floating* w : native_windows(ctx, std::move(sorted))) floating_window(ui, *w);
}

void Renderer::floating_window(Area& ui, const Floating& w) {
  // Facts are computed once here and served by facts() to the title bar and body. The guard clears
  // them on every return, so no pointer to this window outlives the call.
  drawing.emplace(&w, facts_of(w));
  struct Done {
    Renderer& r;
    ~Done() { r.drawing.reset(); }
  } done{*this};
  const WindowFacts& f = drawing->second;
  if (f.panels.empty()) return;
  Context& ctx = ui.context;
  const PanelId first(f.panels.front());
  const LayerId layer = layer_of(area, first);
  if (raise && std::find(f.panels.begin(), f.panels.end(), *raise) != f.panels.end()) move_to_top(ctx, layer);
  const bool movable = f.movable;
  const Rect rect = f.rect;

  chrome::FloatingFrame frame;
  frame.rect = rect;
  frame.min_size = f.min;
  frame.max_size = f.max;
  frame.id = layer.id;
  frame.label = style->texts.resize_panel_window;
  frame.bounds = window_bounds(w);
  frame.desktop = on_desktop(w);
  // A desktop window turns translucent as a whole, its window's own opacity (`DesktopShown`).
  frame.opacity = frame.desktop ? 1.0f : drag_opacity(ctx, first);
  frame.resizable = movable;
  const chrome::ChromeStyle cs = chrome::ChromeStyle::of(*style);
  const chrome::FloatingFrame::Shown shown =
      frame.show(ctx, cs, [&](Area& inner, Rect body) { window_contents(inner, w, body, rect, cs); });
  if (!shown.open) return;

  const MemoryId resize_key = dock_key(area, keys::pointer_resize);
  bool resizing = false;
  std::vector<WidgetId> handles;
  handles.reserve(shown.handles.size());
  for (const Response& r : shown.handles) handles.push_back(r.id);
  register_interactions(ctx, handles);
  for (const Response& r : shown.handles) {
    if (r.dragged) {
      ctx.memory().set_temporary(resize_key, r.id);
      resizing = true;
    }
  }
  const ImGuiContext* g = ctx.imgui_context();
  // This runs for each window, so a window without a dragged handle must not clear the key while
  // the button is down: another window may be the one being resized.
  if (!resizing && g && !g->IO.MouseDown[0]) ctx.memory().remove(resize_key);
  if (shown.resized) output.actions.emplace_back(Action::MoveFloating{first, bounds_of(*shown.resized)});
  // A press on the window brings it to the front from the next frame on.
  if (pressed_now(ctx) && layer_under_pointer(ctx) == std::optional(layer)) move_to_top(ctx, layer);
}

void Renderer::window_contents(Area& ui, const Floating& w, Rect inner, Rect outer, const chrome::ChromeStyle& cs) {
  // In a window shorter than the title bar the bar takes what there is and the body below it is
  // empty.
  const Rect bar{inner.min, {inner.max.x, std::min(inner.min.y + style->title_height, inner.max.y)}};
  title_bar(ui, w, bar, outer, cs);
  floating_body(ui, w, {{inner.min.x, bar.max.y}, inner.max}, outer);
}

void Renderer::title_bar(Area& ui, const Floating& w, Rect bar, Rect outer, const chrome::ChromeStyle& cs) {
  if (!usable_rect(bar)) return;
  Context& ctx = ui.context;
  const WindowFacts& f = facts(w);
  const std::vector<std::string_view>& panels = f.panels;
  const PanelId first(panels.front());
  const bool movable = f.movable;
  chrome::TitleBar tb;
  tb.id = dock_id(area, "move-group", first);
  tb.label = style->texts.move_panel_window;
  if (f.closable) tb.close = style->texts.close_panel_window;
  tb.movable = movable;
  const chrome::TitleResponse r = tb.show(ui, bar, cs);
  const std::array<WidgetId, 2> shown{r.drag.id, r.close ? r.close->id : WidgetId(0)};
  // The zero id is mere filler for a missing close button, and the shortened span keeps it from
  // being registered.
  register_interactions(ctx, std::span(shown).first(r.close ? 2 : 1));

  Memory& memory = ctx.memory();
  const MemoryId drag_key = dock_key(area, keys::group_drag);
  const std::optional<Vec2> p = draw::pointer(ctx);
  if (movable && r.drag.drag_started) {
    const Vec2 centre{(bar.min.x + bar.max.x) / 2, (bar.min.y + bar.max.y) / 2};
    // The press origin is preferred because the pointer has already travelled by the time a drag
    // is recognised; measuring from the pointer would lose that distance.
    const Vec2 grab = r.drag.press_origin ? *r.drag.press_origin : p.value_or(centre);
    std::vector<PanelId> all(panels.begin(), panels.end());
    memory.set_temporary(drag_key, GroupDrag{first, std::move(all), bounds_of(outer), grab, outer,
                                             GroupDrag::Kind::window_move});
  }
  // The frame in which the drag stops counts too, so the last stretch of pointer movement still
  // reaches the window.
  if (movable && (r.drag.dragged || r.drag.drag_stopped)) {
    const GroupDrag* d = memory.temporary<GroupDrag>(drag_key);
    const bool moving = d && d->kind == GroupDrag::Kind::window_move && d->panel == first;
    if (moving && p && !escape_pressed(ctx) && !focus::lost(ctx)) {
      // Measured from the rectangle at drag start, not the last one, so clamping at an edge causes
      // no drift. With source x 100, grab 150 and pointer 180 the window goes to 130.
      const float x = d->source.x + (p->x - d->grab.x), y = d->source.y + (p->y - d->grab.y);
      const Rect moved = chrome::clamp({{x, y}, {x + d->source.width, y + d->source.height}}, window_bounds(w));
      // A pointer at rest, or a window held against its bounds, queues no action.
      if (moved != outer) output.actions.emplace_back(Action::MoveFloating{first, bounds_of(moved)});
    }
  }
  if (r.drag.double_clicked) output.actions.emplace_back(Action::SetMinimized{first, !w.minimized});
  if (r.close && (r.close->clicked || r.close->activated)) output.actions.emplace_back(Action::CloseWindow{first});
}

void Renderer::floating_body(Area& ui, const Floating& w, Rect body, Rect outer) {
  // A copy, because facts may hand out the scratch record, which a later call can overwrite while
  // the tree is drawn.
  const std::vector<std::string_view> panels = facts(w).panels;
  if (panels.empty()) return;
  const PanelId first(panels.front());
  const auto* tabs = std::get_if<Tabs>(&w.root.kind);
  if (w.minimized) {
    // Collapsed to its strip; any other tree shows nothing below the title bar.
    if (tabs && usable_rect(body))
      group(ui, tabs->panels, tabs->active, true, mirrored(body), GroupHome{GroupHome::Kind::floating_window, outer});
  } else {
    // The tree lays out left to right in the mirrored body, so the walk's own mirroring lands it
    // in the window right to left.
    const auto saved = std::tuple(window, window_minimized, tree_root, tree_rect);
    // These members describe the tree being walked, so they are set before node() and put back
    // after it; otherwise later drawing would take this window for its own.
    window = std::pair(first, outer);
    window_minimized = w.minimized;
    tree_root = &w.root;
    tree_rect = mirrored(body);
    SplitPath path;
    node(ui, w.root, tree_rect, path);
    std::tie(window, window_minimized, tree_root, tree_rect) = saved;
  }
  // Recorded for minimized windows as well, so they too cover what lies beneath them.
  frame.window_hits.push_back({std::vector<PanelId>(panels.begin(), panels.end()), outer, body});
}

// Answers what a floating window under the pointer does to a drop: the default result when there
// is none, a block without a proposal over one of that window's own targets, and elsewhere a block
// with a proposal that changes nothing.
WindowBlock Renderer::window_block(std::span<const PanelId> dragged, bool window_move, Vec2 p) const {
  const auto holds = [](const std::vector<PanelId>& panels, const PanelId& panel) {
    return std::find(panels.begin(), panels.end(), panel) != panels.end();
  };
  const WindowHit* under = nullptr;
  // Walked from the back, since the window drawn last lies on top and hides the others at that
  // point.
  for (auto it = frame.window_hits.rbegin(); it != frame.window_hits.rend() && !under; ++it) {
    // A moved window travels under the pointer and would otherwise always find itself.
    if (window_move && std::any_of(dragged.begin(), dragged.end(), [&](const PanelId& d) { return holds(it->panels, d); }))
      continue;
    if (vt::ui::contains(it->rect, p)) under = &*it;
  }
  if (!under) return {};
  WindowBlock out{true, std::nullopt};
  for (const targets::DropTarget& t : targets)
    if (vt::ui::contains(t.rect, p) &&
        std::any_of(t.tabs.begin(), t.tabs.end(), [&](const auto& tab) { return holds(under->panels, tab.first); }))
      return out;
  // With nothing dragged there is no panel to anchor a proposal to.
  if (dragged.empty()) return out;
  constexpr float k_inf = std::numeric_limits<float>::infinity();
  // The rectangle has its minimum above its maximum, so it covers no area. The final `true` marks
  // the proposal unchanged, which the drop code never turns into a docking action, and the anchor
  // is the dragged panel itself, which drop_group checks before floating such a group again.
  out.proposal = targets::DropProposal{dragged.front(), Placement{Placement::Tab{}}, Rect{{k_inf, k_inf}, {-k_inf, -k_inf}},
                                       std::nullopt, true};
  return out;
}

}  // namespace vt::ui::docking::render
