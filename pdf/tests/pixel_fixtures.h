#pragma once
// Exported pages read back as pixels: our renderer's page against pdftoppm's and mutool's
// renderings of the export at 72 dpi, compared away from edges.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/tests/tool_run.h"
#include "pdfread/tests/pdf_fixtures.h"
#include "render/renderer.h"

namespace vt::pdf::test_pixels {

struct Image {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
  [[nodiscard]] std::array<int, 3> at(std::uint32_t x, std::uint32_t y) const {
    const std::size_t i = (std::size_t{y} * width + x) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }
};

/// A binary PPM (P6, maxval 255), as both tools write it.
inline Image read_ppm(const std::string& bytes) {
  Image img;
  std::istringstream in(bytes);
  std::string magic;
  int maxval = 0;
  in >> magic >> img.width >> img.height >> maxval;
  in.get();
  if (magic != "P6" || maxval != 255) return {};
  img.rgb.resize(std::size_t{img.width} * img.height * 3);
  in.read(reinterpret_cast<char*>(img.rgb.data()), std::streamsize(img.rgb.size()));
  if (!in) return {};
  return img;
}

inline Image from_renderer(const render::Rendered& r) {
  Image img{r.width, r.height, {}};
  for (std::size_t i = 0; i < std::size_t{r.width} * r.height; ++i) {
    // Premultiplied over white.
    const int a = r.pixels[i * 4 + 3];
    for (int c = 0; c < 3; ++c) img.rgb.push_back(std::uint8_t(r.pixels[i * 4 + c] + (255 - a)));
  }
  return img;
}

/// Pixels of `ref` with a neighbour more than `edge` levels away in some channel are edges, left
/// out (0: only flat 3 × 3 neighbourhoods count).
inline std::size_t differing_off_edges(const Image& ref, const Image& other, int levels, int edge = 0) {
  std::size_t bad = 0;
  for (std::uint32_t y = 1; y + 1 < ref.height; ++y) {
    for (std::uint32_t x = 1; x + 1 < ref.width; ++x) {
      bool flat = true;
      for (int dy = -1; dy <= 1 && flat; ++dy) {
        for (int dx = -1; dx <= 1 && flat; ++dx) {
          const auto n = ref.at(x + dx, y + dy), c = ref.at(x, y);
          for (std::size_t k = 0; k < 3; ++k) flat = flat && std::abs(n[k] - c[k]) <= edge;
        }
      }
      if (!flat) continue;
      const auto a = ref.at(x, y), b = other.at(x, y);
      for (int c = 0; c < 3; ++c) {
        if (std::abs(a[std::size_t(c)] - b[std::size_t(c)]) > levels) {
          ++bad;
          break;
        }
      }
    }
  }
  return bad;
}

/// The exported page through pdftoppm and mutool at 72 dpi.
inline std::vector<std::pair<std::string, Image>> tool_renderings(const std::string& pdf_bytes) {
  test_pdf::TempFile pdf(pdf_bytes), poppler, mupdf;
  EXPECT_EQ(test_tools::run_command(fmt::format("pdftoppm -r 72 -singlefile {} {}", pdf.path(), poppler.path())).status, 0);
  EXPECT_EQ(test_tools::run_command(fmt::format("mutool draw -q -r 72 -F ppm -o {} {} 1", mupdf.path(), pdf.path())).status, 0);
  std::ifstream poppler_file(poppler.path() + ".ppm", std::ios::binary);
  std::stringstream poppler_bytes;
  poppler_bytes << poppler_file.rdbuf();
  std::remove((poppler.path() + ".ppm").c_str());
  return {{"pdftoppm", read_ppm(poppler_bytes.str())}, {"mutool", read_ppm(mupdf.read())}};
}

}  // namespace vt::pdf::test_pixels
