#include "ui/scroll_area.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <string>

#include "ui/response.h"

namespace vt::ui {
namespace {

MemoryId key_of(std::string_view id) { return MemoryId::of("scroll_area").with(MemoryId::of(id).value); }

}  // namespace

const float* ScrollArea::remembered(Context& ctx, std::string_view id) {
  return ctx.memory().temporary<float>(key_of(id));
}

ScrollArea::ScrollArea(Context& ctx, std::string_view id, float width, float max_height, float min_height)
    : ctx_(&ctx), key_(key_of(id)) {
  max_height = std::max(max_height, 1.0f);
  min_height = std::clamp(min_height, 0.0f, max_height);
  const float* content = ctx.memory().temporary<float>(key_);
  // At least a point: a child of no height would take all the room left in its window.
  height_ = std::max(1.0f, std::clamp(content ? *content : max_height, min_height, max_height));
  if (!in_pass(ctx)) return;
  const std::string name(id);
  // EndChild is due whatever BeginChild answers.
  (void)ImGui::BeginChild(name.c_str(), {width, height_}, false, ImGuiWindowFlags_None);
  begun_ = true;
}

ScrollArea::~ScrollArea() {
  if (!begun_) return;
  const ImGuiWindow* w = ImGui::GetCurrentWindow();
  const float content = std::max(0.0f, w->DC.CursorMaxPos.y - w->DC.CursorStartPos.y);
  ImGui::EndChild();
  float& kept = ctx_->memory().temporary_or(key_, -1.0f);
  if (kept != content) {
    kept = content;
    ctx_->request_repaint();
  }
}

}  // namespace vt::ui
