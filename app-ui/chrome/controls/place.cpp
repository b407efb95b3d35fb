#include "app-ui/chrome/controls/place.h"

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/response.h"

#include <algorithm>
#include <cmath>

#include "ui/memory.h"

namespace vt::app_ui::panels::properties::detail {
namespace {

/// The height a placement drew in its last frame, kept under its rectangle's place in the window.
ui::MemoryId height_key(unsigned id) { return ui::MemoryId::of("properties-place-height").with(id); }

}  // namespace

PlaceScope::PlaceScope(ui::Context& ctx, ui::Rect r) : ctx_(&ctx) {
  if (!ui::in_pass(ctx)) return;
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  if (!w) return;
  active_ = true;
  cursor_[0] = w->DC.CursorPos.x;
  cursor_[1] = w->DC.CursorPos.y;
  max_[0] = w->DC.CursorMaxPos.x;
  max_[1] = w->DC.CursorMaxPos.y;
  line_height_ = w->DC.CurrLineSize.y;
  prev_line_height_ = w->DC.PrevLineSize.y;
  work_max_x_ = w->WorkRect.Max.x;
  content_max_x_ = w->ContentRegionRect.Max.x;
  // Scrolling moves the start as much as the rectangle, so the key stays while the panel scrolls.
  const float at[4] = {r.min.x - w->DC.CursorStartPos.x, r.min.y - w->DC.CursorStartPos.y, r.width(), r.height()};
  id_ = ImHashData(at, sizeof(at), w->ID);
  const float* drawn = ctx.memory().temporary<float>(height_key(id_));
  const float h = r.height();
  // Whole points: a fractional offset would move what the field measures, and with it the next
  // frame's offset.
  const float dy = drawn && *drawn < h ? std::floor((h - *drawn) * 0.5f) : 0.0f;
  top_ = r.min.y + dy;
  w->WorkRect.Max.x = r.max.x;
  w->ContentRegionRect.Max.x = r.max.x;
  ImGui::SetCursorScreenPos({r.min.x, top_});
  ImGui::BeginGroup();
}

PlaceScope::~PlaceScope() {
  if (!active_) return;
  ImGui::EndGroup();
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  ctx_->memory().set_temporary(height_key(id_), std::max(0.0f, ImGui::GetItemRectMax().y - ImGui::GetItemRectMin().y));
  // 2. Nothing of the parent's layout moved.
  w->DC.CursorPos = {cursor_[0], cursor_[1]};
  w->DC.CursorMaxPos = {max_[0], max_[1]};
  w->DC.CurrLineSize.y = line_height_;
  w->DC.PrevLineSize.y = prev_line_height_;
  w->WorkRect.Max.x = work_max_x_;
  w->ContentRegionRect.Max.x = content_max_x_;
}

}  // namespace vt::app_ui::panels::properties::detail
