/*
 * Turns the bytes of one bitmap file into an image of the PDF writer, by one of four routes: JPEG
 * data passed through, re-encoding as JPEG, lossless writing, or CMYK TIFF. The lossless and CMYK
 * routes split the samples into shared colour and alpha buffers and hand them to the writer
 * through a PixelSource; the two JPEG routes meet in jpeg_with, which picks the profile. The flag
 * `pdfx` decides whether a JPEG is given a profile and whether decoded RGB is tagged as sRGB.
 * Failures come back as an empty optional, so a caller can try another route but does not learn
 * the reason.
 */
#include "pdf/export/images.h"

#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>

#include "images/images.h"
#include "images/tone.h"
#include "pdfread/image_data.h"

namespace vt::pdf::images {

namespace codec = ::vt::images::codec;

namespace {

// The vector is moved into a shared constant one, so a pixel source can hold the samples without
// copying them.
Buffer buffer(std::vector<std::uint8_t> bytes) {
  return std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
}

// The writer's error is dropped here, which is how the converters come to answer an image or
// nothing.
std::optional<SharedImage> made(std::expected<SharedImage, write::WriteError> image) {
  if (!image) return std::nullopt;
  return std::move(*image);
}

/// The alpha plane of interleaved samples, none when every value is 255.
Buffer split_alpha(const std::vector<std::uint8_t>& pixels, std::size_t channels, std::vector<std::uint8_t>& colour) {
  // Whole pixels only: the division leaves out trailing bytes that do not fill one. With two
  // channels, 10 255 20 128 gives colour 10 20 and alpha 255 128.
  const std::size_t n = pixels.size() / channels;
  colour.resize(n * (channels - 1));
  std::vector<std::uint8_t> alpha(n);
  bool opaque = true;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t* p = &pixels[i * channels];
    for (std::size_t c = 0; c + 1 < channels; ++c) colour[i * (channels - 1) + c] = p[c];
    alpha[i] = p[channels - 1];
    opaque = opaque && alpha[i] == 255;
  }
  // Null stands for full opacity, and the pixel sources turn it into an empty alpha span.
  return opaque ? nullptr : buffer(std::move(alpha));
}

// Everything the encoder needs after a jump lives here, in the caller's frame, so it is still
// valid when compress is left through longjmp. The struct has no destructor work of its own;
// encode_jpeg releases the encoder and the output.
struct JpegSink {
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  std::jmp_buf jump{};
  bool created = false;
  unsigned char* out = nullptr;
  unsigned long size = 0;
};

// libjpeg requires that error_exit does not return, and its default ends the process. The jump
// goes back into compress, which then reports failure.
[[noreturn]] void on_error(j_common_ptr c) {
  std::longjmp(static_cast<JpegSink*>(c->client_data)->jump, 1);
}
// Replaces the default, which prints the library's messages to stderr.
void on_message(j_common_ptr) {}

// Everything that can longjmp happens in here, over plain data only.
bool compress(JpegSink& s, const std::uint8_t* samples, std::uint32_t w, std::uint32_t h, int components, int quality) {
  s.c.err = jpeg_std_error(&s.err);
  s.err.error_exit = on_error;
  s.err.output_message = on_message;
  // Set before jpeg_create_compress, which keeps err and client_data when it clears the struct, so
  // an error during creation already finds the sink.
  s.c.client_data = &s;
  // Must run before the first call that can fail. After a jump it returns a second time with 1,
  // and whatever was allocated stays in `s` for the caller.
  if (setjmp(s.jump)) return false;
  jpeg_create_compress(&s.c);
  // Tells encode_jpeg that there is an encoder to destroy; it stays false when creation itself
  // fails.
  s.created = true;
  jpeg_mem_dest(&s.c, &s.out, &s.size);
  s.c.image_width = w;
  s.c.image_height = h;
  s.c.input_components = components;
  s.c.in_color_space = components == 3 ? JCS_RGB : JCS_GRAYSCALE;
  // The defaults depend on in_color_space, so that must be set first, and the quality must follow
  // because the defaults would overwrite it.
  jpeg_set_defaults(&s.c);
  jpeg_set_quality(&s.c, quality, TRUE);
  jpeg_start_compress(&s.c, TRUE);
  const std::size_t stride = std::size_t(w) * std::size_t(components);
  while (s.c.next_scanline < s.c.image_height) {
    // next_scanline is advanced by the write below, so it also picks the row: at 5 RGB pixels the
    // stride is 15 and row 2 starts at byte 30. The cast is there because the library takes
    // non-const rows.
    JSAMPROW row = const_cast<JSAMPROW>(samples + std::size_t(s.c.next_scanline) * stride);
    jpeg_write_scanlines(&s.c, &row, 1);
  }
  jpeg_finish_compress(&s.c);
  return true;
}

/// The writer's answer to JPEG data with the profile `pdfx` asks for.
std::optional<SharedImage> jpeg_with(write::Writer& writer, Bytes jpeg_data, std::optional<std::vector<std::uint8_t>> icc,
                                     bool interpolate, bool pdfx) {
  // A view only: it points into `icc` or into the profile held by `builtin`, and both live until
  // the writer call returns. It stays empty without `pdfx`.
  Bytes profile;
  write::SharedBytes builtin;
  if (pdfx) {
    if (icc) {
      profile = *icc;
    } else {
      builtin = write::srgb_profile();
      profile = *builtin;
    }
  }
  return made(write::image_from_jpeg(writer, jpeg_data, profile, interpolate));
}

bool grey_type(Bytes bytes, std::optional<codec::Format> format) {
  // PNG states its colour type: 0 is grey and 4 is grey with alpha. A palette PNG therefore counts
  // as colour here even if its entries are all grey. Other formats are judged by tone.
  if (format == codec::Format::png) {
    const auto info = image_data::png_info(bytes);
    return info && (info->colour_type == 0 || info->colour_type == 4);
  }
  return ::vt::images::tone::tone(bytes) == ::vt::images::Tone::Grey;
}

}  // namespace

