/*
 * Turns the bytes of an image file into RGBA pixels, either whole or thinned to a grid of picked
 * pixels. decode_rgba tries the special roads in turn and leaves the rest to the general codec;
 * the first road that accepts the data decides the result, so their order matters. CMYK pixels,
 * and pixels of the general codec that come with an ICC profile, pass through
 * colour::to_display_rgba. decode_rgba_sampled first tries readers that deliver just the picked
 * pixels, then falls back to decode_rgba and picks from its result.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "images/colour.h"
#include "images/eps.h"
#include "images/images.h"
#include "images/jpeg.h"
#include "images/psd.h"

namespace vt::images {

namespace {

constexpr std::uint16_t k_photometric = 262, k_short = 3, k_ink_set = 332;

// Copied with memcpy because p may be unaligned for a 16-bit read; the value is taken in the
// host's byte order.
std::uint16_t u16_at(const std::uint8_t* p) {
  std::uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

// Adding half the divisor rounds to nearest: 128 gives 0, 129 gives 1 and 65535 gives 255. For
// 16-bit input the product stays well inside 32 bits.
std::uint8_t from16(std::uint32_t v) { return static_cast<std::uint8_t>((v * 255 + 32767) / 65535); }

}  // namespace

RgbaImage decode_to_rgba8(codec::Image image) {
  auto wide = codec::to_rgba8(std::move(image));
  return RgbaImage{wide.width, wide.height, std::move(wide.data)};
}

std::optional<std::vector<std::uint8_t>> embedded_icc(Bytes data, const codec::Limits& limits) {
  return codec::icc_profile(data, limits);
}

// An empty result means that this road does not apply, and decode_rgba goes on to the next one.
std::optional<RgbaImage> decode_palette_tiff(Bytes data, const codec::Limits& limits) {
  const auto info = palette_tiff(data, limits);
  if (!info) return std::nullopt;
  // A reader of its own would rewrite this entry to have the indices delivered as grey; libtiff hands out
  // packed indices as they are, so only the entry's presence is kept as a condition.
  if (!first_ifd_entry(data, k_photometric, k_short, 1)) return std::nullopt;
  const auto t = tiff_decoder(data, limits);
  if (!t) return std::nullopt;
  const auto samples = t->read_samples();
  // The unpacking below works with info->bits, so the decoded samples must have that same depth.
  if (!samples || samples->bits != info->bits) return std::nullopt;
  const auto [w, h] = info->size;
  const unsigned b = info->bits;
  // Rows are padded to whole bytes: 5 pixels of 4 bits are 20 bits, so (20 + 7) / 8 = 3 bytes. The
  // 64-bit width keeps the product from wrapping.
  const std::uint64_t row = (std::uint64_t{w} * b + 7) / 8;
  // Dividing the buffer size avoids an overflowing row * h, and the test for zero has to come
  // before the division.
  if (row == 0 || samples->bytes.size() / row < h) return std::nullopt;
  RgbaImage out{w, h, {}};
  if (!codec::reserve_pixels(out.pixels, checked_area(w, h, 4), limits)) return std::nullopt;
  const unsigned per_byte = 8 / b, mask = (1u << b) - 1;
  std::uint8_t* o = out.pixels.data();
  for (std::uint32_t y = 0; y < h; ++y) {
    const std::uint8_t* r = samples->bytes.data() + y * row;
    for (std::uint32_t x = 0; x < w; ++x, o += 4) {
      // The leftmost pixel sits in the highest bits. With b = 2 and x = 1 the shift is 2 * (4 - 1
      // - 1) = 4, which selects bits 4 and 5.
      const unsigned shift = b * (per_byte - 1 - x % per_byte);
      const auto& c = info->palette[(r[x / per_byte] >> shift) & mask];
      o[0] = c[0], o[1] = c[1], o[2] = c[2], o[3] = 255;
    }
  }
  return out;
}

std::optional<CmykRaster> decode_cmyk_tiff(Bytes data, const codec::Limits& limits) {
  const auto t = tiff_decoder(data, limits);
  if (!t) return std::nullopt;
  const auto colour = t->colour();
  const std::uint16_t bits = t->bits_per_sample();
  if ((colour != TiffColour::cmyk && colour != TiffColour::cmyk_alpha) || (bits != 8 && bits != 16)) return std::nullopt;
  // A file without the tag is accepted; a stated ink set other than 1 (CMYK in TIFF) is not.
  if (const auto ink = t->tag_u16(k_ink_set); ink && *ink != 1) return std::nullopt;
  const bool alpha = colour == TiffColour::cmyk_alpha;
  if (alpha) {
    const auto extra = t->extra_samples();
    // TIFF uses 2 for unassociated alpha. Colours already multiplied by alpha would need other
    // handling, so they are refused here.
    if (!extra || extra->empty() || (*extra)[0] != 2) return std::nullopt;
  }
  if (t->sample_format() != 1) return std::nullopt;
  auto samples = t->read_samples();
  if (!samples) return std::nullopt;
  const auto [w, h] = t->dimensions();
  const std::size_t ch = alpha ? 5 : 4;
  const auto count = checked_area(w, h, ch);
  const std::size_t sb = bits / 8;
  // The loops below index the buffer without further tests and rely on this exact size: samples in
  // all, times bytes per sample.
  if (!count || samples->bytes.size() != *count * sb) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  if (sb == 1) {
    bytes = std::move(samples->bytes);
  } else {
    bytes.resize(*count);
    for (std::size_t i = 0; i < *count; ++i) bytes[i] = from16(u16_at(samples->bytes.data() + 2 * i));
    samples->bytes = {};
  }
  CmykRaster out{{}, std::nullopt, w, h};
  if (!alpha) {
    out.cmyk = std::move(bytes);
    return out;
  }
  // With alpha, count was computed with five channels, so this division is exact and n is the
  // number of pixels.
  const std::size_t n = *count / 5;
  out.cmyk.resize(n * 4);
  std::vector<std::uint8_t> a(n);
  bool opaque = true;
  for (std::size_t i = 0; i < n; ++i) {
    std::memcpy(out.cmyk.data() + i * 4, bytes.data() + i * 5, 4);
    a[i] = bytes[i * 5 + 4];
    // One alpha value below 255 clears the flag for good. A fully opaque image therefore leaves
    // without an alpha plane, just like a file that has none.
    opaque = opaque && a[i] == 255;
  }
  if (!opaque) out.alpha = std::move(a);
  return out;
}

std::optional<RgbaImage> decode_rgba(Bytes data, const codec::Limits& limits) {
  if (is_psd(data)) return psd::decode(data, limits);
  if (auto palette = decode_palette_tiff(data, limits)) return palette;
  if (eps::is_eps(data)) {
    // The proxy is a TIFF preview or a PNG: both come back through the raster road.
    const auto proxy = eps::eps_proxy(data);
    // A proxy that is itself EPS is refused, which limits the recursion below to one level.
    if (!proxy || eps::is_eps(proxy->bytes)) return std::nullopt;
    return decode_rgba(proxy->bytes, limits);
  }
  if (auto jpeg = jpeg::decode_cmyk(data, limits)) {
    // Only jpeg->first is moved away below, so this reference to the profile stays valid for the
    // call.
    const auto& icc = jpeg->second;
    return colour::to_display_rgba(std::move(jpeg->first), icc ? std::optional(std::span<const std::uint8_t>(*icc)) : std::nullopt,
                                   colour::DisplayColour::active());
  }
  if (auto cmyk = decode_cmyk_tiff(data, limits)) {
    const auto icc = embedded_icc(data, limits);
    return colour::to_display_rgba(std::move(*cmyk), icc ? std::optional(std::span<const std::uint8_t>(*icc)) : std::nullopt,
                                   colour::DisplayColour::active());
  }
  auto image = codec::decode(data, codec::Target::rgba8, limits);
  if (!image) return std::nullopt;
  // Must be read before the move on the next line. The RGBA pixels no longer tell whether the
  // source was grey, and that decides how the profile is applied.
  const bool grey = codec::is_grey(image->source);
  RgbaImage rgba = decode_to_rgba8(std::move(*image));
  const auto icc = embedded_icc(data, limits);
  if (!icc) return rgba;
  const std::span<const std::uint8_t> bytes(*icc);
  if (grey) return colour::to_display_rgba(colour::Grey{std::move(rgba)}, bytes, colour::DisplayColour::active());
  return colour::to_display_rgba(colour::Rgb{std::move(rgba)}, bytes, colour::DisplayColour::active());
}

// The step is the number of source pixels per cell and is held at 1 or more, so a small image is
// not enlarged. For 1000 × 751 and max_side 400 the step is 2.5, giving 400 columns and, rounded
// up, 301 rows.
SampleGrid sample_grid(PixelSize full, std::uint32_t max_side) {
  SampleGrid g;
  if (max_side > 0) g.step = std::max(std::max(full.width, full.height) / double(max_side), 1.0);
  g.cols = static_cast<std::uint32_t>(std::ceil(full.width / g.step));
  g.rows = static_cast<std::uint32_t>(std::ceil(full.height / g.step));
  return g;
}

namespace {

/// The sampled pixel of each cell, in an image scaled down by `denom` (rounded up).
codec::Picks picks_of(PixelSize full, const SampleGrid& g, unsigned denom) {
  // Finds the source pixel of cell i, then its place in the reduced image. With step 2.5, i = 3
  // and denom 2, 7.5 becomes pixel 7 and then 3. Both results are held to the last valid index,
  // and side must not be 0, since side - 1 would wrap.
  const auto at = [&](std::uint32_t i, std::uint32_t side) {
    const auto x = std::min(static_cast<std::uint32_t>(std::floor(std::min(g.step * i, 65535.0))), side - 1);
    return std::min(x / denom, (side + denom - 1) / denom - 1);
  };
  codec::Picks p;
  p.xs.resize(g.cols);
  p.ys.resize(g.rows);
  for (std::uint32_t c = 0; c < g.cols; ++c) p.xs[c] = at(c, full.width);
  for (std::uint32_t r = 0; r < g.rows; ++r) p.ys[r] = at(r, full.height);
  return p;
}

std::optional<RgbaImage> managed(RgbaImage rgba, bool grey, const std::optional<std::vector<std::uint8_t>>& icc) {
  if (!icc) return rgba;
  const std::span<const std::uint8_t> bytes(*icc);
  if (grey) return colour::to_display_rgba(colour::Grey{std::move(rgba)}, bytes, colour::DisplayColour::active());
  return colour::to_display_rgba(colour::Rgb{std::move(rgba)}, bytes, colour::DisplayColour::active());
}

// None sends the caller to the full decode; it does not by itself mean that the file is broken.
std::optional<RgbaImage> picked_rgba(Bytes data, PixelSize full, const SampleGrid& g, const codec::Limits& limits) {
  const codec::Format format = codec::guess_format(data);
  if (format == codec::Format::jpeg) {
    const auto h = jpeg::read_header(data, limits);
    if (!h || (h->space != jpeg::Space::grey && h->space != jpeg::Space::rgb && h->space != jpeg::Space::ycbcr))
      return std::nullopt;
    // Picks the largest reduction of 8, 4, 2 or 1 that does not exceed the step: a step of 5 gives
    // 4. Reducing further would leave fewer pixels than the grid has cells.
    unsigned denom = 8;
    while (denom > g.step) denom /= 2;
    auto d = jpeg::picked(data, jpeg::Output::rgba, denom, picks_of(full, g, denom), limits);
    if (!d || d->channels != 4) return std::nullopt;
    return managed(RgbaImage{g.cols, g.rows, std::move(d->pixels)}, h->space == jpeg::Space::grey, d->icc);
  }
  if (format == codec::Format::png) {
    // The PNG is read at full scale, so the picks are plain source coordinates with a denom of 1.
    auto image = codec::decode_png_picked(data, picks_of(full, g, 1), limits);
    if (!image) return std::nullopt;
    const bool grey = codec::is_grey(image->source);
    return managed(RgbaImage{g.cols, g.rows, std::move(image->data)}, grey, embedded_icc(data, limits));
  }
  return std::nullopt;
}

}  // namespace

std::optional<SampledRgba> decode_rgba_sampled(Bytes data, std::uint32_t max_side, const codec::Limits& limits) {
  // What the reduced roads can't take (CMYK JPEG, interlaced PNG, other formats) is decoded whole.
  if (const auto full = codec::read_dimensions(data, limits); full && full->width > 0 && full->height > 0) {
    const SampleGrid g = sample_grid(*full, max_side);
    if (auto image = picked_rgba(data, *full, g, limits)) return SampledRgba{std::move(*image), *full, g.step};
  }
  auto whole = decode_rgba(data, limits);
  if (!whole || whole->width == 0 || whole->height == 0) return std::nullopt;
  // Taken from the decoded image, because the header size may have been unreadable; for EPS this
  // is the size of the proxy picture.
  const PixelSize full{whole->width, whole->height};
  const SampleGrid g = sample_grid(full, max_side);
  const codec::Picks p = picks_of(full, g, 1);
  SampledRgba out{RgbaImage{g.cols, g.rows, {}}, full, g.step};
  if (!codec::reserve_pixels(out.image.pixels, checked_area(g.cols, g.rows, 4), limits)) return std::nullopt;
  // Index of the next picked row to fill. keep_picked takes it and returns it updated, and the
  // loop ends early once it reaches the number of picked rows.
  std::size_t next = 0;
  for (std::uint32_t y = 0; y < full.height && next < p.ys.size(); ++y)
    next = codec::keep_picked(whole->pixels.data() + std::size_t{y} * full.width * 4, y, 4, p, next, out.image.pixels.data());
  return out;
}

}  // namespace vt::images
