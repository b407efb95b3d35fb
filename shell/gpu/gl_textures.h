#pragma once
// The texture store of the window: GL textures whose names are the toolkit's texture ids. Checks
// as `FakeTextures` does (ui/textures.h); a patch goes up with glTexSubImage2D alone. Only the
// interface thread, with the context current, may call it.

#include <cstdint>
#include <map>

#include "ui/textures.h"

namespace vt::shell::gpu {

class GlTextures final : public ui::TextureStore {
 public:
  GlTextures();
  ~GlTextures() override;
  GlTextures(const GlTextures&) = delete;
  GlTextures& operator=(const GlTextures&) = delete;

  [[nodiscard]] std::expected<ui::TextureId, std::string> create(const ui::Image& image, ui::Alpha alpha) override;
  std::expected<void, std::string> replace(ui::TextureId id, const ui::Image& image) override;
  std::expected<void, std::string> update_rect(ui::TextureId id, std::uint32_t x, std::uint32_t y,
                                               const ui::Image& patch) override;
  void destroy(ui::TextureId id) override;
  [[nodiscard]] std::uint32_t max_side() const override { return max_side_; }

 private:
  struct Size {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
  };
  std::map<ui::TextureId, Size> sizes_;
  std::uint32_t max_side_ = 0;
};

}  // namespace vt::shell::gpu
