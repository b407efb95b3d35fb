// Our own BMP reader: core (OS/2) and Windows headers up to version 5; 1, 4 and 8-bit palettes,
// RLE4 and RLE8, 16 and 32-bit bit fields, 24 and 32-bit RGB; rows bottom-up or top-down. Every
// read is checked against the data; rows that the data does not hold stay transparent.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "images/codec.h"

namespace vt::images::codec {

namespace {

// Reads `n` bytes, at most 4, lowest first: 36 00 00 00 in hex gives 54. It checks no bounds, so
// the caller must have made sure that at + n lies within the data.
std::uint32_t le(Bytes d, std::size_t at, std::size_t n) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < n; ++i) v |= std::uint32_t{d[at + i]} << (8 * i);
  return v;
}

// What the decoder needs from either header family. `height` is held as a positive number with the
// sign moved into `top_down`; `masks` run red, green, blue, alpha; a `colours` of 0 stands for a
// full palette.
struct Header {
  std::uint32_t width = 0, height = 0;
  bool top_down = false;
  std::uint32_t info_size = 0, bpp = 0, compression = 0, colours = 0, offset = 0;
  std::uint32_t masks[4] = {};
  bool has_alpha_mask = false;
};

constexpr std::uint32_t k_rgb = 0, k_rle8 = 1, k_rle4 = 2, k_bitfields = 3, k_alphabitfields = 6;

std::optional<Header> header(Bytes d) {
  // 26 bytes are the 14 of the file header and the 12 of the core header, enough for every read up
  // to the end of the core branch.
  if (d.size() < 26 || d[0] != 'B' || d[1] != 'M') return std::nullopt;
  Header h;
  h.offset = le(d, 10, 4);
  h.info_size = le(d, 14, 4);
  // A core header has unsigned 16-bit sides and neither a compression nor a colour count, so those
  // keep their zeros: uncompressed, full palette.
  if (h.info_size == 12) {
    h.width = le(d, 18, 2);
    h.height = le(d, 20, 2);
    h.bpp = le(d, 24, 2);
  } else if (h.info_size >= 40 && h.info_size <= 124) {
    if (d.size() < 14 + std::size_t{40}) return std::nullopt;
    const auto w = static_cast<std::int32_t>(le(d, 18, 4)), ht = static_cast<std::int32_t>(le(d, 22, 4));
    // A negative height means rows stored top-down: -100 becomes a height of 100 with `top_down`
    // set. INT32_MIN is refused because negating it would overflow.
    if (w <= 0 || ht == 0 || ht == INT32_MIN) return std::nullopt;
    h.width = static_cast<std::uint32_t>(w);
    h.top_down = ht < 0;
    h.height = static_cast<std::uint32_t>(ht < 0 ? -ht : ht);
    h.bpp = le(d, 28, 2);
    h.compression = le(d, 30, 4);
    h.colours = le(d, 46, 4);
    const std::size_t mask_count = h.compression == k_alphabitfields ? 4 : 3;
    if (h.compression == k_bitfields || h.compression == k_alphabitfields) {
      // Version 1 headers keep the masks after the header, later ones inside it.
      const std::size_t at = 14 + (h.info_size >= 52 ? 40 : h.info_size);
      const std::size_t n = h.info_size >= 56 ? 4 : mask_count;
      if (d.size() < at + 4 * n) return std::nullopt;
      for (std::size_t i = 0; i < n; ++i) h.masks[i] = le(d, at + 4 * i, 4);
      h.has_alpha_mask = n == 4 && h.masks[3] != 0;
    } else if (h.info_size >= 56 && d.size() >= 14 + 56) {
      h.masks[3] = le(d, 14 + 52, 4);
    }
  } else {
    return std::nullopt;
  }
  if (h.width == 0 || h.height == 0) return std::nullopt;
  return h;
}

