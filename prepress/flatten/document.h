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

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "prepress/flatten/composition.h"

namespace vt::prepress::flatten {

/// The profile a page that declares no output intent is read and separated with.
enum class Fallback : std::uint8_t { fogra39 };

/// The page reader's settings.
struct ReadOptions {
  Fallback fallback = Fallback::fogra39;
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

/// What the page reader met on one page.
struct ReadReport {
  std::size_t images_read = 0;
  std::size_t unreadable_images = 0;
  std::size_t failed_patterns = 0;
  std::size_t annotations = 0;
  /// Tints of inks past the ink set's limit, left out.
  std::size_t dropped_tints = 0;
};

struct FlattenPageReport {
  compose::FlattenReport composition;
  ReadReport reading;
  /// Set when a region of the page was rasterised below the requested resolution: the lowest used.
  std::optional<float> lowest_resolution;
  std::size_t regions_rasterised = 0;
  std::uint64_t pixels_rasterised = 0;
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

/// One failure of the flattener, shown with its own text.
class FlattenDocumentError {
 public:
  explicit FlattenDocumentError(std::string text) : text_(std::move(text)) {}
  [[nodiscard]] const std::string& text() const { return text_; }

 private:
  std::string text_;
};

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
