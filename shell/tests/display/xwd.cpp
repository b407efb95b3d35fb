#include "xwd.h"

#include <unistd.h>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

namespace vt::shell::testing {
namespace {

std::uint32_t be32(std::span<const std::uint8_t> b, std::size_t at) {
  return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 | std::uint32_t(b[at + 2]) << 8 | b[at + 3];
}

std::uint8_t channel(std::uint32_t pixel, std::uint32_t mask) {
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const std::uint32_t max = mask >> shift;
  return static_cast<std::uint8_t>(((pixel & mask) >> shift) * 255u / max);
}

}  // namespace

std::expected<ui::Image, std::string> read_xwd(std::span<const std::uint8_t> b) {
  constexpr std::size_t k_fields = 25;
  if (b.size() < k_fields * 4) return std::unexpected(std::string("shorter than its header"));
  const auto field = [&](std::size_t i) { return be32(b, i * 4); };
  const std::uint32_t header_size = field(0), version = field(1), format = field(2);
  const std::uint32_t width = field(4), height = field(5), byte_order = field(7);
  const std::uint32_t bits_per_pixel = field(11), bytes_per_line = field(12), visual_class = field(13);
  const std::uint32_t red = field(14), green = field(15), blue = field(16), ncolors = field(19);
  if (version != 7 || format != 2) return std::unexpected(std::string("not a version 7 ZPixmap dump"));
  if (visual_class != 4 && visual_class != 5) return std::unexpected(std::string("not a TrueColor or DirectColor dump"));
  if (bits_per_pixel != 32 && bits_per_pixel != 24) return std::unexpected(std::string("not 24 or 32 bits a pixel"));
  if (width == 0 || height == 0 || width > 16384 || height > 16384) return std::unexpected(std::string("bad size"));
  const std::uint64_t pixels_at = std::uint64_t(header_size) + std::uint64_t(ncolors) * 12;
  const std::size_t step = bits_per_pixel / 8;
  if (bytes_per_line < std::uint64_t(width) * step ||
      pixels_at + std::uint64_t(bytes_per_line) * height > b.size()) {
    return std::unexpected(std::string("shorter than its pixels"));
  }
  ui::Image image{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4)};
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::size_t at = std::size_t(pixels_at) + std::size_t(y) * bytes_per_line + std::size_t(x) * step;
      std::uint32_t pixel = 0;
      for (std::size_t k = 0; k < step; ++k) {
        const std::size_t shift = byte_order == 0 ? k * 8 : (step - 1 - k) * 8;
        pixel |= std::uint32_t(b[at + k]) << shift;
      }
      std::uint8_t* out = &image.rgba[(std::size_t(y) * width + x) * 4];
      out[0] = channel(pixel, red);
      out[1] = channel(pixel, green);
      out[2] = channel(pixel, blue);
      out[3] = 255;
    }
  }
  return image;
}

std::expected<ui::Image, std::string> dump_screen() {
  char dump[] = "/tmp/vt-xwd-XXXXXX";
  const int fd = mkstemp(dump);
  if (fd < 0) return std::unexpected(std::string("no temporary file for the dump"));
  close(fd);
  if (std::system((std::string("xwd -root -silent -out ") + dump).c_str()) != 0) {
    std::remove(dump);
    return std::unexpected(std::string("xwd failed"));
  }
  std::ifstream in(dump, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(dump);
  return read_xwd(bytes);
}

}  // namespace vt::shell::testing
