/*
 * Supplies image files for the tests and the tools to check them with. One route runs shell
 * commands that leave files in a scratch folder made once per process, then reads the results
 * back; the other drives libjpeg, libpng and libtiff directly, with JPEG and PNG kept in memory
 * and TIFF passing through the same folder. Failed ImageMagick calls throw, so a test cannot carry
 * on with a missing fixture.
 */
#include "images/tests/fixture.h"

#include <cstdio>
#include <jpeglib.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include "base/tests/tool_run.h"

namespace vt::images::test {

namespace fs = std::filesystem;

const fs::path& scratch() {
  // Never destroyed: the exit handler that removes the folder runs after static destructors
  // registered later than it.
  static const fs::path* dir = [] {
    // mkdtemp replaces the six X in place, so it needs a writable string that ends with them.
    std::string t = (fs::temp_directory_path() / "vt-images-XXXXXX").string();
    if (!mkdtemp(t.data())) throw std::runtime_error("mkdtemp failed");
    auto* p = new fs::path(t);
    // atexit takes a plain function, so the lambda captures nothing and asks scratch() again,
    // which is initialised by then. The error_code overload keeps a failed removal from throwing
    // during exit.
    std::atexit([] { std::error_code ec; fs::remove_all(scratch(), ec); });
    return p;
  }();
  return *dir;
}

std::string quote(const fs::path& path) {
  // Appended, not added up: g++ 12 warns falsely about overlapping copies in "'" + text at -O2.
  std::string out = "'";
  out += path.string();
  out += '\'';
  return out;
}

std::optional<std::string> run(const std::string& command) {
  auto r = test_tools::run_command(command);
  if (r.status != 0) return std::nullopt;
  // A member of a local is not moved implicitly on return, so without std::move the output would
  // be copied. A command that succeeds silently gives an empty string, which is still a value.
  return std::move(r.out);
}

// A file that cannot be opened gives an empty buffer and no error.
Buffer read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Buffer(std::istreambuf_iterator<char>(in), {});
}

// Replaces any file already there. The stream closes on return, so a command run next sees all the
// bytes.
void write_file(const fs::path& path, const Buffer& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Buffer magick(const std::string& args, const std::string& name) {
  // "TIFF64:name" picks the writer by prefix.
  const auto colon = name.find(':');
  // "TIFF64:a.tif" splits into the prefix "TIFF64:" and the file a.tif. The prefix goes back in
  // front of the full path for convert but is not part of the path read afterwards.
  const std::string prefix = colon == std::string::npos ? "" : name.substr(0, colon + 1);
  const fs::path out = scratch() / name.substr(colon == std::string::npos ? 0 : colon + 1);
  if (!run("convert " + args + " '" + prefix + out.string() + "' 2>&1 >/dev/null"))
    throw std::runtime_error("convert failed: " + args + " " + name);
  return read_file(out);
}

Buffer magick_rgba(const fs::path& path) {
  // [0] takes the first image only; otherwise the pixels of each page or frame would follow one
  // another. The raw output has no header, so the caller must know the size.
  const auto out = run("convert " + quote(path) + "[0] -depth 8 rgba:- 2>/dev/null");
  if (!out) throw std::runtime_error("convert could not read " + path.string());
  return Buffer(out->begin(), out->end());
}

std::string pattern_rgba(int w, int h, std::uint32_t seed, bool opaque) {
  Buffer px(static_cast<std::size_t>(w) * h * 4);
  std::mt19937 rng(seed);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      auto* p = &px[(static_cast<std::size_t>(y) * w + x) * 4];
      // Ramps from 0 at the left edge to 255 at the right. std::max avoids a division by zero when
      // the image is one pixel wide.
      p[0] = static_cast<std::uint8_t>(x * 255 / std::max(1, w - 1));
      p[1] = static_cast<std::uint8_t>(y * 255 / std::max(1, h - 1));
      p[2] = static_cast<std::uint8_t>(rng());
      // Setting the low bit keeps alpha at 1 or more, so no pixel is fully transparent. The opaque
      // case draws no number here, so the same seed gives different blues in the two variants.
      p[3] = opaque ? 255 : static_cast<std::uint8_t>(rng() | 1);
    }
  // Size, seed and variant are all in the name, so different patterns do not overwrite each other.
  const fs::path path = scratch() / ("pattern-" + std::to_string(w) + "x" + std::to_string(h) + "-" +
                                     std::to_string(seed) + (opaque ? "o" : "a") + ".rgba");
  write_file(path, px);
  return "-size " + std::to_string(w) + "x" + std::to_string(h) + " -depth 8 rgba:" + quote(path);
}

