/*
 * Fills the empty slots in a table of std::function members, so that a call into a subsystem that
 * has set nothing still gets an answer. Both overloads of complete take their table by value, keep
 * a slot that already holds a function, and return the result; the one for Seams passes its nested
 * EPUB writer through the other. default_seams sets this folder's own slot first and then
 * completes the table. Where no working function serves as the default, a query answers with an
 * empty or false value, and a task either returns an error or changes nothing.
 */
#include "engine/seams.h"

#include "engine/cmd/captions/captions.h"
#include "engine/cmd/guides/guides.h"
#include "engine/cmd/text/place_text_import.h"
#include "engine/command.h"
#include "engine/session.h"
#include "engine/tool.h"

namespace vt::engine {

namespace cmd::export_::formats {

// Each slot is tested on its own, so a writer with only some functions set keeps those and gains
// defaults for the rest. The three exports fail with k_not_built, while the queries below them
// have no error in their return type and can only answer with an empty list.
EpubWriter complete(EpubWriter w) {
  using Bytes = EpubWriter::Bytes;
  if (!w.epub)
    w.epub = [](const doc::Document&, const EpubOptions&) -> std::expected<EpubPackage, std::string> {
      return std::unexpected(std::string(k_not_built));
    };
  if (!w.fixed_epub)
    w.fixed_epub = [](const doc::Document&, std::span<const FixedPage>,
                      const EpubOptions&) -> std::expected<Bytes, std::string> {
      return std::unexpected(std::string(k_not_built));
    };
  if (!w.html)
    w.html = [](const doc::Document&, const HtmlOptions&) -> std::expected<std::string, std::string> {
      return std::unexpected(std::string(k_not_built));
    };
  if (!w.reading_order) w.reading_order = [](const doc::Document&) { return std::vector<ReadingBlock>{}; };
  if (!w.stylesheet_fonts)
    w.stylesheet_fonts = [](const doc::Document&) { return std::vector<std::pair<std::string, std::string>>{}; };
  if (!w.images_without_alt) w.images_without_alt = [](const doc::Document&) { return std::vector<std::string>{}; };
  return w;
}

}  // namespace cmd::export_::formats

// The slot story_fits is not filled here and stays empty unless the caller set it. Calling an
// empty std::function throws std::bad_function_call, so code that uses that slot must test it
// first and turn to compose_story otherwise.
Seams complete(Seams s) {
  // Each call makes a separate cache object, so two sessions that use this default do not share
  // one.
  if (!s.new_cache) s.new_cache = [] { return std::make_shared<CompositionCache>(); };
  if (!s.discard_recovery) s.discard_recovery = [](Session&, std::size_t, const std::optional<std::filesystem::path>&) {};
  if (!s.save_recovery)
    s.save_recovery = [](Session&, const std::filesystem::path&) -> std::expected<void, EngineError> {
      return std::unexpected(EngineError::message("crash recovery is not built in"));
    };
  if (!s.autoflow)
    s.autoflow = [](doc::Document&, doc::StoryId, std::uint32_t, std::string_view, bool,
                    CompositionCache*) -> std::expected<void, EngineError> {
      return std::unexpected(EngineError::message("text autoflow is not built in"));
    };
  if (!s.find_is_current) s.find_is_current = [](const FindContext&, const DocState&) { return false; };
  if (!s.sync_placeholders) s.sync_placeholders = [](doc::Document&) {};
  if (!s.end_composition) s.end_composition = [](Session& session) { return session.end_composition(); };
  if (!s.cached_story)
    s.cached_story = [](CompositionCache&, const doc::Document&, doc::StoryId) -> std::optional<StoryFit> {
      return std::nullopt;
    };
  if (!s.frame_fit)
    s.frame_fit = [](CompositionCache&, const doc::Document&, doc::ItemId) -> std::optional<FrameFit> {
      return std::nullopt;
    };
  if (!s.compose_story)
    s.compose_story = [](const doc::Document&, doc::StoryId) -> std::optional<StoryFit> { return std::nullopt; };
  // The result has two levels: the error says that outlines cannot be made at all, whereas an
  // empty optional would say that this frame has no composition. The default must use the error to
  // keep the two apart.
  if (!s.frame_glyphs)
    s.frame_glyphs = [](const doc::Document&, doc::ItemId) -> FrameGlyphs {
      return std::unexpected(EngineError::message("text outlines are not built in"));
    };
  if (!s.refresh_live_captions) s.refresh_live_captions = [](doc::Document&, std::span<const doc::ItemId>) { return false; };
  if (!s.autosize)
    s.autosize = [](const doc::Document&, const doc::Document*) -> std::optional<doc::Document> { return std::nullopt; };
  if (!s.keep_selection_valid) s.keep_selection_valid = cmd::guides::keep_selection_valid;
  if (!s.create_tool) s.create_tool = [](std::string_view id) { return create(id); };
  // The pointer type is spelled out because the lambda's return type is deduced from it. Callers
  // have to accept a null layout.
  if (!s.canvas_layout)
    s.canvas_layout = [](const base::Shared<doc::Document>&, bool) { return std::shared_ptr<const CanvasLayout>(); };
  if (!s.content_grabbers)
    s.content_grabbers = [](const ToolContext&, std::optional<geom::Point>) { return std::vector<geom::Point>{}; };
  if (!s.decode_pixmap)
    s.decode_pixmap = [](std::span<const std::uint8_t>, std::uint32_t, std::uint32_t) -> std::optional<Pixmap> {
      return std::nullopt;
    };
  if (!s.import_idml_with)
    s.import_idml_with = [](std::span<const std::uint8_t>, const IdmlLinkReader&, const IdmlPreviews&) -> IdmlImportResult {
      return std::unexpected(std::string("not built yet: IDML import"));
    };
  if (!s.export_idml_with)
    s.export_idml_with = [](const doc::Document&, const IdmlExportOptions&) -> std::expected<doc::Bytes, std::string> {
      return std::unexpected(std::string("not built yet: IDML export"));
    };
  if (!s.idml_left_out) s.idml_left_out = [](const doc::Document&) { return std::vector<std::string>{}; };
  if (!s.indd_convert)
    s.indd_convert = [](std::span<const std::uint8_t>, std::string_view) -> std::expected<InddConversion, std::string> {
      return std::unexpected(std::string("not built yet: INDD reading"));
    };
  if (!s.import_text) s.import_text = cmd::place_text::import;
  // The loop goes over pointers so that the assignment reaches the members of s and not copies of
  // them. A writer added to TextWriters has to be added to this list too, or it stays empty.
  for (TextWriters::Writer* w : {&s.text_writers.plain_text, &s.text_writers.rtf, &s.text_writers.tagged_text})
    if (!*w) *w = [](const doc::Document&, doc::StoryId) -> std::expected<std::string, std::string> {
      return std::unexpected(std::string(k_not_built));
    };
  // This runs whether or not the caller touched the EPUB writer, since the writer is a struct and
  // its slots are tested one by one inside.
  s.epub = cmd::export_::formats::complete(std::move(s.epub));
  if (!s.pptx.write)
    s.pptx.write = [](const doc::Document&, compose::cache::Cache&,
                      const cmd::export_::formats::PptxRequest&) -> std::expected<cmd::export_::formats::PptxOutput, std::string> {
      return std::unexpected(std::string(k_not_built));
    };
  if (!s.pptx.needs_raster) s.pptx.needs_raster = [](const doc::Document&, const doc::Item&) { return false; };
  return s;
}

// Families of this folder set their seams here as they land; later libraries set theirs on the
// session they are handed.
Seams default_seams() {
  Seams s;
  // Set before the call to complete, which finds the slot taken and leaves it alone; otherwise the
  // default that reports no change would be used.
  s.refresh_live_captions = [](doc::Document& d, std::span<const doc::ItemId> frames) {
    return cmd::captions::refresh_live(d, frames);
  };
  return complete(std::move(s));
}

}  // namespace vt::engine
