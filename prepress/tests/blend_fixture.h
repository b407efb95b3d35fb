#pragma once
// A page where a magenta square with black and a spot ink is blended over a CMYK picture and a
// band of that spot, and the inks the page should print, composed here from the blend formulas on
// complemented tints: separable modes per ink, non-separable ones on Cyan, Magenta and Yellow as
// one colour, Black from the backdrop (the source's for Luminosity), the spot Normal.
//
// The page is 105 × 63 points. The picture is 4 × 2 pixels of 21 points over x 0..84, y 0..42 from
// the top; the spot band lies below it over x 0..84, y 42..63; the square covers both; x 84..105 is
// empty. At 72 dpi the middle pixel of a cell reads the cell alone.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "prepress/plates.h"
#include "prepress/tests/pdf_fixture.h"

namespace vt::prepress::testing::blend {

/// Cyan, Magenta, Yellow, Black and the spot, 0 … 1.
using Inks = std::array<float, 5>;

inline constexpr const char* k_spot = "Gold";
inline constexpr Inks k_square{0.05f, 0.9f, 0.0f, 0.15f, 0.3f};
inline constexpr float k_band = 0.6f;
inline constexpr int k_width = 105;
/// A pixel no shape covers.
inline constexpr int k_empty_x = 94, k_empty_y = 30;
/// The picture's pixels, row by row from the top, as bytes.
inline constexpr std::array<std::array<std::uint8_t, 4>, 8> k_picture{{
    {26, 178, 51, 0}, {204, 51, 26, 26}, {51, 26, 230, 0}, {102, 77, 77, 77},
    {0, 0, 0, 0}, {230, 204, 0, 51}, {128, 0, 179, 13}, {13, 13, 13, 191},
}};

/// The modes tried: the separable control and the four that mix the process inks.
inline const std::vector<std::string> k_modes{"Multiply", "Hue", "Saturation", "Color", "Luminosity"};

inline std::string page(const std::string& mode) {
  // Each pixel three times across and down, so that interpolation brings no neighbour into the
  // middle of a cell.
  std::string hex;
  for (std::size_t row = 0; row < 6; ++row)
    for (std::size_t col = 0; col < 12; ++col)
      for (std::uint8_t b : k_picture[row / 3 * 4 + col / 3]) hex += fmt::format("{:02X}", b);
  const std::string image = PdfFixture::stream(
      "/Type /XObject /Subtype /Image /Width 12 /Height 6 /ColorSpace /DeviceCMYK /BitsPerComponent 8 "
      "/Filter /ASCIIHexDecode",
      hex + ">");
  // Cyan, Magenta, Black and the spot; the spot's alternate is left out of the square's mix.
  const std::string devicen = fmt::format(
      "[/DeviceN [/Cyan /Magenta /Black /{}] /DeviceCMYK 7 0 R]", k_spot);
  const std::string function = PdfFixture::stream(
      "/FunctionType 4 /Domain [0 1 0 1 0 1 0 1] /Range [0 1 0 1 0 1 0 1]", "{ pop 0 exch }");
  const std::string resources = fmt::format(
      "<< /XObject << /Im 5 0 R >> /ColorSpace << /Sq {} /Sp 6 0 R >> /ExtGState << /B << /BM /{} >> >> >>",
      devicen, mode);
  const std::string content = fmt::format(
      "q 84 0 0 42 0 21 cm /Im Do Q "
      "/Sp cs {} scn 0 0 84 21 re f "
      "q /B gs /Sq cs {} {} {} {} scn 0 0 84 63 re f Q",
      k_band, k_square[0], k_square[1], k_square[3], k_square[4]);
  return PdfFixture::page_pdf(k_width, 63, resources, content, "",
                              {image, separation(k_spot, "0 0.2 1 0"), function});
}

namespace detail {
using Rgb = std::array<float, 3>;
inline float lum(const Rgb& c) { return 0.3f * c[0] + 0.59f * c[1] + 0.11f * c[2]; }
inline Rgb clip(Rgb c) {
  const float l = lum(c), n = std::min({c[0], c[1], c[2]}), x = std::max({c[0], c[1], c[2]});
  for (float& v : c) {
    if (n < 0) v = l + (v - l) * l / (l - n);
    if (x > 1) v = l + (v - l) * (1 - l) / (x - l);
  }
  return c;
}
inline Rgb set_lum(const Rgb& c, float l) {
  const float d = l - lum(c);
  return clip({c[0] + d, c[1] + d, c[2] + d});
}
inline Rgb set_sat(const Rgb& c, float s) {
  const float n = std::min({c[0], c[1], c[2]}), x = std::max({c[0], c[1], c[2]});
  if (!(x > n)) return {0, 0, 0};
  Rgb out{};
  for (int i = 0; i < 3; ++i) out[i] = (c[i] - n) * s / (x - n);
  return out;
}
inline float sat(const Rgb& c) { return std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]}); }
}  // namespace detail

