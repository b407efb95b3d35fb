/*
 * Exports one chapter document to PDF and joins such PDFs into a single file. A chapter is copied
 * with its boxes, printed, and its page sizes are then read back from the written bytes, so they
 * describe the real output and not the document's own pages. The merge step takes those parts in
 * the order given. A failed step ends its function with an error value.
 */
#include "engine/cmd/book/book_pdf.h"

#include <algorithm>
#include <climits>

#include "base/json.h"
#include "compose/cache.h"
#include "engine/cmd/export/pdf.h"
#include "compose/entry.h"
#include "pdf/export/booklet.h"
#include "render/pdf_raster.h"

namespace vt::engine::cmd::book {

std::expected<ChapterPdf, EngineError> chapter_pdf(const doc::Document& chapter) {
  const doc::Document boxed = export_::pdf::with_pdf_boxes(chapter);
  const std::size_t count = boxed.page_count();
  // The page count is capped at UINT32_MAX before the cast, so a larger count cannot wrap to a
  // small one.
  auto options = export_::pdf::options(base::json::Value::object(),
                                       static_cast<std::uint32_t>(std::min<std::size_t>(count, UINT32_MAX)));
  if (!options) return std::unexpected(std::move(options.error()));
  // Its own cache: the session's belongs to the documents open in it.
  compose::cache::Cache cache(compose::cache_seams());
  auto report = export_::pdf::print_pdf(boxed, cache, *options, std::nullopt);
  if (!report) return std::unexpected(std::move(report.error()));
  ChapterPdf part{.pdf = base::Shared<doc::Bytes>(std::move(report->pdf)), .page_sizes = {}};
  // A count that cannot be read is taken as 0: the part then carries its PDF with no sizes, and
  // the call still succeeds.
  const std::uint32_t pages = render::pdf_page_count_shared(part.pdf).value_or(0);
  for (std::uint32_t i = 0; i < pages; ++i)
    if (auto size = render::pdf_page_size_shared(part.pdf, i))
      part.page_sizes.emplace_back(static_cast<float>(size->first), static_cast<float>(size->second));
  return part;
}

std::expected<std::vector<std::uint8_t>, EngineError> merge_chapters(std::span<const ChapterPdf> parts) {
  std::vector<pdf::booklet::MergeInput> inputs;
  inputs.reserve(parts.size());
  for (const ChapterPdf& p : parts) inputs.push_back({.pdf = p.pdf, .page_sizes = p.page_sizes});
  auto merged = pdf::booklet::merge_pdfs(inputs, std::nullopt);
  if (!merged) return std::unexpected(EngineError::message(merged.error().text()));
  return std::move(*merged);
}

}  // namespace vt::engine::cmd::book
