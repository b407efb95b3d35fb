/*
 * Keeps pictures as OpenGL textures and records their sizes in sizes_, which also says which ids
 * exist. The calls that take a picture check it, and the id if there is one, before they touch
 * OpenGL, so a refused call leaves texture and record as they were. The constructor and the
 * destructor call OpenGL too, so the context must be current at both ends of the store's life.
 */
#include "shell/gpu/gl_textures.h"

#include <epoxy/gl.h>
#include <fmt/format.h>

#include "shell/gpu_limits.h"

namespace vt::shell::gpu {
namespace {

// Gives the texture new storage. The filters and wrapping belong to the name, so those set by
// create() outlast a replace().
void upload(GLuint name, const ui::Image& image) {
  glBindTexture(GL_TEXTURE_2D, name);
  // The unpack settings belong to the context and other code may have changed them; these say that
  // rows follow each other without gaps.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(image.width), GLsizei(image.height), 0, GL_RGBA,
               GL_UNSIGNED_BYTE, image.rgba.data());
}

}  // namespace

GlTextures::GlTextures() {
  GLint side = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &side);
  // The canvas may use textures as large as the processor allows; OpenGL 3.3 promises 1024.
  max_side_ = gpu_limits::request_adapter_texture_size(1024, side > 0 ? std::uint32_t(side) : 0);
}

GlTextures::~GlTextures() {
  for (const auto& [id, size] : sizes_) {
    const GLuint name = GLuint(id);
    glDeleteTextures(1, &name);
  }
}

std::expected<ui::TextureId, std::string> GlTextures::create(const ui::Image& image, ui::Alpha) {
  if (auto ok = ui::check_image(image, max_side_); !ok) return std::unexpected(ok.error());
  GLuint name = 0;
  glGenTextures(1, &name);
  // OpenGL never generates the name 0, so it still being there means that the call failed.
  if (name == 0) return std::unexpected(std::string("the graphics driver gave no texture"));
  upload(name, image);
  // These act on the bound texture, which upload() has left bound.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  sizes_[name] = {image.width, image.height};
  return ui::TextureId{name};
}

std::expected<void, std::string> GlTextures::replace(ui::TextureId id, const ui::Image& image) {
  auto it = sizes_.find(id);
  if (it == sizes_.end()) return std::unexpected(fmt::format("no texture {}", id));
  if (auto ok = ui::check_image(image, max_side_); !ok) return ok;
  upload(GLuint(id), image);
  // Later patches are checked against this size, so it must follow the new storage.
  it->second = {image.width, image.height};
  return {};
}

std::expected<void, std::string> GlTextures::update_rect(ui::TextureId id, std::uint32_t x, std::uint32_t y,
                                                         const ui::Image& patch) {
  auto it = sizes_.find(id);
  if (it == sizes_.end()) return std::unexpected(fmt::format("no texture {}", id));
  if (auto ok = ui::check_patch(it->second.width, it->second.height, x, y, patch); !ok) return ok;
  glBindTexture(GL_TEXTURE_2D, GLuint(id));
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glTexSubImage2D(GL_TEXTURE_2D, 0, GLint(x), GLint(y), GLsizei(patch.width), GLsizei(patch.height), GL_RGBA,
                  GL_UNSIGNED_BYTE, patch.rgba.data());
  return {};
}

void GlTextures::destroy(ui::TextureId id) {
  // An id not in the record is ignored, so a texture made elsewhere in the same context isn't
  // deleted through this store.
  if (sizes_.erase(id) == 0) return;
  const GLuint name = GLuint(id);
  glDeleteTextures(1, &name);
}

}  // namespace vt::shell::gpu
