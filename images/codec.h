#pragma once
// The raster codecs behind one surface: the format guess from signature bytes, header-only sizes,
// decoding to a codec image, embedded ICC profiles and PNG encoding. Each wrapper bounds what it
// allocates by `Limits`, reports failure as an absent result and writes nothing to standard error.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "images/image.h"

namespace vt::images::codec {

using Bytes = std::span<const std::uint8_t>;

enum class Format : std::uint8_t { png, jpeg, gif, webp, tiff, bmp, other_raster, unknown };

/// The format the leading bytes name. Raster formats we do not decode (PNM, TGA, DDS, ICO and the
/// like) are `other_raster`.
[[nodiscard]] Format guess_format(Bytes data);

inline constexpr std::uint64_t k_default_alloc = 512ull << 20;

struct Limits {
  /// The most any one decode may allocate for its pixels and for any single codec buffer.
  std::uint64_t max_alloc = k_default_alloc;
};

enum class ColourType : std::uint8_t { l8, la8, rgb8, rgba8, l16, la16, rgb16, rgba16, rgb32f, rgba32f };

[[nodiscard]] std::size_t channels(ColourType type);
/// Bytes of one sample: 1, 2 or 4.
[[nodiscard]] std::size_t sample_bytes(ColourType type);
[[nodiscard]] bool is_grey(ColourType type);

/// A decoded image in the codec's own layout: samples interleaved, 16-bit and float samples in
/// native byte order. `source` is what the file held when the decode was asked for RGBA directly.
struct Image {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  ColourType type = ColourType::rgba8;
  ColourType source = ColourType::rgba8;
  std::vector<std::uint8_t> data;
};

/// What a decode should produce: the file's own colour type, or 8-bit RGBA straight away (which
/// saves a second full-size buffer).
enum class Target : std::uint8_t { native, rgba8 };

/// Any colour type as 8-bit RGBA: grey expanded, 16-bit samples rounded to 8 bits, float ones clamped
/// to 0..1, absent alpha opaque; `source` is kept.
[[nodiscard]] Image to_rgba8(Image image);

/// The dimensions from the headers alone, no pixel decoded.
[[nodiscard]] std::optional<PixelSize> read_dimensions(Bytes data, const Limits& limits = {});
/// The first image (first frame of an animation) of a guessed format; with Target::rgba8 always
/// 8-bit RGBA.
[[nodiscard]] std::optional<Image> decode(Bytes data, Target target = Target::native, const Limits& limits = {});
/// The embedded ICC profile of PNG (iCCP), JPEG (APP2), TIFF (tag 34675) and WebP (ICCP) data.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> icc_profile(Bytes data, const Limits& limits = {});

/// 8-bit RGBA (straight alpha) as PNG; none when the sizes disagree or the encoder fails.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> encode_png(const RgbaImage& image);

// One reader each; `decode` dispatches to them. Each checks its own signature.
[[nodiscard]] std::optional<Image> decode_png(Bytes data, Target target, const Limits& limits);
[[nodiscard]] std::optional<Image> decode_jpeg(Bytes data, Target target, const Limits& limits);
[[nodiscard]] std::optional<Image> decode_gif(Bytes data, const Limits& limits);
[[nodiscard]] std::optional<Image> decode_webp(Bytes data, Target target, const Limits& limits);
[[nodiscard]] std::optional<Image> decode_tiff(Bytes data, Target target, const Limits& limits);
[[nodiscard]] std::optional<Image> decode_bmp(Bytes data, const Limits& limits);

[[nodiscard]] std::optional<PixelSize> png_size(Bytes data);
[[nodiscard]] std::optional<PixelSize> jpeg_size(Bytes data);
[[nodiscard]] std::optional<PixelSize> gif_size(Bytes data);
[[nodiscard]] std::optional<PixelSize> webp_size(Bytes data);
[[nodiscard]] std::optional<PixelSize> bmp_size(Bytes data);

[[nodiscard]] std::optional<std::vector<std::uint8_t>> png_icc(Bytes data, const Limits& limits);
[[nodiscard]] std::optional<std::vector<std::uint8_t>> jpeg_icc(Bytes data, const Limits& limits);
[[nodiscard]] std::optional<std::vector<std::uint8_t>> webp_icc(Bytes data);
[[nodiscard]] std::optional<std::vector<std::uint8_t>> tiff_icc(Bytes data, const Limits& limits);

/// The rows and columns a reduced decode keeps, in the reader's own (possibly scaled) pixels: both
/// nondecreasing, so that rows arrive in file order and one may serve several picks.
struct Picks {
  std::vector<std::uint32_t> xs;
  std::vector<std::uint32_t> ys;
};

/// PNG keeping only the picked pixels of each row as it is read: 8-bit RGBA, `xs.size()` ×
/// `ys.size()`. Interlaced files need every pass before a row is whole, so they give none.
[[nodiscard]] std::optional<Image> decode_png_picked(Bytes data, const Picks& picks, const Limits& limits);

/// Copies the picked pixels of one decoded row into `out` for every pick of row `y`, from pick
/// `next` on; the first pick of a later row.
std::size_t keep_picked(const std::uint8_t* row, std::uint32_t y, std::size_t channels, const Picks& picks,
                        std::size_t next, std::uint8_t* out);

/// An image buffer of `bytes`, or none past the limit or when memory runs out.
[[nodiscard]] bool reserve_pixels(std::vector<std::uint8_t>& out, std::optional<std::uint64_t> bytes,
                                  const Limits& limits);

}  // namespace vt::images::codec
