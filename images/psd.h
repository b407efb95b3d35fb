#pragma once
// The merged composite a Photoshop document (PSD or PSB) stores after its layers, for Bitmap,
// Grayscale (Duotone read as grey), Indexed, RGB, CMYK and Lab at 1, 8 or 16 bits. Layers are never
// read. Every size is checked against the header and the section lengths before a pixel is touched;
// anything else gives no image.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "images/codec.h"
#include "images/image.h"

namespace vt::images::psd {

using Bytes = std::span<const std::uint8_t>;

inline constexpr std::uint32_t k_psd_side = 30'000;
inline constexpr std::uint32_t k_psb_side = 300'000;
inline constexpr std::uint64_t k_max_bytes = 536'870'912;  // width × height × 4
inline constexpr std::uint16_t k_icc_resource = 1039;

struct Mode {
  enum Kind : std::uint8_t { bitmap, grayscale, indexed, rgb, cmyk, lab };
  Kind kind = rgb;
  /// Duotone (8) is read as grey; Multichannel (7) and unknown modes are refused.
  [[nodiscard]] static std::optional<Mode> parse(std::uint16_t stored);
  [[nodiscard]] unsigned colour_channels() const;
  friend bool operator==(const Mode&, const Mode&) = default;
};

[[nodiscard]] bool header_in_range(Mode mode, std::uint16_t bits, std::uint16_t channels, std::uint32_t width,
                                   std::uint32_t height, std::uint32_t side_limit);

/// The data of image resource 1039 in the image resource section.
[[nodiscard]] std::optional<Bytes> icc_profile(Bytes resources);
/// The raw 16-bit layer count of the layer and mask information (negative: the first extra
/// channel of the composite is its transparency).
[[nodiscard]] std::optional<std::uint16_t> layer_count(Bytes layer_and_mask, bool psb);
/// Exactly `length` bytes, or none when the input is not used up exactly there.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> unpack_bits(Bytes packed, std::size_t length);
/// One row of `bits`-bit samples into `out` at start, start + stride, …, as 8-bit values.
void fill(Bytes row, unsigned bits, std::span<std::uint8_t> out, std::size_t start, std::size_t stride,
          std::size_t samples);

/// The image data section: raw rows one channel after another, or PackBits rows behind a table of
/// their byte counts (2 bytes each in PSD, 4 in PSB).
struct ImageData {
  Bytes counts;
  unsigned count_width = 0;  ///< 0 for raw data
  Bytes data;
  std::size_t row_bytes = 0;
  std::size_t rows = 0;

  [[nodiscard]] bool holds(std::size_t channels) const;
  /// Hands each decoded row of channel `index` to `row` with its row number; false when a row
  /// lies outside the data or does not decompress to exactly `row_bytes`.
  [[nodiscard]] bool channel(std::size_t index, const std::function<void(std::size_t, Bytes)>& row) const;

 private:
  [[nodiscard]] std::uint32_t count(std::size_t entry) const;
};

/// `limits` can only lower the 512 MiB the format allows (fuzzing does).
[[nodiscard]] std::optional<RgbaImage> decode(Bytes data, const codec::Limits& limits = {});

}  // namespace vt::images::psd
