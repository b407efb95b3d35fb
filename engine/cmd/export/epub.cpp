// "file.exportEpub", "file.exportFixedEpub" and "file.exportHtml": their parameters, the document
// prepared for the writer, and the result.

#include "engine/cmd/export/epub.h"

#include <chrono>

#include <fmt/format.h>

#include "base/json.h"
#include "compose/cache.h"
#include "doc/document.h"
#include "engine/cmd/datamerge/sources.h"
#include "engine/cmd/export/flatten.h"
#include "engine/cmd/export/formats.h"
#include "engine/cmd/readers.h"
#include "engine/session.h"
#include "fonts/db.h"
#include "render/renderer.h"

namespace vt::engine::cmd::export_::formats {
namespace {

namespace json = base::json;

// A missing key or a value that isn't a boolean, such as 1 or "true", counts as false and raises
// no error.
bool is_true(const json::Value& params, std::string_view key) {
  const json::Value* v = member(params, key);
  return v && v->is_boolean() && v->get<bool>();
}

// Looks at the leading signature bytes, not at whether the image decodes. The length tests come
// first so that short or empty data is refused without reading past its end.
bool png_or_jpeg(std::span<const std::uint8_t> b) {
  const bool png = b.size() >= 4 && b[0] == 0x89 && b[1] == 'P' && b[2] == 'N' && b[3] == 'G';
  const bool jpeg = b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF;
  return png || jpeg;
}

/// The first page as the cover; none when it cannot be drawn (a document without pages).
std::optional<std::vector<std::uint8_t>> first_page_png(const doc::Document& doc, compose::cache::Cache& cache) {
  render::Renderer renderer;
  render::RenderOptions options;
  options.preview = true;
  const std::optional<render::Rendered> page = renderer.render_page(doc, cache, 0, false, options, k_epub_page_scale);
  if (!page) return std::nullopt;
  std::vector<std::uint8_t> png = page->to_png();
  // An empty encoding becomes no cover, so the export goes on; passed along as an empty image it
  // would fail the caller's format check.
  if (png.empty()) return std::nullopt;
  return png;
}

// None when the clock stands before 1970, so a negative time does not reach the writer.
std::optional<std::int64_t> unix_now() {
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  if (seconds < 0) return std::nullopt;
  return static_cast<std::int64_t>(seconds);
}

fonts::ScopedFonts fonts_of(const doc::Document& doc) { return fonts::FontDb::global().scoped(doc.font_scope); }

}  // namespace

// Reads the parameters, gathers cover, font data and time into the options, then takes one of two
// ways: a fixed layout hands over page pictures with their text, a reflowable one a document with
// some items and EPS graphics replaced by pictures. The session's document is not edited.
CmdResult export_epub_with(Session& session, const json::Value& params, const EpubWriter& writer) {
  // 1.
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  // A share of its own, used for the rest of the export in place of the session's state.
  const base::Shared<doc::Document> doc = (*state)->doc;
  EpubOptions options;
  // 2.
  if (const json::Value* split = member(params, "split")) {
    auto read = epub_split_param(k_epub, *doc, *split);
    if (!read) return std::unexpected(std::move(read.error()));
    options.split = std::move(*read);
  }
  // 3.
  const bool fixed = is_true(params, "fixedLayout");
  const bool cover = is_true(params, "cover");
  // Must stay in scope as long as `cache` is used, since the reference may lead to a cache held
  // here.
  std::unique_ptr<compose::cache::Cache> own;
  compose::cache::Cache& cache = cache_of(session, own);
  // 4.
  if (!fixed) {
    // A given file wins over `cover`. Failing to read it ends the export, while a first page that
    // can't be drawn just leaves the book without a cover.
    if (const std::optional<std::string> path = str_param(params, "coverImage")) {
      auto bytes = datamerge::read_path_capped(*path, k_max_cover_bytes);
      if (!bytes) return std::unexpected(EngineError::message(bytes.error()));
      options.cover = std::move(*bytes);
    } else if (cover) {
      options.cover = first_page_png(*doc, cache);
    }
  }
  // Matters for the file the caller named; a rendered cover is already PNG.
  if (options.cover && !png_or_jpeg(*options.cover))
    return std::unexpected(EngineError::message("the cover image must be a PNG or JPEG file"));
  // 5.
  options.title = str_param(params, "title");
  options.author = str_param(params, "author");
  options.identifier = str_param(params, "identifier");
  options.toc_title = str_param(params, "tocTitle");
  // The one text parameter with a default here; the others stay empty when not given.
  options.language = str_param(params, "language").value_or("en");
  // 6.
  const fonts::ScopedFonts fonts = fonts_of(*doc);
  options.generic_families = generic_families(*doc, writer, fonts);
  // 7.
  std::vector<std::string> warnings;
  // Ignored for a fixed layout, whose result has no warnings to report left-out fonts in.
  if (is_true(params, "embedFonts") && !fixed) {
    const auto pairs = writer.stylesheet_fonts(*doc);
    FontChoice chosen =
        fonts_to_embed(pairs, [&](std::string_view family, std::string_view style) { return fonts.face(family, style); });
    options.fonts = std::move(chosen.fonts);
    warnings = std::move(chosen.warnings);
  }
  // 8.
  options.modified = unix_now();
  // 9.
  if (fixed) {
    // Returns before the rasterising and EPS steps, which serve the reflowable book.
    const std::vector<FixedPage> pages = fixed_pages(*doc, cache);
    auto written = writer.fixed_epub(*doc, pages, options);
    if (!written) return std::unexpected(EngineError::message(written.error()));
    json::Value out = json::Value::object();
    out["bytes"] = written->size();
    // Counts the pages that rendered, which can be fewer than the document has.
    out["pages"] = pages.size();
    return deliver(params, *written, std::move(out));
  }
  // 10.
  const flatten::PassResult rastered = flatten::rasterize_where(
      *doc, cache, false,
      [](const doc::Document& d, const doc::Item& item) {
        // Hidden items and threaded frames are passed over even when marked for rasterising.
        return !item.hidden && item.extras->export_options->rasterize && !flatten::threaded(d, item);
      },
      k_epub_raster_ppi);
  // An empty result means falling back to the input document. `prepared` and `exported` are
  // references into the locals around them, so `rastered` and `previewed` have to live until the
  // writer has returned.
  const doc::Document& prepared = rastered.doc ? *rastered.doc : *doc;
  Previewed previewed = eps_previews(prepared, writer);
  const doc::Document& exported = previewed.doc ? *previewed.doc : prepared;
  // Warnings reach the caller in a fixed order: fonts, EPS previews, the writer's own, then images
  // without alternative text.
  warnings.insert(warnings.end(), std::make_move_iterator(previewed.warnings.begin()),
                  std::make_move_iterator(previewed.warnings.end()));
  auto written = writer.epub(exported, options);
  if (!written) return std::unexpected(EngineError::message(written.error()));
  warnings.insert(warnings.end(), std::make_move_iterator(written->warnings.begin()),
                  std::make_move_iterator(written->warnings.end()));
  for (const std::string& name : written->images_without_alt)
    warnings.push_back(fmt::format("{}: no alt text (Object Export Options); exported as decorative (alt=\"\")", name));
  // 11.
  json::Value out = json::Value::object();
  out["bytes"] = written->bytes.size();
  out["warnings"] = texts_json(warnings);
  return deliver(params, written->bytes, std::move(out));
}

CmdResult export_epub(Session& session, const json::Value& params) {
  return export_epub_with(session, params, session.seams().epub);
}

// Goes through the same export, so `cover`, `coverImage` and `embedFonts` have no effect here
// either.
CmdResult export_fixed_epub_with(Session& session, const json::Value& params, const EpubWriter& writer) {
  return export_epub_with(session, with_param(params, "fixedLayout", true), writer);
}

CmdResult export_fixed_epub(Session& session, const json::Value& params) {
  return export_fixed_epub_with(session, params, session.seams().epub);
}

// Shares the generic families and EPS previews with the EPUB export, but does no rasterising and
// embeds no fonts. A missing language is passed on as missing, with no "en" filled in.
CmdResult export_html_with(Session& session, const json::Value& params, const EpubWriter& writer) {
  // 1.
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  const base::Shared<doc::Document> doc = (*state)->doc;
  // 2.
  HtmlOptions options;
  options.title = str_param(params, "title");
  options.language = str_param(params, "language");
  // 3.
  options.generic_families = generic_families(*doc, writer, fonts_of(*doc));
  // 4.
  Previewed previewed = eps_previews(*doc, writer);
  // 5.
  auto page = writer.html(previewed.doc ? *previewed.doc : *doc, options);
  if (!page) return std::unexpected(EngineError::message(page.error()));
  // 6.
  json::Value out = json::Value::object();
  // Read before the page is moved into the delivery below; afterwards the size would be lost.
  out["bytes"] = page->size();
  out["warnings"] = texts_json(previewed.warnings);
  return deliver_text(params, std::move(*page), std::move(out));
}

CmdResult export_html(Session& session, const json::Value& params) {
  return export_html_with(session, params, session.seams().epub);
}

}  // namespace vt::engine::cmd::export_::formats
