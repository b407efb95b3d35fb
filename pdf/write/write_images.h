#pragma once
// Images and embedded pages of the writer.
//
// Images are image XObjects: JPEG data passed through under DCTDecode, PNG data passed through
// under FlateDecode with its predictor when PDF can carry it as it is, and 8-bit samples of a pixel
// source compressed with Flate, transparency as an SMask of its own. A source's image is made once
// per document: sources are told apart by an XXH3-128 hash of their content (space, size, samples,
// alpha, profile and interpolation). /Interpolate is written only outside the standards.
//
// Embedded pages are form XObjects made by qpdf from a page of another PDF and copied into the
// writer's graph. The form's /BBox is the page's crop box (qpdf's own choice, the trim box, would
// cut the bleed) and the page's /Group goes with it (qpdf leaves it behind). The parsed file is
// held by the writer until it is gone, since copied streams are read from it when written, unless
// `detach` gives the writer its own copy of their data first.

#include <qpdf/QPDFObjectHandle.hh>

#include <array>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "geom/rect.h"
#include "pdf/write/write.h"

class QPDF;

namespace vt::pdf::write {

struct Image {
  QPDFObjectHandle xobject;
  std::uint32_t width = 0, height = 0;
};
using SharedImage = std::shared_ptr<const Image>;

enum class PixelSpace : std::uint8_t { gray, rgb, cmyk };

/// Samples the writer compresses itself: 8 bits a component, rows from the top.
class PixelSource {
 public:
  virtual ~PixelSource() = default;
  [[nodiscard]] virtual PixelSpace space() const = 0;
  [[nodiscard]] virtual std::uint32_t width() const = 0;
  [[nodiscard]] virtual std::uint32_t height() const = 0;
  /// width × height × components bytes.
  [[nodiscard]] virtual std::span<const std::uint8_t> colour() const = 0;
  /// Empty, or width × height bytes.
  [[nodiscard]] virtual std::span<const std::uint8_t> alpha() const { return {}; }
  /// An ICC profile of the space's components, or empty (device colour).
  [[nodiscard]] virtual std::span<const std::uint8_t> icc() const { return {}; }
};

using Hash128 = std::array<std::uint64_t, 2>;
/// XXH3-128 over the source's space, size, interpolation flag, samples, alpha and profile.
[[nodiscard]] Hash128 content_hash(const PixelSource& source, bool interpolate);

/// The built-in sRGB profile of images: a compact ICC version 2 display profile described "sRGB".
[[nodiscard]] SharedBytes srgb_profile();

/// Components of a space.
[[nodiscard]] int components(PixelSpace space);

/// An image of the source's samples; refused (configuration) when the sizes disagree or a side is 0.
/// Equal sources give the same image.
[[nodiscard]] std::expected<SharedImage, WriteError> image_from_source(Writer& writer, const PixelSource& source,
                                                                       bool interpolate);
/// 8-bit samples in a colour space the caller made (a Separation or DeviceN array of the graph,
/// `space_key` its own text), `components` per pixel, with an optional SMask of width × height
/// bytes. Refused (configuration) when the sizes disagree, a side is 0 or `components` is not
/// 1..32. Equal samples in the same space give the same image.
[[nodiscard]] std::expected<SharedImage, WriteError> image_in_space(Writer& writer, QPDFObjectHandle space,
                                                                    std::string_view space_key, int components,
                                                                    std::uint32_t width, std::uint32_t height,
                                                                    std::span<const std::uint8_t> samples,
                                                                    std::span<const std::uint8_t> alpha);
/// JPEG data as it is; `icc` tags it when its components match the file's. Refused when the file's
/// frame header is not one PDF's DCT filter reads (8 bits, 1, 3 or 4 components).
[[nodiscard]] std::expected<SharedImage, WriteError> image_from_jpeg(Writer& writer, std::span<const std::uint8_t> jpeg,
                                                                     std::span<const std::uint8_t> icc,
                                                                     bool interpolate);
/// PNG data in its own compression; refused when it is interlaced, has transparency, is not read
/// (see `image_data::png_info`) or has 16-bit samples below PDF 1.5. `icc` tags it like a JPEG.
[[nodiscard]] std::expected<SharedImage, WriteError> image_from_png(Writer& writer, std::span<const std::uint8_t> png,
                                                                    std::span<const std::uint8_t> icc,
                                                                    bool interpolate);
/// The ICC-based colour space of a profile, made once per document; null when the profile is not
/// 1, 3 or 4 components as `components` says.
[[nodiscard]] QPDFObjectHandle icc_space(Writer& writer, std::span<const std::uint8_t> profile, int components);

/// A PDF file opened for embedding its pages.
class EmbeddedPdf {
 public:
  /// Refuses (document) data over 512 MiB or that qpdf cannot read without recovery.
  [[nodiscard]] static std::expected<std::shared_ptr<EmbeddedPdf>, WriteError> open(SharedBytes bytes);
  ~EmbeddedPdf();
  [[nodiscard]] std::size_t page_count() const;
  /// The higher of the header's version and the catalog's /Version, as "1.7".
  [[nodiscard]] const std::string& version() const { return version_; }

  /// A page as a form XObject of the writer: made once per page, then the same form.
  struct Page {
    QPDFObjectHandle form;
    /// The crop box after the form's matrix: the rectangle (PDF user space, y up) that shows.
    geom::Rect shown;
  };
  [[nodiscard]] std::expected<Page, WriteError> page(Writer& writer, std::size_t index);

  /// Gives the writer its own copy of the raw (still encoded) data of every stream copied from this
  /// file and takes the file back from it, so that the file can close before the writer finishes:
  /// a merge then holds one input's graph at a time. The pages made stay valid; a page made later
  /// hands the file to the writer again.
  [[nodiscard]] std::expected<void, WriteError> detach(Writer& writer);

  /// Files parsed for embedding that are alive in this process (held by an EmbeddedPdf or by a
  /// writer) now, and the most alive at once since `reset_most_open`.
  struct OpenFiles {
    std::size_t now = 0, most = 0;
  };
  [[nodiscard]] static OpenFiles open_files();
  static void reset_most_open();

 private:
  EmbeddedPdf() = default;
  SharedBytes bytes_;
  std::shared_ptr<QPDF> pdf_;
  std::string version_;
  std::map<std::size_t, Page> pages_;
  /// The writer holds the file (once, however many pages it got).
  bool held_ = false;
};

}  // namespace vt::pdf::write
