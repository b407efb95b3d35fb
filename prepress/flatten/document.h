#pragma once
// The transparency flattener's document call as the PDF export calls it: the options it takes,
// the report it gives and its error. The call itself is in its own target
// (vt_prepress_flatten_document), above the page writer, which stands on the PDF export.
//
// What a caller relies on in a result: a complete PDF with one classic cross-reference table, a
// trailer without /Prev and /XRefStm, every object written as "N 0 obj" … "endobj" in the order
// of its offset, and a document information dictionary ending with ">>" that holds
// "/GTS_PDFXVersion(…)" when `pdfx_version` is given (and "/GTS_PDFXConformance(…)" when
// `pdfx_conformance` is).

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "geom/rect.h"
#include "prepress/flatten/composition.h"

namespace vt::prepress::flatten {

/// The profile a page that declares no output intent is read and separated with: the built-in
/// FOGRA39, the bytes of an ICC profile, or none (the renderer's own formulas); a page without an
/// intent prints under the ICC profile when the writer takes it, else under FOGRA39.
struct Fallback {
  enum class Kind : std::uint8_t { fogra39, icc, none };
  Kind kind = Kind::fogra39;
  std::shared_ptr<const std::vector<std::uint8_t>> icc;
};

/// The page reader's settings.
struct ReadOptions {
  Fallback fallback;
  float resolution = 300.0f;
  bool annotations = false;
};

struct FlattenDocumentOptions {
  /// Half-open range of 0-based page indices; none for every page.
  std::optional<std::pair<std::size_t, std::size_t>> pages;
  ReadOptions read;
  /// The output's producer in its document information.
  std::string producer;
  std::optional<std::string> pdfx_version;
  std::optional<std::string> pdfx_conformance;
  /// Geometric tolerance in points.
  double tolerance = 0.01;
  /// A transparency group arranged into more regions than this is rasterised whole.
  std::size_t max_regions = 5000;
  /// Pixels per inch of rasterised regions.
  float resolution = 300.0f;
  /// Copy a page the reader can't read unchanged instead of failing.
  bool keep_unreadable = false;
  /// The writer's PDF version code (0 = 1.4 … 4 = 2.0).
  std::uint8_t version = 3;
};

/// Which CMYK conversion a page was read with.
struct ReadConversion {
  enum class Kind : std::uint8_t { output_intent, fallback, device_formulas };
  Kind kind = Kind::device_formulas;
  /// The profile's description, else the intent's condition or identifier; empty for formulas.
  std::string name;
  std::optional<std::string> identifier;
  friend bool operator==(const ReadConversion&, const ReadConversion&) = default;
};

/// What the page reader met on one page.
struct ReadReport {
  ReadConversion conversion;
  std::size_t images_read = 0;
  /// Images whose samples reached the reader as CMYK converted from another space.
  std::size_t converted_images = 0;
  /// Images whose soft mask had another size than the image.
  std::size_t resampled_masks = 0;
  std::size_t unreadable_images = 0;
  std::size_t stencils_read = 0;
  /// Axial and radial shadings kept as gradients.
  std::size_t gradients = 0;
  std::size_t rasterised_shadings = 0;
  /// Tiling-pattern cells written out as copies, and tiling patterns rasterised.
  std::size_t replicated_tiles = 0;
  std::size_t rasterised_patterns = 0;
  /// Tiling patterns left out.
  std::size_t failed_patterns = 0;
  /// Glyphs of a clipping text mode, not kept.
  std::size_t clip_glyphs = 0;
  /// Tints of inks past the ink set's limit, left out.
  std::size_t dropped_tints = 0;
  /// Printable annotations with an appearance that were not drawn.
  std::size_t annotations = 0;
  friend bool operator==(const ReadReport&, const ReadReport&) = default;
};

struct FlattenPageReport {
  compose::FlattenReport composition;
  ReadReport reading;
  /// Set when a region of the page was rasterised below the requested resolution: the lowest used.
  std::optional<float> lowest_resolution;
  std::size_t regions_rasterised = 0;
  std::uint64_t pixels_rasterised = 0;
  /// Where text became pixels: per run of text that a rasterised region drew, the part of its
  /// bounds within the region's, in the page space of the page reader (points, y down from the
  /// page's top-left corner), in the order the regions were painted.
  std::vector<::vt::geom::Rect> rasterised_text;
};

struct FlattenDocumentReport {
  /// One entry per flattened page, in page order, with its 0-based index in the source.
  std::vector<std::pair<std::size_t, FlattenPageReport>> pages;
  /// Pages copied unchanged because the reader failed on them (only with `keep_unreadable`), with
  /// the reader's text; they have no entry in `pages` and add nothing to the totals.
  std::vector<std::pair<std::size_t, std::string>> unflattened;
  /// Pages whose output intent names another profile than the first page's.
  std::vector<std::size_t> intent_mismatch;
  std::optional<float> lowest_resolution;
  /// Group members not kept as vector.
  std::size_t flattened_items = 0;
  std::size_t complex_regions = 0;
  /// Groups rasterised whole.
  std::size_t complex_groups = 0;
  std::size_t regions_rasterised = 0;
  std::uint64_t pixels_rasterised = 0;
  std::size_t images_read = 0;
  std::size_t unreadable_images = 0;
  std::size_t failed_patterns = 0;
  std::size_t dropped_tints = 0;
  std::size_t annotations = 0;
};

/// One failure of the flattener, shown with its own text: the source could not be opened
/// (`open`), the range holds no pages of it (`pages`, with its start, end and the page count), a
/// page could not be read, composed or written (`read`, `flatten`, `write`, with the page), or the
/// writer failed (`pdf`; also what a flattener outside this library words itself).
class FlattenDocumentError {
 public:
  enum class Kind : std::uint8_t { open, pages, read, flatten, write, pdf };