// The bits of one masked field, scaled to 8 bits.
struct Field {
  // For the mask 0x07E0, shift is 5 and bits is 6. A mask of zero or one with gaps ends with bits
  // 0, and get() then returns 0.
  std::uint32_t mask = 0;
  int shift = 0, bits = 0;
  explicit Field(std::uint32_t m) : mask(m) {
    if (m) {
      shift = std::countr_zero(m);
      const std::uint32_t s = m >> shift;
      bits = std::popcount(s);
      // The test for 32 bits comes first because shifting a 32-bit one by 32 places is undefined.
      if (bits < 32 && s != (1u << bits) - 1) bits = 0;  // fields must be contiguous
    }
  }
  [[nodiscard]] std::uint8_t get(std::uint32_t v) const {
    if (bits == 0) return 0;
    const std::uint64_t x = (v & mask) >> shift;
    const std::uint64_t max = (std::uint64_t{1} << bits) - 1;
    // Scales with rounding: 32 in a 6-bit field gives (32 * 255 + 31) / 63 = 130, and the full 63
    // gives 255. The 64-bit type keeps the product from overflowing for wide fields.
    return static_cast<std::uint8_t>((x * 255 + max / 2) / max);
  }
};

}  // namespace

// Looks at the header alone, so it can give a size for a file whose depth or compression
// decode_bmp() refuses.
std::optional<PixelSize> bmp_size(Bytes data) {
  const auto h = header(data);
  if (!h) return std::nullopt;
  return PixelSize{h->width, h->height};
}

