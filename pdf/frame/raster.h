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
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/frame/device.h"
#include "pdf/frame/read.h"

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

/// The interpreter settings: who hears the warnings, and the cancel flag.
struct Interpret {
  std::function<void(WarningKind, std::string_view)> on_warning;
  std::shared_ptr<const read::Cancel> cancel;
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