namespace {

// components 4: CMYK input kept as CMYK or stored as YCCK; 3: RGB.
Buffer write_jpeg(const RowFill& fill, int w, int h, int components, bool ycck, bool adobe_marker, int quality,
                  const Buffer& icc) {
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  // The error handler has to be in place before jpeg_create_compress, which can already report
  // errors.
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = static_cast<JDIMENSION>(w);
  c.image_height = static_cast<JDIMENSION>(h);
  c.input_components = components;
  c.in_color_space = components == 4 ? JCS_CMYK : JCS_RGB;
  // Reads in_color_space, so that is set first. It also picks a colour space of its own, so the
  // choice between CMYK and YCCK has to follow.
  jpeg_set_defaults(&c);
  if (components == 4) {
    jpeg_set_colorspace(&c, ycck ? JCS_YCCK : JCS_CMYK);
    // Set after jpeg_set_colorspace, which turns the marker on for both of these colour spaces and
    // would undo an earlier FALSE.
    c.write_Adobe_marker = adobe_marker ? TRUE : FALSE;
  }
  jpeg_set_quality(&c, quality, TRUE);
  jpeg_start_compress(&c, TRUE);
  // The profile must go in after the start of compression and before the first row.
  if (!icc.empty()) jpeg_write_icc_profile(&c, icc.data(), static_cast<unsigned>(icc.size()));
  Buffer line(static_cast<std::size_t>(w) * components);
  while (c.next_scanline < c.image_height) {
    // jpeg_write_scanlines advances next_scanline, which both chooses the row to fill and ends the
    // loop.
    fill(c.next_scanline, line.data());
    JSAMPROW row = line.data();
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  // `out` and `size` are final only after jpeg_finish_compress. libjpeg allocated the memory with
  // malloc and leaves it to the caller, hence the copy and the free.
  Buffer bytes(out, out + size);
  std::free(out);
  return bytes;
}

// The returned function refers to px without copying it, so px must outlive it; both callers use
// it up within one call.
RowFill rows_of(const Buffer& px, int w, int components) {
  const std::size_t stride = static_cast<std::size_t>(w) * components;
  return [&px, stride](std::uint32_t y, std::uint8_t* row) { std::copy_n(px.data() + y * stride, stride, row); };
}

}  // namespace

Buffer write_cmyk_jpeg(const Buffer& cmyk, int w, int h, bool ycck, bool adobe_marker, const Buffer& icc) {
  return write_jpeg(rows_of(cmyk, w, 4), w, h, 4, ycck, adobe_marker, 100, icc);
}

Buffer write_rgb_jpeg(const Buffer& rgb, int w, int h, int quality) {
  return write_jpeg(rows_of(rgb, w, 3), w, h, 3, false, false, quality, {});
}

Buffer write_rgb_jpeg_rows(const RowFill& fill, int w, int h, int quality) {
  return write_jpeg(fill, w, h, 3, false, false, quality, {});
}

Buffer write_rgba_png_rows(const RowFill& fill, int w, int h, bool interlaced) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  Buffer out;
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t n) {
        auto* o = static_cast<Buffer*>(png_get_io_ptr(p));
        o->insert(o->end(), data, data + n);
      },
      nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, PNG_COLOR_TYPE_RGBA,
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 1);
  png_write_info(png, info);
  Buffer line(static_cast<std::size_t>(w) * 4);
  // 7 for an interlaced image and 1 otherwise. libpng wants all rows in each pass and picks the
  // pixels it needs, so `fill` is called up to seven times for a row and must give the same bytes
  // each time.
  const int passes = png_set_interlace_handling(png);
  for (int pass = 0; pass < passes; ++pass)
    for (int y = 0; y < h; ++y) {
      fill(static_cast<std::uint32_t>(y), line.data());
      png_write_row(png, line.data());
    }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

}  // namespace vt::images::test

