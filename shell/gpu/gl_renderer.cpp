/*
 * Draws ImGui draw data into a window, directly or through a framebuffer object that is then
 * blitted, and reads the main window's last such frame back as a picture. create() starts ImGui's
 * OpenGL backend and installs three hooks through which the toolkit reaches the functions here;
 * the destructor takes them out again. draw() first runs the pending offscreen jobs, then renders
 * the frame, then copies it to the window if it went through an object.
 */
#include "shell/gpu/gl_renderer.h"

#include <epoxy/gl.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>

#include <cstring>

#include "ui/offscreen.h"

namespace vt::shell::gpu {

// The source colours already carry their alpha, so their factor is one. White at alpha 0.5 is
// stored as 0.5 and gives 0.5 over black; multiplied by alpha again it would give 0.25.
void premultiplied_blending() {
  glEnable(GL_BLEND);
  glBlendEquation(GL_FUNC_ADD);
  glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

namespace {

// The reset after the quad turns blending back on.
void unblended_drawing() { glDisable(GL_BLEND); }

// The framebuffer object kept pictures are drawn through, each job's texture attached in turn.
GLuint g_offscreen = 0;

// Draws one kept picture into its texture. The framebuffer binding is put back at the end, but the
// viewport and the clear colour stay changed, so later drawing sets its own, as draw() does.
void render_offscreen(const ui::offscreen::Job& job) {
  // Written as a negated comparison so that a NaN scale is refused too; the sizes are divided by
  // it below.
  if (job.width == 0 || job.height == 0 || !(job.pixels_per_point > 0.0f)) return;
  GLint before = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &before);
  if (!g_offscreen) glGenFramebuffers(1, &g_offscreen);
  glBindFramebuffer(GL_FRAMEBUFFER, g_offscreen);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, GLuint(job.texture), 0);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
    const GLsizei h = GLsizei(job.height);
    glViewport(0, 0, GLsizei(job.width), h);
    glEnable(GL_SCISSOR_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    // The toolkit's scissor counts rows from the bottom; so do these.
    for (const ui::offscreen::PixelRect& r : job.clears) {
      // In a picture 100 rows high, a rectangle from row 10 to row 30 starts at 100 - 30 = 70 from
      // the bottom and is 20 high.
      glScissor(r.x0, h - r.y1, r.x1 - r.x0, r.y1 - r.y0);
      glClear(GL_COLOR_BUFFER_BIT);
    }
    glDisable(GL_SCISSOR_TEST);
    ImDrawList* list = job.list.get();
    ImDrawData data;
    data.Valid = true;
    data.CmdLists = &list;
    data.CmdListsCount = 1;
    data.TotalVtxCount = list->VtxBuffer.Size;
    data.TotalIdxCount = list->IdxBuffer.Size;
    data.DisplayPos = ImVec2(job.origin.x, job.origin.y);
    // The display size is in points and the scale turns it back into pixels: 300 pixels at 1.5 per
    // point are 200 points.
    data.DisplaySize = ImVec2(float(job.width) / job.pixels_per_point, float(job.height) / job.pixels_per_point);
    data.FramebufferScale = ImVec2(job.pixels_per_point, job.pixels_per_point);
    ImGui_ImplOpenGL3_RenderDrawData(&data);
  }
  // Detached even when the job was skipped as incomplete, so the shared framebuffer doesn't hold
  // on to a texture its owner may delete.
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, GLuint(before));
}

}  // namespace

std::expected<std::unique_ptr<GlRenderer>, std::string> GlRenderer::create(GlContext& context) {
  context.make_current();
  if (!ImGui_ImplOpenGL3_Init("#version 330 core")) {
    return std::unexpected(std::string("the interface renderer could not start on this OpenGL"));
  }
  if (!ImGui_ImplOpenGL3_CreateDeviceObjects()) {
    ImGui_ImplOpenGL3_Shutdown();
    return std::unexpected(std::string("the interface renderer's shaders did not build"));
  }
  // The hooks go in last, when nothing can fail any more: only the destructor of a finished
  // renderer takes them out.
  ui::set_premultiplied_blend_hook(premultiplied_blending);
  ui::set_unblended_hook(unblended_drawing);
  ui::offscreen::set_hook(render_offscreen);
  return std::unique_ptr<GlRenderer>(new GlRenderer(context));
}

