// Which floating windows become separate desktop windows, and the decisions about them that need
// no toolkit. Until a platform layer opens viewports every window is handed back to be drawn
// embedded.
#include "ui/docking/render/native.h"

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "ui/docking/placement.h"
#include "ui/docking/places.h"
#include "ui/docking/render/renderer.h"

namespace vt::ui::docking::render {

// For each floating window that may leave the main one, native_windows keeps a Place in temporary
// memory between passes and publishes a DesktopShown for the host. The steps run in a fixed order:
// follow_layout takes up edits of the layout, limits_change the collapsed height, track what the
// host reports of the real window, and write_back turns the remaining differences into layout
// actions. map_desktop then ranks the windows, and activity decides whether they may stay above
// other applications. These functions get the time as an argument and read no clock. window_bounds
// and float_bounds apply the same permission tests.
std::vector<const Floating*> Renderer::native_windows(Context& ctx, std::vector<const Floating*> windows) {
  using native::DesktopShown;
  Memory& memory = ctx.memory();
  auto& shown = memory.temporary_or(native::desktop_shown_key(), std::vector<DesktopShown>{});
  // The list is shared by all areas, so only this area's entries go, and before the early return,
  // so that none are left when desktop windows are unsupported.
  std::erase_if(shown, [&](const DesktopShown& s) { return s.area == area; });
  const bool* supported = memory.persisted<bool>(native::desktop_support_key());
  if (!supported || !*supported || !content) return windows;
  auto* report = memory.temporary<native::DesktopReport>(native::desktop_report_key());
  const Vec2 main_inner = report && report->main_inner ? *report->main_inner : Vec2{0.0f, 0.0f};
  const bool on = native::native_mode(false, native_choice, native::session() == native::Session::wayland);
  const native::WindowChoice choice = native::choose_windows(windows, on, *content, area, main_inner);
  const ImGuiContext* g = ImGui::GetCurrentContext();
  const double now = g ? ImGui::GetTime() : 0.0;
  const std::span<const Monitor> screens =
      !monitors.empty() || !report ? std::span<const Monitor>(monitors) : std::span<const Monitor>(report->monitors);
  const ImGuiWindow* nav = g && g->NavWindow ? g->NavWindow->RootWindow : nullptr;

  using Keys = std::vector<std::uint64_t>;
  Keys& last_shown = memory.temporary_or(dock_key(area, "native-shown"), Keys{});
  Keys shown_now;
  std::vector<native::DesktopWindow> stacking;
  const std::size_t first = shown.size();
  for (const native::DesktopChoice& c : choice.desktop) {
    const WindowFacts f = facts_of(*c.window);
    // Skipping here also keeps the window's key out of shown_now, so its stored place is dropped
    // after the loop.
    if (f.panels.empty() || !c.rect) continue;
    const auto* tabs = std::get_if<Tabs>(&c.window->root.kind);
    const std::string_view lead = tabs && tabs->active < tabs->panels.size() ? std::string_view(tabs->panels[tabs->active])
                                                                             : f.panels.front();
    const MemoryId key = dock_key(area, "native-place", c.viewport);
    const MemoryId seen_key = dock_key(area, "native-layout", c.viewport);
    // Collapsed, the window keeps its open height in the layout and in its place; only its window
    // is as low as what is drawn.
    const float open_height = c.window->minimized ? c.window->rect.height : f.rect.height();
    const native::LayoutSeen seen{{f.rect.min.x, f.rect.min.y, f.rect.width(), open_height}, c.window->native};
    native::Place* place = memory.temporary<native::Place>(key);
    // A window seen for the first time starts as if its place had just been sent, so track waits
    // for the desktop to comply before it takes over another place.
    if (!place) place = &memory.set_temporary(key, native::sent(*c.rect, now));
    const native::LayoutSeen* last = memory.temporary<native::LayoutSeen>(seen_key);
    // Copied, because set_temporary below overwrites the record that last points to.
    const std::optional<native::LayoutSeen> was = last ? std::optional(*last) : std::nullopt;
    (void)native::follow_layout(*place, seen, was, main_inner, now, screens);
    memory.set_temporary(seen_key, seen);

    DesktopShown d{area, c.viewport, content->logical_label(lead), floating_layer(area, f.panels.front()), f.rect};
    d.window = c.window->id;
    d.opacity = drag_opacity(ctx, PanelId(f.panels.front()));
    // Collapsed, the window is the surface's bar and strip high: its drawn height.
    d.limits = native::limits_change(*place, c.window->minimized ? std::optional(f.rect.height()) : std::nullopt, now);
    native::ViewportReport* real = nullptr;
    if (report)
      for (native::ViewportReport& r : report->windows)
        if (r.viewport == c.viewport) real = &r;
    // Files dropped onto the window, for its shown panel; taken once, by the first pass.
    if (real && !real->dropped.empty())
      output.window_files.push_back({PanelId(lead), {}, std::exchange(real->dropped, {})});
    Vec2 offset{0.0f, 0.0f};
    if (real) {
      offset = real->offset;
      // Has to run after limits_change, which sets the minimized state that track uses to ignore
      // the low height of a collapsed window.
      if (const std::optional<Vec2> again = native::track(*place, placement::sanitized(real->inner), offset, now)) {
        d.resend = true;
        d.outer = *again;
      }
    }
    d.place = place->rect;
    // Only the published copy is lowered; the stored place keeps the open height for when the
    // window expands.
    if (c.window->minimized) d.place.height = f.rect.height();
    // The outer position is that of the frame, so the offset of the content is taken off: content
    // at x 200 with an offset of 8 asks for 192.
    if (!d.resend) d.outer = {place->rect.x - offset.x, place->rect.y - offset.y};
    // Whatever still differs from the layout goes back as actions, so once the layout has taken
    // them the next pass adds none.
    const native::WriteBack back = native::write_back(*place, seen, main_inner, f.movable);
    if (back.native) output.actions.emplace_back(Action::SetNative{PanelId(f.panels.front()), back.native});
    if (back.in_window) output.actions.emplace_back(Action::MoveFloating{PanelId(f.panels.front()), *back.in_window});
    if (const auto m = native::monitor_change(screens, place->rect, c.window->monitor, c.window->monitor_size, std::nullopt))
      output.actions.emplace_back(Action::SetMonitor{PanelId(f.panels.front()), m->monitor, m->size});

    const ImGuiID layer_id = layer_window(ctx, d.layer);
    d.on_top = !native::normal_window(*c.window, *content);
    stacking.push_back({c.window->id, nav && layer_id != 0 && nav->ID == layer_id,
                        real ? std::optional(real->inner) : std::optional(place->rect),
                        native::normal_window(*c.window, *content)});
    shown_now.push_back(key.value);
    shown.push_back(std::move(d));
  }
  for (const std::uint64_t k : last_shown)
    if (std::find(shown_now.begin(), shown_now.end(), k) == shown_now.end()) memory.remove(MemoryId{k});
  last_shown = std::move(shown_now);

  // The stacking order: a window the user brought forward (the toolkit's focused window) goes
  // first, the main window when it was clicked or came back into focus.
  using native::Order;
  const MemoryId order_key = dock_key(area, "native-order");
  const MemoryId main_key = dock_key(area, "native-main-focused");
  const Order* order = memory.temporary<Order>(order_key);
  const bool* main_was = memory.temporary<bool>(main_key);
  const bool main_focused = ctx.viewport().focused;
  const bool pressed_main = g && ImGui::IsMouseClicked(ImGuiMouseButton_Left) && std::none_of(
      shown.begin() + std::ptrdiff_t(first), shown.end(), [&](const DesktopShown& d) {
        const std::optional<LayerId> under = layer_under_pointer(ctx);
        return under && *under == d.layer;
      });
  const native::Stacking stack = native::map_desktop(order ? *order : Order{},
                                                     {main_focused, main_was && *main_was, pressed_main}, stacking);
  for (auto it = shown.begin() + std::ptrdiff_t(first); it != shown.end(); ++it) {
    const auto at = std::find_if(stack.desktop.begin(), stack.desktop.end(),
                                 [&](const auto& e) { return e.first == it->window; });
    it->stack = static_cast<std::size_t>(at - stack.desktop.begin());
  }
  memory.set_temporary(order_key, stack.order);
  memory.set_temporary(main_key, main_focused);

  // Above other applications only while this one is active: minimised or left, its panel windows
  // fall back among the others once the focus has not come back to one of its windows.
  std::vector<std::optional<bool>> viewport_focus;
  if (report)
    for (const native::ViewportReport& r : report->windows) viewport_focus.push_back(r.focused);
  const MemoryId last_focused_key = dock_key(area, "native-last-focused");
  const double* last_focused = memory.temporary<double>(last_focused_key);
  const native::Activity active = native::activity(native::app_focused(main_focused, viewport_focus),
                                                   last_focused ? std::optional(*last_focused) : std::nullopt, now);
  memory.set_temporary(last_focused_key, active.last_focused);
  // Rounded up to whole milliseconds, 0.1234 s to 124, so the wake-up is not asked for before the
  // time has run out.
  if (active.repaint_after)
    ctx.request_repaint_after(std::chrono::milliseconds(std::int64_t(std::ceil(*active.repaint_after * 1000.0))));
  for (auto it = shown.begin() + std::ptrdiff_t(first); it != shown.end(); ++it) it->on_top = it->on_top && active.recent;
  // Every window is still drawn here: the host moves a desktop window's drawing out of the main
  // window.
  return windows;
}

namespace {

bool desktop_windows_on(const std::optional<Rect>& desktop, const DockContent* content, NativeChoice choice) {
  return desktop && content && native::native_mode(false, choice, native::session() == native::Session::wayland);
}

}  // namespace

bool Renderer::on_desktop(const Floating& w) const {
  if (!desktop_windows_on(desktop_rect, content, native_choice)) return false;
  const Floating* one[] = {&w};
  // Asks choose_windows about this one window, so the answer follows the same rule as
  // native_windows; no main window position is needed, as only membership counts and not the rect.
  return !native::choose_windows(one, true, *content, area, std::nullopt).desktop.empty();
}

// desktop_rect can be read here because on_desktop gives false while it is unset.
Rect Renderer::window_bounds(const Floating& w) const { return on_desktop(w) ? *desktop_rect : screen_rect; }

Rect Renderer::float_bounds(std::string_view panel) const {
  if (!desktop_windows_on(desktop_rect, content, native_choice)) return screen_rect;
  return content->allow_native(panel) && content->permissions(panel).floatable ? *desktop_rect : screen_rect;
}

std::string native_viewport(WidgetId area, WindowId window) { return native::viewport_id(area, window, 0); }

namespace native {

MemoryId desktop_support_key() noexcept { return MemoryId::of("dock-desktop-windows-supported"); }
MemoryId desktop_shown_key() noexcept { return MemoryId::of("dock-desktop-windows-shown"); }
MemoryId desktop_bounds_key() noexcept { return MemoryId::of("dock-desktop-bounds"); }
MemoryId desktop_report_key() noexcept { return MemoryId::of("dock-desktop-report"); }

namespace {

bool set(const Env& env, std::string_view name) {
  const std::optional<std::string> v = env(name);
  return v && !v->empty();
}

bool finite(const Bounds& r) {
  return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height);
}

}  // namespace

// Wayland is tested first, since a Wayland session with XWayland commonly sets DISPLAY as well.
Session env_session(const Env& env) {
  if (set(env, "WAYLAND_DISPLAY") || set(env, "WAYLAND_SOCKET")) return Session::wayland;
  return set(env, "DISPLAY") ? Session::other : Session::unknown;
}

Session session() {
  static const Session s = env_session([](std::string_view name) -> std::optional<std::string> {
    const char* v = std::getenv(std::string(name).c_str());
    if (!v) return std::nullopt;
    return std::string(v);
  });
  return s;
}

bool debug_close_value(const std::optional<std::string>& value) { return value && *value == "1"; }

bool debug_close() {
  static const bool on = [] {
    const char* v = std::getenv("PLAIT_DOCK_DEBUG_CLOSE");
    return debug_close_value(v ? std::optional<std::string>(v) : std::nullopt);
  }();
  return on;
}

bool normal_window(const Floating& window, DockContent& content) {
  for (std::string_view panel : tree_panels(window.root))
    if (content.window_kind(panel) != 0) return true;
  return false;
}

std::string viewport_id(WidgetId area, WindowId window, std::size_t duplicate) {
  const WidgetId id = duplicate == 0 ? dock_id(area, "native", window) : dock_id(area, "native", window, duplicate);
  return fmt::format("dock-native-{:08x}", id);
}

WindowChoice choose_windows(std::span<const Floating* const> windows, bool native, DockContent& content,
                            WidgetId area, std::optional<Vec2> main_inner) {
  WindowChoice out;
  // Two desktop windows with the same id get duplicates 0 and 1 and so different viewport names;
  // embedded windows are not counted.
  std::vector<WindowId> seen;
  for (const Floating* w : windows) {
    const std::vector<std::string_view> panels = tree_panels(w->root);
    // A single panel that may not leave keeps the whole window embedded. The emptiness test is
    // needed because all_of is true for no panels.
    const bool desktop = native && !panels.empty() && std::all_of(panels.begin(), panels.end(), [&](std::string_view p) {
                           return content.allow_native(p) && content.permissions(p).floatable;
                         });
    if (!desktop) {
      out.embedded.push_back(w);
      continue;
    }
    DesktopChoice c{w, std::nullopt, viewport_id(area, w->id, static_cast<std::size_t>(std::count(seen.begin(), seen.end(), w->id)))};
    seen.push_back(w->id);
    // A stored desktop place wins. Otherwise the place in the window is shifted by the main
    // window's corner, (40, 30) with the corner at (500, 200) giving (540, 230); with neither, the
    // choice stays in the list without a rect.
    if (w->native) {
      c.rect = placement::sanitized(*w->native);
    } else if (main_inner && std::isfinite(main_inner->x) && std::isfinite(main_inner->y)) {
      c.rect = placement::sanitized({w->rect.x + main_inner->x, w->rect.y + main_inner->y, w->rect.width, w->rect.height});
    }
    out.desktop.push_back(std::move(c));
  }
  return out;
}

bool wayland(Session s, MainReport main, bool& positions_seen) {
  if (s == Session::other) return false;
  // An unknown desktop that has not even described the main window is taken at its word.
  if (s == Session::unknown && !main.pixel_density) return false;
  // Once an outer rect has been reported the flag stays set, so a later report without one does
  // not turn the answer back.
  if (positions_seen) return false;
  if (main.outer_rect) {
    positions_seen = true;
    return false;
  }
  return true;
}

bool native_mode(bool toolkit_embeds, NativeChoice choice, bool wayland) {
  if (toolkit_embeds) return false;
  switch (choice) {
    case NativeChoice::on: return true;
    case NativeChoice::off: return false;
    case NativeChoice::unset: break;
  }
  return !wayland;
}

bool app_focused(bool toolkit_focused, std::span<const std::optional<bool>> viewport_focus) {
  if (toolkit_focused) return true;
  bool reported = false;
  for (const std::optional<bool>& f : viewport_focus) {
    if (f && *f) return true;
    reported = reported || f.has_value();
  }
  // Silence counts as focus: {none, none} gives true, {none, false} gives false.
  return !reported;
}

Activity activity(bool focused, std::optional<double> last_focused, double now) {
  Activity a;
  // With no earlier record the time starts now, so an unfocused first pass still gets the full
  // k_recent_activity.
  a.last_focused = focused ? now : last_focused.value_or(now);
  const double since = now - a.last_focused;
  a.recent = focused || since < k_recent_activity;
  // Without this repaint an idle application might not run the pass in which its windows stop
  // being on top.
  if (a.recent && !focused) a.repaint_after = std::max(0.0, k_recent_activity - since);
  return a;
}

Stacking map_desktop(Order order, MainFocus main, std::span<const DesktopWindow> windows) {
  const auto shown = [&](const std::optional<WindowId>& id) {
    return !id || std::any_of(windows.begin(), windows.end(), [&](const DesktopWindow& w) { return w.id == *id; });
  };
  std::erase_if(order, [&](const std::optional<WindowId>& id) { return !shown(id); });
  const auto main_at = std::find(order.begin(), order.end(), std::nullopt);
  const bool had_main = main_at != order.end();
  // Focus that is merely kept does not raise the main window; gaining it does, and so does a press
  // while focused.
  const bool newly_focused = main.focused && (!main.was_focused || main.pressed);
  if (newly_focused || !had_main) {
    // An order without the main window gets it at the back, focused or not; only a known one moves
    // to the front.
    if (had_main) order.erase(main_at);
    if (had_main) order.insert(order.begin(), std::nullopt);
    else order.push_back(std::nullopt);
  }
  // Runs after the main window is placed, so a focused panel window ends up above it; new windows
  // also enter at the front. From [main, 1] with 1 focused and 2 new, the order becomes [1, main],
  // then [2, 1, main].
  for (const DesktopWindow& w : windows) {
    const auto at = std::find(order.begin(), order.end(), std::optional<WindowId>(w.id));
    if (at != order.end() && !w.focused) continue;
    if (at != order.end()) order.erase(at);
    order.insert(order.begin(), w.id);
  }

  const auto rank = [&](WindowId id) {
    return static_cast<std::size_t>(std::find(order.begin(), order.end(), std::optional<WindowId>(id)) - order.begin());
  };
  std::vector<const DesktopWindow*> placed;
  for (const DesktopWindow& w : windows)
    if (w.rect && finite(*w.rect)) placed.push_back(&w);
  std::stable_sort(placed.begin(), placed.end(),
                   [&](const DesktopWindow* a, const DesktopWindow* b) { return rank(a->id) < rank(b->id); });

  Stacking out;
  const std::size_t main_rank =
      static_cast<std::size_t>(std::find(order.begin(), order.end(), std::nullopt) - order.begin());
  for (const DesktopWindow* w : placed) {
    out.desktop.emplace_back(w->id, *w->rect);
    // Counts the windows above the main one: with the order [1, main, 2] that is 1 if both are
    // normal, and 2 if window 2 is not.
    if (!w->normal || rank(w->id) < main_rank) ++out.covering;
  }
  out.order = std::move(order);
  return out;
}

bool differs(const Bounds& a, const Bounds& b) noexcept {
  // Written as a negated comparison so that a NaN counts as different.
  const auto far = [](float p, float q) { return !(std::abs(p - q) <= k_place_tolerance); };
  return far(a.x, b.x) || far(a.y, b.y) || far(a.width, b.width) || far(a.height, b.height);
}

Place sent(Bounds rect, double now) {
  Place p;
  p.rect = rect;
  p.pending = true;
  p.deadline = now + k_place_wait;
  return p;
}

std::optional<Vec2> track(Place& place, Bounds real, Vec2 offset, double now) {
  // A collapsed window is low on purpose, so its height is neither compared nor taken over.
  if (place.minimized) real.height = place.rect.height;
  // Sent to (100, 100) with an offset of (8, 30) and found at (108, 130), the window is asked for
  // again at (92, 70), so that the same shift lands the content at (100, 100).
  std::optional<Vec2> resend;
  if (!differs(real, place.rect)) {
    place.pending = false;
  } else if (!place.pending || now >= place.deadline) {
    // With nothing in flight the change came from the desktop side, and after the deadline the
    // desktop has not complied; the real place wins in both cases.
    place.rect = real;
    place.pending = false;
  } else if (!place.corrected && std::hypot(offset.x, offset.y) > k_place_tolerance &&
             std::abs(real.x - offset.x - place.rect.x) <= k_place_tolerance &&
             std::abs(real.y - offset.y - place.rect.y) <= k_place_tolerance) {
    // The window manager placed the frame, not the content, where the content was asked to go.
    resend = Vec2{place.rect.x - offset.x, place.rect.y - offset.y};
    // One correction at most; follow_layout carries the flag over to later places.
    place.corrected = true;
  }
  return resend;
}

std::optional<float> collapsed_height(bool minimized, bool tabs_root, float strip_height) {
  if (!minimized) return std::nullopt;
  return k_native_bar + (tabs_root ? strip_height : 0.0f);
}

std::optional<SizeLimits> limits_change(Place& place, std::optional<float> collapsed, double now) {
  const bool change = collapsed ? (!place.minimized || place.minimized_height != *collapsed) : place.minimized;
  if (!change) return std::nullopt;
  SizeLimits l;
  l.min = {k_native_min.x, collapsed.value_or(k_native_min.y)};
  if (collapsed) l.max = Vec2{k_collapsed_max_width, *collapsed};
  place.minimized = collapsed.has_value();
  place.minimized_height = collapsed.value_or(0.0f);
  // Pending again, so track does not take a size still on its way for one the user chose.
  place.pending = true;
  place.deadline = now + k_place_wait;
  return l;
}

bool follow_layout(Place& place, const LayoutSeen& seen, const std::optional<LayoutSeen>& last, Vec2 main_inner,
                   double now, std::span<const Monitor> monitors) {
  if (!last) return false;
  std::optional<Bounds> to;
  // Both tests compare with the last seen layout, so only an edit of the layout moves the window,
  // not a place the user gave it. A changed desktop place goes before a changed place in the
  // window.
  if (seen.native && seen.native != last->native && differs(*seen.native, place.rect)) {
    to = placement::kept_reachable(*seen.native, monitors);
  } else if (differs(seen.in_window, last->in_window)) {
    const Bounds r = seen.in_window;
    const Bounds on_desktop{r.x + main_inner.x, r.y + main_inner.y, r.width, r.height};
    // A place that write_back put into the layout comes back here as a change, and this test stops
    // it from being sent again.
    if (differs(on_desktop, place.rect)) to = placement::sanitized(on_desktop);
  }
  if (!to) return false;
  // sent starts a fresh Place, so what belongs to the window and not to the request is saved
  // around it.
  const bool corrected = place.corrected;
  const bool minimized = place.minimized;
  const float minimized_height = place.minimized_height;
  place = sent(*to, now);
  place.corrected = corrected;
  place.minimized = minimized;
  place.minimized_height = minimized_height;
  return true;
}

WriteBack write_back(const Place& place, const LayoutSeen& seen, Vec2 main_inner, bool movable) {
  WriteBack out;
  if (!seen.native || differs(*seen.native, place.rect)) out.native = place.rect;
  const Bounds in_window{place.rect.x - main_inner.x, place.rect.y - main_inner.y, place.rect.width, place.rect.height};
  // A place at (560, 240) with the main window at (500, 200) is (60, 40) in the window; a panel
  // that may not move keeps its old in-window place.
  if (movable && differs(in_window, seen.in_window)) out.in_window = in_window;
  return out;
}

std::optional<MonitorChange> monitor_change(std::span<const Monitor> monitors, const Bounds& place,
                                            const std::optional<Monitor>& stored,
                                            const std::optional<Extent>& stored_size,
                                            const std::optional<Extent>& reported_size) {
  if (const std::optional<Monitor> m = placement::monitor_of(monitors, place)) {
    // The same monitor is still a change while a stored size is left over, since the result clears
    // that size.
    if (stored && *stored == *m && !stored_size) return std::nullopt;
    return MonitorChange{m, std::nullopt};
  }
  const bool usable = reported_size && std::isfinite(reported_size->width) && std::isfinite(reported_size->height) &&
                      reported_size->width > 0 && reported_size->height > 0;
  if (!usable || (!stored && stored_size == reported_size)) return std::nullopt;
  return MonitorChange{std::nullopt, reported_size};
}

CloseRects close_rects(Rect bar, bool right_to_left) {
  const float top = bar.min.y;
  // For a bar from x 0 to 300 the results span 273 to 292 and, inside it, 283 to 292; right to
  // left they mirror to 8 to 27 and 8 to 17.
  if (right_to_left) {
    const float s = bar.min.x;
    return {{{s + 8.0f, top + 4.5f}, {s + 27.0f, top + 18.0f}}, {{s + 8.0f, top + 4.5f}, {s + 17.0f, top + 13.5f}}};
  }
  const float e = bar.max.x;
  return {{{e - 27.0f, top + 4.5f}, {e - 8.0f, top + 18.0f}}, {{e - 17.0f, top + 4.5f}, {e - 8.0f, top + 13.5f}}};
}

float drag_opacity(bool moving, bool highlighted) noexcept {
  return moving && highlighted ? k_dragged_window_opacity : 1.0f;
}

bool move_released(Held system, bool toolkit_released, bool toolkit_down) noexcept {
  // Only a released answer from the system settles it; held or unknown leaves the decision to the
  // toolkit, which must have the button down.
  if (system == Held::released) return true;
  return toolkit_released || !toolkit_down;
}

Vec2 follow(WindowDrag& drag, std::optional<Vec2> system_pointer, Vec2 inner_min, Vec2 pointer,
            float click_distance) {
  // Without a system pointer the one in the window is shifted by the content's corner. With the
  // pointer at (640, 310) and the grab at (20, 10) the window goes to (620, 300).
  const Vec2 desktop = system_pointer.value_or(Vec2{inner_min.x + pointer.x, inner_min.y + pointer.y});
  const Vec2 to{desktop.x - drag.grab.x, desktop.y - drag.grab.y};
  // Set once and not cleared here, so a window dragged away and back to its origin still counts as
  // moved.
  if (std::hypot(to.x - drag.origin.x, to.y - drag.origin.y) > click_distance) drag.moved = true;
  return to;
}

}  // namespace native
}  // namespace vt::ui::docking::render
