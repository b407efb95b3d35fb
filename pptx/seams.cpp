/*
 * Connects the engine's export request to the presentation writer by copying each request field
 * into the writer's options and repacking its result.
 */
#include "pptx/seams.h"

#include "engine/seams.h"
#include "pptx/export.h"

namespace vt::pptx {

void fill_seams(engine::Seams& seams) {
  namespace formats = engine::cmd::export_::formats;
  seams.pptx.write = [](const doc::Document& document, compose::cache::Cache& cache,
                        const formats::PptxRequest& request) -> std::expected<formats::PptxOutput, std::string> {
    PptxOptions options;
    options.pages = request.pages;
    options.title = request.title;
    options.author = request.author;
    options.reflow_lines = request.reflow;
    options.embed_fonts = request.embed_fonts;
    auto out = export_pptx(document, cache, options);
    // A failure crosses the seam as its text alone; on success the bytes and warnings are moved
    // out.
    if (!out) return std::unexpected(out.error().text());
    return formats::PptxOutput{std::move(out->bytes), std::move(out->warnings), out->slides};
  };
  seams.pptx.needs_raster = [](const doc::Document&, const doc::Item&) { return false; };
}

}  // namespace vt::pptx
