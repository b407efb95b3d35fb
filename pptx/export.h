#pragma once
// The presentation export's front door: the chosen pages of a document as the slides of one
// PresentationML package, with the warnings that say what was approximated or left out.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "doc/asset.h"

namespace vt::doc {
struct Document;
}

namespace vt::compose::cache {
class Cache;
}

namespace vt::pptx {

/// The options of one export.
struct PptxOptions {
  /// Whole seconds since 1970-01-01 00:00:00 UTC, written as the creation time when set.
  std::optional<std::int64_t> created;
  /// Zero-based page indices in document order; absent means every page.
  std::optional<std::vector<std::uint32_t>> pages;
  std::optional<std::string> title;
  std::optional<std::string> author;
  bool reflow_lines = false;
  bool embed_fonts = true;
};

/// Why an export failed.
struct PptxError {
  enum class Kind : std::uint8_t { no_pages, missing_page, write };
  Kind kind = Kind::no_pages;
  /// The one-based page of `missing_page`.
  std::uint64_t page = 0;
  /// The archive writer's text of `write`.
  std::string detail;
  [[nodiscard]] std::string text() const;
  friend bool operator==(const PptxError&, const PptxError&) = default;
};

/// The chosen pages as a presentation package: the bytes, the warnings and the slide count.
struct PptxOutput {
  doc::Bytes bytes;
  std::vector<std::string> warnings;
  std::uint32_t slides = 0;
};
[[nodiscard]] std::expected<PptxOutput, PptxError> export_pptx(const doc::Document& document,
                                                               compose::cache::Cache& cache,
                                                               const PptxOptions& options);

}  // namespace vt::pptx
