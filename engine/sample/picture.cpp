// The sample's dusk picture. The arithmetic is 32-bit float throughout and is compiled without
// contraction into fused multiply-adds, so the pixels depend only on the sine of the C library.

#include <algorithm>
#include <cmath>
#include <string>

#include "doc/graphic.h"
#include "doc/item.h"
#include "engine/sample/sample.h"
#include "geom/shapes.h"
#include "render/renderer.h"

namespace vt::engine::sample {

namespace {

// Channels are nominally 0 to 1, but the glow in `dusk_pixels` can push a sum above 1, so a value
// is only bounded once it reaches `channel_byte`.
struct Rgb {
  float r, g, b;
};

constexpr Rgb k_sun{1.0f, 0.86f, 0.55f};
constexpr Rgb k_front_ridge{0.10f, 0.06f, 0.14f};
constexpr Rgb k_middle_ridge{0.20f, 0.10f, 0.22f};
constexpr Rgb k_back_ridge{0.32f, 0.16f, 0.30f};

// Clamps before the cast, because converting a float outside the byte's range is undefined. The
// cast truncates rather than rounds: 0.5 gives 127.5 and is stored as 127.
std::uint8_t channel_byte(float c) { return static_cast<std::uint8_t>(std::min(std::max(c, 0.0f), 1.0f) * 255.0f); }

}  // namespace

// Returns rows from top to bottom, four bytes (red, green, blue, alpha) per pixel; a zero width or
// height skips the loops and gives an empty vector. `p` shifts the sky colours and the ridge
// waves, so two phases give two different pictures.
std::vector<std::uint8_t> dusk_pixels(std::uint32_t width, std::uint32_t height, float p) {
  const auto w = static_cast<float>(width);
  const auto h = static_cast<float>(height);
  // 1.
  const float sun_x = 0.68f * w;
  const float sun_y = 0.42f * h;
  // Radius and reach both follow the height alone, which keeps the sun round at any aspect ratio.
  // For 1400 by 1812 the centre is near (952, 761) and the radius near 290.
  const float radius = 0.16f * h;
  const float reach = 0.5f * h;
  constexpr float k_horizon = 0.62f;
  // 2.
  const Rgb top{0.2f * p + 0.1f, 0.12f, 0.1f * p + 0.32f};
  const Rgb horizon{0.95f, 0.2f * p + 0.45f, 0.3f};
  // The leading `std::size_t{4}` makes the whole product `size_t`; two 32-bit factors multiplied
  // first could wrap.
  std::vector<std::uint8_t> out(std::size_t{4} * width * height);
  std::size_t at = 0;
  // 3.
  for (std::uint32_t row = 0; row < height; ++row) {
    const auto y = static_cast<float>(row);
    const float v = y / h;
    // Reaches 1 at 62% of the height, so rows below that keep the plain horizon colour.
    const float l = std::min(v / k_horizon, 1.0f);
    const Rgb sky{top.r + (horizon.r - top.r) * l, top.g + (horizon.g - top.g) * l, top.b + (horizon.b - top.b) * l};
    for (std::uint32_t column = 0; column < width; ++column) {
      const auto x = static_cast<float>(column);
      // 4.
      const float dx = x - sun_x;
      const float dy = y - sun_y;
      const float d = std::sqrt(dx * dx + dy * dy);
      const float u = x / w;
      Rgb c = k_sun;
      // Outside the disc the sky gets a glow that falls off with the square of the distance: `g`
      // is 0.5 at the rim, 0.125 halfway through `reach` and 0 beyond it.
      if (!(d < radius)) {
        const float t = std::max(1.0f - (d - radius) / reach, 0.0f);
        const float g = 0.5f * (t * t);
        c = {sky.r + g, sky.g + 0.7f * g, sky.b + 0.3f * g};
      }
      // 5. Nearest ridge first.
      const float a = 0.5f * std::sin(4.0f * p + 13.0f * u);
      // `v` grows downwards and the ridges overlap, so a low pixel can pass several tests; testing
      // the front one first lets it hide those behind. A ridge also replaces the sun's colour.
      if (v > 0.84f + 0.04f * (std::sin(11.0f * u + 2.0f) + a))
        c = k_front_ridge;
      else if (v > 0.72f + 0.07f * (std::sin(8.0f * u + 1.0f) + a))
        c = k_middle_ridge;
      else if (v > 0.62f + 0.05f * (std::sin(5.0f * u) + a))
        c = k_back_ridge;
      // 6.
      out[at++] = channel_byte(c.r);
      out[at++] = channel_byte(c.g);
      out[at++] = channel_byte(c.b);
      out[at++] = 255;
    }
  }
  return out;
}

doc::AssetId image(doc::Document& d, std::string_view name, std::uint32_t width, std::uint32_t height, float phase) {
  doc::Asset asset;
  asset.id = doc::AssetId{d.alloc()};
  // 7. Opaque, so undoing premultiplied alpha changes nothing.
  render::Rendered picture;
  picture.width = width;
  picture.height = height;
  picture.pixels = dusk_pixels(width, height, phase);
  asset.name = std::string(name);
  asset.mime = "image/png";
  asset.pixels = std::array<std::uint32_t, 2>{width, height};
  asset.bytes = base::Shared<doc::Bytes>(picture.to_png());
  return d.add_asset(std::move(asset));
}

// Takes the larger ratio so that the picture covers the frame, then centres it. For the cover,
// 630/1400 = 0.45 beats 810/1812 = 0.447; the picture becomes 630 by 815.4 and `ty` is -9 - 2.7 =
// -11.7. Width and height must not be zero.
geom::Affine fill_fit(const geom::Rect& frame, double width, double height) {
  const double w = frame.x1 - frame.x0;
  const double h = frame.y1 - frame.y0;
  // 1.
  const double s = std::fmax(w / width, h / height);
  // 2.
  const double tx = frame.x0 + (w - width * s) / 2.0;
  const double ty = frame.y0 + (h - height * s) / 2.0;
  // 3.
  return geom::Affine{s, 0.0, 0.0, s, tx, ty};
}

// `width` and `height` must be the asset's own pixel size, since the transform is computed from
// them and not from the asset.
std::expected<doc::ItemId, doc::DocError> graphic_frame(doc::Document& d, std::size_t spread, const geom::Rect& frame,
                                                        doc::AssetId asset, std::uint32_t width, std::uint32_t height) {
  doc::Item item = doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::rectangle,
                                   geom::shapes::rectangle(frame));
  item.object_style = "[Basic Graphics Frame]";
  doc::Graphic graphic;
  graphic.asset = asset;
  graphic.size = {static_cast<double>(width), static_cast<double>(height)};
  graphic.xf = fill_fit(frame, width, height);
  // The fit the transform above computes, so that resizing the frame keeps filling it.
  graphic.auto_fit = doc::Fitting::fill_proportionally;
  // Matches the halved slack in `fill_fit`.
  graphic.fit_align = doc::center_ref;
  item.content.kind = std::move(graphic);
  return d.insert_item(doc::SpreadRef::doc_spread(spread), std::move(item));
}

}  // namespace vt::engine::sample
