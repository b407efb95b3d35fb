/*
 * Assembles the table of callbacks through which the engine reaches text import and EPUB, HTML and
 * PPTX export. `program_seams` starts from the defaults and hands one `Seams` value to each
 * library's fill function in turn. The functions here mostly store small adapters: they copy the
 * engine's option structs into the library's own, run the export, and turn a library error into
 * plain text. Order matters in one place, because the EPUB adapters copy the image decoder out of
 * the table while they are being built.
 */
#include "engine/cmd/datamerge/datamerge.h"
#include "engine/cmd/find/find.h"
#include "engine/cmd/text/place_text.h"
#include "engine/compose_seams.h"
#include "engine/families.h"
#include "engine/idml_seams.h"
#include "engine/image_seams.h"
#include "engine/indd_seams.h"
#include "engine/recovery/hooks.h"
#include "epub/body.h"
#include "epub/fixed.h"
#include "epub/fonts.h"
#include "epub/package.h"
#include "images/codec.h"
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
  // The writers themselves return a plain string and report no error, so an unknown id is the one
  // failure this adapter adds.
  if (story == nullptr) return std::unexpected(std::string("no such story"));
  return write(d, *story);
}

}  // namespace

void fill_seams(engine::Seams& seams) {
  seams.import_text = import;
  // The braces assign by position: plain text, then RTF, then tagged text.
  seams.text_writers = {story_writer<export_::plain_text>, story_writer<export_::rtf>, story_writer<tagged::tagged_text>};
}

}  // namespace vt::textimport

namespace vt::epub {

namespace {

namespace formats = engine::cmd::export_::formats;

// Shared by the reflowable and the fixed export. The cover is handed over as a span on the bytes
// in `given`, not as a copy made here, so `given` has to live until the export returns; both
// callers use the result within the same call expression.
EpubOptions epub_options(const formats::EpubOptions& given, const StoryWriter::PngConverter& to_png) {
  EpubOptions o;
  o.modified_at = given.modified;
  o.language = given.language;
  for (const formats::EmbeddedFont& f : given.fonts) o.fonts.push_back({f.family, f.style, f.data});
  o.title = given.title;
  o.author = given.author;
  o.book_identifier = given.identifier;
  o.toc_title = given.toc_title;
  if (given.cover) o.cover = std::span<const std::uint8_t>(*given.cover);
  o.split = given.split;
  o.generic_families = given.generic_families;
  o.to_png = to_png;
  return o;
}

}  // namespace

/// The session's `epub` seam: every image a reading system need not show goes in as PNG through
/// the image seam's decoder (a PDF, SVG or EPS page rendered), so it must be filled first.
void fill_seams(engine::Seams& seams) {
  // The decoder is captured by value, so the adapters below do not depend on the lifetime of
  // `seams`, but they also do not see a decoder stored there later.
  const StoryWriter::PngConverter to_png = [decode = seams.decode_pixmap](const doc::Asset& asset)
      -> std::optional<doc::Bytes> {
    // The decoder slot may be empty and an asset may carry no bytes; either way there is no PNG,
    // which is an ordinary result and not an error.
    if (!decode || !asset.has_bytes()) return std::nullopt;
    std::optional<engine::Pixmap> px = decode(*asset.bytes, asset.page, 0);
    // The pixels are passed on as RGBA without reordering, so a BGRA result is turned down;
    // encoding it would swap red and blue.
    if (!px || px->bgra) return std::nullopt;
    return images::codec::encode_png(images::RgbaImage{px->width, px->height, std::move(px->pixels)});
  };
  seams.epub.epub = [to_png](const doc::Document& d,
                             const formats::EpubOptions& given) -> std::expected<formats::EpubPackage, std::string> {
    auto written = export_epub(d, epub_options(given, to_png));
    if (!written) return std::unexpected(written.error().text());
    return formats::EpubPackage{std::move(written->bytes), std::move(written->images_without_alt),
                                std::move(written->warnings)};
  };
  seams.epub.fixed_epub = [](const doc::Document& d, std::span<const formats::FixedPage> given,
                             const formats::EpubOptions& options) -> std::expected<doc::Bytes, std::string> {
    // The engine's page type and this library's `FixedPage` are different types, so each page is
    // rebuilt field by field in the given order.
    std::vector<FixedPage> pages;
    pages.reserve(given.size());
    for (const formats::FixedPage& p : given) pages.push_back({p.png, p.text, p.width, p.height});
    // The converter is left empty here: each page already brings its own `png`.
    auto written = export_fixed_epub(d, pages, epub_options(options, {}));
    if (!written) return std::unexpected(written.error().text());
    return std::move(*written);
  };
  seams.epub.html = [to_png](const doc::Document& d,
                             const formats::HtmlOptions& given) -> std::expected<std::string, std::string> {
    HtmlOptions o;
    o.title = given.title;
    o.language = given.language;
    o.generic_families = given.generic_families;
    o.to_png = to_png;
    auto page = export_html(d, o);
    if (!page) return std::unexpected(page.error().text());
    return std::move(*page);
  };
  seams.epub.reading_order = [](const doc::Document& d) { return reading_order(d); };
  seams.epub.stylesheet_fonts = stylesheet_fonts;
  // Uses the same converter as the EPUB and HTML exports, so all three depend on the same decoder.
  seams.epub.images_without_alt = [to_png](const doc::Document& d) { return images_without_alt(d, to_png); };
}

}  // namespace vt::epub

namespace vt::pptx {

/// The session's `pptx` seam: `export_pptx`; nothing is taken as unshowable yet.
void fill_seams(engine::Seams& seams) {
  namespace formats = engine::cmd::export_::formats;
  // The document and the layout cache are passed through by reference; just the request is
  // translated into the library's options.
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
  // Starting from the defaults means a slot that no later call fills keeps its default value.
  Seams seams = default_seams();
  fill_compose_seams(seams);
  // Has to stay ahead of `epub::fill_seams`, which copies `decode_pixmap`; in the other order EPUB
  // export would keep whatever decoder the defaults held.
  fill_image_seams(seams);
  fill_idml_seams(seams);
  fill_indd_seams(seams);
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
