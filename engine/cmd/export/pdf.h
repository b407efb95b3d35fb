#pragma once
// "file.exportPdf": its parameters read into PDF options, the prepared copy of the document the PDF
// pipeline writes, and the view options, page durations, transitions and blend spaces added to the
// finished file by incremental update. The same production serves printing and the separations
// preview (`print_pdf`), which never changes the document it is given.
//
// Parameters are read leniently: a flag counts only when it is JSON true and a text only when it
// is a string; a value of another kind counts as absent unless a refusal is named below. Refusals
// come in the order the parameters are read: "pages", "standard", "created", then "flatten", then
// the marks' reach, then the export itself, then "pageLayout" and "view".

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_fwd.h"
#include "doc/document.h"
#include "engine/engine_error.h"
#include "pdf/options.h"

namespace vt::compose::cache {
class Cache;
}


namespace vt::engine {
class Session;
}

namespace vt::engine::cmd::export_::pdf {

inline constexpr std::string_view k_command = "file.exportPdf";
/// The widest page side the writer makes, points (200 inches).
inline constexpr double k_max_page_side = 14'400;
/// "flatten": the range of a resolution given as a number, ppi.
inline constexpr double k_min_flatten_ppi = 36, k_max_flatten_ppi = 1200;

/// The options, keys read in the order "pages", "spreads", "bleed", "marks", "standard", "created",
/// "compressImages", "title", "author", "tagged", "media"; the first refusal is returned, always as
/// an invalid-parameters error of "file.exportPdf".
[[nodiscard]] std::expected<vt::pdf::PdfOptions, EngineError> options(const base::json::Value& params,
                                                                      std::uint32_t page_count);
/// "pages" as 0-based indices in order of first mention, each once: a number, a range text or an
/// array of numbers; none when absent or null. Refusals name `id`: "bad page {}" with the value
/// as JSON writes it, the range text's own error, "bad `pages`: {}".
[[nodiscard]] std::expected<std::optional<std::vector<std::uint32_t>>, EngineError> pages_param(
    std::string_view id, const base::json::Value& params, std::uint32_t page_count);
/// "flatten" in ppi: true and "high" 300, "medium" 150, "low" 72, a number from 36 to 1200; none
/// when absent, null or false. Anything else is refused naming `id`.
[[nodiscard]] std::expected<std::optional<double>, EngineError> flatten_ppi(std::string_view id,
                                                                           const base::json::Value& params);
/// The object number that follows the first "/Kids[" of the file; none without one.
[[nodiscard]] std::optional<std::uint64_t> first_page_ref(std::span<const std::uint8_t> pdf);
/// With any mark on, refuses a weight and offset that would make an exported page's side (marks
/// and the mark line included) exceed `k_max_page_side`.
[[nodiscard]] std::expected<void, EngineError> marks_fit(const doc::Document& doc, const vt::pdf::PdfOptions& options);

/// The incremental updates of a finished file; each answers none when the update cannot be made,
/// and the caller keeps the bytes it had.
struct Updates {
  using Bytes = std::vector<std::uint8_t>;
  std::function<std::optional<Bytes>(std::span<const std::uint8_t> pdf, std::string_view entries)> catalog_entries;
  /// One optional run of dictionary entries per page, in page order.
  std::function<std::optional<Bytes>(std::span<const std::uint8_t> pdf, std::span<const std::optional<std::string>>)>
      page_entries;
  std::function<std::optional<Bytes>(std::span<const std::uint8_t> pdf,
                                     std::span<const std::optional<doc::PageTransition>>)>
      transitions;
  /// A transparency group in device CMYK (or RGB) on each page whose flag is set.
  std::function<std::optional<Bytes>(std::span<const std::uint8_t> pdf, const std::vector<bool>& pages, bool cmyk)>
      blend_space;
};
/// The PDF module's updates.
[[nodiscard]] const Updates& updates();

/// The copy of a document the pipeline writes, with the options it writes it with and what the
/// preparation did.
struct Prepared {
  doc::Document doc;
  vt::pdf::PdfOptions options;
  /// Objects with soft effects, placed PDF pages with hidden layers and flattened regions
  /// rasterised.
  std::uint64_t effects = 0, layered = 0, flattened = 0;
  /// Items a pass left as they were because their raster would be too large.
  std::set<doc::ItemId> too_large;
  bool flattening = false;
};
/// Placed PDF pages cropped to their content get the box they show measured, on a copy made only
/// when one is still unmeasured.
[[nodiscard]] doc::Document with_pdf_boxes(const doc::Document& doc);
/// Steps 1 to 5 of `print_pdf`: under PDF/X-1a the resolution (300 without one) goes into the
/// options and drop shadows become masks; otherwise a resolution flattens a copy; PDF/A-2b turns
/// placed PDF pages with hidden layers into pictures (its failure is this one's); then soft effects
/// are rasterised and placed PDF boxes measured. An export in print colour (PDF/X, or a CMYK
/// blending space outside PDF/A) keeps its inks: drop shadows alone become masks under any
/// standard, other effects pictures in the item's inks; the others get sRGB pictures.
[[nodiscard]] std::expected<Prepared, EngineError> prepare(const doc::Document& doc, compose::cache::Cache& cache,
                                                           const vt::pdf::PdfOptions& options,
                                                           std::optional<double> flatten_ppi);
/// The PDF of `doc` prepared for output: effects the writer cannot draw and, with a resolution,
/// transparency (PDF/X-1a: drop shadows as masks instead) rasterised on copies; the report's
/// warnings completed with what the preparation did. Failures are plain messages.
[[nodiscard]] std::expected<vt::pdf::ExportReport, EngineError> print_pdf(const doc::Document& doc,
                                                                          compose::cache::Cache& cache,
                                                                          const vt::pdf::PdfOptions& options,
                                                                          std::optional<double> flatten_ppi,
                                                                          const Updates& with = updates());
/// The whole production of "file.exportPdf" on the active document, writing nothing.
[[nodiscard]] std::expected<vt::pdf::ExportReport, EngineError> pdf_export(Session& session,
                                                                           const base::json::Value& params,
                                                                           const Updates& with = updates());
/// "file.exportPdf": {path, bytes, pages, warnings} when "path" is a string (the file written),
/// else {base64, bytes, pages, warnings}.
[[nodiscard]] CmdResult export_pdf(Session& session, const base::json::Value& params);

}  // namespace vt::engine::cmd::export_::pdf
