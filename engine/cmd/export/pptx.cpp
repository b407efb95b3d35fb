// "file.exportPptx": its parameters, the items PowerPoint can't show rasterised on a copy, and the
// result; the presentation writer is the session's seam.

#include <fmt/format.h>

#include "base/json.h"
#include "compose/cache.h"
#include "doc/document.h"
#include "engine/cmd/export/flatten.h"
#include "engine/cmd/export/formats.h"
#include "engine/cmd/export/pdf.h"
#include "engine/cmd/readers.h"
#include "engine/session.h"

namespace vt::engine::cmd::export_::formats {
namespace {

namespace json = base::json;

std::optional<std::string> text_param(const json::Value& params, std::string_view key) {
  const json::Value* v = member(params, key);
  // A value of another kind counts as absent, so a number given as "title" is dropped, not
  // refused.
  return v && v->is_string() ? std::optional(v->get<std::string>()) : std::nullopt;
}

/// On unless the value is JSON false.
bool on_unless_false(const json::Value& params, std::string_view key) {
  const json::Value* v = member(params, key);
  // Absent, null, 0 and the text "false" all leave the option on.
  return !(v && v->is_boolean() && !v->get<bool>());
}

}  // namespace

CmdResult export_pptx_with(Session& session, const json::Value& params, const PptxWriter& writer) {
  // 1.
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  // This share keeps the document alive while it is rasterised and written.
  const base::Shared<doc::Document> doc = (*state)->doc;
  // 2.
  PptxRequest request;
  if (const auto breaks = text_param(params, "lineBreaks")) {
    // "keep" needs no branch of its own, since a request starts with reflow off.
    if (*breaks == "reflow")
      request.reflow = true;
    else if (*breaks != "keep")
      return std::unexpected(EngineError::invalid_params(k_pptx, fmt::format("unknown lineBreaks `{}` (keep, reflow)", *breaks)));
  }
  // 3.
  const std::size_t count = doc->page_count();
  // The count is capped so that narrowing cannot wrap it. Errors name this command, though the
  // parser is shared with the PDF export.
  auto pages = pdf::pages_param(k_pptx, params, count > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(count));
  if (!pages) return std::unexpected(std::move(pages.error()));
  request.pages = std::move(*pages);
  // 4. and 5.
  request.title = text_param(params, "title");
  request.author = text_param(params, "author");
  request.embed_fonts = on_unless_false(params, "embedFonts");
  request.rasterize = on_unless_false(params, "rasterize");
  // 6.
  std::unique_ptr<compose::cache::Cache> own;
  // A cache placed in `own` must last through both the rasterising and the writing.
  compose::cache::Cache& cache = cache_of(session, own);
  const bool unshowable = request.rasterize;
  const flatten::PassResult rastered = flatten::rasterize_where(
      *doc, cache, true,
      [&](const doc::Document& d, const doc::Item& item) {
        // Hidden and threaded items are never rasterised. An item's own export option counts even
        // with "rasterize" false; that parameter only decides whether the writer is asked what it
        // cannot show.
        return !item.hidden && !flatten::threaded(d, item) &&
               (item.extras->export_options->rasterize || (unshowable && writer.needs_raster(d, item)));
      },
      k_pptx_raster_ppi);
  // 7.
  auto written = writer.write(rastered.doc ? *rastered.doc : *doc, cache, request);
  if (!written) return std::unexpected(EngineError::message(written.error()));
  // 8.
  if (rastered.count > 0) written->warnings.push_back(fmt::format("{} object(s) went in as images", rastered.count));
  // 9.
  json::Value out = json::Value::object();
  // The size is that of the raw presentation, before any base64 text is made of it.
  out["bytes"] = written->bytes.size();
  out["slides"] = written->slides;
  out["warnings"] = texts_json(written->warnings);
  return deliver(params, written->bytes, std::move(out));
}

CmdResult export_pptx(Session& session, const json::Value& params) {
  // The writer comes from the session, so export_pptx_with can also run with another one.
  return export_pptx_with(session, params, session.seams().pptx);
}

}  // namespace vt::engine::cmd::export_::formats