// The context is made current for the deletes here and also for textures_, whose destructor runs
// after this body and deletes its own textures.
GlRenderer::~GlRenderer() {
  context_.make_current();
  ui::set_premultiplied_blend_hook(nullptr);
  ui::set_unblended_hook(nullptr);
  ui::offscreen::set_hook(nullptr);
  if (g_offscreen) glDeleteFramebuffers(1, &g_offscreen);
  g_offscreen = 0;
  release(main_);
  for (auto& [window, target] : others_) release(target);
  ImGui_ImplOpenGL3_Shutdown();
}

void GlRenderer::upload_fonts() {
  context_.make_current();
  // Creating alone would leave the old atlas texture allocated with nothing to name it.
  ImGui_ImplOpenGL3_DestroyFontsTexture();
  ImGui_ImplOpenGL3_CreateFontsTexture();
}

void GlRenderer::release(Target& t) {
  if (t.framebuffer) glDeleteFramebuffers(1, &t.framebuffer);
  if (t.colour) glDeleteTextures(1, &t.colour);
  // Zeroed names make a second release do nothing and let resize() start afresh.
  t = {};
}

void GlRenderer::forget(SDL_Window* target) {
  const auto at = others_.find(target);
  if (at == others_.end()) return;
  context_.make_current();
  release(at->second);
  others_.erase(at);
}

void GlRenderer::resize(Target& t, std::uint32_t width, std::uint32_t height) {
  // The same size keeps the storage. Any other size reallocates it under the same names and loses
  // the old picture, which draw() then clears and draws anew.
  if (t.framebuffer && width == t.width && height == t.height) return;
  if (!t.framebuffer) glGenFramebuffers(1, &t.framebuffer);
  if (!t.colour) glGenTextures(1, &t.colour);
  glBindTexture(GL_TEXTURE_2D, t.colour);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(width), GLsizei(height), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.colour, 0);
  t.width = width;
  t.height = height;
}

void GlRenderer::draw(const ImDrawData* data, ui::Premul clear, std::uint32_t width, std::uint32_t height,
                      SDL_Window* target, bool keep) {
  context_.make_current_on(target);
  // Kept pictures first: the frame's draw data shows them.
  ui::offscreen::run_pending();
  // A texture with a zero side can't complete a framebuffer, so each side is at least 1.
  width = std::max<std::uint32_t>(width, 1);
  height = std::max<std::uint32_t>(height, 1);
  const bool through = target != nullptr || keep;
  // A frame for another window leaves the flag alone. A main frame drawn directly clears it, since
  // main_ may then still hold an older picture that capture() must not give out.
  if (!target) kept_ = keep;
  Target* t = nullptr;
  if (through) {
    // The first frame for a window adds an empty Target here, which resize() then fills.
    t = target ? &others_[target] : &main_;
    resize(*t, width, height);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, t ? t->framebuffer : 0);
  glViewport(0, 0, GLsizei(width), GLsizei(height));
  glClearColor(clear.r / 255.0f, clear.g / 255.0f, clear.b / 255.0f, clear.a / 255.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  if (data) ImGui_ImplOpenGL3_RenderDrawData(const_cast<ImDrawData*>(data));
  if (!t) return;
  // Source and destination have the same size, so the blit copies pixel for pixel and the filter
  // changes nothing.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, t->framebuffer);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glBlitFramebuffer(0, 0, GLint(width), GLint(height), 0, 0, GLint(width), GLint(height), GL_COLOR_BUFFER_BIT,
                    GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

ui::Image GlRenderer::capture() const {
  context_.make_current();
  ui::Image image;
  if (!main_.framebuffer || !kept_) return image;
  const std::uint32_t width = main_.width;
  const std::uint32_t height = main_.height;
  image.width = width;
  image.height = height;
  const std::size_t row = std::size_t(width) * 4;
  std::vector<std::uint8_t> bottom_up(row * height);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, main_.framebuffer);
  // The buffer holds rows without gaps; a row length left set by other code would put them
  // elsewhere.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glReadPixels(0, 0, GLsizei(width), GLsizei(height), GL_RGBA, GL_UNSIGNED_BYTE, bottom_up.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  image.rgba.resize(bottom_up.size());
  for (std::uint32_t y = 0; y < height; ++y) {
    // OpenGL reads from the bottom row up. With a height of 3, row 0 of the picture comes from row
    // 2 of the buffer.
    std::memcpy(&image.rgba[y * row], &bottom_up[(height - 1 - y) * row], row);
  }
  // The window shows no alpha: a capture is as opaque as what the user sees.
  for (std::size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = 255;
  return image;
}

}  // namespace vt::shell::gpu
