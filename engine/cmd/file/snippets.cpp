/*
 * Turns a selection into document bytes and such bytes back into items. Both exports go through
 * `make`, so they save the same clipboard document. Placing runs the other way: it reads the
 * source, parses it, finds the common top-left corner of the items and hands one offset for all of
 * them to the import edit. The session is touched only by that last call, after the input has been
 * accepted.
 */
#include "engine/cmd/file/snippets.h"

#include <cmath>

#include "base/base64.h"
#include "base/json.h"
#include "doc/item.h"
#include "engine/cmd/edit/edit.h"
#include "engine/cmd/file/place.h"
#include "engine/cmd/readers.h"
#include "engine/io.h"
#include "engine/session.h"

namespace vt::engine::cmd::file::snippets {
namespace json = base::json;

namespace {

constexpr std::string_view k_place = "snippet.place";

/// The top-level items of the first document spread; none without a spread.
const doc::ItemList* first_spread_items(const doc::Document& d) {
  if (d.spreads->empty()) return nullptr;
  // Points into the document, so it is valid only while that document lives and its spreads stay
  // unchanged.
  return &d.spreads->front()->items;
}

struct Snippet {
  bytes::Bytes bytes;
  /// The top-level items of the clipboard document's first spread.
  std::size_t items = 0;
};

std::expected<Snippet, EngineError> make(const Session& session) {
  // 1.
  auto clip = edit::clip_doc(session);
  if (!clip) return std::unexpected(std::move(clip.error()));
  // 2.
  auto saved = bytes::save_bytes(*clip, std::nullopt);
  if (!saved) return std::unexpected(std::move(saved.error()));
  const doc::ItemList* items = first_spread_items(*clip);
  // The count is taken now because the clipboard document ends with this function.
  return Snippet{std::move(*saved), items ? items->size() : 0};
}

}  // namespace

std::expected<bytes::Bytes, EngineError> snippet_bytes(const Session& session) {
  auto made = make(session);
  if (!made) return std::unexpected(std::move(made.error()));
  return std::move(made->bytes);
}

CmdResult snippet_export(Session& session, const json::Value& params) {
  // 1., 2.
  auto made = make(session);
  if (!made) return std::unexpected(std::move(made.error()));
  json::Value out = json::Value::object();
  out["bytes"] = made->bytes.size();
  // 3.
  auto path_read = path_param(params, "snippet.export");
  if (!path_read) return std::unexpected(std::move(path_read.error()));
  const std::optional<std::string> path = std::move(*path_read);
  if (!path) {
    // Without a path the bytes travel in the answer, and "items" is left out.
    out["base64"] = base::base64::encode(std::span<const std::uint8_t>(made->bytes));
    return out;
  }
  // 4.
  if (auto written = io::write_file(*path, made->bytes); !written)
    return std::unexpected(EngineError::message(written.error()));
  put_path(out, "path", *path);
  out["items"] = made->items;
  return out;
}

CmdResult snippet_place(Session& session, const json::Value& params) {
  // 1.
  auto source = place::read_source(params);
  if (!source) return std::unexpected(std::move(source.error()));
  // 2.
  auto snippet = bytes::from_bytes(source->bytes);
  if (!snippet) return std::unexpected(std::move(snippet.error()));
  // 3.
  const doc::ItemList* items = first_spread_items(*snippet);
  if (!items || items->empty()) return std::unexpected(bad(k_place, "the snippet is empty"));
  std::vector<doc::ItemId> ids;
  ids.reserve(items->size());
  for (const auto& item : *items) ids.push_back(item->id);
  // 4.
  auto spread = spread_param(params, k_place);
  if (!spread) return std::unexpected(std::move(spread.error()));
  // 5.
  double left = INFINITY, top = INFINITY;
  // Starting from infinity lets the first item set both minima. They are taken separately: corners
  // (40, 5) and (10, 30) give (10, 5), which is no item's own corner.
  for (const auto& item : *items) {
    const geom::Rect b = item->bounds();
    left = std::fmin(left, b.x0);
    top = std::fmin(top, b.y0);
  }
  // If either side has no finite minimum both become 0, so x and y then serve as the offset
  // unchanged.
  if (!std::isfinite(left) || !std::isfinite(top)) left = top = 0.0;
  // 6.
  const json::Value* x = member(params, "x");
  const json::Value* y = member(params, "y");
  geom::Vec2 offset{0.0, 0.0};
  // One coordinate alone is ignored. With the corner at (10, 5), x 100 and y 50 give (90, 45), and
  // an item at (40, 5) lands on (130, 50).
  if (x && y && x->is_number() && y->is_number()) offset = {x->get<double>() - left, y->get<double>() - top};
  // 7.
  auto made = place::import_items(session, *snippet, ids, *spread, offset, k_place);
  if (!made) return std::unexpected(std::move(made.error()));
  // 8.
  json::Value out = json::Value::array();
  // These are the ids returned by the import, not those collected from the snippet.
  for (const doc::ItemId id : *made) out.push_back(id.value);
  return json::Value{{"ids", std::move(out)}};
}

}  // namespace vt::engine::cmd::file::snippets
