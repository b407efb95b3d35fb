#pragma once
// Images into interface textures. Every texture the interface makes from an image (the canvas
// picture, the separations preview, the content ghost, the panels' previews) goes through
// `load_texture`, so that none is larger than the store's largest side: a larger image is first
// reduced by `fit_texture`.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "ui/textures.h"
#include "ui/toolkit.h"

namespace vt::app_ui::widgets {

/// The image unchanged when both sides are at most `max_side` (below 1 counts as 1), else a
/// nearest-neighbour copy scaled by max_side / longer side, each side floored and held to 1 ..
/// max_side. Pixels are copied unchanged. An image whose bytes do not match its size is returned
/// as it is, for the store to refuse.
[[nodiscard]] ui::Image fit_texture(ui::Image image, std::uint32_t max_side);

/// A texture made from `image` reduced to the store's largest side. `name` only names the texture
/// in the refusal's text ("{name}: {reason}").
[[nodiscard]] std::expected<ui::TextureId, std::string> load_texture(ui::TextureStore& store, std::string_view name,
                                                                     ui::Image image, ui::Alpha alpha);

}  // namespace vt::app_ui::widgets
