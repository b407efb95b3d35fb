#pragma once
// Rasterising one page of an opened document into premultiplied RGBA, within size limits, with
// the reader's warnings gathered as three flags and a cancel flag honoured.
//
// Warnings: the reader's messages while the page is drawn fall into four kinds (kind 0 fonts, 1
// images, 2 content, 3 a repeat of the previous message); kind 1 sets `image`, 0 `font`, 2
// `content`, 3 nothing. A run that counted errors or stopped early also sets `content`.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pdfread/device.h"
#include "pdfread/read.h"

namespace vt::pdf::raster {

inline constexpr std::uint32_t kMaxSide = 8192;
inline constexpr std::uint64_t kMaxPixels = 64'000'000;

struct RasterSettings {
  bool explicit_size = false;
  std::uint32_t width = 0, height = 0;
  /// Handed on unchanged; every caller passes 2. This reader has no modes to choose.
  std::uint64_t mode = 2;
  float x_scale = 1, y_scale = 1;
  float x_offset = 0, y_offset = 0;
  std::array<std::uint8_t, 4> background{};
};

enum class WarningKind : std::uint8_t { font = 0, image = 1, content = 2, repeat = 3 };

/// The kind of one of the reader's warning texts.
[[nodiscard]] WarningKind warning_kind(std::string_view message);

/// A colour space as a colour filter sees it, once per render: what remains of a colour after
/// indexed look-ups and tint transforms (a spot colour arrives in its alternate space).
struct ColorSpaceSeen {
  enum class Kind : std::uint8_t { gray, rgb, cmyk, icc, lab };
  Kind kind = Kind::rgb;
  int components = 3;
  /// The embedded profile of an ICC-based space (empty when it could not be read); valid during
  /// the call only.
  std::span<const std::uint8_t> profile;
};

/// Colour management in front of the page renderer: every colour, image and sampled shading
/// passes through it and reaches the renderer as sRGB. Called on the rendering thread only.
class ColorFilter {
 public:
  virtual ~ColorFilter() = default;
  /// A handle for the space, or none to leave its colours to the reader.
  virtual std::optional<int> space(const ColorSpaceSeen& space) = 0;
  /// One colour, components in 0..1 (Lab: L in 0..100, a and b as they are), into sRGB in 0..1;
  /// false leaves it to the reader.
  virtual bool color(int handle, std::span<const float> in, std::span<float, 3> rgb) = 0;
  /// `count` pixels of the space's components in bytes, `in_stride` bytes apart (count ×
  /// in_stride bytes), into R, G, B bytes `out_stride` bytes apart (count × out_stride bytes);
  /// false leaves the image to the reader.
  virtual bool pixels(int handle, const std::uint8_t* in, std::size_t in_stride, std::uint8_t* out,
                      std::size_t out_stride, std::size_t count) = 0;
};

/// The interpreter settings: who hears the warnings, the cancel flag and the colour filter.
struct Interpret {
  std::function<void(WarningKind, std::string_view)> on_warning;
  std::shared_ptr<const read::Cancel> cancel;
  ColorFilter* colors = nullptr;
};

struct Raster {
  std::vector<std::uint32_t> pixels;
  std::uint32_t width = 0, height = 0;
  bool image = false, font = false, content = false;
  /// Four bytes a pixel, R G B A in memory order.
  [[nodiscard]] std::span<const std::uint8_t> bytes() const {
    return {reinterpret_cast<const std::uint8_t*>(pixels.data()), pixels.size() * 4};
  }
};

enum class ErrorKind : std::uint8_t {
  empty_crop_box, bad_scale, too_large, buffer_mismatch, buffer_alloc, cancelled, internal
};

struct Error {
  ErrorKind kind = ErrorKind::internal;
  [[nodiscard]] std::string_view text() const;
  friend bool operator==(const Error&, const Error&) = default;
};

struct Dimensions {
  std::uint32_t width = 0, height = 0;
  friend bool operator==(const Dimensions&, const Dimensions&) = default;
};

/// The rules on the page's rendered size (w, h): a size not finite or not above 0 is
/// empty_crop_box; a scale not finite and positive or an offset not finite is bad_scale; a derived
/// side above 8192 or infinite, any side outside 1..8192 or more than 64,000,000 pixels too_large.
[[nodiscard]] std::expected<Dimensions, Error> dimensions_for(float w, float h, const RasterSettings& settings);
[[nodiscard]] std::expected<Dimensions, Error> dimensions(const read::Document& doc, std::uint32_t page,
                                                          const RasterSettings& settings);

/// Allocates the pixels (buffer_alloc) and renders into them.
[[nodiscard]] std::expected<Raster, Error> render(const read::Document& doc, std::uint32_t page,
                                                  const Interpret& interpret, const RasterSettings& settings);

/// The three warning flags of a render into a caller's buffer.
struct Warnings {
  bool image = false, font = false, content = false;
};
/// `buffer` must hold exactly width × height × 4 bytes (buffer_mismatch).
[[nodiscard]] std::expected<Warnings, Error> render_into(const read::Document& doc, std::uint32_t page,
                                                         const Interpret& interpret, const RasterSettings& settings,
                                                         std::span<std::uint8_t> buffer);

}  // namespace vt::pdf::raster
