#include "engine/image_seams.h"

#include <utility>

#include "images/eps.h"
#include "images/images.h"
#include "render/decode.h"

namespace vt::engine {
namespace {

std::optional<Pixmap> decode(std::span<const std::uint8_t> bytes, std::uint32_t page, std::uint32_t max_side) {
  // Pages of vector files are rendered, at a bounded size, by the renderer.
  if (images::is_pdf(bytes) || images::is_svg(bytes) || images::eps::is_eps(bytes)) {
    auto drawn = render::decode_pixmap_page(bytes, page);
    if (!drawn) return std::nullopt;
    return Pixmap{drawn->width, drawn->height, std::move(drawn->rgba), drawn->bgra, drawn->width, drawn->height, 1};
  }
  if (page != 0) return std::nullopt;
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
