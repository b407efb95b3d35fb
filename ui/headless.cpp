/*
 * Owns one ImGui context and runs its frames without a renderer. Each method that works on the
 * context makes it current first and leaves it so, while construction puts back the context that
 * was current before. A frame opened by `new_frame` is closed by either `render` or `discard`.
 */
#include "ui/headless.h"

#include <imgui.h>

#include <cstring>

#include "ui/under_modal.h"

namespace vt::ui {

HeadlessContext::HeadlessContext(Vec2 display_size) {
  ImGuiContext* previous = ImGui::GetCurrentContext();
  context_ = ImGui::CreateContext();
  ImGui::SetCurrentContext(context_);
  ImGuiIO& io = ImGui::GetIO();
  // The interface state is ours to keep: no imgui.ini or log file beside the program.
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  // Large draw lists split their commands by vertex offset, as the GL renderer supports.
  io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
  // The pointer shape is the program's (`Context::set_cursor_icon`): widgets never change it.
  io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
  io.DisplaySize = {display_size.x, display_size.y};
  io.Fonts->AddFontDefault();
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  // The pixels are not used here: asking for them builds the font atlas, which must exist before
  // the first frame.
  io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  ImGui::SetCurrentContext(previous ? previous : context_);
}

HeadlessContext::~HeadlessContext() {
  // Another context that is current stays so; only our own is cleared, before it is destroyed.
  if (ImGui::GetCurrentContext() == context_) ImGui::SetCurrentContext(nullptr);
  ImGui::DestroyContext(context_);
}

void HeadlessContext::make_current() const { ImGui::SetCurrentContext(context_); }

void HeadlessContext::set_display(Vec2 size_points, float framebuffer_scale) {
  make_current();
  ImGuiIO& io = ImGui::GetIO();
  // A negative or NaN size fails the comparison and becomes 0.
  io.DisplaySize = {size_points.x > 0.0f ? size_points.x : 0.0f, size_points.y > 0.0f ? size_points.y : 0.0f};
  io.DisplayFramebufferScale = {framebuffer_scale, framebuffer_scale};
}

Image HeadlessContext::atlas() const {
  make_current();
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  Image image;
  image.width = static_cast<std::uint32_t>(w);
  image.height = static_cast<std::uint32_t>(h);
  // Four bytes a pixel, copied because the atlas keeps ownership of its buffer: 512 by 64 gives
  // 131072 bytes.
  image.rgba.assign(pixels, pixels + std::size_t(w) * std::size_t(h) * 4);
  return image;
}

ImFont& HeadlessContext::font() const {
  make_current();
  return *ImGui::GetIO().Fonts->Fonts[0];
}

void HeadlessContext::new_frame(float delta_seconds) {
  make_current();
  // ImGui expects time to advance between frames, so a zero, negative or NaN step becomes a
  // sixtieth of a second.
  ImGui::GetIO().DeltaTime = delta_seconds > 0.0f ? delta_seconds : 1.0f / 60.0f;
  ImGui::NewFrame();
}

ImDrawData* HeadlessContext::render() {
  make_current();
  ImGui::EndFrame();
  // Made once the frame has ended but before its draw data is built, then applied to that data.
  // The returned data belongs to the context and holds until its next frame.
  under_modal::Cut cut;
  ImGui::Render();
  ImDrawData* data = ImGui::GetDrawData();
  if (data) cut.apply(*data);
  return data;
}

void HeadlessContext::discard() {
  make_current();
  ImGui::EndFrame();
}

}  // namespace vt::ui