/// The inks of the square in `mode` (opaque) over `backdrop`.
inline Inks blended(const std::string& mode, const Inks& b) {
  using detail::Rgb;
  const Inks& s = k_square;
  Inks out{};
  if (mode == "Multiply") {
    for (int i = 0; i < 5; ++i) out[i] = 1 - (1 - b[i]) * (1 - s[i]);
    return out;
  }
  const Rgb cb{1 - b[0], 1 - b[1], 1 - b[2]}, cs{1 - s[0], 1 - s[1], 1 - s[2]};
  Rgb r{};
  if (mode == "Hue") r = detail::set_lum(detail::set_sat(cs, detail::sat(cb)), detail::lum(cb));
  else if (mode == "Saturation") r = detail::set_lum(detail::set_sat(cb, detail::sat(cs)), detail::lum(cb));
  else if (mode == "Color") r = detail::set_lum(cs, detail::lum(cb));
  else r = detail::set_lum(cb, detail::lum(cs));
  for (int i = 0; i < 3; ++i) out[i] = 1 - r[i];
  out[3] = mode == "Luminosity" ? s[3] : b[3];
  out[4] = s[4];
  return out;
}

/// A cell of the page: its centre in pixels at 72 dpi and what lies under the square.
struct Cell {
  int x, y;
  Inks backdrop;
};

inline std::vector<Cell> cells() {
  std::vector<Cell> out;
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < 4; ++i) {
      const auto& px = k_picture[std::size_t(j * 4 + i)];
      out.push_back({21 * i + 10, 21 * j + 10, {px[0] / 255.0f, px[1] / 255.0f, px[2] / 255.0f, px[3] / 255.0f, 0}});
    }
  for (int i = 0; i < 4; ++i) out.push_back({21 * i + 10, 52, {0, 0, 0, 0, k_band}});
  return out;
}

/// Every plate of the page in `mode`, at 72 dpi, within `tolerance` levels of the composition at
/// each cell's middle, and no ink where no shape is.
inline void expect_plates(const Plates& p, const std::string& mode, double tolerance) {
  ASSERT_EQ(p.width, std::uint32_t(k_width));
  const auto spot = p.inks.lookup(k_spot);
  ASSERT_TRUE(spot);
  const std::array<std::size_t, 5> plate{0, 1, 2, 3, *spot};
  const auto at = [&](std::size_t ink, int x, int y) { return int(p.planes[plate[ink]][std::size_t(y * k_width + x)]); };
  for (const auto& cell : cells()) {
    const auto want = blended(mode, cell.backdrop);
    for (std::size_t ink = 0; ink < 5; ++ink)
      EXPECT_NEAR(at(ink, cell.x, cell.y), want[ink] * 255, tolerance)
          << mode << " ink " << ink << " at " << cell.x << ", " << cell.y;
  }
  for (std::size_t ink = 0; ink < 5; ++ink) EXPECT_EQ(at(ink, k_empty_x, k_empty_y), 0) << mode << " ink " << ink;
}

}  // namespace vt::prepress::testing::blend
