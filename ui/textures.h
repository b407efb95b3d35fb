#pragma once
// Textures the interface draws: created from an image, replaced whole, patched in part. The GPU
// layer implements the store for the window; `FakeTextures` keeps the pixels in memory for
// headless runs and tests. Both refuse the same input with the same texts (`check_image`,
// `check_patch`), and neither changes a texture when it refuses.

#include <cstdint>
#include <expected>
#include <map>
#include <string>

#include "ui/toolkit.h"

namespace vt::ui {

/// 0 is no texture.
using TextureId = std::uint64_t;

/// How the texture's pixels are stored: premultiplied by alpha (drawn with premultiplied blending)
/// or straight.
enum class Alpha : std::uint8_t { premultiplied, straight };

class TextureStore {
 public:
  virtual ~TextureStore() = default;
  [[nodiscard]] virtual std::expected<TextureId, std::string> create(const Image& image, Alpha alpha) = 0;
  /// A new image of any size in place of the old.
  virtual std::expected<void, std::string> replace(TextureId id, const Image& image) = 0;
  /// `patch` written at (`x`, `y`); it must lie inside the texture.
  virtual std::expected<void, std::string> update_rect(TextureId id, std::uint32_t x, std::uint32_t y,
                                                       const Image& patch) = 0;
  virtual void destroy(TextureId id) = 0;
  /// The largest width or height the store takes.
  [[nodiscard]] virtual std::uint32_t max_side() const = 0;
};

/// Why `image` cannot be a texture of a store whose sides are at most `max_side`, or nothing.
[[nodiscard]] std::expected<void, std::string> check_image(const Image& image, std::uint32_t max_side);
/// Why `patch` at (`x`, `y`) cannot be written into a texture of `width` × `height`, or nothing.
[[nodiscard]] std::expected<void, std::string> check_patch(std::uint32_t width, std::uint32_t height,
                                                           std::uint32_t x, std::uint32_t y, const Image& patch);

class FakeTextures final : public TextureStore {
 public:
  explicit FakeTextures(std::uint32_t max_side = 8192) : max_side_(max_side) {}

  [[nodiscard]] std::expected<TextureId, std::string> create(const Image& image, Alpha alpha) override;
  std::expected<void, std::string> replace(TextureId id, const Image& image) override;
  std::expected<void, std::string> update_rect(TextureId id, std::uint32_t x, std::uint32_t y,
                                               const Image& patch) override;
  void destroy(TextureId id) override { textures_.erase(id); }
  [[nodiscard]] std::uint32_t max_side() const override { return max_side_; }

  /// The texture's pixels, or null for an unknown id.
  [[nodiscard]] const Image* image(TextureId id) const;
  [[nodiscard]] std::size_t count() const noexcept { return textures_.size(); }
  /// Bytes written by create, replace and update_rect together: what an upload would cost.
  [[nodiscard]] std::uint64_t bytes_uploaded() const noexcept { return uploaded_; }

 private:
  struct Texture {
    Image image;
    Alpha alpha = Alpha::premultiplied;
  };
  std::map<TextureId, Texture> textures_;
  TextureId next_ = 1;
  std::uint32_t max_side_;
  std::uint64_t uploaded_ = 0;
};

}  // namespace vt::ui
