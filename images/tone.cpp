/*
 * Answers one-bit, grey or nothing for an encoded image by testing for a PSD first and then
 * switching on the guessed format. PSD and PNG fields are read from fixed byte offsets, JPEG and
 * TIFF go through their header readers, and GIF is decoded to RGBA and judged pixel by pixel.
 */
#include "images/tone.h"

#include "images/codec.h"
#include "images/images.h"
#include "images/jpeg.h"

namespace vt::images::tone {

namespace {

// A depth outside the list, such as 12, gives none rather than being rounded to a near one.
std::optional<Tone> by_bits(unsigned bits) {
  if (bits == 1) return Tone::OneBit;
  if (bits == 2 || bits == 4 || bits == 8 || bits == 16) return Tone::Grey;
  return std::nullopt;
}

// Fully transparent pixels are left out of the colour test, and partly transparent ones refuse the
// image. Opaque levels 0, 128 and 255 give Grey, but adding one transparent pixel gives none,
// while 0 and 255 stay OneBit with or without transparency. With no visible pixel, two_levels
// keeps its initial true and the answer is OneBit.
std::optional<Tone> gif_tone(Bytes data) {
  const auto image = codec::decode(data, codec::Target::rgba8);
  if (!image) return std::nullopt;
  bool transparent = false, two_levels = true;
  for (std::size_t i = 0; i + 3 < image->data.size(); i += 4) {
    const std::uint8_t* p = image->data.data() + i;
    if (p[3] == 0) {
      transparent = true;
      continue;
    }
    if (p[3] != 255 || p[0] != p[1] || p[1] != p[2]) return std::nullopt;
    two_levels = two_levels && (p[0] == 0 || p[0] == 255);
  }
  if (two_levels) return Tone::OneBit;
  if (!transparent) return Tone::Grey;
  return std::nullopt;
}

}  // namespace

std::optional<Tone> tone(Bytes data) {
  if (is_psd(data)) {
    // Byte 25 is the last one read, hence the size test before the indexing. The channel count at
    // 12 is big-endian and must be 1, so grey with an extra channel is refused.
    if (data.size() <= 25 || ((data[12] << 8) | data[13]) != 1) return std::nullopt;
    const unsigned mode = (data[24] << 8) | data[25];
    if (mode == 0) return Tone::OneBit;
    if (mode == 1) return Tone::Grey;
    return std::nullopt;
  }
  switch (codec::guess_format(data)) {
    case codec::Format::png: {
      // IHDR: bit depth at 24, colour type at 25 (0 is grey without alpha).
      if (data.size() <= 25 || !codec::png_size(data) || data[25] != 0) return std::nullopt;
      return data[24] == 1 ? Tone::OneBit : Tone::Grey;
    }
    case codec::Format::jpeg: {
      const auto header = jpeg::read_header(data);
      if (!header || header->space != jpeg::Space::grey) return std::nullopt;
      return Tone::Grey;  // baseline and progressive JPEG are 8-bit
    }
    case codec::Format::tiff: {
      const auto t = tiff_decoder(data);
      if (!t || t->colour() != TiffColour::grey || t->samples_per_pixel() != 1) return std::nullopt;
      return by_bits(t->bits_per_sample());
    }
    case codec::Format::gif: return gif_tone(data);
    default: return std::nullopt;  // WebP has no grey type; BMP's low depths are all palettes
  }
}

}  // namespace vt::images::tone