// Refuses unsupported pairs of depth and compression first, then reads the palette, allocates the
// picture and fills it either from the RLE stream or row by row. Truncated pixel data still gives
// an image, while a bad header, an empty palette or a pixel offset beyond the data gives none.
std::optional<Image> decode_bmp(Bytes d, const Limits& limits) {
  const auto hh = header(d);
  if (!hh) return std::nullopt;
  const Header& h = *hh;
  const bool palette = h.bpp == 1 || h.bpp == 4 || h.bpp == 8;
  const bool rle = h.compression == k_rle8 || h.compression == k_rle4;
  if (rle && !((h.compression == k_rle8 && h.bpp == 8) || (h.compression == k_rle4 && h.bpp == 4))) return std::nullopt;
  if (!palette && h.bpp != 16 && h.bpp != 24 && h.bpp != 32) return std::nullopt;
  if (h.compression != k_rgb && !rle && h.compression != k_bitfields && h.compression != k_alphabitfields)
    return std::nullopt;
  if ((h.compression == k_bitfields || h.compression == k_alphabitfields) && h.bpp != 16 && h.bpp != 32)
    return std::nullopt;

  // The palette follows the header (and the masks of a version 1 header).
  std::vector<std::array<std::uint8_t, 3>> colours;
  if (palette) {
    const std::size_t entry = h.info_size == 12 ? 3 : 4;
    std::size_t at = 14 + h.info_size;
    if (h.info_size == 40 && h.compression == k_bitfields) at += 12;
    const std::uint32_t most = 1u << h.bpp;
    // The count is limited twice, by what the depth can index and by the entries the data holds: a
    // 4-bit file claiming 300 colours gets at most 16. At least one must remain, since put_index()
    // falls back on the first.
    std::uint32_t n = h.colours == 0 || h.colours > most ? most : h.colours;
    if (at > d.size()) return std::nullopt;
    n = static_cast<std::uint32_t>(std::min<std::size_t>(n, (d.size() - at) / entry));
    if (n == 0) return std::nullopt;
    colours.resize(n);
    // Entries are stored blue, green, red and are turned round here.
    for (std::uint32_t i = 0; i < n; ++i) colours[i] = {d[at + i * entry + 2], d[at + i * entry + 1], d[at + i * entry]};
  }

  Image out;
  out.width = h.width;
  out.height = h.height;
  out.type = out.source = ColourType::rgba8;
  // The buffer comes back zeroed, and alpha 0 is what makes pixels that are never written
  // transparent.
  if (!reserve_pixels(out.data, checked_area(h.width, h.height, 4), limits)) return std::nullopt;
  if (h.offset >= d.size()) return std::nullopt;
  const Bytes bits = d.subspan(h.offset);
  auto put = [&](std::uint64_t x, std::uint64_t row, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    const std::uint64_t y = h.top_down ? row : h.height - 1 - row;
    std::uint8_t* o = out.data.data() + (y * h.width + x) * 4;
    o[0] = r, o[1] = g, o[2] = b, o[3] = a;
  };
  auto put_index = [&](std::uint64_t x, std::uint64_t row, std::uint32_t i) {
    // Indices past the palette show as its first colour.
    const auto& c = colours[i < colours.size() ? i : 0];
    put(x, row, c[0], c[1], c[2], 255);
  };

  if (rle) {
    if (h.top_down) return std::nullopt;
    std::uint64_t x = 0, row = 0;
    std::size_t p = 0;
    // Each step takes a pair of bytes. A non-zero first byte is a run length; a zero makes the
    // second an escape: 0 ends the row, 1 ends the picture, 2 moves the position, and 3 or more
    // announces that many literal pixels.
    while (p + 1 < bits.size() && row < h.height) {
      const std::uint8_t n = bits[p], v = bits[p + 1];
      p += 2;
      if (n > 0) {
        for (std::uint32_t i = 0; i < n && x < h.width; ++i, ++x)
          put_index(x, row, h.bpp == 8 ? v : (i % 2 == 0 ? v >> 4 : v & 15));
        continue;
      }
      if (v == 0) {
        x = 0, ++row;
      } else if (v == 1) {
        break;
      } else if (v == 2) {
        if (p + 1 >= bits.size()) break;
        // The move may leave the image; the width tests in the pixel loops and the height test of
        // the outer loop then stop any write. Skipped pixels stay transparent.
        x += bits[p], row += bits[p + 1];
        p += 2;
      } else {
        // Five RLE4 literals take 3 bytes and, with the padding, advance the position by 4. The
        // advance counts the full run even when the right edge cut the drawing short, so the next
        // pair is still found.
        const std::size_t bytes = h.bpp == 8 ? v : (v + 1u) / 2;
        if (bits.size() - p < bytes) break;
        for (std::uint32_t i = 0; i < v && x < h.width; ++i, ++x) {
          const std::uint8_t b = bits[p + (h.bpp == 8 ? i : i / 2)];
          put_index(x, row, h.bpp == 8 ? b : (i % 2 == 0 ? b >> 4 : b & 15));
        }
        p += (bytes + 1) & ~std::size_t{1};  // runs are padded to a whole 16-bit word
      }
    }
    return out;
  }

  // Rows are padded to four bytes: 5 pixels at 24 bits are 15 bytes, stored as 16.
  const std::uint64_t stride = (std::uint64_t{h.width} * h.bpp + 31) / 32 * 4;
  const bool masked = h.compression == k_bitfields || h.compression == k_alphabitfields;
  std::uint32_t m[4] = {h.masks[0], h.masks[1], h.masks[2], h.masks[3]};
  // Without masks, 16-bit pixels are five bits each of red, green and blue, with the top bit
  // ignored.
  if (!masked && h.bpp == 16) m[0] = 0x7C00, m[1] = 0x03E0, m[2] = 0x001F, m[3] = 0;
  const Field fr(m[0]), fg(m[1]), fb(m[2]), fa(masked ? m[3] : 0);
  const bool alpha = masked && fa.bits > 0;
  for (std::uint64_t row = 0; row < h.height; ++row) {
    const std::uint64_t at = row * stride;
    // Asks for the row's own bytes without the padding, so a file that ends right after its last
    // pixel keeps its last row.
    if (at >= bits.size() || bits.size() - at < (std::uint64_t{h.width} * h.bpp + 7) / 8) break;
    const std::uint8_t* s = bits.data() + at;
    for (std::uint64_t x = 0; x < h.width; ++x) {
      switch (h.bpp) {
        // The leftmost pixel sits in the highest bit, and for 4-bit pixels in the high half.
        case 1: put_index(x, row, (s[x / 8] >> (7 - x % 8)) & 1); break;
        case 4: put_index(x, row, (s[x / 2] >> (x % 2 ? 0 : 4)) & 15); break;
        case 8: put_index(x, row, s[x]); break;
        case 24: put(x, row, s[x * 3 + 2], s[x * 3 + 1], s[x * 3], 255); break;
        case 16:
        case 32: {
          const std::uint32_t v = h.bpp == 16 ? s[x * 2] | (s[x * 2 + 1] << 8)
                                              : s[x * 4] | (s[x * 4 + 1] << 8) | (s[x * 4 + 2] << 16) |
                                                    (std::uint32_t{s[x * 4 + 3]} << 24);
          // Without masks the fourth byte of a 32-bit pixel is not taken as alpha, and the pixel
          // is opaque.
          if (!masked && h.bpp == 32) put(x, row, s[x * 4 + 2], s[x * 4 + 1], s[x * 4], 255);
          else put(x, row, fr.get(v), fg.get(v), fb.get(v), alpha ? fa.get(v) : 255);
          break;
        }
        default: break;
      }
    }
  }
  return out;
}

}  // namespace vt::images::codec
