#include "engine/image_seams.h"

#include <algorithm>
#include <utility>

#include "images/eps.h"
#include "images/images.h"
#include "render/decode.h"

namespace vt::engine {
namespace {

/// Premultiplied B, G, R, A (or R, G, B, A) made straight R, G, B, A in place.
void straighten(Pixmap& px) {
  for (std::size_t i = 0; i + 3 < px.pixels.size(); i += 4) {
    std::uint8_t* p = &px.pixels[i];
    if (px.bgra) std::swap(p[0], p[2]);
    if (const unsigned a = p[3]; a != 0 && a != 255)
      for (std::size_t c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>(std::min(255u, (p[c] * 255u + a / 2) / a));
  }
  px.bgra = false;
}

std::optional<Pixmap> decode(std::span<const std::uint8_t> bytes, std::uint32_t page, std::uint32_t max_side) {
  // Pages of vector files are rendered, at a bounded size, by the renderer.
  if (images::is_pdf(bytes) || images::is_svg(bytes) || images::eps::is_eps(bytes)) {
    auto drawn = render::decode_pixmap_page(bytes, page);
    if (!drawn) return std::nullopt;
    Pixmap px{drawn->width, drawn->height, std::move(drawn->rgba), drawn->bgra, drawn->width, drawn->height, 1};
    if (max_side == 0) straighten(px);
    return px;
  }
  if (page != 0) return std::nullopt;
  if (max_side == 0) {
    // Whole and straight as the decoder gives it: no pass over the pixels, and a faint pixel keeps
    // the colour a round trip through premultiplied alpha would lose.
    auto whole = images::decode_rgba(bytes);
    if (!whole) return std::nullopt;
    return Pixmap{whole->width, whole->height, std::move(whole->pixels), false, whole->width, whole->height, 1};
  }
  auto sampled = images::decode_rgba_sampled(bytes, max_side);
  if (!sampled) return std::nullopt;
  Pixmap px{sampled->image.width, sampled->image.height, std::move(sampled->image.pixels), false,
            sampled->full.width,  sampled->full.height,  sampled->step};
  // The tracer reads premultiplied pixels, as the renderer gives them.
  for (std::size_t i = 0; i + 3 < px.pixels.size(); i += 4)
    for (std::size_t c = 0; c < 3; ++c)
      px.pixels[i + c] = static_cast<std::uint8_t>((px.pixels[i + c] * px.pixels[i + 3] + 127) / 255);
  return px;
}

}  // namespace

void fill_image_seams(Seams& seams) { seams.decode_pixmap = decode; }

}  // namespace vt::engine
