/*
 * Turns the chosen pages, or the whole document, into one presentation package. A single Exporter
 * makes all the slides, and its fonts and media are asked for only after the last slide, when
 * everything the slides use is known. The first error ends the export with no partial output,
 * while lesser problems are collected as warnings.
 */
#include "pptx/export.h"

#include <cmath>
#include <numeric>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "doc/document.h"
#include "pptx/exporter.h"
#include "pptx/package.h"

namespace vt::pptx {

std::expected<PptxOutput, PptxError> export_pptx(const doc::Document& document, compose::cache::Cache& cache,
                                                 const PptxOptions& options) {
  // 1. Every index is tested before anything is written.
  const std::size_t count = document.page_count();
  std::vector<std::size_t> pages;
  if (options.pages) pages.assign(options.pages->begin(), options.pages->end());
  else {
    pages.resize(count);
    std::iota(pages.begin(), pages.end(), std::size_t{0});
  }
  // Catches an empty page list as well as a document without pages. Later uses of slides.front()
  // depend on this return.
  if (pages.empty()) return std::unexpected(PptxError{PptxError::Kind::no_pages, 0, {}});
  // Indices count from 0 but the error counts from 1: index 5 in a document of 5 pages is reported
  // as page 6.
  for (const std::size_t p : pages)
    if (p >= count) return std::unexpected(PptxError{PptxError::Kind::missing_page, p + 1, {}});
  // 2. and 3.
  Exporter exporter(document, cache, options);
  std::vector<Slide> slides;
  slides.reserve(pages.size());
  for (const std::size_t p : pages) {
    auto slide = exporter.slide(p);
    if (!slide) return std::unexpected(std::move(slide.error()));
    slides.push_back(std::move(*slide));
  }
  // 4.
  for (const Slide& s : slides)
    if (std::abs(s.width - slides.front().width) > 0.5 || std::abs(s.height - slides.front().height) > 0.5) {
      // Sizes are compared with the first slide, not the previous one, so widths of 100, 100.4 and
      // 100.8 warn at the third. The break keeps it to one warning.
      exporter.warn("pages of different sizes: PowerPoint has one slide size, so every slide uses the first page's");
      break;
    }
  // 5.
  std::vector<EmbeddedFont> fonts;
  if (options.embed_fonts) {
    auto [embedded, refused] = exporter.fonts().embedded();
    fonts = std::move(embedded);
    if (!refused.empty()) exporter.warn(fmt::format("fonts not embedded: {}", fmt::join(refused, ", ")));
  } else {
    std::vector<std::string> names;
    // Only the last name kept is compared, so repeats of a family drop out when they follow one
    // another.
    for (const auto& [run, face] : exporter.fonts().used())
      if (names.empty() || names.back() != run.family) names.push_back(run.family);
    if (!names.empty())
      exporter.warn(fmt::format("fonts are not embedded; the slides need {} installed to look the same", fmt::join(names, ", ")));
  }
  // 6. and 7.
  const std::string title = options.title ? *options.title : document.title;
  const std::string creator = options.author.value_or("");
  auto bytes = package::write(options.created, slides, exporter.media(), fonts, title, creator, slides.front().width,
                              slides.front().height);
  if (!bytes) return std::unexpected(PptxError{PptxError::Kind::write, 0, std::move(bytes.error())});
  // 8.
  return PptxOutput{std::move(*bytes), exporter.warnings(), static_cast<std::uint32_t>(slides.size())};
}

}  // namespace vt::pptx
