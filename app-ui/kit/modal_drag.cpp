/*
 * Lets a modal be dragged by its title, storing its offset from the centre of the content area
 * under a key made from the modal's id. modal reads the offset, resets or clamps it and returns a
 * position that begin hands to ImGui. title_drag adds the pointer's movement, which shows from the
 * next modal call on. settle has to run while the modal's window is current, as it compares that
 * window's size with the one used for placing.
 */
#include "app-ui/kit/modal_drag.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "ui/memory.h"
#include "ui/pass_number.h"
#include "ui/response.h"

namespace vt::app_ui::modal_drag {

namespace {

ui::MemoryId key(std::string_view id) { return ui::MemoryId::of("modal_drag").with(ui::MemoryId::of(id).value); }

ui::Rect content_rect() {
  const ImGuiViewport* v = ImGui::GetMainViewport();
  return {{v->WorkPos.x, v->WorkPos.y}, {v->WorkPos.x + v->WorkSize.x, v->WorkPos.y + v->WorkSize.y}};
}

const ImGuiWindow* shown_window(std::string_view id) {
  const std::string name(id);
  // The copy supplies the terminating null that a string_view need not have.
  return ImGui::FindWindowByName(name.c_str());
}

}  // namespace

// Limits the offset so that part of the title stays reachable. For content 1000 × 800, a modal of
// 400 × 300, a band of 40 and m = 100, x stays within −600 to 600 and y within −250 to 510.
ui::Vec2 clamp(ui::Rect content, ui::Vec2 offset, float width, float height, float title_band) noexcept {
  // 1.
  const float cx = content.min.x + (content.width() - width) * 0.5f;
  const float cy = content.min.y + (content.height() - height) * 0.5f;
  // 2., 3.
  const float m = std::min(width, k_kept_width);
  const float t = std::min(title_band, height);
  // 4.–6.
  ui::Vec2 o = offset;
  o.x = std::max(std::min(o.x, content.max.x - m - cx), content.min.x + m - width - cx);
  o.y = std::max(std::min(o.y, content.max.y - t - cy), content.min.y - cy);
  return o;
}

// The lower bound is applied last, so a modal larger than the content keeps its top left corner
// visible and spills over right and bottom.
ui::Vec2 keep_on_screen(ui::Rect content, ui::Vec2 top_left, ui::Vec2 size) noexcept {
  ui::Vec2 p = top_left;
  p.x = std::max(std::min(p.x, content.max.x - size.x), content.min.x);
  p.y = std::max(std::min(p.y, content.max.y - size.y), content.min.y);
  return p;
}

void Modal::place() const {
  // Without a known size the pivot has to do the centring. A dragged modal also skips this branch,
  // which would pull it wholly back inside.
  if (keep_on_screen && size) {
    const ui::Vec2 top_left{centre.x - size->x * 0.5f, centre.y - size->y * 0.5f};
    const ui::Vec2 p = modal_drag::keep_on_screen(content, top_left, *size);
    ImGui::SetNextWindowPos({p.x, p.y}, ImGuiCond_Always, {0.0f, 0.0f});
    return;
  }
  ImGui::SetNextWindowPos({centre.x, centre.y}, ImGuiCond_Always, {0.5f, 0.5f});
}

bool Modal::begin(int flags) const {
  place();
  // NoMove stops ImGui's own window dragging from competing with the stored offset.
  return ImGui::BeginPopupModal(id.c_str(), nullptr, flags | ImGuiWindowFlags_NoMove);
}

void Modal::settle(ui::Context& ctx) const {
  const ImVec2 now = ImGui::GetWindowSize();
  if (!size || size->x != now.x || size->y != now.y) ctx.request_repaint();
}

Modal modal(ui::Context& ctx, std::string_view id) {
  Modal out;
  out.id = std::string(id);
  if (!ImGui::GetCurrentContext()) return out;
  // 1.
  if (const ImGuiWindow* w = shown_window(id); w && w->Size.x > 0.0f && w->Size.y > 0.0f)
    out.size = ui::Vec2{w->Size.x, w->Size.y};
  // 2.
  const ui::Rect content = content_rect();
  const std::uint64_t pass = ui::pass_number(ctx, ui::k_main_viewport);
  // 3.
  Placement& p = ctx.memory().temporary_or(key(id), Placement{});
  // 4., 5.
  const bool consecutive = p.pass == pass || p.pass + 1 == pass;
  // A skipped pass means the modal was closed: after pass 41, calls in 41 or 42 keep the offset
  // and one in 43 starts centred again. Resized content resets it too.
  if (!consecutive || p.width != content.width() || p.height != content.height())
    p = Placement{{}, pass, content.width(), content.height(), 0.0f};
  else
    p.pass = pass;
  // 6.
  if (out.size && (p.offset.x != 0.0f || p.offset.y != 0.0f))
    p.offset = clamp(content, p.offset, out.size->x, out.size->y, p.title_band);
  // 7.
  out.content = content;
  out.centre = {(content.min.x + content.max.x) * 0.5f + p.offset.x, (content.min.y + content.max.y) * 0.5f + p.offset.y};
  out.keep_on_screen = p.offset.x == 0.0f && p.offset.y == 0.0f;
  return out;
}

void title_drag(ui::Context& ctx, std::string_view id, ui::Rect title) {
  if (!ui::in_pass(ctx)) return;
  const ImGuiID modal_id = ImHashStr(std::string(id).c_str());
  const ImGuiID drag_id = ImHashStr("title_drag", 0, modal_id);
  // 1.
  const ImRect bb(title.min.x, title.min.y, title.max.x, title.max.y);
  // Comes before ItemAdd, whose early return for a clipped title would otherwise interrupt a
  // running drag.
  if (ImGui::GetActiveID() == drag_id) ImGui::KeepAliveID(drag_id);
  if (!ImGui::ItemAdd(bb, drag_id)) return;
  bool hovered = false, held = false;
  (void)ImGui::ButtonBehavior(bb, drag_id, &hovered, &held);
  if (held)
    ctx.set_cursor_icon(ui::CursorIcon::grabbing);
  else if (hovered)
    ctx.set_cursor_icon(ui::CursorIcon::grab);
  if (!held) return;
  // 2., 3. The toolkit draws modals untransformed, so its movement is already in the modal's points.
  Placement& p = ctx.memory().temporary_or(key(id), Placement{});
  const ImVec2 d = ImGui::GetIO().MouseDelta;
  p.offset.x += d.x;
  p.offset.y += d.y;
  // 4.
  const ImGuiWindow* w = shown_window(id);
  const float top = w ? w->Pos.y : title.min.y;
  // Measured from the window's top, so padding above the title counts: top 200 and title bottom
  // 240 give 40.
  p.title_band = std::max(0.0f, title.max.y - top);
}

std::optional<Placement> placement(ui::Context& ctx, std::string_view id) {
  const Placement* p = ctx.memory().temporary<Placement>(key(id));
  if (!p) return std::nullopt;
  return *p;
}

}  // namespace vt::app_ui::modal_drag
