#pragma once
// Two exports beside the pipeline's: a booklet imposes a document's pages two to a sheet, in
// saddle-stitch order or consecutively, drawn through the spread walk; a merge joins finished PDF
// files page by page into a new file, each page drawn as the embedded page of its input.
//
// Neither carries anything but drawn content: no marks, links, outline, tag tree or form fields,
// and a merge drops its inputs' labels, outlines, annotations, metadata and tags. The layers of
// placed PDFs (booklets) and of the inputs (merges) are registered on the result.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/shared.h"
#include "compose/cache.h"
#include "doc/asset.h"
#include "pdf/options.h"

namespace vt::doc {
struct Document;
}

namespace vt::pdf::booklet {

struct BookletOptions {
  /// The PDF title; the document's when absent.
  std::optional<std::string> title;
  /// Points between the two pages of a sheet; negative and NaN count as 0.
  double space_between = 0;
  /// Pages in reading order, two a sheet; otherwise saddle stitch.
  bool consecutive = false;
};

/// One sheet: the document page index (from 0) of each half, none for a blank half.
struct Pair {
  std::optional<std::size_t> left, right;
  friend bool operator==(const Pair&, const Pair&) = default;
};

/// The sheets of `pages` pages. Saddle stitch pads to a multiple of 4 and folds: the outer sheet
/// holds the last and first pages; consecutively, sheet i is pages 2i and 2i + 1.
[[nodiscard]] std::vector<Pair> booklet_pairs(std::size_t pages, bool consecutive);

/// The booklet inside `guard`; `page_count` of the report is the number of sheets.
[[nodiscard]] std::expected<ExportReport, PdfError> export_booklet(const doc::Document& doc,
                                                                   compose::cache::Cache& cache,
                                                                   const BookletOptions& options);
[[nodiscard]] std::expected<ExportReport, PdfError> export_booklet_inner(const doc::Document& doc,
                                                                         compose::cache::Cache& cache,
                                                                         const BookletOptions& options);

/// One finished PDF and the pages to take from its start: (width, height) in points each.
struct MergeInput {
  base::Shared<doc::Bytes> pdf;
  std::vector<std::pair<float, float>> page_sizes;
};

/// The inputs' listed pages, in order, as one new file, inside `guard`.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, PdfError> merge_pdfs(std::span<const MergeInput> inputs,
                                                                            const std::optional<std::string>& title);
[[nodiscard]] std::expected<std::vector<std::uint8_t>, PdfError> merge_pdfs_inner(
    std::span<const MergeInput> inputs, const std::optional<std::string>& title);

}  // namespace vt::pdf::booklet
