#pragma once
// The transparency flattener's document call as the PDF export calls it: the options it takes,
// the report it gives and its error. The flattener itself is not built yet: `flatten_document`
// answers with the error "not built yet", and the PDF/X-1a export fails with it.
//
// What a caller relies on in a result: a complete PDF with one classic cross-reference table, a
// trailer without /Prev and /XRefStm, every object written as "N 0 obj" … "endobj" in the order
// of its offset, and a document information dictionary ending with ">>" that holds
// "/GTS_PDFXVersion(…)" when `pdfx_version` is given.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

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
  std::size_t unreadable_images = 0;
  /// Tints of inks past the ink set's limit, left out.
  std::size_t dropped_tints = 0;
};

struct FlattenPageReport {
  ReadReport reading;
  /// Set when a region of the page was rasterised below the requested resolution: the lowest used.
  std::optional<float> lowest_resolution;
  std::size_t regions_rasterised = 0;
};

struct FlattenDocumentReport {
  /// One entry per flattened page, in page order, with its 0-based index in the source.
  std::vector<std::pair<std::size_t, FlattenPageReport>> pages;
  std::optional<float> lowest_resolution;
  std::size_t complex_regions = 0;
  /// Groups rasterised whole.
  std::size_t complex_groups = 0;
  std::size_t dropped_tints = 0;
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

/// Flattens the transparency of every page in range into a new PDF. Not built yet: always the
/// error "not built yet".
[[nodiscard]] std::expected<Flattened, FlattenDocumentError> flatten_document(std::span<const std::uint8_t> pdf,
                                                                             const FlattenDocumentOptions& options);

}  // namespace vt::prepress::flatten
