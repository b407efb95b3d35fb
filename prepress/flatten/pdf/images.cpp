/*
 * Turns one decoded page image into an ImageItem in the page's inks. read_image strips the row
 * padding with packed, then either converts three-component sRGB samples to CMYK or asks PageInks
 * which inks the colour space stands for and selects channels to match. The mask is attached next,
 * and the stored JPEG last, since it depends on both the colour branch and the mask. An image with
 * no ink form comes back with an empty item, with unreadable left false.
 */
#include "prepress/flatten/pdf/images.h"

#include <algorithm>
#include <array>
#include <vector>


namespace vt::prepress::flatten::pdf {

namespace {

std::vector<std::uint8_t> cmyk_of_srgb(const std::vector<std::uint8_t>& rgb, const CmsConversion* simulation) {
  const std::size_t pixels = rgb.size() / 3;
  std::vector<std::uint8_t> out(pixels * 4);
  // A row's worth at a time bounds the floats held.
  constexpr std::size_t chunk = 4096;
  std::vector<float> in, cmyk;
  for (std::size_t start = 0; start < pixels; start += chunk) {
    // 10000 pixels run as chunks of 4096, 4096 and 1808.
    const std::size_t n = std::min(chunk, pixels - start);
    in.resize(n * 3);
    cmyk.assign(n * 4, 0.0f);
    for (std::size_t i = 0; i < n * 3; ++i) in[i] = rgb[start * 3 + i] / 255.0f;
    // Decided per chunk: a missing or failed conversion overwrites the chunk's whole cmyk buffer
    // with the device formulas, so nothing of a failed attempt remains.
    if (!simulation || !simulation->from_srgb(in, cmyk)) {
      for (std::size_t i = 0; i < n; ++i) {
        const auto c = device_cmyk_of_rgb({in[i * 3], in[i * 3 + 1], in[i * 3 + 2]});
        std::copy(c.begin(), c.end(), cmyk.begin() + static_cast<std::ptrdiff_t>(i * 4));
      }
    }
    for (std::size_t i = 0; i < n * 4; ++i) out[start * 4 + i] = to_byte(cmyk[i]);
  }
  return out;
}

}  // namespace

std::vector<std::uint8_t> packed(std::span<const std::uint8_t> samples, std::size_t row, std::size_t stride,
                                 std::size_t rows) {
  std::vector<std::uint8_t> out;
  out.reserve(row * rows);
  for (std::size_t y = 0; y < rows; ++y) {
    const auto at = samples.begin() + static_cast<std::ptrdiff_t>(y * stride);
    out.insert(out.end(), at, at + static_cast<std::ptrdiff_t>(row));
  }
  return out;
}

ImageRead read_image(const ::vt::pdf::read::InkImage& image, const Colour& space, PageInks& inks,
                     const CmsConversion* simulation, OverprintFlags overprint) {
  ImageRead out;
  const std::size_t w = image.width, h = image.height, n = image.components;
  // packed checks no bounds itself and relies on this test. The last row must carry its padding
  // too: two rows at stride 32 need 64 bytes even if a row uses only 30.
  if (image.samples.empty() || w == 0 || h == 0 || n == 0 || image.stride < w * n ||
      image.samples.size() < image.stride * h) {
    out.unreadable = true;
    return out;
  }
  auto samples = packed(image.samples, w * n, image.stride, h);
  ImageItem item;
  bool process = false;
  if (image.converted) {
    if (n != 3) {
      out.unreadable = true;
      return out;
    }
    samples = cmyk_of_srgb(samples, simulation);
    item.space = CmykSpace{};
    out.converted = true;
  } else {
    const auto ink_space = inks.space_inks(space);
    if (!ink_space) return out;
    if (std::holds_alternative<GrayInks>(*ink_space)) {
      if (n != 1) return out;
      item.space = GraySpace{};
    } else if (std::holds_alternative<ProcessInks>(*ink_space)) {
      if (n != 4) return out;
      item.space = CmykSpace{};
      process = true;
    } else {
      const auto& listed = std::get<ListedInks>(*ink_space);
      // n is the component count of the source. After a Keep or Repeat selection a pixel holds one
      // byte for each listed ink instead.
      samples = apply(listed.channels, samples, n);
      item.space = InkList{listed.ids};
    }
  }
  // A mask of another size than the image is ignored, not scaled, and the image stays without
  // alpha.
  if (!image.mask.empty() && image.mask_width == w && image.mask_height == h && image.mask_stride >= w &&
      image.mask.size() >= image.mask_stride * h) {
    auto mask = packed(image.mask, w, image.mask_stride, h);
    if (!std::all_of(mask.begin(), mask.end(), [](std::uint8_t b) { return b == 255; }))
      item.alpha = Bytes(std::move(mask));
  }
  // CMYK is told by process, not by item.space: a converted image also has CmykSpace, but its
  // samples no longer match the stored stream.
  const bool grey = std::holds_alternative<GraySpace>(item.space);
  if (!image.jpeg.empty() && !out.converted && (grey || process) && !item.alpha && image.bits == 8 &&
      image.stream_width == w && image.stream_height == h &&
      (grey ? image.decode_default : image.decode_inverted))
    item.jpeg = Bytes(std::vector<std::uint8_t>(image.jpeg.begin(), image.jpeg.end()));
  item.samples = Bytes(std::move(samples));
  item.width = image.width;
  item.height = image.height;
  item.transform = image.ctm;
  item.overprint = overprint;
  out.item = std::move(item);
  return out;
}

}  // namespace vt::prepress::flatten::pdf
