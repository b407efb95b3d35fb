/*
 * Turns the flattened composite of a Photoshop file into RGBA for display, without decoding any
 * layer's pixels. `decode` checks the fixed header, steps over three length-prefixed sections with
 * `section`, and reads what follows as one plane per channel. ImageData hands out each plane's
 * rows, raw or unpacked, and `fill` weaves them into four-byte pixels; its `holds` must pass
 * before the pixel buffers are allocated. The resources section supplies the colour profile and
 * the layer section tells whether an extra channel is alpha. CMYK goes to the colour code as inks,
 * while the other modes are converted in place first.
 */
#include "images/psd.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string_view>

#include "color/lab.h"
#include "images/colour.h"

namespace vt::images::psd {

namespace {

// Big-endian read: 01 02 gives 258. The caller must have checked that `width` bytes, at most 8,
// lie at `at`.
std::uint64_t be(Bytes d, std::size_t at, unsigned width) {
  std::uint64_t v = 0;
  for (unsigned i = 0; i < width; ++i) v = (v << 8) | d[at + i];
  return v;
}

// `at` must not exceed the size, or the unsigned subtraction would wrap; a tag cut off by the end
// simply does not match.
bool tag_at(Bytes d, std::size_t at, std::string_view tag) {
  return d.size() - at >= tag.size() && std::memcmp(d.data() + at, tag.data(), tag.size()) == 0;
}

/// A length-prefixed section at `pos`: its bytes, with `pos` moved past it; none when it runs
/// past the data.
std::optional<Bytes> section(Bytes d, std::size_t& pos, unsigned width) {
  // `pos` must already lie within the data. Lengths are compared with what is left, not added to
  // `pos`, so a huge 64-bit length cannot wrap round.
  if (d.size() - pos < width) return std::nullopt;
  const std::uint64_t len = be(d, pos, width);
  pos += width;
  if (len > d.size() - pos) return std::nullopt;
  const Bytes out = d.subspan(pos, static_cast<std::size_t>(len));
  pos += static_cast<std::size_t>(len);
  return out;
}

std::uint8_t clamp_round(double v) { return static_cast<std::uint8_t>(std::clamp(std::round(v), 0.0, 255.0)); }

// Tests the key of a tagged block whose length field takes 8 bytes instead of 4 in a PSB. A wrong
// width would put every later block out of step.
bool long_length_key(Bytes d, std::size_t at) {
  static constexpr std::array<std::string_view, 13> keys{"LMsk", "Lr16", "Lr32", "Layr", "Mt16", "Mt32", "Mtrn",
                                                         "Alph", "FMsk", "lnk2", "FEid", "FXid", "PxSD"};
  return std::ranges::any_of(keys, [&](std::string_view k) { return tag_at(d, at, k); });
}

}  // namespace

// Stored 1 and 8 both read as grayscale. Unlisted numbers give none, so `decode` meets no mode it
// cannot convert.
std::optional<Mode> Mode::parse(std::uint16_t stored) {
  switch (stored) {
    case 0: return Mode{bitmap};
    case 1:
    case 8: return Mode{grayscale};
    case 2: return Mode{indexed};
    case 3: return Mode{rgb};
    case 4: return Mode{cmyk};
    case 9: return Mode{lab};
    default: return std::nullopt;
  }
}

unsigned Mode::colour_channels() const {
  switch (kind) {
    case rgb:
    case lab: return 3;
    case cmyk: return 4;
    default: return 1;
  }
}

bool header_in_range(Mode mode, std::uint16_t bits, std::uint16_t channels, std::uint32_t width, std::uint32_t height,
                     std::uint32_t side_limit) {
  if (channels < 1 || channels > 56) return false;
  if (width < 1 || height < 1 || width > side_limit || height > side_limit) return false;
  if (channels < mode.colour_channels()) return false;
  // One bit goes with bitmap only; the others take 8 bits, or 16 unless indexed, since an index
  // must be a byte into 256 entries.
  if (mode.kind == Mode::bitmap ? bits != 1 : !(bits == 8 || (bits == 16 && mode.kind != Mode::indexed))) return false;
  // Counts four bytes a pixel for every mode, because `decode` holds even a one-channel image in
  // that layout.
  return std::uint64_t{width} * height * 4 <= k_max_bytes;
}

std::optional<Bytes> icc_profile(Bytes r) {
  std::size_t pos = 0;
  // Seven bytes cover the signature, the two-byte id and the name's length byte, so the read of
  // r[at] below stays inside.
  while (r.size() - pos >= 7 && tag_at(r, pos, "8BIM")) {
    const auto id = static_cast<std::uint16_t>(be(r, pos + 4, 2));
    std::size_t at = pos + 6;
    // The name's length byte counts towards its even padding: an empty name takes 1 + 1 = 2 bytes,
    // a three-letter one 4 with no padding.
    const std::size_t name = 1 + r[at];
    at += name + (name & 1);
    if (at > r.size() || r.size() - at < 4) return std::nullopt;
    const std::uint64_t size = be(r, at, 4);
    at += 4;
    if (size > r.size() - at) return std::nullopt;
    if (id == k_icc_resource) return r.subspan(at, static_cast<std::size_t>(size));
    // Data of odd length is followed by one padding byte, which the stored size leaves out: size 3
    // moves on by 4.
    at += static_cast<std::size_t>(size + (size & 1));
    if (at > r.size()) return std::nullopt;
    pos = at;
  }
  return std::nullopt;
}

// Returns the 16 bits as stored. The number is signed in the file, and `decode` reads the top bit
// as the sign that the first extra channel is alpha: FFFE is −2, two layers with alpha.
std::optional<std::uint16_t> layer_count(Bytes lm, bool psb) {
  const unsigned width = psb ? 8 : 4;
  if (lm.size() < width) return std::nullopt;
  const std::uint64_t info = be(lm, 0, width);
  if (info > lm.size() - width) return std::nullopt;
  if (info >= 2) return static_cast<std::uint16_t>(be(lm, width, 2));
  // Only an empty layer info leads on to the tagged blocks, where 16- and 32-bit files keep their
  // layers; a length of 1 cannot hold a count.
  if (info != 0) return std::nullopt;
  std::size_t pos = width;
  if (!section(lm, pos, 4)) return std::nullopt;  // the global layer mask
  while (pos < lm.size()) {
    // Zero bytes between blocks are padding, skipped one at a time until the next signature.
    if (lm[pos] == 0) {
      ++pos;
      continue;
    }
    if (!tag_at(lm, pos, "8BIM") && !tag_at(lm, pos, "8B64")) return std::nullopt;
    if (lm.size() - pos < 8) return std::nullopt;
    const std::size_t key = pos + 4;
    pos += 8;
    const auto block = section(lm, pos, psb && long_length_key(lm, key) ? 8 : 4);
    if (!block) return std::nullopt;
    if (tag_at(lm, key, "Layr") || tag_at(lm, key, "Lr16") || tag_at(lm, key, "Lr32"))
      return block->size() >= 2 ? std::optional(static_cast<std::uint16_t>(be(*block, 0, 2))) : std::nullopt;
  }
  return std::nullopt;
}

// PackBits: a byte n up to 127 copies the next n + 1 bytes, one above 128 repeats the next byte
// 257 − n times, and 128 does nothing. FE AA 01 05 06 gives AA three times, then 05 06, and
// succeeds only for a length of 5. No run may pass `length`, so the subtraction from it cannot
// wrap.
std::optional<std::vector<std::uint8_t>> unpack_bits(Bytes in, std::size_t length) {
  std::vector<std::uint8_t> out;
  out.reserve(length);
  std::size_t i = 0;
  while (i < in.size()) {
    const std::uint8_t n = in[i++];
    if (n == 128) continue;
    if (n > 128) {
      const std::size_t run = 257 - std::size_t{n};
      if (i >= in.size() || run > length - out.size()) return std::nullopt;
      out.insert(out.end(), run, in[i++]);
    } else {
      const std::size_t run = std::size_t{n} + 1;
      if (run > in.size() - i || run > length - out.size()) return std::nullopt;
      out.insert(out.end(), in.begin() + static_cast<std::ptrdiff_t>(i), in.begin() + static_cast<std::ptrdiff_t>(i + run));
      i += run;
    }
  }
  if (out.size() != length) return std::nullopt;
  return out;
}

// Writes one row of one plane: `start` picks the pixel and channel, `stride` the step to the next
// pixel. Samples missing from a short row become 0.
void fill(Bytes row, unsigned bits, std::span<std::uint8_t> out, std::size_t start, std::size_t stride,
          std::size_t samples) {
  for (std::size_t x = 0, at = start; x < samples && at < out.size(); ++x, at += stride) {
    std::uint8_t v = 0;
    if (bits == 1) {
      // The highest bit is the leftmost pixel and a set bit is black: 0x80 gives 0, then seven
      // times 255.
      if (x / 8 < row.size()) v = (row[x / 8] >> (7 - x % 8)) & 1 ? 0 : 255;
    } else if (bits == 8) {
      if (x < row.size()) v = row[x];
    } else if (2 * x + 1 < row.size()) {
      // Scales 16 bits to 8 with rounding, so 65535 gives 255 and 32768 gives 128.
      v = static_cast<std::uint8_t>((be(row, 2 * x, 2) * 255 + 32767) / 65535);
    }
    out[at] = v;
  }
}

std::uint32_t ImageData::count(std::size_t entry) const {
  return static_cast<std::uint32_t>(be(counts, entry * count_width, count_width));
}

bool ImageData::holds(std::size_t channels) const {
  if (count_width == 0) {
    const auto need = checked_area(channels, rows, row_bytes);
    return need && *need <= data.size();
  }
  // Two packed bytes yield at most 128, so a row of 300 bytes needs at least 3 pairs, 6 bytes. A
  // shorter count cannot unpack to a full row and is refused before `decode` allocates.
  const std::uint64_t least = 2 * ((row_bytes + 127) / 128);
  std::uint64_t total = 0;
  for (std::size_t e = 0; e < channels * rows; ++e) {
    const std::uint32_t c = count(e);
    if (c < least) return false;
    total += c;  // at most 2^32 × entries: no overflow in 64 bits
    if (total > data.size()) return false;
  }
  return true;
}

bool ImageData::channel(std::size_t index, const std::function<void(std::size_t, Bytes)>& row) const {
  if (count_width == 0) {
    for (std::size_t y = 0; y < rows; ++y) {
      // Raw planes follow one another whole, so row y of channel 1 lies `rows` rows beyond row y
      // of channel 0.
      const std::uint64_t at = (std::uint64_t{index} * rows + y) * row_bytes;
      if (at > data.size() || data.size() - at < row_bytes) return false;
      row(y, data.subspan(static_cast<std::size_t>(at), row_bytes));
    }
    return true;
  }
  std::uint64_t at = 0;
  // Packed rows differ in length, so a channel's start is the sum of the counts of all rows before
  // it.
  for (std::size_t e = 0; e < index * rows; ++e) at += count(e);
  for (std::size_t y = 0; y < rows; ++y) {
    const std::uint32_t c = count(index * rows + y);
    if (at > data.size() || data.size() - at < c) return false;
    const auto unpacked = unpack_bits(data.subspan(static_cast<std::size_t>(at), c), row_bytes);
    if (!unpacked) return false;
    // The row passed on lives only until the callback returns, which must copy what it needs, as
    // `fill` does.
    row(y, *unpacked);
    at += c;
  }
  return true;
}

std::optional<RgbaImage> decode(Bytes d, const codec::Limits& limits) {
  if (d.size() < 26 || !tag_at(d, 0, "8BPS")) return std::nullopt;
  const auto version = be(d, 4, 2);
  if (version != 1 && version != 2) return std::nullopt;
  const bool psb = version == 2;
  const auto channels = static_cast<std::uint16_t>(be(d, 12, 2));
  const auto height = static_cast<std::uint32_t>(be(d, 14, 4));
  const auto width = static_cast<std::uint32_t>(be(d, 18, 4));
  const auto bits = static_cast<std::uint16_t>(be(d, 22, 2));
  const auto mode = Mode::parse(static_cast<std::uint16_t>(be(d, 24, 2)));
  if (!mode || !header_in_range(*mode, bits, channels, width, height, psb ? k_psb_side : k_psd_side))
    return std::nullopt;
  if (std::uint64_t{width} * height * 4 > limits.max_alloc) return std::nullopt;

  std::size_t pos = 26;
  const auto colour_data = section(d, pos, 4);
  const auto resources = colour_data ? section(d, pos, 4) : std::nullopt;
  const auto layers = resources ? section(d, pos, psb ? 8 : 4) : std::nullopt;
  if (!layers || d.size() - pos < 2) return std::nullopt;
  // The palette is three runs of 256 bytes, so with 768 present the lookup below needs no bounds
  // check for any byte index.
  if (mode->kind == Mode::indexed && colour_data->size() < 768) return std::nullopt;
  const auto compression = be(d, pos, 2);
  pos += 2;
  if (compression > 1) return std::nullopt;

  const unsigned colours = mode->colour_channels();
  bool alpha = false;
  // A channel beyond the colours is used as alpha only when the layer count is negative; otherwise
  // it is ignored.
  if (channels > colours) {
    const auto count = layer_count(*layers, psb);
    alpha = count && (*count & 0x8000);
  }
  const std::size_t used = colours + (alpha ? 1 : 0);

  ImageData image;
  image.row_bytes = static_cast<std::size_t>((std::uint64_t{width} * bits + 7) / 8);
  image.rows = height;
  if (compression == 1) {
    image.count_width = psb ? 4 : 2;
    // The table has counts for all stored channels, used or not, and must be passed whole to reach
    // the packed data.
    const std::uint64_t table = std::uint64_t{channels} * height * image.count_width;
    if (table > d.size() - pos) return std::nullopt;
    image.counts = d.subspan(pos, static_cast<std::size_t>(table));
    pos += static_cast<std::size_t>(table);
  }
  image.data = d.subspan(pos);
  if (!image.holds(used)) return std::nullopt;

  const std::size_t n = std::size_t{width} * height;
  std::vector<std::uint8_t> px(n * 4, 0);
  std::vector<std::uint8_t> a;
  for (std::size_t c = 0; c < colours; ++c) {
    const bool ok = image.channel(c, [&](std::size_t y, Bytes row) { fill(row, bits, px, y * width * 4 + c, 4, width); });
    if (!ok) return std::nullopt;
  }
  if (alpha) {
    a.assign(n, 0);
    if (!image.channel(colours, [&](std::size_t y, Bytes row) { fill(row, bits, a, y * width, 1, width); }))
      return std::nullopt;
  }

  // Composites are stored flattened over white: undo that where the alpha is partial.
  if (alpha && mode->kind != Mode::bitmap && mode->kind != Mode::indexed) {
    // White in the stored samples: full for grey, RGB and inverted inks, but 255, 128, 128 for
    // Lab, whose a and b are zero at 128.
    const std::array<double, 4> matte = mode->kind == Mode::lab ? std::array{255.0, 128.0, 128.0, 255.0}
                                                                 : std::array{255.0, 255.0, 255.0, 255.0};
    for (std::size_t i = 0; i < n; ++i) {
      const double av = a[i];
      // Zero alpha would divide by zero and full alpha changes nothing. Between them, a sample of
      // 191 at alpha 128 over white gives 255 − 64 × 255 / 128 = 127.5, rounded to 128.
      if (a[i] == 0 || a[i] == 255) continue;
      for (unsigned c = 0; c < colours; ++c)
        px[i * 4 + c] = clamp_round(matte[c] + (px[i * 4 + c] - matte[c]) * 255.0 / av);
    }
  }

  const auto icc = icc_profile(*resources);
  const auto icc_span = icc ? std::optional<std::span<const std::uint8_t>>(*icc) : std::nullopt;
  if (mode->kind == Mode::cmyk) {
    CmykRaster raster{std::move(px), std::nullopt, width, height};
    // The file stores 255 for no ink, the reverse of CmykRaster. This comes after the matte step,
    // which works on stored values.
    for (auto& v : raster.cmyk) v = static_cast<std::uint8_t>(255 - v);
    // An alpha that is opaque throughout is left out, keeping the raster's rule that alpha is not
    // all 255.
    if (alpha && std::ranges::any_of(a, [](std::uint8_t v) { return v != 255; })) raster.alpha = std::move(a);
    return colour::to_display_rgba(std::move(raster), icc_span, colour::DisplayColour::active());
  }

  for (std::size_t i = 0; i < n; ++i) {
    std::uint8_t* p = px.data() + i * 4;
    switch (mode->kind) {
      case Mode::bitmap:
      case Mode::grayscale: p[1] = p[2] = p[0]; break;
      case Mode::indexed: {
        // The index is copied first, since p[0] is overwritten by the red entry before green and
        // blue are looked up.
        const std::size_t k = p[0];
        p[0] = (*colour_data)[k], p[1] = (*colour_data)[256 + k], p[2] = (*colour_data)[512 + k];
        break;
      }
      case Mode::lab: {
        // L runs from 0 to 100 and a and b are centred on 128, so stored 255, 128, 128 is white.
        const auto srgb = color::lab_to_srgb({p[0] * 100.0f / 255.0f, p[1] - 128.0f, p[2] - 128.0f});
        for (int c = 0; c < 3; ++c) p[c] = clamp_round(std::clamp(srgb[c], 0.0f, 1.0f) * 255.0);
        break;
      }
      default: break;
    }
    p[3] = alpha ? a[i] : 255;
  }
  RgbaImage out{width, height, std::move(px)};
  // Without a profile the samples go out as they are. With one, only grayscale and RGB are
  // managed; bitmap, indexed and Lab results are returned as converted above.
  if (!icc_span) return out;
  if (mode->kind == Mode::grayscale)
    return colour::to_display_rgba(colour::Grey{std::move(out)}, icc_span, colour::DisplayColour::active());
  if (mode->kind == Mode::rgb)
    return colour::to_display_rgba(colour::Rgb{std::move(out)}, icc_span, colour::DisplayColour::active());
  return out;
}

}  // namespace vt::images::psd
