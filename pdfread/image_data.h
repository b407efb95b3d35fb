#pragma once
// What the writer needs to know of a JPEG or PNG file it passes through in the file's own
// compression, read from the markers and chunks alone. Both readers only walk the bytes they are
// given, each step at least one header long, so their work is bounded by the input's length; they
// never decode pixels and answer none for anything they do not understand.
//
// No PDF object library here: the fuzzing tree builds these readers.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vt::pdf::image_data {

using Bytes = std::span<const std::uint8_t>;

/// The frame header of a JPEG file and its Adobe segment.
struct JpegInfo {
  std::uint32_t width = 0, height = 0;
  /// 1 (grey), 3 (RGB/YCbCr) or 4 (CMYK/YCCK).
  int components = 0;
  int bits = 8;
  /// An APP14 "Adobe" segment came before the frame: its CMYK samples are stored inverted.
  bool adobe = false;
};
/// None unless a start-of-frame marker of 8 bits, 1, 3 or 4 components and a positive size is
/// reached before the first scan. A frame of 12 bits (which PDF's DCT filter does not carry) is none.
[[nodiscard]] std::optional<JpegInfo> jpeg_info(Bytes data);

/// A byte range of the file.
struct Slice {
  std::size_t offset = 0, length = 0;
};

/// The header chunks of a PNG file and where its compressed samples are.
struct PngInfo {
  std::uint32_t width = 0, height = 0;
  std::uint8_t bit_depth = 0, colour_type = 0;
  bool interlaced = false;
  /// A tRNS chunk (transparency by colour key or palette alpha).
  bool transparency = false;
  /// An iCCP chunk.
  bool icc = false;
  /// RGB triples of the PLTE chunk.
  std::vector<std::uint8_t> palette;
  /// The IDAT chunks in file order.
  std::vector<Slice> data;
  /// Colour samples a pixel: 1, 3, or 1 for the palette; 2 and 4 with alpha.
  [[nodiscard]] int channels() const;
  [[nodiscard]] bool has_alpha() const { return colour_type == 4 || colour_type == 6 || transparency; }
};
/// None unless the signature, a well-formed IHDR (sizes 1 to 2^31 − 1, a valid depth for the
/// colour type, compression, filter and interlace methods 0 or 1), a palette for colour type 3 and
/// at least one IDAT are found before IEND. Chunk lengths past the end refuse the file.
[[nodiscard]] std::optional<PngInfo> png_info(Bytes data);

}  // namespace vt::pdf::image_data