#include <tiffio.h>

namespace vt::images::test {

Buffer write_tiff(const TiffSpec& s, const Buffer& samples) {
  // Gives each call a file of its own within the scratch folder.
  static int counter = 0;
  const fs::path path = scratch() / ("written-" + std::to_string(++counter) + ".tif");
  TIFF* t = TIFFOpen(path.c_str(), s.big_endian ? "wb" : "wl");
  if (!t) throw std::runtime_error("TIFFOpen failed");
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, s.width);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, s.height);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, s.samples);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, s.bits);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, s.photometric);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  if (s.ink_set) TIFFSetField(t, TIFFTAG_INKSET, s.ink_set);
  if (!s.extra_samples.empty())
    TIFFSetField(t, TIFFTAG_EXTRASAMPLES, static_cast<std::uint16_t>(s.extra_samples.size()), s.extra_samples.data());
  if (!s.colour_map.empty()) {
    // The map is three equal runs, so 768 entries put the reds at 0, the greens at 256 and the
    // blues at 512.
    const std::size_t n = s.colour_map.size() / 3;
    auto* m = const_cast<std::uint16_t*>(s.colour_map.data());
    TIFFSetField(t, TIFFTAG_COLORMAP, m, m + n, m + 2 * n);
  }
  // Rows are padded to whole bytes: 5 pixels of one 4-bit sample are 20 bits, stored in 3 bytes.
  // `samples` must be laid out the same way.
  const std::size_t row = (static_cast<std::size_t>(s.width) * s.samples * s.bits + 7) / 8;
  if (s.tiled) {
    TIFFSetField(t, TIFFTAG_TILEWIDTH, 16u);
    TIFFSetField(t, TIFFTAG_TILELENGTH, 16u);
    const std::size_t tile_row = (16 * s.samples * s.bits + 7) / 8;
    Buffer tile(tile_row * 16);
    for (std::uint32_t y = 0; y < s.height; y += 16)
      for (std::uint32_t x = 0; x < s.width; x += 16) {
        // The buffer is reused, so without this the padding of an edge tile would hold samples of
        // the tile before.
        std::fill(tile.begin(), tile.end(), 0);
        for (std::uint32_t r = 0; r < 16 && y + r < s.height; ++r) {
          // x is a multiple of 16, so the bits before it always fill whole bytes, even at 1 bit a
          // sample.
          const std::size_t from = (y + r) * row + x * s.samples * s.bits / 8;
          // Cuts the copy at the end of the row. With 20 pixels of 4 bytes, the tile at x = 16
          // gets 80 - 64 = 16 bytes and the rest stays zero.
          const std::size_t n = std::min(tile_row, row - x * s.samples * s.bits / 8);
          std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(from), n, tile.begin() + static_cast<std::ptrdiff_t>(r * tile_row));
        }
        TIFFWriteTile(t, tile.data(), x, y, 0, 0);
      }
  } else {
    // Three rows a strip, so an image of more than three rows has several strips.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 3u);
    for (std::uint32_t y = 0; y < s.height; ++y)
      TIFFWriteScanline(t, const_cast<std::uint8_t*>(samples.data() + y * row), y, 0);
  }
  // Closing writes out what is still pending, including the tag directory, so it has to come
  // before the file is read back.
  TIFFClose(t);
  return read_file(path);
}

}  // namespace vt::images::test
