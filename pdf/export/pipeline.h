#pragma once
// The export pipeline's sheets (the PDF pages of one export and their boxes) and the byte
// relabellings of placed PDF files.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "geom/affine.h"
#include "geom/rect.h"
#include "pdf/options.h"

namespace vt::doc {
struct Document;
struct Item;
struct Layer;
}  // namespace vt::doc

namespace vt::pdf::pipeline {

/// The points the marks add beyond their distance from the trim: 18 of marks, 6 of margin.
inline constexpr double kMarksExtent = 18 + 6;

/// One PDF page: rectangles y-down in spread points.
struct Sheet {
  /// The page's name, or a spread's page names joined with an en dash.
  std::string label;
  std::size_t spread = 0;
  geom::Rect trim, bleed, media;
  friend bool operator==(const Sheet&, const Sheet&) = default;
};

/// The sheets of an export in the order of the listed pages; nothing_to_export for an empty list,
/// page_does_not_exist for the first index past the pages (every index tested first).
[[nodiscard]] std::expected<std::vector<Sheet>, PdfError> sheets(const doc::Document& doc,
                                                                 const PdfOptions& options);
/// The spread of each sheet; empty when the sheets fail.
[[nodiscard]] std::vector<std::size_t> sheet_spreads(const doc::Document& doc, const PdfOptions& options);
/// The marks' distance from the trim: the largest of the offset (negative and NaN as 0) and the
/// four bleed values.
[[nodiscard]] double mark_start(const PdfOptions& options, double top, double bottom, double inside,
                                double outside);
/// The document's bleed (top, bottom, inside, outside) as the export uses it: each value at least
/// 0 (not a number counting as 0) with the options' `bleed` on, all 0 with it off.
[[nodiscard]] std::array<double, 4> bleed_values(const doc::Document& doc, const PdfOptions& options);
/// `mark_start` of the options and `bleed_values`: where every sheet's marks begin.
[[nodiscard]] double marks_distance(const doc::Document& doc, const PdfOptions& options);
/// Whether the export converts colour for print.
[[nodiscard]] bool print_color(const doc::Document& doc, const PdfOptions& options);

/// True unless the item is hidden or non-printing.
[[nodiscard]] bool item_exported(const doc::Item& item);
/// True when the layer is visible and printable.
[[nodiscard]] bool layer_exported(const doc::Layer& layer);
/// The exported items of a spread with the transforms of the groups around them: depth first, each
/// item before its members, beginning with the topmost top-level item; items of missing or
/// unexported layers, and hidden or non-printing items with their members, left out. Empty past
/// the spreads.
[[nodiscard]] std::vector<std::pair<geom::Affine, const doc::Item*>> exported_items(const doc::Document& doc,
                                                                                    std::size_t spread);

/// Each sheet's label with the names of the placed graphics drawn on it (bounds overlapping the
/// media with a positive area both ways), each name once, in the order first seen.
[[nodiscard]] std::vector<std::pair<std::string, std::vector<std::string>>> page_graphics(
    const doc::Document& doc, std::span<const Sheet> sheets);

/// A text frame as drawn on a sheet: how messages name it, and its bounds in the sheet's page space
/// (points, y down from the media's top-left corner).
struct PageFrame {
  std::string label;
  geom::Rect box;
  friend bool operator==(const PageFrame&, const PageFrame&) = default;
};

/// Each sheet's text frames whose bounds overlap its media with a positive area both ways, in the
/// order of `exported_items`; a frame is named "text frame i12", or "text frame `Name` (i12)".
[[nodiscard]] std::vector<std::vector<PageFrame>> page_text_frames(const doc::Document& doc,
                                                                   std::span<const Sheet> sheets);

/// The first `from` lying wholly within the first 1024 bytes replaced by `to` (of the same,
/// non-zero length); none otherwise.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> relabel_pdf_header(std::span<const std::uint8_t> bytes,
                                                                          std::string_view from,
                                                                          std::string_view to);
/// Every catalog "/Version /1.7" made "/1.6" in place; the length never changes.
[[nodiscard]] std::vector<std::uint8_t> relabel_catalog_version(std::span<const std::uint8_t> bytes);

}  // namespace vt::pdf::pipeline
