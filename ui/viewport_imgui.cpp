/*
 * Runs a separate ImGui context inside another's frame: begin remembers the current context and
 * switches to this one, end renders and switches back, so each begin needs its end before the next
 * begin.
 */
#include "ui/viewport_imgui.h"

#include <imgui.h>

namespace vt::ui {

ViewportImGui::ViewportImGui(ImGuiContext* main, std::function<void(std::string)> on_copy) {
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(main);
  ImFontAtlas* atlas = ImGui::GetIO().Fonts;
  // A copy, because GetStyle refers to the current context's style and the current context changes
  // below.
  const ImGuiStyle style = ImGui::GetStyle();
  const ImGuiBackendFlags backend = ImGui::GetIO().BackendFlags;
  const ImGuiConfigFlags config = ImGui::GetIO().ConfigFlags;
  context_ = ImGui::CreateContext(atlas);
  // CreateContext leaves an already current context in place, so the new one is selected
  // explicitly.
  ImGui::SetCurrentContext(context_);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  // The main context's renderer draws this context's lists: the same back-end abilities hold.
  io.BackendFlags = backend;
  io.ConfigFlags = config;
  ImGui::GetStyle() = style;
  feeder_.install(io, std::move(on_copy));
  ImGui::SetCurrentContext(previous);
}

ViewportImGui::~ViewportImGui() {
  if (ImGui::GetCurrentContext() == context_) ImGui::SetCurrentContext(previous_);
  ImGui::DestroyContext(context_);
}

void ViewportImGui::begin(Vec2 size, float pixels_per_point, std::span<const InputEvent> events,
                          float delta_seconds) {
  previous_ = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(context_);
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = {size.x > 0.0f ? size.x : 0.0f, size.y > 0.0f ? size.y : 0.0f};
  io.DisplayFramebufferScale = {pixels_per_point, pixels_per_point};
  // ImGui needs a positive step, so zero or less becomes a sixtieth of a second.
  io.DeltaTime = delta_seconds > 0.0f ? delta_seconds : 1.0f / 60.0f;
  feeder_.feed(io, events);
  ImGui::NewFrame();
}

ImDrawData* ViewportImGui::end() {
  ImGui::SetCurrentContext(context_);
  ImGui::Render();
  // Fetched before the switch back, since GetDrawData answers for the current context.
  ImDrawData* data = ImGui::GetDrawData();
  ImGui::SetCurrentContext(previous_);
  return data;
}

}  // namespace vt::ui
