#pragma once
// The bytes of one placed bitmap file turned into one writer image. A file is passed through in
// its own compression where PDF carries it (JPEG always; PNG when non-interlaced and opaque),
// re-encoded as JPEG when image compression is asked for and the image is opaque, and otherwise
// decoded and written without loss: CMYK TIFF as device CMYK, grey files as grey with their grey
// profile, the rest as RGB (tagged sRGB under PDF/X). GIF and WebP have no PDF filter and are
// always decoded. No converter resamples, and each answers an image or nothing, never an error.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "images/codec.h"
#include "pdf/write/write_images.h"
#include "pdf/options.h"

namespace vt::pdf::images {

using Bytes = std::span<const std::uint8_t>;
using Buffer = std::shared_ptr<const std::vector<std::uint8_t>>;
using write::SharedImage;

struct RasterMode {
  /// Only without a standard.
  bool interpolate = false;
  /// PDF/X-4 and PDF/X-1a.
  bool pdfx = false;
  [[nodiscard]] static RasterMode for_standard(Standard standard);
};

struct ConvertedImage {
  std::optional<SharedImage> image;
  std::optional<std::string> warning;
};

/// RGB samples, alpha when any pixel is not opaque, always the built-in sRGB profile.
class SrgbImage final : public write::PixelSource {
 public:
  SrgbImage(std::uint32_t w, std::uint32_t h, Buffer rgb, Buffer alpha) : w_(w), h_(h), rgb_(std::move(rgb)), alpha_(std::move(alpha)) {}
  write::PixelSpace space() const override { return write::PixelSpace::rgb; }
  std::uint32_t width() const override { return w_; }
  std::uint32_t height() const override { return h_; }
  std::span<const std::uint8_t> colour() const override { return *rgb_; }
  std::span<const std::uint8_t> alpha() const override { return alpha_ ? Bytes(*alpha_) : Bytes(); }
  std::span<const std::uint8_t> icc() const override;

 private:
  std::uint32_t w_, h_;
  Buffer rgb_, alpha_;
};

/// Grey samples with the file's own grey profile, or device grey.
class GreyImage final : public write::PixelSource {
 public:
  GreyImage(std::uint32_t w, std::uint32_t h, Buffer grey, Buffer alpha, Buffer icc)
      : w_(w), h_(h), grey_(std::move(grey)), alpha_(std::move(alpha)), icc_(std::move(icc)) {}
  write::PixelSpace space() const override { return write::PixelSpace::gray; }
  std::uint32_t width() const override { return w_; }
  std::uint32_t height() const override { return h_; }
  std::span<const std::uint8_t> colour() const override { return *grey_; }
  std::span<const std::uint8_t> alpha() const override { return alpha_ ? Bytes(*alpha_) : Bytes(); }
  std::span<const std::uint8_t> icc() const override { return icc_ ? Bytes(*icc_) : Bytes(); }

 private:
  std::uint32_t w_, h_;
  Buffer grey_, alpha_, icc_;
};

/// Device CMYK from a shared CMYK raster.
class CmykImage final : public write::PixelSource {
 public:
  CmykImage(std::uint32_t w, std::uint32_t h, Buffer cmyk, Buffer alpha) : w_(w), h_(h), cmyk_(std::move(cmyk)), alpha_(std::move(alpha)) {}
  write::PixelSpace space() const override { return write::PixelSpace::cmyk; }
  std::uint32_t width() const override { return w_; }
  std::uint32_t height() const override { return h_; }
  std::span<const std::uint8_t> colour() const override { return *cmyk_; }
  std::span<const std::uint8_t> alpha() const override { return alpha_ ? Bytes(*alpha_) : Bytes(); }

 private:
  std::uint32_t w_, h_;
  Buffer cmyk_, alpha_;
};

/// The file's JPEG data unchanged; with `pdfx` tagged with its embedded profile, else the built-in
/// sRGB profile (a profile whose components do not match the file's leaves it in device colour).
[[nodiscard]] std::optional<SharedImage> jpeg(write::Writer& writer, Bytes bytes, bool interpolate, bool pdfx);
/// An opaque image re-encoded as baseline JPEG of quality 90 (RGB for colour files, else grey);
/// none with any pixel below full alpha or when decoding fails.
[[nodiscard]] std::optional<SharedImage> recompress(write::Writer& writer, Bytes bytes, bool interpolate, bool pdfx);
/// Without loss, by `format` (none when the codecs do not know it).
[[nodiscard]] std::optional<SharedImage> lossless(write::Writer& writer, Bytes bytes,
                                                  std::optional<::vt::images::codec::Format> format, bool interpolate,
                                                  bool pdfx);
/// A CMYK TIFF as device CMYK; none when its samples or alpha do not match its size.
[[nodiscard]] std::optional<SharedImage> cmyk_tiff(write::Writer& writer, Bytes bytes, bool interpolate);
/// The same check on a decoded raster (exactly 4 × w × h colour bytes, w × h alpha bytes).
[[nodiscard]] bool cmyk_raster_fits(std::uint64_t w, std::uint64_t h, std::size_t cmyk, std::optional<std::size_t> alpha);

[[nodiscard]] std::optional<std::vector<std::uint8_t>> embedded_icc(Bytes bytes);
/// A colour file the codecs open that carries no readable profile.
[[nodiscard]] bool untagged_rgb(Bytes bytes);
/// At least 20 bytes and the data colour space at offset 16 is "RGB " or "GRAY".
[[nodiscard]] bool is_rgb_icc(Bytes profile);
[[nodiscard]] bool is_grey_icc(Bytes profile);

/// 8-bit samples (1 or 3 components) as baseline JPEG; none when the encoder fails.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> encode_jpeg(Bytes samples, std::uint32_t w, std::uint32_t h,
                                                                   int components, int quality);

/// The JPEG quality of recompressed images.
inline constexpr int kJpegQuality = 90;

}  // namespace vt::pdf::images
