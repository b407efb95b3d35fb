#include "shell/gpu/gl_renderer.h"

#include <epoxy/gl.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>

#include <cstring>

namespace vt::shell::gpu {

void premultiplied_blending() {
  glEnable(GL_BLEND);
  glBlendEquation(GL_FUNC_ADD);
  glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

std::expected<std::unique_ptr<GlRenderer>, std::string> GlRenderer::create(GlContext& context) {
  context.make_current();
  if (!ImGui_ImplOpenGL3_Init("#version 330 core")) {
    return std::unexpected(std::string("the interface renderer could not start on this OpenGL"));
  }
  if (!ImGui_ImplOpenGL3_CreateDeviceObjects()) {
    ImGui_ImplOpenGL3_Shutdown();
    return std::unexpected(std::string("the interface renderer's shaders did not build"));
  }
  ui::set_premultiplied_blend_hook(premultiplied_blending);
  return std::unique_ptr<GlRenderer>(new GlRenderer(context));
}

GlRenderer::~GlRenderer() {
  context_.make_current();
  ui::set_premultiplied_blend_hook(nullptr);
  if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
  if (colour_) glDeleteTextures(1, &colour_);
  ImGui_ImplOpenGL3_Shutdown();
}

void GlRenderer::upload_fonts() {
  context_.make_current();
  ImGui_ImplOpenGL3_DestroyFontsTexture();
  ImGui_ImplOpenGL3_CreateFontsTexture();
}

void GlRenderer::resize(std::uint32_t width, std::uint32_t height) {
  if (framebuffer_ && width == width_ && height == height_) return;
  if (!framebuffer_) glGenFramebuffers(1, &framebuffer_);
  if (!colour_) glGenTextures(1, &colour_);
  glBindTexture(GL_TEXTURE_2D, colour_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(width), GLsizei(height), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour_, 0);
  width_ = width;
  height_ = height;
}

void GlRenderer::draw(const ImDrawData* data, ui::Premul clear, std::uint32_t width, std::uint32_t height,
                      SDL_Window* target) {
  context_.make_current_on(target);
  width = std::max<std::uint32_t>(width, 1);
  height = std::max<std::uint32_t>(height, 1);
  resize(width, height);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glViewport(0, 0, GLsizei(width), GLsizei(height));
  glClearColor(clear.r / 255.0f, clear.g / 255.0f, clear.b / 255.0f, clear.a / 255.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  if (data) ImGui_ImplOpenGL3_RenderDrawData(const_cast<ImDrawData*>(data));
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glBlitFramebuffer(0, 0, GLint(width), GLint(height), 0, 0, GLint(width), GLint(height), GL_COLOR_BUFFER_BIT,
                    GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

ui::Image GlRenderer::capture() const {
  context_.make_current();
  ui::Image image;
  if (!framebuffer_) return image;
  image.width = width_;
  image.height = height_;
  const std::size_t row = std::size_t(width_) * 4;
  std::vector<std::uint8_t> bottom_up(row * height_);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glReadPixels(0, 0, GLsizei(width_), GLsizei(height_), GL_RGBA, GL_UNSIGNED_BYTE, bottom_up.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  image.rgba.resize(bottom_up.size());
  for (std::uint32_t y = 0; y < height_; ++y) {
    std::memcpy(&image.rgba[y * row], &bottom_up[(height_ - 1 - y) * row], row);
  }
  // The window shows no alpha: a capture is as opaque as what the user sees.
  for (std::size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = 255;
  return image;
}

}  // namespace vt::shell::gpu
