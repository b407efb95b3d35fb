/*
 * Builds and merges widget responses and checks whether a widget may be shown, reading the
 * toolkit's internal context directly.
 */
#include "ui/response.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

namespace vt::ui {

Response Response::united(const Response& o) const noexcept {
  Response r = *this;
  r.rect = {{std::min(rect.min.x, o.rect.min.x), std::min(rect.min.y, o.rect.min.y)},
            {std::max(rect.max.x, o.rect.max.x), std::max(rect.max.y, o.rect.max.y)}};
  r.hovered = hovered || o.hovered;
  r.clicked = clicked || o.clicked;
  r.changed = changed || o.changed;
  r.has_focus = has_focus || o.has_focus;
  r.dragged = dragged || o.dragged;
  r.drag_started = drag_started || o.drag_started;
  r.drag_stopped = drag_stopped || o.drag_stopped;
  for (std::size_t b = 0; b < r.clicked_by.size(); ++b) r.clicked_by[b] = clicked_by[b] || o.clicked_by[b];
  r.double_clicked = double_clicked || o.double_clicked;
  r.activated = activated || o.activated;
  // This widget's press origin and nonzero movement win; the other's only fill a gap.
  if (!r.press_origin) r.press_origin = o.press_origin;
  if (r.delta == Vec2{}) r.delta = o.delta;
  return r;
}

bool in_pass(Context& ctx) noexcept {
  const ImGuiContext* g = ctx.imgui_context();
  // The context must also be the current one, because ImGui calls act on whichever context is
  // current.
  return g && g == ImGui::GetCurrentContext() && g->WithinFrameScope && g->CurrentWindow;
}

Response last_item(Context& ctx) {
  Response r;
  const ImGuiContext* g = ctx.imgui_context();
  if (!g) return r;
  const ImGuiLastItemData& item = g->LastItemData;
  r.id = item.ID;
  r.rect = {{item.Rect.Min.x, item.Rect.Min.y}, {item.Rect.Max.x, item.Rect.Max.y}};
  // The root window's id, so an item inside a child window shares the layer of the window around
  // it.
  if (const ImGuiWindow* w = g->CurrentWindow) r.layer = w->RootWindow ? w->RootWindow->ID : w->ID;
  // The rectangle flag is purely geometric, so an item covered by another can have it; the hovered
  // id settles which one has the pointer.
  r.hovered = (item.StatusFlags & ImGuiItemStatusFlags_HoveredRect) != 0 && g->HoveredId == item.ID;
  r.changed = (item.StatusFlags & ImGuiItemStatusFlags_Edited) != 0;
  r.has_focus = focus::has(ctx, item.ID);
  return r;
}

}  // namespace vt::ui