  explicit FlattenDocumentError(std::string text) : text_(std::move(text)) {}
  [[nodiscard]] static FlattenDocumentError open(std::string text);
  [[nodiscard]] static FlattenDocumentError pages(std::size_t start, std::size_t end, std::size_t count);
  /// `read`, `flatten` or `write` on page `page` (from 0): "page {} (from 0): {}", the text not
  /// named twice where it names the page already.
  [[nodiscard]] static FlattenDocumentError on_page(Kind kind, std::size_t page, std::string_view text);

  [[nodiscard]] Kind kind() const { return kind_; }
  /// The page of a `read`, `flatten` or `write` failure.
  [[nodiscard]] std::optional<std::size_t> page() const { return page_; }
  /// The start, end and page count of a `pages` failure.
  [[nodiscard]] std::optional<std::array<std::size_t, 3>> range() const { return range_; }
  [[nodiscard]] const std::string& text() const { return text_; }

 private:
  Kind kind_ = Kind::pdf;
  std::optional<std::size_t> page_;
  std::optional<std::array<std::size_t, 3>> range_;
  std::string text_;
};

inline FlattenDocumentError FlattenDocumentError::open(std::string text) {
  FlattenDocumentError e(std::move(text));
  e.kind_ = Kind::open;
  return e;
}

inline FlattenDocumentError FlattenDocumentError::pages(std::size_t start, std::size_t end, std::size_t count) {
  FlattenDocumentError e("pages " + std::to_string(start) + ".." + std::to_string(end) +
                         " are not pages of the document's " + std::to_string(count));
  e.kind_ = Kind::pages;
  e.range_ = std::array<std::size_t, 3>{start, end, count};
  return e;
}

inline FlattenDocumentError FlattenDocumentError::on_page(Kind kind, std::size_t page, std::string_view text) {
  const std::string prefix = "page " + std::to_string(page) + " (from 0): ";
  FlattenDocumentError e(text.starts_with(prefix) ? std::string(text) : prefix + std::string(text));
  e.kind_ = kind;
  e.page_ = page;
  return e;
}

struct Flattened {
  std::vector<std::uint8_t> pdf;
  FlattenDocumentReport report;
};

/// Called after each page with (pages done, pages in the range), on the caller's thread.
using Progress = std::function<void(std::size_t, std::size_t)>;

/// Flattens the transparency of every page in range into a new PDF; the first page that fails
/// ends the run, named from 0: "page {} (from 0): {}".
[[nodiscard]] std::expected<Flattened, FlattenDocumentError> flatten_document(std::span<const std::uint8_t> pdf,
                                                                             const FlattenDocumentOptions& options);
[[nodiscard]] std::expected<Flattened, FlattenDocumentError> flatten_document_with_progress(
    std::span<const std::uint8_t> pdf, const FlattenDocumentOptions& options, const Progress& progress);

}  // namespace vt::prepress::flatten
