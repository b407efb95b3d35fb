#pragma once
// A picture against its golden PNG: at most `pixel_share` of the pixels may differ by more than
// `channel_tolerance` in a colour channel. With VT_UPDATE_GOLDENS set the picture is written as the
// golden instead.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "images/codec.h"
#include "ui/toolkit.h"

namespace vt::app_ui::testing {

/// The share of the picture's pixels that differ from the golden by more than `channel_tolerance`
/// in a colour channel; none when the golden cannot be read or is of another size.
inline std::optional<double> golden_difference(const ui::Image& picture, const std::filesystem::path& golden,
                                               int channel_tolerance) {
  std::ifstream in(golden, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto want = images::codec::decode_png(bytes, images::codec::Target::rgba8, {});
  if (bytes.empty() || !want || want->width != picture.width || want->height != picture.height || picture.width == 0 ||
      picture.height == 0)
    return std::nullopt;
  std::size_t differing = 0;
  for (std::size_t px = 0; px < std::size_t(picture.width) * picture.height; ++px)
    for (int ch = 0; ch < 3; ++ch)
      if (std::abs(int(picture.rgba[px * 4 + ch]) - int(want->data[px * 4 + ch])) > channel_tolerance) {
        ++differing;
        break;
      }
  return double(differing) / (double(picture.width) * picture.height);
}

/// The pixels [x0, x1) × [y0, y1) of a screenshot, the box clipped to it.
inline ui::Image cut_out(const images::codec::Image& shot, int x0, int y0, int x1, int y1) {
  x0 = std::max(0, x0);
  y0 = std::max(0, y0);
  x1 = std::min(int(shot.width), x1);
  y1 = std::min(int(shot.height), y1);
  ui::Image out{std::uint32_t(std::max(0, x1 - x0)), std::uint32_t(std::max(0, y1 - y0)), {}};
  for (int y = y0; y < y0 + int(out.height); ++y) {
    const auto* row = &shot.data[(std::size_t(y) * shot.width + std::size_t(x0)) * 4];
    out.rgba.insert(out.rgba.end(), row, row + std::size_t(out.width) * 4);
  }
  return out;
}

/// The top-left `size` of a captured frame (at least that large).
inline ui::Image top_left(const ui::Image& shot, ui::Vec2 size) {
  ui::Image out{std::uint32_t(size.x), std::uint32_t(size.y), {}};
  for (std::uint32_t y = 0; y < out.height; ++y) {
    const auto* row = &shot.rgba[(std::size_t(y) * shot.width) * 4];
    out.rgba.insert(out.rgba.end(), row, row + std::size_t(out.width) * 4);
  }
  return out;
}

inline void expect_golden(const ui::Image& picture, const std::filesystem::path& golden, int channel_tolerance,
                          double pixel_share) {
  if (std::getenv("VT_UPDATE_GOLDENS") != nullptr) {
    std::filesystem::create_directories(golden.parent_path());
    const auto png = images::codec::encode_png({picture.width, picture.height, picture.rgba});
    ASSERT_TRUE(png);
    std::ofstream(golden, std::ios::binary).write(reinterpret_cast<const char*>(png->data()), std::streamsize(png->size()));
    return;
  }
  const std::optional<double> share = golden_difference(picture, golden, channel_tolerance);
  ASSERT_TRUE(share) << golden << " is missing, unreadable or not " << picture.width << " × " << picture.height;
  EXPECT_LE(*share, pixel_share) << std::lround(*share * picture.width * picture.height) << " pixels differ";
}

}  // namespace vt::app_ui::testing
