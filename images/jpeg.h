#pragma once
// JPEG through libjpeg-turbo: the decoder with its limits and requested output, raw CMYK and YCCK
// samples with the inverted Adobe convention undone, and the Adobe segment test.

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "images/codec.h"
#include "images/image.h"

namespace vt::images::jpeg {

/// The side our callers allow; libjpeg-turbo itself refuses sides above 65,500.
inline constexpr std::uint32_t k_max_side = 65535;
/// The most pixels the CMYK road decodes.
inline constexpr std::uint64_t k_max_cmyk_pixels = std::uint64_t{1} << 27;
/// Progressive files may hold any number of scans; each costs a pass over the coefficients.
inline constexpr int k_max_scans = 1000;

enum class Space : std::uint8_t { grey, rgb, ycbcr, cmyk, ycck, unknown };
/// What the decoder should hand out: grey, RGB, RGBA (opaque) or the file's own samples.
enum class Output : std::uint8_t { grey, rgb, rgba, as_stored };

struct Header {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  Space space = Space::unknown;
  int components = 0;
};

struct Decoded {
  Header header;
  int channels = 0;  ///< per output pixel
  std::vector<std::uint8_t> pixels;
  std::optional<std::vector<std::uint8_t>> icc;
};

/// The headers only (up to the first scan).
[[nodiscard]] std::optional<Header> read_header(codec::Bytes data, const codec::Limits& limits = {});
/// Opens the decoder on `data`, asks for `output` and decodes every pixel; `max_pixels` is checked
/// against the header before any pixel buffer exists. None on any decoder error.
[[nodiscard]] std::optional<Decoded> decoder(codec::Bytes data, Output output, const codec::Limits& limits = {},
                                             std::uint64_t max_pixels = UINT64_MAX, bool want_icc = false);
/// Decodes at 1/`denom` scale (1, 2, 4 or 8: libjpeg's own reduced decoding, each output pixel
/// standing for a block of `denom` × `denom`) keeping only the picked pixels of the scaled rows,
/// with the embedded profile. Picks lie in the scaled image, ⌈width / denom⌉ × ⌈height / denom⌉.
[[nodiscard]] std::optional<Decoded> picked(codec::Bytes data, Output output, unsigned denom, const codec::Picks& picks,
                                            const codec::Limits& limits = {});
/// The embedded ICC profile of the APP2 segments.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> icc_profile(codec::Bytes data, const codec::Limits& limits = {});

/// Four-component JPEGs as C, M, Y, K bytes (0 no ink) with their ICC profile.
[[nodiscard]] std::optional<std::pair<CmykRaster, std::optional<std::vector<std::uint8_t>>>> decode_cmyk(
    codec::Bytes data, const codec::Limits& limits = {});

/// An APP14 "Adobe" segment before the image data.
[[nodiscard]] bool adobe_marker(codec::Bytes data);

}  // namespace vt::images::jpeg
