/*
 * Sorts placed bytes by kind and passes them to the reader for that kind, with the bitmap decoders
 * taking whatever no test claims. Each call classifies the bytes afresh, so a caller need not keep
 * a type beside them. A reader that yields nothing turns into an empty optional here. Decoded
 * bitmaps go through `premultiply_to_bgra` on their way out, while SVG pixels arrive premultiplied
 * and only swap bytes. The last two functions forward to the PDF layer and box code.
 */
#include "render/decode.h"

#include <cmath>

#include "images/eps.h"
#include "images/images.h"
#include "images/svg.h"
#include "render/pdf_layers.h"
#include "render/pdf_raster.h"

namespace vt::render {
namespace {

// Keeps the double inside the target type before the cast, which is undefined for values out of
// range: 0.4 gives 1, 612.5 gives 613, and huge values stop at 4294967295.
std::uint32_t rounded_side(double v) {
  if (!(v >= 1)) return 1;  // NaN too
  return v >= 4294967295.0 ? 4294967295u : static_cast<std::uint32_t>(std::round(v));
}

}  // namespace

void premultiply_to_bgra(std::span<std::uint8_t> px) {
  // A tail shorter than four bytes is left as it is.
  for (std::size_t i = 0; i + 3 < px.size(); i += 4) {
    const unsigned a = px[i + 3];
    const unsigned r = px[i], g = px[i + 1], b = px[i + 2];
    if (a == 255) {
      px[i] = static_cast<std::uint8_t>(b);
      px[i + 2] = static_cast<std::uint8_t>(r);
      continue;
    }
    // Rounded as Cairo premultiplies: (c × a + 128 + ((c × a + 128) >> 8)) >> 8.
    auto mul = [a](unsigned c) {
      // With c = 200 and a = 128, t is 25728 and the result (25728 + 100) >> 8 = 100; with a = 0
      // every channel becomes 0.
      const unsigned t = c * a + 128;
      return static_cast<std::uint8_t>((t + (t >> 8)) >> 8);
    };
    px[i] = mul(b);
    px[i + 1] = mul(g);
    px[i + 2] = mul(r);
  }
}

std::string_view image_mime(ByteView bytes) { return images::mime(bytes); }

std::optional<std::pair<std::uint32_t, std::uint32_t>> image_size(ByteView bytes) {
  if (images::eps::is_eps(bytes)) {
    const auto s = images::eps::eps_pixel_size(bytes);
    if (!s) return std::nullopt;
    return std::pair{s->width, s->height};
  }
  if (images::is_pdf(bytes)) {
    const auto s = pdf_page_size(bytes, 0);
    if (!s) return std::nullopt;
    return std::pair{rounded_side(s->first), rounded_side(s->second)};
  }
  if (images::is_svg(bytes)) {
    const auto s = images::svg_natural_size(bytes);
    if (!s) return std::nullopt;
    return std::pair{rounded_side(s->width), rounded_side(s->height)};
  }
  const auto s = images::pixel_size(bytes);
  if (!s) return std::nullopt;
  return std::pair{s->width, s->height};
}

std::optional<std::pair<double, double>> natural_size(ByteView bytes, std::uint32_t page) {
  if (images::is_pdf(bytes)) {
    const auto s = pdf_page_size(bytes, page);
    if (!s) return std::nullopt;
    // The floor keeps a degenerate page from giving a zero side to a caller that divides by it.
    return std::pair{std::max(s->first, 0.001), std::max(s->second, 0.001)};
  }
  const auto s = images::natural_size(bytes);
  if (!s) return std::nullopt;
  return std::pair{s->width, s->height};
}

std::optional<PremulImage> decode_pixmap_page(ByteView bytes, std::uint32_t page) {
  if (images::eps::is_eps(bytes)) {
    const auto proxy = images::eps::eps_proxy(bytes);
    // A proxy that is itself EPS is refused, so the call below recurses one level at most.
    if (!proxy || images::eps::is_eps(proxy->bytes)) return std::nullopt;
    return decode_pixmap_page(proxy->bytes, 0);
  }
  if (images::is_pdf(bytes)) return render_pdf_page(bytes, page, kVectorPageLimit);
  if (images::is_svg(bytes)) {
    auto svg = images::render_svg(bytes, kVectorPageLimit);
    if (!svg || svg->width == 0 || svg->height == 0 || svg->width > kMaxPixmapSide || svg->height > kMaxPixmapSide)
      return std::nullopt;
    PremulImage out{svg->width, svg->height, std::move(svg->rgba), true};
    // Premultiplied already: only the byte order changes.
    for (std::size_t i = 0; i + 3 < out.rgba.size(); i += 4) std::swap(out.rgba[i], out.rgba[i + 2]);
    return out;
  }
  auto rgba = images::decode_rgba(bytes);
  // The byte count is compared in `size_t`, where width × height × 4 does not wrap at 32 bits, so
  // the pixmap's sides match its buffer.
  if (!rgba || rgba->width == 0 || rgba->height == 0 || rgba->width > kMaxPixmapSide ||
      rgba->height > kMaxPixmapSide || rgba->pixels.size() != std::size_t{rgba->width} * rgba->height * 4)
    return std::nullopt;
  PremulImage out{rgba->width, rgba->height, std::move(rgba->pixels), true};
  premultiply_to_bgra(out.rgba);
  return out;
}

base::Shared<std::vector<std::uint8_t>> placed_pdf_source(const doc::Asset& asset,
                                                          const std::vector<std::string>& hidden) {
  return placed_pdf_bytes(asset.bytes, hidden);
}

std::optional<std::array<double, 4>> placed_pdf_shown(const doc::Asset& asset) { return shown_box(asset); }

}  // namespace vt::render
