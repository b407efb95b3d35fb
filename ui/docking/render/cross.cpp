// Docking gestures across windows (cross.h).
#include "ui/docking/render/cross.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "ui/docking/chrome.h"
#include "ui/interact.h"
#include "ui/memory.h"

namespace vt::ui::docking::render::cross {
namespace {

// Keeps one pointer record per dock area while a docking drag runs, and answers where that pointer
// is. `record_pointer` rebuilds the record from the pass's facts and the stored one, `destination`
// and `desktop_float` turn it into a drop place, and `end_cross` removes it after the drag records
// are gone. Points are relative to the window that recorded them, so they are compared or carried
// over just within one window; the window id counts only when `in_window` is set.
bool same_window(const DragPointer& d, bool in_window, WindowId window) {
  return d.in_window == in_window && (!in_window || d.window == window);
}

bool finite(const std::optional<Vec2>& p) { return p && std::isfinite(p->x) && std::isfinite(p->y); }

}  // namespace

DragPointer make_pointer(const std::optional<DragPointer>& stored, bool escape_elsewhere, const PointerFacts& f) {
  DragPointer d;
  d.in_window = f.in_window;
  d.window = f.window;
  d.origin = f.origin;
  if (f.move) {
    d.moving = f.move->window;
    d.from_tab = f.move->from_tab;
  }
  // The rest of the record comes fresh from this pass; a missing or non-finite pointer alone falls
  // back to the stored one.
  if (finite(f.pointer))
    d.pointer = f.pointer;
  else if (stored && same_window(*stored, f.in_window, f.window))
    d.pointer = stored->pointer;
  d.primary_down = f.primary_down;
  d.primary_released = f.primary_released;
  d.escape = escape_elsewhere || f.escape;
  d.command = f.command;
  return d;
}

DragPointer record_pointer(Context& ctx, WidgetId area, const PointerFacts& facts) {
  Memory& memory = ctx.memory();
  const MemoryId key = dock_key(area, keys::drag_pointer);
  std::optional<DragPointer> stored;
  if (const DragPointer* d = memory.temporary<DragPointer>(key)) stored = *d;
  // Taking the flag clears it, so an Escape passed on from another window counts for one pass.
  const bool escape = memory.take<bool>(dock_key(area, keys::drag_escape)).value_or(false);
  return memory.set_temporary(key, make_pointer(stored, escape, facts));
}

void end_cross(Context& ctx, WidgetId area) {
  ctx.memory().with_lock([&](Memory& m) {
    // Any of the three drag records keeps the pointer alive. The `docking::` prefix is needed
    // because plain `keys` means this namespace's own keys here.
    if (m.temporary<Drag>(dock_key(area, docking::keys::drag)) ||
        m.temporary<GroupDrag>(dock_key(area, docking::keys::group_drag)) ||
        m.temporary<native::WindowDrag>(dock_key(area, docking::keys::window_drag)))
      return;
    m.remove(dock_key(area, keys::drag_pointer));
  });
}

bool escape_elsewhere(const std::optional<DragPointer>& stored, bool in_window, WindowId window) {
  return stored && stored->primary_down && !same_window(*stored, in_window, window);
}

std::optional<Destination> destination(const DragPointer& r, const body_drag::Desktop& desktop,
                                       const std::vector<Surface>& surfaces, const Surface* drawn) {
  if (r.origin && r.pointer && desktop.main_rect) {
    const Vec2 p{r.origin->x + r.pointer->x, r.origin->y + r.pointer->y};
    // The moved window is skipped, or it would hide whatever lies beneath it from the search.
    const std::optional<body_drag::Under> under = body_drag::window_under(desktop, r.moving, p);
    if (!under) return Nowhere{p};
    if (under->window) return Window{*under->window, under->at};
    return Main{under->at};
  }
  if (!r.pointer) return std::nullopt;
  // Without desktop positions a main-window pointer counts as over the main window, with no bounds
  // test.
  if (!r.in_window) return Main{*r.pointer};
  const Surface* own = drawn && drawn->window == r.window ? drawn : nullptr;
  if (!own) {
    const auto at = std::find_if(surfaces.begin(), surfaces.end(), [&](const Surface& s) { return s.window == r.window; });
    if (at != surfaces.end()) own = &*at;
  }
  if (own && contains(own->rect, *r.pointer)) return Window{r.window, *r.pointer};
  // This point is in the window's own coordinates, while the `Nowhere` above holds a desktop
  // point.
  return Nowhere{*r.pointer};
}

Rect desktop_float(const DragPointer& r, const std::optional<Bounds>& main_rect, Extent size, Vec2 grab, Rect area) {
  if (r.origin && r.pointer && main_rect) {
    // Origin x 500, pointer 40, grab 10 and main window at 100 give 500 + 40 - 10 - 100 = 430. The
    // result is not clamped and may lie outside the main window.
    const Vec2 at{r.origin->x + r.pointer->x - grab.x - main_rect->x, r.origin->y + r.pointer->y - grab.y - main_rect->y};
    return Rect{at, {at.x + size.width, at.y + size.height}};
  }
  return chrome::clamp(Rect{area.min, {area.min.x + size.width, area.min.y + size.height}}, area);
}

std::optional<GroupDrag> window_group_drag(const Layout& layout, WindowId window) {
  const auto at = std::find_if(layout.floating.begin(), layout.floating.end(),
                               [&](const Floating& f) { return f.id == window; });
  if (at == layout.floating.end()) return std::nullopt;
  const std::vector<std::string_view> panels = at->panels();
  if (panels.empty()) return std::nullopt;
  constexpr float inf = std::numeric_limits<float>::infinity();
  GroupDrag g;
  g.panel = PanelId(panels.front());
  g.panels.assign(panels.begin(), panels.end());
  g.source = at->rect;
  g.grab = {0.0f, 0.0f};
  // An inverted, infinite rectangle holds no point.
  g.rect = Rect{{inf, inf}, {-inf, -inf}};
  g.kind = GroupDrag::Kind::window_move;
  return g;
}

}  // namespace vt::ui::docking::render::cross
