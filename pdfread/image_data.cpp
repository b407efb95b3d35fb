/*
 * Walks the segments of a JPEG file and the chunks of a PNG file and collects the header fields
 * that describe the image. Each reader checks a length against the end of the input before it
 * touches the bytes behind it, and be16 and be32 rely on that, having no check of their own. Facts
 * gather in the info struct during the walk, and the checks after the loop decide whether they are
 * complete.
 */
#include "pdfread/image_data.h"

#include <cstring>

namespace vt::pdf::image_data {

namespace {

std::uint32_t be16(Bytes d, std::size_t at) { return std::uint32_t(d[at]) << 8 | d[at + 1]; }
std::uint32_t be32(Bytes d, std::size_t at) {
  return std::uint32_t(d[at]) << 24 | std::uint32_t(d[at + 1]) << 16 | std::uint32_t(d[at + 2]) << 8 | d[at + 3];
}

bool is_frame_marker(std::uint8_t m) {
  // SOF0 to SOF15 less DHT (C4), JPG (C8) and DAC (CC).
  return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

}  // namespace

std::optional<JpegInfo> jpeg_info(Bytes d) {
  if (d.size() < 4 || d[0] != 0xFF || d[1] != 0xD8) return std::nullopt;
  JpegInfo info;
  bool frame = false;
  std::size_t at = 2;
  while (at + 1 < d.size()) {
    if (d[at] != 0xFF) return std::nullopt;
    // Fill bytes before a marker.
    while (at + 1 < d.size() && d[at + 1] == 0xFF) ++at;
    if (at + 1 >= d.size()) break;
    const std::uint8_t m = d[at + 1];
    at += 2;
    // These markers stand alone, with no length field behind them; reading one would take the next
    // marker's bytes for a length.
    if (m == 0x01 || (m >= 0xD0 && m <= 0xD8)) continue;
    if (m == 0xD9) break;
    if (at + 2 > d.size()) return std::nullopt;
    const std::size_t length = be16(d, at);
    // The length includes its own two bytes: 17 means a body of 15. Below 2 the subtraction that
    // follows would wrap.
    if (length < 2 || at + length > d.size()) return std::nullopt;
    const std::size_t body = at + 2, body_length = length - 2;
    // Compressed scan data starts here and is not divided into segments, so the walk ends.
    if (m == 0xDA) break;
    if (is_frame_marker(m) && !frame) {
      if (body_length < 6) return std::nullopt;
      info.bits = d[body];
      info.height = be16(d, body + 1);
      info.width = be16(d, body + 3);
      info.components = d[body + 5];
      frame = true;
    } else if (m == 0xEE && body_length >= 5 && std::memcmp(&d[body], "Adobe", 5) == 0) {
      info.adobe = true;
    }
    at += length;
  }
  if (!frame || info.bits != 8 || info.width == 0 || info.height == 0) return std::nullopt;
  if (info.components != 1 && info.components != 3 && info.components != 4) return std::nullopt;
  return info;
}

int PngInfo::channels() const {
  switch (colour_type) {
    case 0: return 1;
    case 2: return 3;
    case 3: return 1;
    case 4: return 2;
    case 6: return 4;
    default: return 0;
  }
}

std::optional<PngInfo> png_info(Bytes d) {
  static constexpr std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (d.size() < 8 || std::memcmp(d.data(), signature, 8) != 0) return std::nullopt;
  PngInfo info;
  bool header = false, ended = false;
  std::size_t at = 8;
  while (at + 12 <= d.size()) {
    const std::size_t length = be32(d, at);
    // A chunk takes 12 bytes besides its data: length, type and checksum. The loop condition keeps
    // the subtraction from wrapping, and comparing this way round avoids a sum that could
    // overflow.
    if (length > d.size() - at - 12) return std::nullopt;
    const std::uint8_t* type = &d[at + 4];
    const std::size_t body = at + 8;
    auto is = [&](const char* name) { return std::memcmp(type, name, 4) == 0; };
    if (!header && !is("IHDR")) return std::nullopt;
    if (is("IHDR")) {
      if (header || length != 13) return std::nullopt;
      info.width = be32(d, body);
      info.height = be32(d, body + 4);
      info.bit_depth = d[body + 8];
      info.colour_type = d[body + 9];
      if (d[body + 10] != 0 || d[body + 11] != 0 || d[body + 12] > 1) return std::nullopt;
      info.interlaced = d[body + 12] == 1;
      header = true;
    } else if (is("PLTE")) {
      if (length % 3 != 0 || length == 0 || length > 768) return std::nullopt;
      info.palette.assign(d.begin() + std::ptrdiff_t(body), d.begin() + std::ptrdiff_t(body + length));
    } else if (is("tRNS")) {
      info.transparency = true;
    } else if (is("iCCP")) {
      info.icc = true;
    } else if (is("IDAT")) {
      // Only the position is kept, not the bytes. Empty chunks are left out, so a file with
      // nothing else ends up with no data and is refused.
      if (length > 0) info.data.push_back({body, length});
    } else if (is("IEND")) {
      ended = true;
      break;
    }
    // Steps over the four checksum bytes. An IHDR at 8 has its body at 16 and length 13, so the
    // next chunk is at 33.
    at = body + length + 4;
  }
  // Without IEND the file may be cut short, so data found so far is not enough.
  if (!header || !ended || info.data.empty()) return std::nullopt;
  if (info.width == 0 || info.height == 0 || info.width > 0x7FFFFFFFu || info.height > 0x7FFFFFFFu)
    return std::nullopt;
  const int b = info.bit_depth;
  switch (info.colour_type) {
    case 0: if (b != 1 && b != 2 && b != 4 && b != 8 && b != 16) return std::nullopt; break;
    case 3:
      if (b != 1 && b != 2 && b != 4 && b != 8) return std::nullopt;
      if (info.palette.empty()) return std::nullopt;
      break;
    case 2: case 4: case 6: if (b != 8 && b != 16) return std::nullopt; break;
    default: return std::nullopt;
  }
  return info;
}

}  // namespace vt::pdf::image_data
