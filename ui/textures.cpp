/*
 * Validates texture uploads and carries them out on pixels held in memory. Each write first passes
 * check_image or check_patch, so a stored image has two non-zero sides and four bytes per pixel,
 * which the row copy in update_rect relies on. A refusal returns before the map or the upload
 * counter is touched.
 */
#include "ui/textures.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>

namespace vt::ui {

std::expected<void, std::string> check_image(const Image& image, std::uint32_t max_side) {
  if (image.width == 0 || image.height == 0) {
    return std::unexpected(fmt::format("a texture of {} × {} pixels is empty", image.width, image.height));
  }
  if (image.width > max_side || image.height > max_side) {
    return std::unexpected(fmt::format("a texture of {} × {} pixels is larger than the largest side, {} pixels",
                                       image.width, image.height, max_side));
  }
  // Both sides are at most max_side (a 32-bit value), so the product fits 64 bits.
  const std::uint64_t bytes = std::uint64_t{image.width} * image.height * 4;
  if (image.rgba.size() != bytes) {
    return std::unexpected(fmt::format("an image of {} × {} pixels needs {} bytes of RGBA, not {}", image.width,
                                       image.height, bytes, image.rgba.size()));
  }
  return {};
}

std::expected<void, std::string> check_patch(std::uint32_t width, std::uint32_t height, std::uint32_t x,
                                             std::uint32_t y, const Image& patch) {
  // The longer side as the limit only bounds the patch; the next test decides the fit. For a 4 ×
  // 16 texture, an 8 × 2 patch passes here and fails there.
  if (auto ok = check_image(patch, std::max(width, height)); !ok) return ok;
  // Summed in 64 bits: in 32 bits, x = 4294967295 plus a width of 1 would wrap to 0 and pass.
  if (std::uint64_t{x} + patch.width > width || std::uint64_t{y} + patch.height > height) {
    return std::unexpected(fmt::format("a patch of {} × {} pixels at ({}, {}) reaches past a texture of {} × {}",
                                       patch.width, patch.height, x, y, width, height));
  }
  return {};
}

std::expected<TextureId, std::string> FakeTextures::create(const Image& image, Alpha alpha) {
  if (auto ok = check_image(image, max_side_); !ok) return std::unexpected(ok.error());
  // Taken after the check, so a refused image uses up no id. Ids count up and are not reused after
  // a destroy.
  const TextureId id = next_++;
  textures_.emplace(id, Texture{image, alpha});
  uploaded_ += image.rgba.size();
  return id;
}

std::expected<void, std::string> FakeTextures::replace(TextureId id, const Image& image) {
  auto it = textures_.find(id);
  if (it == textures_.end()) return std::unexpected(fmt::format("no texture {}", id));
  if (auto ok = check_image(image, max_side_); !ok) return ok;
  it->second.image = image;
  uploaded_ += image.rgba.size();
  return {};
}

std::expected<void, std::string> FakeTextures::update_rect(TextureId id, std::uint32_t x, std::uint32_t y,
                                                           const Image& patch) {
  auto it = textures_.find(id);
  if (it == textures_.end()) return std::unexpected(fmt::format("no texture {}", id));
  Image& target = it->second.image;
  if (auto ok = check_patch(target.width, target.height, x, y, patch); !ok) return ok;
  const std::size_t row = std::size_t{patch.width} * 4;
  for (std::uint32_t r = 0; r < patch.height; ++r) {
    // With a target 10 pixels wide and a patch at (2, 3), patch row 1 goes to byte (4 × 10 + 2) ×
    // 4 = 168.
    std::memcpy(&target.rgba[(std::size_t{y + r} * target.width + x) * 4], &patch.rgba[std::size_t{r} * row], row);
  }
  uploaded_ += patch.rgba.size();
  return {};
}

// The pointer survives the creation or destruction of other textures, since map nodes do not move,
// and ends with its own texture.
const Image* FakeTextures::image(TextureId id) const {
  auto it = textures_.find(id);
  return it == textures_.end() ? nullptr : &it->second.image;
}

}  // namespace vt::ui
