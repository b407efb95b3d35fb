#pragma once
// A texture of the interface's store owned by its holder (the canvas picture, the separations
// preview's spreads): destroyed with it, moved with it. Defined with the canvas picture.

#include <cstdint>

#include "ui/textures.h"

namespace vt::app_ui::canvas::render {

class Texture {
 public:
  Texture(ui::TextureStore& store, ui::TextureId id, std::uint32_t width, std::uint32_t height)
      : store_(&store), id_(id), width_(width), height_(height) {}
  ~Texture();
  Texture(Texture&& other) noexcept;
  Texture& operator=(Texture&& other) noexcept;
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  [[nodiscard]] ui::TextureId id() const noexcept { return id_; }
  [[nodiscard]] ui::TextureStore& store() const noexcept { return *store_; }
  [[nodiscard]] std::uint32_t width() const noexcept { return width_; }
  [[nodiscard]] std::uint32_t height() const noexcept { return height_; }
  void resized(std::uint32_t width, std::uint32_t height) noexcept { width_ = width, height_ = height; }

 private:
  ui::TextureStore* store_ = nullptr;
  ui::TextureId id_ = 0;
  std::uint32_t width_ = 0, height_ = 0;
};

}  // namespace vt::app_ui::canvas::render
