/*
 * Recognises an image by its leading bytes and sends it to the matching codec for its size, its
 * pixels or its ICC profile. read_dimensions(), decode() and icc_profile() each start with
 * guess_format() and give nothing for a format they do not serve. The PNG and GIF sizes and the
 * TIFF pixels are worked out here, along with helpers for checked sizes, allocation, row picking
 * and conversion to 8-bit RGBA. TIFF takes a direct road through its raw samples where it can and
 * falls back on the decoder's RGBA conversion. No state is kept between calls.
 */
#include "images/codec.h"

#include <cmath>
#include <cstring>
#include <new>
#include <string_view>

#include "images/tiff.h"

namespace vt::images {

// Each product is checked separately: with both sides at 2^32 - 1 and 4 channels the area still
// fits in 64 bits, but the second product does not. The empty result can go straight to
// reserve_pixels(), which refuses it.
std::optional<std::uint64_t> checked_area(std::uint64_t width, std::uint64_t height, std::uint64_t channels) {
  std::uint64_t a = 0, b = 0;
  if (__builtin_mul_overflow(width, height, &a) || __builtin_mul_overflow(a, channels, &b)) return std::nullopt;
  return b;
}

namespace codec {

namespace {

bool starts(Bytes d, std::string_view sig) {
  return d.size() >= sig.size() && std::memcmp(d.data(), sig.data(), sig.size()) == 0;
}

// The caller must have checked that at + 1 is inside the data.
std::uint32_t le16(Bytes d, std::size_t at) { return d[at] | (d[at + 1] << 8); }

}  // namespace

// A signature only selects the codec and does not show that the file is sound; "BM" is just two
// bytes, so the BMP reader has to check the rest.
Format guess_format(Bytes d) {
  if (starts(d, "\x89PNG\r\n\x1a\n")) return Format::png;
  if (starts(d, "\xFF\xD8\xFF")) return Format::jpeg;
  if (starts(d, "GIF87a") || starts(d, "GIF89a")) return Format::gif;
  // RIFF is a container for other kinds of data too, so the form type at byte 8 decides.
  if (d.size() >= 12 && starts(d, "RIFF") && std::memcmp(d.data() + 8, "WEBP", 4) == 0) return Format::webp;
  // The lengths are given because a literal's zero byte would otherwise end the view early. 42
  // (the asterisk) marks classic TIFF and 43 (the plus) BigTIFF, each in both byte orders.
  if (starts(d, std::string_view("II*\0", 4)) || starts(d, std::string_view("MM\0*", 4)) ||
      starts(d, std::string_view("II+\0", 4)) || starts(d, std::string_view("MM\0+", 4)))
    return Format::tiff;
  if (starts(d, "BM")) return Format::bmp;
  // Formats we recognise only to say that we do not decode them.
  static constexpr std::string_view others[] = {
      "P1", "P2", "P3", "P4", "P5", "P6", "P7", "PF", "Pf",  // portable any-maps
      "DDS ", std::string_view("\0\0\1\0", 4), std::string_view("\0\0\2\0", 4),  // DirectDraw, icons, cursors
      "#?RADIANCE", "#?RGBE", "\x76\x2F\x31\x01", "qoif", "farbfeld", "8BPS",
  };
  for (const auto sig : others)
    if (starts(d, sig)) return Format::other_raster;
  // The file type box begins with its length, so the text to match starts at byte 4.
  if (d.size() >= 12 && std::memcmp(d.data() + 4, "ftypavif", 8) == 0) return Format::other_raster;
  return Format::unknown;
}

std::size_t channels(ColourType t) {
  switch (t) {
    case ColourType::l8: case ColourType::l16: return 1;
    case ColourType::la8: case ColourType::la16: return 2;
    case ColourType::rgb8: case ColourType::rgb16: case ColourType::rgb32f: return 3;
    default: return 4;
  }
}

std::size_t sample_bytes(ColourType t) {
  switch (t) {
    case ColourType::l16: case ColourType::la16: case ColourType::rgb16: case ColourType::rgba16: return 2;
    case ColourType::rgb32f: case ColourType::rgba32f: return 4;
    default: return 1;
  }
}

bool is_grey(ColourType t) {
  return t == ColourType::l8 || t == ColourType::la8 || t == ColourType::l16 || t == ColourType::la16;
}

// Sizes `out` to `bytes` zeroed bytes when it comes in empty. It returns false for an overflowed
// size, one above the limit or a failed allocation. The max_size() test matters because resize()
// would otherwise throw length_error, which is not caught here.
bool reserve_pixels(std::vector<std::uint8_t>& out, std::optional<std::uint64_t> bytes, const Limits& limits) {
  if (!bytes || *bytes > limits.max_alloc || *bytes > out.max_size()) return false;
  try {
    out.resize(static_cast<std::size_t>(*bytes));
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// Copies the chosen columns of source row `y` to each output row that asks for it. It needs
// picks.ys in ascending order, rows delivered in that order, and the returned `next` passed to the
// following call. With ys = {0, 0, 3}, row 0 fills output rows 0 and 1 and returns 2, rows 1 and 2
// change nothing, and row 3 fills output row 2. Samples must be 8-bit, as a pixel is `channels`
// bytes.
std::size_t keep_picked(const std::uint8_t* row, std::uint32_t y, std::size_t channels, const Picks& picks,
                        std::size_t next, std::uint8_t* out) {
  const std::size_t width = picks.xs.size();
  for (; next < picks.ys.size() && picks.ys[next] == y; ++next) {
    std::uint8_t* o = out + next * width * channels;
    for (std::size_t c = 0; c < width; ++c, o += channels)
      std::memcpy(o, row + std::size_t{picks.xs[c]} * channels, channels);
  }
  return next;
}

namespace {

std::uint8_t from16(const std::uint8_t* p) {
  std::uint16_t v;
  // Copied out because `p` may not be aligned for a 16-bit read; the sample is in the machine's
  // byte order.
  std::memcpy(&v, p, 2);
  // Adding half the divisor rounds to nearest: 32768 gives 128 and 65535 gives 255.
  return static_cast<std::uint8_t>((std::uint32_t{v} * 255 + 32767) / 65535);
}

std::uint8_t from_float(const std::uint8_t* p) {
  float f;
  std::memcpy(&f, p, 4);
  if (!(f > 0.0f)) return 0;  // NaN too
  // Values of 1 and above are clamped before the conversion, which could not hold them; 0.5
  // becomes 127.5 and rounds to 128.
  return f >= 1.0f ? 255 : static_cast<std::uint8_t>(std::lround(f * 255.0f));
}

}  // namespace

// Grey is repeated into the three colours and a missing alpha becomes 255. Only `data` and `type`
// change, so `source` still tells what the file held.
Image to_rgba8(Image image) {
  if (image.type == ColourType::rgba8) return image;
  const std::size_t ch = channels(image.type), sb = sample_bytes(image.type);
  // The pixel count comes from the buffer and not from width and height, so the loop cannot read
  // beyond the samples.
  const std::size_t n = image.data.size() / (ch * sb);
  std::vector<std::uint8_t> out(n * 4);
  const std::uint8_t* in = image.data.data();
  auto sample = [&](std::size_t i, std::size_t c) -> std::uint8_t {
    const std::uint8_t* p = in + (i * ch + c) * sb;
    return sb == 1 ? *p : sb == 2 ? from16(p) : from_float(p);
  };
  for (std::size_t i = 0; i < n; ++i) {
    std::uint8_t* o = out.data() + i * 4;
    if (ch <= 2) {
      o[0] = o[1] = o[2] = sample(i, 0);
      o[3] = ch == 2 ? sample(i, 1) : 255;
    } else {
      o[0] = sample(i, 0), o[1] = sample(i, 1), o[2] = sample(i, 2);
      o[3] = ch == 4 ? sample(i, 3) : 255;
    }
  }
  image.data = std::move(out);
  image.type = ColourType::rgba8;
  return image;
}

std::optional<PixelSize> png_size(Bytes d) {
  // 24 bytes hold the 8-byte signature, the length and type of the first chunk, and its two sides
  // at bytes 16 and 20.
  if (d.size() < 24 || std::memcmp(d.data() + 12, "IHDR", 4) != 0) return std::nullopt;
  auto be32 = [&](std::size_t at) {
    return (std::uint32_t{d[at]} << 24) | (std::uint32_t{d[at + 1]} << 16) | (std::uint32_t{d[at + 2]} << 8) | d[at + 3];
  };
  const PixelSize s{be32(16), be32(20)};
  // PNG allows at most 2^31 - 1 on either side.
  if (s.width == 0 || s.height == 0 || s.width > 0x7FFFFFFFu || s.height > 0x7FFFFFFFu) return std::nullopt;
  return s;
}

std::optional<PixelSize> gif_size(Bytes d) {
  // 13 bytes are the 6-byte signature and the 7-byte logical screen descriptor. The size returned
  // is that of the logical screen, which single frames need not fill.
  if (d.size() < 13) return std::nullopt;
  const PixelSize s{le16(d, 6), le16(d, 8)};
  if (s.width == 0 || s.height == 0) return std::nullopt;
  return s;
}

std::optional<PixelSize> read_dimensions(Bytes data, const Limits& limits) {
  switch (guess_format(data)) {
    case Format::png: return png_size(data);
    case Format::jpeg: return jpeg_size(data);
    case Format::gif: return gif_size(data);
    case Format::webp: return webp_size(data);
    case Format::bmp: return bmp_size(data);
    case Format::tiff:
      if (auto t = TiffDecoder::open(data, limits)) return t->dimensions();
      return std::nullopt;
    default: return std::nullopt;
  }
}

// The GIF and BMP decoders are not told the target, so a caller should look at the `type` of the
// returned image.
std::optional<Image> decode(Bytes data, Target target, const Limits& limits) {
  std::optional<Image> image;
  switch (guess_format(data)) {
    case Format::png: image = decode_png(data, target, limits); break;
    case Format::jpeg: image = decode_jpeg(data, target, limits); break;
    case Format::gif: image = decode_gif(data, limits); break;
    case Format::webp: image = decode_webp(data, target, limits); break;
    case Format::tiff: image = decode_tiff(data, target, limits); break;
    case Format::bmp: image = decode_bmp(data, limits); break;
    default: break;
  }
  return image;
}

std::optional<std::vector<std::uint8_t>> icc_profile(Bytes data, const Limits& limits) {
  switch (guess_format(data)) {
    case Format::png: return png_icc(data, limits);
    case Format::jpeg: return jpeg_icc(data, limits);
    case Format::webp: return webp_icc(data);
    case Format::tiff: return tiff_icc(data, limits);
    default: return std::nullopt;
  }
}

namespace {

// 8-bit grey, grey and alpha, RGB or RGBA pixels to RGBA; `out` may overlap `in` as long as it does
// not start after it (pixel i is read before byte 4 i + 3 is written).
void widen_rows(const std::uint8_t* in, std::size_t pixels, std::size_t ch, std::uint8_t* out) {
  for (std::size_t i = 0; i < pixels; ++i, in += ch, out += 4) {
    std::uint8_t px[4];
    if (ch <= 2) px[0] = px[1] = px[2] = in[0], px[3] = ch == 2 ? in[1] : 255;
    else px[0] = in[0], px[1] = in[1], px[2] = in[2], px[3] = ch == 4 ? in[3] : 255;
    std::memcpy(out, px, 4);
  }
}

// Contiguous grey and RGB samples at 8 or 16 bits, straight from the strips: no premultiplied detour,
// and 8-bit ones widened to RGBA inside the output buffer.
std::optional<Image> tiff_samples(const TiffDecoder& t, TiffColour colour, Target target, const Limits& limits) {
  // An empty result is not final: decode_tiff() then tries the decoder's RGBA conversion.
  const bool grey = colour == TiffColour::grey || colour == TiffColour::grey_alpha;
  const bool alpha = colour == TiffColour::grey_alpha || colour == TiffColour::rgba;
  const bool deep = t.bits_per_sample() == 16;
  ColourType type = grey ? (alpha ? ColourType::la8 : ColourType::l8) : (alpha ? ColourType::rgba8 : ColourType::rgb8);
  if (deep) type = grey ? (alpha ? ColourType::la16 : ColourType::l16) : (alpha ? ColourType::rgba16 : ColourType::rgb16);
  if (alpha) {
    // Associated alpha would need dividing out; libtiff's own conversion takes those files.
    const auto extra = t.extra_samples();
    // 2 marks unassociated alpha in TIFF. An unspecified extra sample (0) is turned away like an
    // associated one (1), as is a file that lists none.
    if (!extra || extra->empty() || (*extra)[0] != 2) return std::nullopt;
  }
  const auto [w, h] = t.dimensions();
  const bool widen = target == Target::rgba8 && !deep;
  // Photometric 0 stores white as zero, so the grey has to be inverted. Such files skip the strip
  // road below, which has no step for that.
  const bool white_zero = t.photometric() == 0;
  const std::size_t ch = channels(type), sb = deep ? 2 : 1;
  if (widen && !white_zero) {
    // Strip by strip straight into the output: one pass, no buffer of the whole image's samples.
    Image out{w, h, ColourType::rgba8, type, {}};
    if (!reserve_pixels(out.data, checked_area(w, h, 4), limits)) return std::nullopt;
    const bool read = t.for_each_strip([&](std::uint32_t y, std::uint32_t rows, const std::uint8_t* s) {
      widen_rows(s, std::size_t{rows} * w, ch, out.data.data() + std::size_t{y} * w * 4);
      return true;
    });
    // If a strip fails, the partly filled image is dropped and the samples are read again as a
    // whole below.
    if (read) return out;
  }
  // For widening, the size passed is that of the RGBA result, since the same buffer will hold it;
  // otherwise it is 0.
  auto samples = t.read_samples(widen ? checked_area(w, h, 4).value_or(0) : 0);
  if (!samples) return std::nullopt;
  const auto count = checked_area(w, h, ch);
  // The samples run from `offset` to the end of the buffer and must fill that stretch exactly, or
  // the loops below would misplace pixels.
  if (!count || samples->bytes.size() - samples->offset != *count * sb) return std::nullopt;
  if (white_zero) {  // flip the grey, not the alpha
    // Steps by whole pixels, so `p` lands on the grey sample and passes over any alpha. For 16
    // bits, 0x0102 becomes 0xFEFD.
    for (std::size_t i = 0; i < *count; i += ch) {
      std::uint8_t* p = samples->bytes.data() + samples->offset + i * sb;
      if (deep) {
        std::uint16_t v;
        std::memcpy(&v, p, 2);
        v = static_cast<std::uint16_t>(0xFFFF - v);
        std::memcpy(p, &v, 2);
      } else {
        *p = static_cast<std::uint8_t>(255 - *p);
      }
    }
  }
  Image out{w, h, type, type, std::move(samples->bytes)};
  if (!widen || type == ColourType::rgba8) return out;
  // Pixel i moves from offset + i * ch to 4 i; it is read before anything past it is written.
  const std::size_t n = std::size_t{w} * h;
  // The samples sit at the end of the buffer. Two RGB pixels in 8 bytes start at byte 2: the first
  // is read from 2 to 4 and written to 0 to 3, the second read from 5 to 7 and written to 4 to 7.
  // This needs a buffer of at least n * 4 bytes.
  widen_rows(out.data.data() + (out.data.size() - n * ch), n, ch, out.data.data());
  out.type = ColourType::rgba8;
  return out;
}

}  // namespace

std::optional<Image> decode_tiff(Bytes data, Target target, const Limits& limits) {
  auto t = TiffDecoder::open(data, limits);
  if (!t) return std::nullopt;
  const auto colour = t->colour();
  // The general road shows grey, RGB and palette images; CMYK and the rest have their own roads or
  // none.
  if (!colour || *colour == TiffColour::cmyk || *colour == TiffColour::cmyk_alpha) return std::nullopt;
  // 1 is unsigned integer, so signed and floating-point samples are refused.
  if (t->sample_format() != 1) return std::nullopt;
  const std::uint16_t bits = t->bits_per_sample();
  const std::uint16_t photometric = t->photometric();
  // Photometric 0 to 2 are the two grey orders and RGB, whose samples need no colour conversion.
  // Others, such as palette images, go to read_rgba() below.
  if ((bits == 8 || bits == 16) && photometric <= 2 && *colour != TiffColour::palette)
    if (auto direct = tiff_samples(*t, *colour, target, limits))
      return target == Target::rgba8 ? to_rgba8(std::move(*direct)) : std::move(*direct);
  const bool grey = *colour == TiffColour::grey || *colour == TiffColour::grey_alpha;
  const bool alpha = *colour == TiffColour::grey_alpha || *colour == TiffColour::rgba;
  auto rgba = t->read_rgba();
  if (!rgba) return std::nullopt;
  // The pixels are RGBA on this road whatever the file held, so `source` records its kind, in
  // 8-bit terms even for 16-bit files; a palette image counts as rgb8.
  const ColourType source = grey ? (alpha ? ColourType::la8 : ColourType::l8) : (alpha ? ColourType::rgba8 : ColourType::rgb8);
  return Image{rgba->width, rgba->height, ColourType::rgba8, source, std::move(rgba->pixels)};
}

std::optional<std::vector<std::uint8_t>> tiff_icc(Bytes data, const Limits& limits) {
  auto t = TiffDecoder::open(data, limits);
  if (!t) return std::nullopt;
  return t->icc_profile();
}

}  // namespace codec
}  // namespace vt::images