RasterMode RasterMode::for_standard(Standard standard) {
  return {standard.kind() == Standard::none, standard.is_pdfx()};
}

std::span<const std::uint8_t> SrgbImage::icc() const {
  return *write::srgb_profile();
}

// The colour space signature is four bytes long, hence 16 + 4 = 20 and the trailing space in "RGB
// ".
bool is_rgb_icc(Bytes p) {
  return p.size() >= 20 && std::string_view(reinterpret_cast<const char*>(p.data() + 16), 4) == "RGB ";
}
bool is_grey_icc(Bytes p) {
  return p.size() >= 20 && std::string_view(reinterpret_cast<const char*>(p.data() + 16), 4) == "GRAY";
}

std::optional<std::vector<std::uint8_t>> embedded_icc(Bytes bytes) {
  auto icc = codec::icc_profile(bytes);
  // A failed read and an empty profile are treated alike, as no profile.
  if (!icc || icc->empty()) return std::nullopt;
  return icc;
}

bool untagged_rgb(Bytes bytes) {
  const auto format = codec::guess_format(bytes);
  // A file whose format or size cannot be read is not called untagged; the answer is false, as for
  // a tagged one.
  if (format == codec::Format::unknown || !codec::read_dimensions(bytes)) return false;
  if (grey_type(bytes, format)) return false;
  return !embedded_icc(bytes).has_value();
}

std::optional<std::vector<std::uint8_t>> encode_jpeg(Bytes samples, std::uint32_t w, std::uint32_t h, int components,
                                                     int quality) {
  // The size must match exactly, since compress reads h rows of w × components bytes without
  // further checks: 2 × 2 RGB needs 12 bytes.
  if ((components != 1 && components != 3) || w == 0 || h == 0 ||
      samples.size() != std::uint64_t(w) * h * std::uint64_t(components))
    return std::nullopt;
  JpegSink sink;
  const bool ok = compress(sink, samples.data(), w, h, components, quality);
  std::optional<std::vector<std::uint8_t>> out;
  // Copied before the cleanup below, because the encoder's buffer comes from malloc and is
  // released with free.
  if (ok && sink.out) out.emplace(sink.out, sink.out + sink.size);
  if (sink.created) jpeg_destroy_compress(&sink.c);
  std::free(sink.out);
  return out;
}

std::optional<SharedImage> jpeg(write::Writer& writer, Bytes bytes, bool interpolate, bool pdfx) {
  // The embedded profile is looked up only under `pdfx`; jpeg_with would ignore it otherwise.
  return jpeg_with(writer, bytes, pdfx ? embedded_icc(bytes) : std::nullopt, interpolate, pdfx);
}

std::optional<SharedImage> recompress(write::Writer& writer, Bytes bytes, bool interpolate, bool pdfx) {
  // 1.
  auto decoded = codec::decode(bytes, codec::Target::rgba8);
  if (!decoded || decoded->width == 0 || decoded->height == 0) return std::nullopt;
  // 2.
  const auto& px = decoded->data;
  const std::size_t n = std::size_t(decoded->width) * decoded->height;
  // The loops below index four bytes per pixel, so the decoded size has to be exact.
  if (px.size() != n * 4) return std::nullopt;
  for (std::size_t i = 0; i < n; ++i)
    if (px[i * 4 + 3] != 255) return std::nullopt;
  // 3.
  const bool rgb = !codec::is_grey(decoded->source);
  const int components = rgb ? 3 : 1;
  std::vector<std::uint8_t> samples(n * std::size_t(components));
  for (std::size_t i = 0; i < n; ++i) {
    if (rgb) {
      std::copy_n(&px[i * 4], 3, &samples[i * 3]);
    } else {
      // One of the four bytes is enough for a grey source, so the first is taken.
      samples[i] = px[i * 4];
    }
  }
  auto encoded = encode_jpeg(samples, decoded->width, decoded->height, components, kJpegQuality);
  if (!encoded) return std::nullopt;
  // 4. Only a profile of the JPEG's own components.
  std::optional<std::vector<std::uint8_t>> icc;
  if (pdfx) {
    icc = embedded_icc(bytes);
    // A profile for the other colour space is dropped, and jpeg_with then falls back to the
    // built-in one.
    if (icc && !(rgb ? is_rgb_icc(*icc) : is_grey_icc(*icc))) icc.reset();
  }
  return jpeg_with(writer, *encoded, std::move(icc), interpolate, pdfx);
}

