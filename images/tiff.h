#pragma once
// libtiff over a byte slice: one decoder per open, its own warning and error handlers (nothing on
// standard error), a cap on any single allocation, and reads of the first image directory.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "images/codec.h"

namespace vt::images {

enum class TiffColour : std::uint8_t { grey, grey_alpha, rgb, rgba, palette, cmyk, cmyk_alpha };

/// Interleaved samples of the first image: 8-bit ones as they are (sub-byte depths packed, each row
/// padded to a whole byte), 16-bit ones in native byte order.
struct TiffSamples {
  std::uint16_t bits = 8;
  std::vector<std::uint8_t> bytes;
  std::size_t offset = 0;  ///< where the samples start in `bytes`
};

class TiffDecoder {
 public:
  /// A decoder on the first directory of `data`, which must outlive it; none when the header or
  /// that directory is refused.
  [[nodiscard]] static std::optional<TiffDecoder> open(codec::Bytes data, const codec::Limits& limits = {});
  TiffDecoder(TiffDecoder&&) noexcept;
  TiffDecoder& operator=(TiffDecoder&&) noexcept;
  ~TiffDecoder();

  [[nodiscard]] PixelSize dimensions() const;
  /// None for layouts the decoder cannot name (Lab, YCbCr with alpha, six inks and the like).
  [[nodiscard]] std::optional<TiffColour> colour() const;
  [[nodiscard]] std::uint16_t bits_per_sample() const;
  [[nodiscard]] std::uint16_t samples_per_pixel() const;
  [[nodiscard]] std::uint16_t photometric() const;
  /// SampleFormat (339), 1 (unsigned integer) when absent.
  [[nodiscard]] std::uint16_t sample_format() const;
  /// A one-value SHORT tag of the directory, none when absent.
  [[nodiscard]] std::optional<std::uint16_t> tag_u16(std::uint32_t tag) const;
  /// ExtraSamples (338), none when absent.
  [[nodiscard]] std::optional<std::vector<std::uint16_t>> extra_samples() const;
  /// ColorMap (320) as libtiff hands it: three lists of 2^bits values.
  [[nodiscard]] std::optional<std::vector<std::uint16_t>> colour_map() const;
  [[nodiscard]] std::optional<std::vector<std::uint8_t>> icc_profile() const;

  /// The raw samples of the first image, contiguous or separate planes, in strips or tiles, at 1, 2,
  /// 4, 8 or 16 bits; none on any codec error or past the allocation limit. With `buffer_bytes`
  /// above their size the samples end a buffer of that size, so that a caller can widen them in
  /// place.
  [[nodiscard]] std::optional<TiffSamples> read_samples(std::uint64_t buffer_bytes = 0) const;
  /// Contiguous strips one at a time through one strip buffer: `rows` whole rows starting at
  /// `first_row`. False on any codec error, for tiled or planar images, or when `sink` says stop.
  [[nodiscard]] bool for_each_strip(
      const std::function<bool(std::uint32_t first_row, std::uint32_t rows, const std::uint8_t* data)>& sink) const;
  /// The image as 8-bit straight-alpha RGBA through libtiff's own conversion (YCbCr, JPEG-in-TIFF,
  /// palettes, sub-byte and 16-bit depths).
  [[nodiscard]] std::optional<RgbaImage> read_rgba() const;

  /// The number of bytes libtiff asked to read, for the tests of header-only readers.
  [[nodiscard]] std::uint64_t bytes_read() const;

 private:
  struct State;
  explicit TiffDecoder(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

/// A directory entry as the file stores it (type and count), found by scanning the first
/// directory; none when the entry or the directory is not inside the data.
struct IfdEntry {
  std::uint16_t type = 0;
  std::uint64_t count = 0;
  std::uint64_t value_offset = 0;  ///< where the entry's value field starts in the data
};
/// The first entry with `tag` (and, when given, that field type and count).
[[nodiscard]] std::optional<IfdEntry> first_ifd_entry(codec::Bytes data, std::uint16_t tag,
                                                     std::optional<std::uint16_t> type = {},
                                                     std::optional<std::uint64_t> count = {});

}  // namespace vt::images
