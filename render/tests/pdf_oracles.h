#pragma once
// Placed-PDF fixtures and the reference rasterisers the tests compare against.

#include <array>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/tests/tool_run.h"
#include "pdfread/tests/pdf_fixtures.h"

namespace vt::test_pdf {

struct Rgb {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> px;  ///< 3 bytes a pixel
  [[nodiscard]] std::array<int, 3> at(std::uint32_t x, std::uint32_t y) const {
    const auto* p = &px[(std::size_t{y} * width + x) * 3];
    return {p[0], p[1], p[2]};
  }
};

/// The four numbers after the first `label` in `text`; none when they are not there.
inline std::optional<std::array<double, 4>> four_after(const std::string& text, const std::string& label) {
  const auto at = text.find(label);
  if (at == std::string::npos) return std::nullopt;
  std::istringstream in(text.substr(at + label.size()));
  std::array<double, 4> v{};
  for (auto& x : v)
    if (!(in >> x)) return std::nullopt;
  return v;
}

/// A binary PPM (P6, 8 bits); empty when the text is not one.
inline Rgb read_ppm(const std::string& data) {
  std::istringstream in(data);
  std::string magic;
  int w = 0, h = 0, maxval = 0;
  in >> magic >> w >> h >> maxval;
  in.get();
  Rgb out;
  if (magic != "P6" || w <= 0 || h <= 0 || maxval != 255) return out;
  out.width = static_cast<std::uint32_t>(w);
  out.height = static_cast<std::uint32_t>(h);
  out.px.resize(std::size_t(w) * h * 3);
  in.read(reinterpret_cast<char*>(out.px.data()), static_cast<std::streamsize>(out.px.size()));
  if (in.gcount() != static_cast<std::streamsize>(out.px.size())) return {};
  return out;
}

/// The page drawn by `mutool draw` at `dpi` on white.
inline Rgb mutool_ppm(const std::string& pdf, double dpi, int page = 1) {
  TempFile in(pdf), out;
  test_tools::run_command(fmt::format("mutool draw -q -r {} -c rgb -F pnm -o {} {} {} 2>/dev/null", dpi, out.path(), in.path(), page));
  return read_ppm(out.read());
}

/// The page drawn by `pdftoppm` at `dpi` on white (its media box, unless `options` say otherwise).
inline Rgb pdftoppm_ppm(const std::string& pdf, double dpi, int page = 1, const std::string& options = "") {
  TempFile in(pdf);
  const std::string out = in.path() + "-out";
  test_tools::run_command(fmt::format("pdftoppm {} -r {} -f {} -l {} -singlefile {} {} 2>/dev/null", options, dpi, page,
                                      page, in.path(), out));
  std::ifstream f(out + ".ppm", std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  std::remove((out + ".ppm").c_str());
  return read_ppm(s.str());
}

/// Premultiplied RGBA laid over white, as the reference tools draw.
inline Rgb over_white(const std::vector<std::uint8_t>& rgba, std::uint32_t w, std::uint32_t h) {
  Rgb out{w, h, std::vector<std::uint8_t>(std::size_t{w} * h * 3)};
  for (std::size_t i = 0; i < std::size_t{w} * h; ++i)
    for (int c = 0; c < 3; ++c) out.px[i * 3 + c] = static_cast<std::uint8_t>(std::min(255, rgba[i * 4 + c] + 255 - rgba[i * 4 + 3]));
  return out;
}

/// The mean absolute difference per channel over the common area; 255 when sizes differ by more
/// than a pixel.
inline double mean_difference(const Rgb& a, const Rgb& b) {
  if (a.px.empty() || b.px.empty() || std::abs(int(a.width) - int(b.width)) > 1 || std::abs(int(a.height) - int(b.height)) > 1)
    return 255;
  const std::uint32_t w = std::min(a.width, b.width), h = std::min(a.height, b.height);
  double sum = 0;
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      const auto p = a.at(x, y), q = b.at(x, y);
      for (int c = 0; c < 3; ++c) sum += std::abs(p[c] - q[c]);
    }
  return sum / (double(w) * h * 3);
}

/// A PDF with two layers, "Red" (a red left half) and "Blue" (a blue right half), and a black
/// bar outside both; `d` is the default configuration's text (empty: none).
inline std::string layered_pdf(const std::string& d = "<< /BaseState /OFF /ON [5 0 R] /Order [5 0 R 6 0 R] >>") {
  Builder b;
  b.add(fmt::format("<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [5 0 R 6 0 R]{} >> >>",
                    d.empty() ? "" : " /D " + d));
  b.add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  b.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R "
        "/Resources << /Properties << /PR 5 0 R /PB 6 0 R >> >> >>");
  b.add_stream("",
               "/OC /PR BDC 1 0 0 rg 0 20 100 80 re f EMC /OC /PB BDC 0 0 1 rg 100 20 100 80 re f EMC "
               "0 g 0 0 200 10 re f");
  b.add("<< /Type /OCG /Name (Red) >>");
  b.add("<< /Type /OCG /Name (Blue) >>");
  return b.build(1);
}

}  // namespace vt::test_pdf
