// The ends of drags, one step a frame after everything else is drawn: a tab drag and a group drag
// each cancel, show their preview, or on release turn the frame's proposal into actions. Every
// action is tried on a copy of the layout first; a release within the click distance changes
// nothing.
#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "ui/docking/chrome.h"
#include "ui/docking/render/cross.h"
#include "ui/docking/render/draw.h"
#include "ui/docking/render/renderer.h"
#include "ui/docking/window_chrome.h"
#include "ui/interact.h"
#include "ui/memory.h"

namespace vt::ui::docking::render {

namespace {

float distance(Vec2 a, Vec2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

/// Takes an Escape press without modifiers out of the frame's input; true when there was one.
bool consume_escape(Context& ctx) {
  std::vector<InputEvent>& events = ctx.input_events();
  const auto it = std::find_if(events.begin(), events.end(), [](const InputEvent& e) {
    const auto* k = std::get_if<event::Key>(&e);
    return k && k->pressed && k->key == "Escape" && k->modifiers == Modifiers{};
  });
  if (it == events.end()) return false;
  events.erase(it);
  return true;
}

bool inside_window(Context& ctx, Vec2 p) {
  const Vec2 size = ctx.viewport().inner_size;
  return vt::ui::contains(Rect{{0, 0}, size}, p);
}

}  // namespace

bool Renderer::host_drop(Context& /*ctx*/, bool /*ended*/) {
  // A host that takes drags itself answers a resolution; this program's never does.
  return content->resolve_drag(*style).has_value();
}

// [SECTION] Tab drags

void Renderer::finish_drag(Context& ctx) {
  Memory& memory = ctx.memory();
  const Drag* record = memory.temporary<Drag>(dock_key(area, keys::drag));
  if (!record) return;
  const Drag drag = *record;
  const bool escape = consume_escape(ctx);
  const preview::DragInput in = preview::DragInput::of(ctx);
  const bool ended = in.primary_released || in.pointer_gone;
  if (escape || in.escape || !in.focused || !layout->contains(drag.panel) || (!in.primary_down && !ended)) {
    cancel_drag(ctx, area);
    return;
  }
  std::optional<Vec2> pointer = in.pointer;
  // With desktop windows the drag goes on past the main window's edge, where its release comes
  // with the pointer gone: it lands where the pointer was last seen.
  if (desktop_rect)
    pointer = cross::record_pointer(ctx, area,
                                    {.pointer = in.pointer,
                                     .primary_down = in.primary_down,
                                     .primary_released = in.primary_released,
                                     .escape = in.escape,
                                     .command = in.float_only})
                  .pointer;
  if (!pointer) {
    if (ended) cancel_drag(ctx, area);
    return;
  }
  const Vec2 p = *pointer;
  if (std::any_of(blocked.begin(), blocked.end(), [&](const Rect& r) { return vt::ui::contains(r, p); })) {
    if (ended) cancel_drag(ctx, area);
    return;
  }
  const bool float_only = in.float_only || drag.latched;
  const bool outside = in.pointer_gone || !inside_window(ctx, p);
  const bool floating = float_only || outside;
  const auto at = place(drag.panel);
  const bool in_window = at && std::holds_alternative<Place::Floating>(at->kind);
  const bool show_float = floating || (style->allow_float && (!vt::ui::contains(drag.rect, p) || in_window));

  std::optional<Rect> float_rect;
  if (!locked && content->permissions(drag.panel).floatable && show_float) {
    const Extent size = float_size(drag.panel, {drag.rect.width(), drag.rect.height()});
    // Let go on the desktop beside the main window, the new desktop window's title bar comes
    // under the pointer, where it can be taken on; inside, the tab stays where it was held.
    const bool on_desktop = outside && float_bounds(drag.panel) != screen_rect;
    const Vec2 grab{std::min(drag.offset.x, size.width), on_desktop ? k_window_handle_band + style->title_height / 2
                                                                    : std::min(drag.offset.y, style->header_height)};
    const Vec2 corner{p.x - grab.x, p.y - grab.y};
    float_rect = chrome::clamp({corner, {corner.x + size.width, corner.y + size.height}}, float_bounds(drag.panel));
  }

  if (host_drop(ctx, ended)) {
    if (ended) cancel_drag(ctx, area);
    return;
  }
  const bool moved = distance(drag.start, p) >= k_click_distance;
  if (!floating)
    if (const auto d = dock_tab_proposal(drag.panel, p)) {
      if (ended) {
        cancel_drag(ctx, area);
        if (moved && d->action) {
          output.actions.push_back(*d->action);
          output.focused = drag.panel;
        }
      } else {
        Painter& painter = preview_painter(ctx);
        paint_dock_preview(painter, *d, {&drag.panel, 1});
        paint_float_hint(painter, p);
      }
      return;
    }
  const std::optional<targets::DropProposal> q = float_only ? std::nullopt : tab_proposal(drag.panel, p);
  if (!ended) {
    Painter& painter = preview_painter(ctx);
    if (!float_only) paint_tab_proposal(painter, drag, q, p);
    if (!q && float_rect) {
      painter.stroke_rect(*float_rect, 2.0f, style->accent, StrokeAlign::inside);
    }
    return;
  }
  cancel_drag(ctx, area);
  if (!moved) return;
  std::optional<Action> action;
  if (q && !outside) {
    if (q->unchanged) return;
    action = Action::Move{drag.panel, q->anchor, q->placement};
  } else if (float_rect) {
    action = Action::Float{drag.panel, draw::bounds_of(*float_rect)};
  }
  if (!action || !trial(*action)) return;
  output.actions.push_back(std::move(*action));
  output.focused = drag.panel;
}

// [SECTION] Group drags

void Renderer::finish_group_drag(Context& ctx) {
  Memory& memory = ctx.memory();
  memory.remove(dock_key(area, keys::group_drag_highlighted));
  const MemoryId key = dock_key(area, keys::group_drag);
  const GroupDrag* record = memory.temporary<GroupDrag>(key);
  if (!record) return;
  const GroupDrag g = *record;
  if (locked || std::any_of(g.panels.begin(), g.panels.end(), [&](const PanelId& p) {
        return !layout->contains(p) || !content->permissions(p).movable;
      })) {
    memory.remove(key);
    return;
  }
  const bool escape = consume_escape(ctx);
  const preview::DragInput in = preview::DragInput::of(ctx);
  if (escape || in.escape || !in.focused) {
    cancel_drag(ctx, area);
    if (g.kind == GroupDrag::Kind::window_move) output.actions.emplace_back(Action::MoveFloating{g.panel, g.source});
    return;
  }
  const bool in_blocked =
      in.pointer && std::any_of(blocked.begin(), blocked.end(), [&](const Rect& r) { return vt::ui::contains(r, *in.pointer); });
  if ((in.primary_down || in.primary_released) && in.pointer && !in_blocked && host_drop(ctx, in.primary_released)) {
    if (in.primary_released) memory.remove(key);
    return;
  }
  if (in.primary_down && !in.pointer_gone) {
    if (in.pointer && !in_blocked) {
      output.group_dropped = g.panel;
      if (paint_group_drag(preview_painter(ctx), g, in.float_only, *in.pointer))
        memory.set_temporary(dock_key(area, keys::group_drag_highlighted), true);
    }
    return;
  }
  cancel_drag(ctx, area);
  const bool seen = !in.pointer_gone || in.touch_ended;
  const bool released = in.primary_released;
  const bool window = g.kind == GroupDrag::Kind::window_move;
  const bool drop = in.pointer && (style->allow_float ? released && seen
                                                      : (released && (!window || seen)) || (!released && !window && !seen));
  if (!drop || in_blocked) return;
  const Vec2 p = *in.pointer;
  if (window) drop_window(g, in.float_only, p);
  else drop_group(g, in.float_only || !seen || !inside_window(ctx, p), p);
}

void Renderer::drop_group(const GroupDrag& g, bool float_flag, Vec2 p) {
  if (distance(p, g.grab) < k_click_distance) return;
  if (!float_flag)
    if (const auto d = dock_group_proposal(g, p)) {
      if (d->action) output.actions.push_back(*d->action);
      return;
    }
  const auto float_it = [&] {
    output.window_dropped = std::pair(g.panel, p);
    const Action a = dock::group_action(g, Target::Float{draw::bounds_of(group_ghost(g, p))});
    if (trial(a)) output.actions.push_back(a);
  };
  if (float_flag) {
    float_it();
    return;
  }
  const std::optional<targets::DropProposal> q = group_proposal(g, p);
  if (!q) {
    if (style->allow_float) float_it();
    return;
  }
  if (!q->unchanged) {
    output.actions.push_back(dock::group_action(g, Target::At{q->anchor, q->placement}));
    return;
  }
  const auto at = place(g.panel);
  const bool in_window = at && std::holds_alternative<Place::Floating>(at->kind);
  if (in_window && std::find(g.panels.begin(), g.panels.end(), q->anchor) != g.panels.end() && style->allow_float) float_it();
}

void Renderer::drop_window(const GroupDrag& drag, bool float_only, Vec2 pointer) {
  if (!float_only && style->allow_native) {
    if (const auto d = dock_group_proposal(drag, pointer)) {
      if (d->action) output.actions.push_back(*d->action);
      return;
    }
    if (const auto q = group_proposal(drag, pointer); q && !q->unchanged) {
      output.actions.push_back(dock::group_action(drag, Target::At{q->anchor, q->placement}));
      return;
    }
  }
  // The window stays where the move put it; the host hears where it was let go.
  output.window_dropped = std::pair(drag.panel, pointer);
}

}  // namespace vt::ui::docking::render
