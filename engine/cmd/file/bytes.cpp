/*
 * Converts between documents and package bytes. Reading goes through `load_bytes`, which also
 * repairs the document and gathers warnings; `from_bytes` is the same read without them. Writing
 * ends in `save_bytes`, with or without a picture of the first page that `preview_png` renders
 * through the caller's cache. Nothing is kept between calls. `serialize` puts the writing path
 * behind a command and first picks which of the session's document values counts as the real one.
 */
#include "engine/cmd/file/bytes.h"

#include <cmath>
#include <filesystem>

#include <fmt/format.h>

#include "base/ascii.h"
#include "base/base64.h"
#include "base/json.h"
#include "doc/parents.h"
#include "engine/session.h"
#include "format/package.h"
#include "render/renderer.h"

namespace vt::engine::cmd::file::bytes {
namespace json = base::json;

std::expected<Loaded, EngineError> load_bytes(std::span<const std::uint8_t> bytes) {
  auto loaded = format::load(bytes);
  if (!loaded) return std::unexpected(EngineError::message(loaded.error().message()));
  // Only the document is moved out of `loaded`; its list of unreadable assets is still read below.
  Loaded out{std::move(loaded->document), {}};
  // This assigns the whole list, so it must come before the asset warnings are appended, or they
  // would be lost.
  out.warnings = doc::fix_parent_bases(out.document);
  // A save would keep these without their bytes: the user hears of it now.
  for (const doc::AssetId id : loaded->unreadable_assets)
    out.warnings.push_back(fmt::format("asset {}: its file in the package could not be read", id.value));
  return out;
}

// The warnings are dropped here; a caller that has to show them needs `load_bytes`.
std::expected<doc::Document, EngineError> from_bytes(std::span<const std::uint8_t> bytes) {
  auto loaded = load_bytes(bytes);
  if (!loaded) return std::unexpected(std::move(loaded.error()));
  return std::move(loaded->document);
}

std::expected<Bytes, EngineError> save_bytes(const doc::Document& document,
                                             std::optional<std::span<const std::uint8_t>> preview) {
  auto saved = format::save_with_preview(document, preview);
  if (!saved) return std::unexpected(EngineError::message("could not write the document: " + saved.error().message()));
  return std::move(*saved);
}

std::expected<Bytes, EngineError> to_bytes(const doc::Document& document) { return save_bytes(document, std::nullopt); }

std::optional<Bytes> preview_png(const doc::Document& document, compose::cache::Cache& cache) {
  // Page index 0 is the first page. The spread and page positions it yields are both checked
  // against the containers before they are used as indexes.
  const std::optional<doc::PageLoc> at = document.page_loc(0);
  if (!at || at->spread >= document.spreads->size()) return std::nullopt;
  const doc::Spread& spread = *(*document.spreads)[at->spread];
  if (at->page >= spread.pages.size()) return std::nullopt;
  const geom::Rect bounds = spread.pages[at->page].bounds();
  const double side = std::fmax(bounds.width(), bounds.height());
  // The negated comparison also turns away NaN, which `fmax` yields only when both sides are NaN.
  // A zero or infinite side would make the scale below useless.
  if (!(side > 0) || !std::isfinite(side)) return std::nullopt;
  render::Renderer renderer;
  // The last argument is the scale: a page of 612 by 792 gets 320 / 792, about 0.404, and comes
  // out near 247 by 320 pixels.
  const std::optional<render::Rendered> page =
      renderer.render_page(document, cache, 0, false, render::RenderOptions{}, k_preview_side / side);
  if (!page) return std::nullopt;
  Bytes png = page->to_png();
  if (png.empty()) return std::nullopt;
  return png;
}

std::expected<Bytes, EngineError> to_bytes_with_preview(const doc::Document& document, compose::cache::Cache& cache) {
  const std::optional<Bytes> preview = preview_png(document, cache);
  if (!preview) return save_bytes(document, std::nullopt);
  // The span only views the bytes in `preview`, which stays alive until the save has returned.
  return save_bytes(document, std::span<const std::uint8_t>(*preview));
}

bool is_document(std::span<const std::uint8_t> bytes) {
  // The directory is looked at only when the test of the first entry fails.
  return format::starts_vellumtrove(bytes) || format::is_vellumtrove(bytes);
}

// "a.txt" becomes "a.txt.vellumtrove" and "A.VELLUMTROVE" stays as it is. "dir/" has an empty last
// component and is returned unchanged.
std::string with_document_extension(std::string_view path) {
  const std::filesystem::path p{std::string(path)};
  const std::string name = p.filename().string();
  if (name.empty() || name == "..") return std::string(path);
  const std::string ext = p.extension().string();
  // `extension()` includes the dot, which `substr(1)` removes before the comparison.
  if (!ext.empty() && base::ascii_iequal(std::string_view(ext).substr(1), k_extension)) return std::string(path);
  return std::string(path) + "." + std::string(k_extension);
}

CmdResult serialize(Session& session, const json::Value&) {
  // 1.
  const DocState* state = session.active();
  if (!state) return std::unexpected(EngineError::no_active_document());
  // 2. The value set aside by a preview is the document; the preview is only shown.
  const doc::Document* document = &*state->doc;
  // `preview_base` wins when both kinds of preview exist. The interaction's document is used only
  // while that interaction is previewing; otherwise the state's own document is current.
  if (state->preview_base) {
    document = &**state->preview_base;
  } else if (state->interaction && state->interaction->preview) {
    document = &*state->interaction->doc;
  }
  // 3.
  auto saved = to_bytes(*document);
  if (!saved) return std::unexpected(std::move(saved.error()));
  // 4. The text is moved in: a large document's would otherwise be copied once more.
  json::Value out = json::Value::object();
  // This counts the package's bytes, not the text's: 3,000 bytes are reported as 3000 although
  // their Base64 has 4,000 characters.
  out["bytes"] = saved->size();
  out["base64"] = base::base64::encode(std::span<const std::uint8_t>(*saved));
  return out;
}

}  // namespace vt::engine::cmd::file::bytes
