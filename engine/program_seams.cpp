#include "engine/cmd/datamerge/datamerge.h"
#include "engine/cmd/find/find.h"
#include "engine/cmd/text/place_text.h"
#include "engine/compose_seams.h"
#include "engine/families.h"
#include "engine/idml_seams.h"
#include "engine/image_seams.h"
#include "engine/recovery/hooks.h"
#include "epub/fonts.h"
#include "pptx/export.h"
#include "pptx/picture.h"
#include "textimport/export/export.h"
#include "textimport/import.h"
#include "textimport/tagged/tagged.h"
#include "tools/create.h"

namespace vt::textimport {

namespace {

/// A story writer of the document's story by id.
template <std::string (*write)(const doc::Document&, const doc::Story&)>
std::expected<std::string, std::string> story_writer(const doc::Document& d, doc::StoryId id) {
  const doc::Story* story = d.story(id);
  if (story == nullptr) return std::unexpected(std::string("no such story"));
  return write(d, *story);
}

}  // namespace

void fill_seams(engine::Seams& seams) {
  seams.import_text = import;
  seams.text_writers = {story_writer<export_::plain_text>, story_writer<export_::rtf>, story_writer<tagged::tagged_text>};
}

}  // namespace vt::textimport

namespace vt::epub {

void fill_seams(engine::Seams& seams) { seams.epub.stylesheet_fonts = stylesheet_fonts; }

}  // namespace vt::epub

namespace vt::pptx {

/// The session's `pptx` seam: `export_pptx`; nothing is taken as unshowable yet.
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
    if (!out) return std::unexpected(out.error().text());
    return formats::PptxOutput{std::move(out->bytes), std::move(out->warnings), out->slides};
  };
  seams.pptx.needs_raster = needs_raster;
}

}  // namespace vt::pptx

namespace vt::engine {

// Each library that fills seams adds its call here.
Seams program_seams() {
  Seams seams = default_seams();
  fill_compose_seams(seams);
  fill_image_seams(seams);
  fill_idml_seams(seams);
  tools::fill_tool_seams(seams);
  recovery::fill_recovery_seams(seams);
  cmd::find::fill_find_seams(seams);
  cmd::datamerge::fill_seams(seams);
  cmd::place_text::fill_autoflow_seam(seams);
  textimport::fill_seams(seams);
  epub::fill_seams(seams);
  pptx::fill_seams(seams);
  return seams;
}

}  // namespace vt::engine
