#pragma once
// The PDF production of "book.exportPdf": it reads the PDF writer, so it builds with the export's
// production (vt_engine_export) while the rest of the family builds with the other families.

#include <cstdint>
#include <expected>
#include <span>
#include <utility>
#include <vector>

#include "base/shared.h"
#include "doc/asset.h"
#include "doc/document.h"
#include "engine/engine_error.h"

namespace vt::engine::cmd::book {

/// One chapter's finished PDF and the size (width, height in points) of each page read back from it.
struct ChapterPdf {
  base::Shared<doc::Bytes> pdf;
  std::vector<std::pair<float, float>> page_sizes;
};

/// The chapter with its placed PDF boxes measured, exported with the default options through a
/// composition cache of its own; the export's warnings are dropped. Failures are plain messages.
[[nodiscard]] std::expected<ChapterPdf, EngineError> chapter_pdf(const doc::Document& chapter);

/// The parts' read-back pages in order as one new file.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, EngineError> merge_chapters(std::span<const ChapterPdf> parts);

}  // namespace vt::engine::cmd::book
