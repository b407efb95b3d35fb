#include "app-ui/kit/widgets/textures.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include <fmt/format.h>

namespace vt::app_ui::widgets {

ui::Image fit_texture(ui::Image image, std::uint32_t max_side) {
  // 1.
  const std::uint64_t max = std::max<std::uint32_t>(max_side, 1);
  const std::uint64_t w = image.width, h = image.height;
  // 2. An empty or malformed image is the store's to refuse, with its own text.
  if ((w <= max && h <= max) || w == 0 || h == 0 || image.rgba.size() != w * h * 4) return image;
  // 3. The scale max / longer side taken as an exact ratio: in floating point 4000 × (2048 / 4000)
  // can land just under 2048 and floor to 2047. Products stay below 2^64 (both factors below 2^32),
  // as does h × j below.
  const std::uint64_t longer = std::max(w, h);
  const std::uint64_t nw = std::clamp<std::uint64_t>(w * max / longer, 1, max);
  const std::uint64_t nh = std::clamp<std::uint64_t>(h * max / longer, 1, max);
  // 4.
  ui::Image out;
  out.width = static_cast<std::uint32_t>(nw);
  out.height = static_cast<std::uint32_t>(nh);
  out.rgba.resize(nw * nh * 4);
  for (std::uint64_t j = 0; j < nh; ++j) {
    const std::uint64_t sy = std::min(h - 1, h * j / nh);
    const std::uint8_t* src = &image.rgba[sy * w * 4];
    std::uint8_t* dst = &out.rgba[j * nw * 4];
    for (std::uint64_t i = 0; i < nw; ++i) {
      const std::uint64_t sx = std::min(w - 1, w * i / nw);
      std::memcpy(dst + i * 4, src + sx * 4, 4);
    }
  }
  return out;
}

std::expected<ui::TextureId, std::string> load_texture(ui::TextureStore& store, std::string_view name,
                                                       ui::Image image, ui::Alpha alpha) {
  auto made = store.create(fit_texture(std::move(image), store.max_side()), alpha);
  if (!made) return std::unexpected(fmt::format("{}: {}", name, made.error()));
  return *made;
}

}  // namespace vt::app_ui::widgets