std::optional<SharedImage> lossless(write::Writer& writer, Bytes bytes, std::optional<codec::Format> format,
                                    bool interpolate, bool pdfx) {
  // 1.
  auto rgba = ::vt::images::decode_rgba(bytes);
  // Decoding comes first for every format, so a PNG that does not decode is not passed through
  // either.
  if (!rgba || rgba->width == 0 || rgba->height == 0) return std::nullopt;
  // 2. PNG in its own compression; GIF and WebP have no PDF filter and are always decoded.
  if (format == codec::Format::png && !(pdfx && untagged_rgb(bytes))) {
    const auto icc = embedded_icc(bytes);
    if (auto image = write::image_from_png(writer, bytes, icc ? Bytes(*icc) : Bytes(), interpolate)) return *image;
  }
  // 3.
  if (grey_type(bytes, format)) {
    // The native decode has to confirm a grey type; if it does not, the file is written as RGB
    // below.
    if (auto decoded = codec::decode(bytes, codec::Target::native); decoded && codec::is_grey(decoded->type)) {
      auto grey = codec::to_rgba8(std::move(*decoded));
      std::vector<std::uint8_t> la(std::size_t(grey.width) * grey.height * 2);
      for (std::size_t i = 0; i < la.size() / 2; ++i) {
        // Red stands for the grey level and the fourth byte is the alpha: 80 80 80 200 becomes 80
        // 200, which split_alpha then parts into two planes.
        la[i * 2] = grey.data[i * 4];
        la[i * 2 + 1] = grey.data[i * 4 + 3];
      }
      std::vector<std::uint8_t> level;
      Buffer alpha = split_alpha(la, 2, level);
      Buffer icc;
      // Only a grey profile may go with grey samples; with any other the image is written as
      // device grey.
      if (auto profile = embedded_icc(bytes); profile && is_grey_icc(*profile)) icc = buffer(std::move(*profile));
      return made(write::image_from_source(
          writer, GreyImage(grey.width, grey.height, buffer(std::move(level)), std::move(alpha), std::move(icc)),
          interpolate));
    }
  }
  // 4.
  if (!::vt::images::checked_area(rgba->width, rgba->height, 3)) return std::nullopt;
  std::vector<std::uint8_t> rgb;
  Buffer alpha = split_alpha(rgba->pixels, 4, rgb);
  if (pdfx) {
    return made(write::image_from_source(writer, SrgbImage(rgba->width, rgba->height, buffer(std::move(rgb)), alpha),
                                         interpolate));
  }
  // Device RGB: a source without a profile.
  struct DeviceRgb final : write::PixelSource {
    std::uint32_t w, h;
    Buffer rgb, opacity;
    write::PixelSpace space() const override { return write::PixelSpace::rgb; }
    std::uint32_t width() const override { return w; }
    std::uint32_t height() const override { return h; }
    std::span<const std::uint8_t> colour() const override { return *rgb; }
    std::span<const std::uint8_t> alpha() const override { return opacity ? Bytes(*opacity) : Bytes(); }
  };
  // The sizes have no initial value and colour() dereferences `rgb`, so all of these must be set
  // before the writer sees the source.
  DeviceRgb source;
  source.w = rgba->width;
  source.h = rgba->height;
  source.rgb = buffer(std::move(rgb));
  source.opacity = std::move(alpha);
  return made(write::image_from_source(writer, source, interpolate));
}

bool cmyk_raster_fits(std::uint64_t w, std::uint64_t h, std::size_t cmyk, std::optional<std::size_t> alpha) {
  // With both sides at most 2^31 the product is at most 2^62 and cannot wrap. The next test
  // refuses 2^62 itself, so 4 * n fits in 64 bits too. A 10 × 10 raster needs 400 colour bytes
  // and, if it has alpha, 100 of those.
  if (w == 0 || h == 0 || w > (std::uint64_t{1} << 31) || h > (std::uint64_t{1} << 31)) return false;
  const std::uint64_t n = w * h;
  if (n >= (std::uint64_t{1} << 62)) return false;
  return cmyk == 4 * n && (!alpha || *alpha == n);
}

std::optional<SharedImage> cmyk_tiff(write::Writer& writer, Bytes bytes, bool interpolate) {
  auto raster = ::vt::images::decode_cmyk_tiff(bytes);
  if (!raster) return std::nullopt;
  // Checked while the raster still owns its vectors, since they are moved out below.
  if (!cmyk_raster_fits(raster->width, raster->height, raster->cmyk.size(),
                        raster->alpha ? std::optional(raster->alpha->size()) : std::nullopt))
    return std::nullopt;
  Buffer alpha = raster->alpha ? buffer(std::move(*raster->alpha)) : nullptr;
  return made(write::image_from_source(
      writer, CmykImage(raster->width, raster->height, buffer(std::move(raster->cmyk)), std::move(alpha)), interpolate));
}

}  // namespace vt::pdf::images
