/*
 * Shows a draggable handle and reports how far it was asked to move this frame, summing pointer
 * drag, arrow keys and accessibility requests; the caller has to apply that distance. The
 * toolkit's button logic runs first, because the drag flags come from it, and focus is settled
 * next, because it decides whether arrow keys are consumed. The accessibility node and the fill
 * follow from the resulting state. `drag_focus` leaves a flag in temporary memory at the start of
 * a drag and reads it back when the drag stops.
 */
#include "ui/layout/resize.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "ui/access.h"
#include "ui/interact.h"
#include "ui/memory.h"

namespace vt::ui::layout {

namespace {

bool usable(const Rect& r) noexcept {
  return std::isfinite(r.min.x) && std::isfinite(r.min.y) && std::isfinite(r.max.x) && std::isfinite(r.max.y) &&
         std::isfinite(r.width()) && std::isfinite(r.height()) && r.width() > 0.0f && r.height() > 0.0f;
}

bool contains(const Rect& r, ImVec2 p) noexcept {
  return p.x >= r.min.x && p.x <= r.max.x && p.y >= r.min.y && p.y <= r.max.y;
}

ImU32 vertex_colour(Premul c) {
  const Rgba8 s = to_straight(c);
  return IM_COL32(s.r, s.g, s.b, s.a);
}

bool plain(const Modifiers& m) noexcept { return !m.shift && !m.ctrl && !m.alt && !m.command; }

/// 5. The arrow presses of the handle's axis, without modifiers, taken out of the frame's input so
/// that nothing else acts on them too; minus for left and up, plus for right and down.
double take_arrow_steps(Context& ctx, bool vertical, double step) {
  const std::string_view less = vertical ? "ArrowUp" : "ArrowLeft";
  const std::string_view more = vertical ? "ArrowDown" : "ArrowRight";
  double moved = 0.0;
  std::erase_if(ctx.input_events(), [&](const InputEvent& e) {
    const auto* key = std::get_if<event::Key>(&e);
    if (!key || (key->key != less && key->key != more)) return false;
    // Opposite presses in one frame cancel out: with a step of 8, two to the right and one to the
    // left give 8.
    if (key->pressed && plain(key->modifiers)) moved += key->key == less ? -step : step;
    return true;
  });
  return moved;
}

}  // namespace

ResizeHandle::Shown ResizeHandle::show(Context& ctx) const {
  Shown out;
  // Filled in before the checks, so an unusable handle still returns its id and rectangle, with
  // nothing else set.
  out.response.id = id;
  // 1.
  Rect hit = rect;
  // Here `vertical` means that the handle moves up and down. The margin widens only that
  // direction: a bar from y 100 to 104 with a margin of 3 is grabbed from 97 to 107.
  if (vertical) {
    hit.min.y -= grab_margin;
    hit.max.y += grab_margin;
  } else {
    hit.min.x -= grab_margin;
    hit.max.x += grab_margin;
  }
  out.response.rect = hit;
  // 2.
  const bool range_ok = !range || (std::isfinite(range->current) && std::isfinite(range->min) &&
                                   std::isfinite(range->max) && range->min <= range->max);
  const bool active = usable(rect) && usable(hit) && grab_margin >= 0.0f && grab_margin <= k_max_grab_margin &&
                      std::isfinite(step) && step > 0.0f && range_ok;
  if (!active || !in_pass(ctx) || id == 0) return out;

  // 3. The hit area takes no room in the layout: the handle lies over the panes' edges.
  ImGuiContext& g = *ImGui::GetCurrentContext();
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  out.response.layer = window->RootWindow ? window->RootWindow->ID : window->ID;
  const ImRect bb({hit.min.x, hit.min.y}, {hit.max.x, hit.max.y});
  // An active item the toolkit does not see kept alive is dropped in its next frame.
  if (g.ActiveId == id) ImGui::KeepAliveID(id);
  // False when the handle is clipped away. Hover and drag then stay false, but focus, keys and
  // accessibility requests are still handled below.
  const bool shown = ImGui::ItemAdd(bb, id);
  bool hovered = false, held = false;
  if (shown) {
    ImGui::ButtonBehavior(bb, id, &hovered, &held, overlap ? ImGuiButtonFlags_AllowItemOverlap : 0);
    if (overlap) ImGui::SetItemAllowOverlap();
    rects::record(ctx, id, hit);
  }
  Response& r = out.response;
  r.hovered = hovered;
  r.dragged = held;
  r.drag_started = held && g.ActiveId == id && g.ActiveIdIsJustActivated;
  // True for the one frame in which the handle, active in the last frame, no longer is.
  r.drag_stopped = !held && g.ActiveIdPreviousFrame == id && g.ActiveId != id;

  // 4.
  drag_focus(ctx, r);
  double drag = 0.0;
  // The mouse movement of the press frame led up to the grab, so it is not counted as dragging.
  if (held && !r.drag_started) drag = vertical ? g.IO.MouseDelta.y : g.IO.MouseDelta.x;
  // A press anywhere else takes the keyboard focus away, as it does from a text field.
  if (ImGui::IsMouseClicked(ImGuiMouseButton_Left) && !contains(hit, g.IO.MousePos)) focus::surrender(ctx, id);
  r.has_focus = focus::has(ctx, id);

  // 5., 6.
  double keyed = r.has_focus ? take_arrow_steps(ctx, vertical, step) : 0.0;
  for (const access::Request& q : access::take(ctx, id)) {
    switch (q.action) {
      case access::Action::decrement: keyed -= step; break;
      case access::Action::increment: keyed += step; break;
      case access::Action::set_value:
        // Replaces what keys and earlier requests added, while later steps add to it. The target
        // becomes a distance: at 120 in a range of 50 to 200, a request for 300 gives 80.
        if (range && q.value && std::isfinite(*q.value))
          keyed = std::clamp(*q.value, range->min, range->max) - range->current;
        break;
    }
  }
  // 7.
  double distance = drag + (reversed ? -keyed : keyed);
  // `reversed` flips keys and requests but not the pointer: a drag of 5 with 8 keyed gives -3.
  // Drags and steps are not held to `range`, so the caller must limit the result.
  if (!std::isfinite(distance)) distance = 0.0;
  out.distance = float(distance);
  // A finite double can still be too large for a float, hence the second check.
  if (!std::isfinite(out.distance)) out.distance = 0.0f;
  r.changed = out.distance != 0.0f;

  // 8.
  access::Node node{id, access::Role::splitter, label,
                    vertical ? access::Orientation::vertical : access::Orientation::horizontal};
  node.actions = {access::Action::increment, access::Action::decrement};
  if (range) {
    node.value = range->current;
    node.min = range->min;
    node.max = range->max;
    node.step = step;
    node.actions.push_back(access::Action::set_value);
  }
  access::publish(ctx, std::move(node));

  // 9.
  const Premul* fill = r.dragged ? &dragged_fill : r.has_focus ? &focused_fill : r.hovered ? &hovered_fill : nullptr;
  // Dragging outranks focus, and focus outranks hovering; at rest nothing is drawn. The fill
  // covers `rect`, not the wider grab area.
  if (fill) window->DrawList->AddRectFilled({rect.min.x, rect.min.y}, {rect.max.x, rect.max.y}, vertex_colour(*fill));
  // 10.
  if (r.hovered || r.dragged) ImGui::SetMouseCursor(vertical ? ImGuiMouseCursor_ResizeNS : ImGuiMouseCursor_ResizeEW);
  return out;
}

// Lends the keyboard focus for the length of a drag: a widget that lacked it gives it back at the
// end, and one that already had it keeps it.
void drag_focus(Context& ctx, const Response& response) {
  const MemoryId key = MemoryId::of("pointer-focus").with(response.id);
  // 1.
  if (response.drag_started) {
    // Has to come before the request, which would hide whether the widget had focus beforehand.
    if (!focus::has(ctx, response.id)) ctx.memory().set_temporary(key, true);
    focus::request(ctx, response.id, response.layer);
  }
  // 2.
  if (response.drag_stopped && ctx.memory().temporary<bool>(key)) {
    ctx.memory().remove(key);
    focus::surrender(ctx, response.id);
  }
}

}  // namespace vt::ui::layout
