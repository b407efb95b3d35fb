#pragma once
// Fixtures made at test time by ImageMagick and the codec libraries' own writers, and the outputs
// of the independent tools the readers are checked against.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vt::images::test {

using Buffer = std::vector<std::uint8_t>;

/// A folder for this test process, removed at exit.
[[nodiscard]] const std::filesystem::path& scratch();
/// Runs a shell command; its standard output, or none when it exits non-zero.
[[nodiscard]] std::optional<std::string> run(const std::string& command);
[[nodiscard]] Buffer read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const Buffer& bytes);
/// Runs ImageMagick's convert with `args` writing `name` (with an optional "FORMAT:" prefix) in the
/// scratch folder; its bytes.
[[nodiscard]] Buffer magick(const std::string& args, const std::string& name);
/// ImageMagick's 8-bit RGBA pixels of a file.
[[nodiscard]] Buffer magick_rgba(const std::filesystem::path& path);
/// A pattern of `w` × `h` pixels with every channel varying, as raw 8-bit RGBA in the scratch
/// folder; ImageMagick reads it with "-size WxH -depth 8 rgba:PATH".
[[nodiscard]] std::string pattern_rgba(int w, int h, std::uint32_t seed = 1, bool opaque = false);
[[nodiscard]] std::string quote(const std::filesystem::path& path);

/// CMYK or YCCK JPEG written by libjpeg-turbo from C, M, Y, K bytes as given.
[[nodiscard]] Buffer write_cmyk_jpeg(const Buffer& cmyk, int w, int h, bool ycck, bool adobe_marker,
                                     const Buffer& icc = {});
/// RGB JPEG written by libjpeg-turbo with its defaults at `quality`.
[[nodiscard]] Buffer write_rgb_jpeg(const Buffer& rgb, int w, int h, int quality);

/// Fills row `y` of an image being written, so that large fixtures never exist whole.
using RowFill = std::function<void(std::uint32_t y, std::uint8_t* row)>;
/// As `write_rgb_jpeg`, three bytes a pixel from `fill`.
[[nodiscard]] Buffer write_rgb_jpeg_rows(const RowFill& fill, int w, int h, int quality);
/// 8-bit RGBA PNG written by libpng at compression level 1, four bytes a pixel from `fill`.
[[nodiscard]] Buffer write_rgba_png_rows(const RowFill& fill, int w, int h, bool interlaced = false);

}  // namespace vt::images::test

namespace vt::images::test {

/// A TIFF written by libtiff from interleaved samples, with the tags the CMYK and palette readers
/// look at; fields left at 0 are not written.
struct TiffSpec {
  std::uint32_t width = 1, height = 1;
  std::uint16_t samples = 4, bits = 8, photometric = 5;
  std::uint16_t ink_set = 0;
  std::vector<std::uint16_t> extra_samples;
  std::vector<std::uint16_t> colour_map;  ///< reds, greens, blues
  bool big_endian = false;
  bool tiled = false;
};
[[nodiscard]] Buffer write_tiff(const TiffSpec& spec, const Buffer& samples);

}  // namespace vt::images::test
