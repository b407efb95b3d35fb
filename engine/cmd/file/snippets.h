#pragma once
// Snippets: the selected items of a document with what they need, kept as a native document
// package without a preview. Any native document places as a snippet: the top-level items of its
// first document spread.
//
// A snippet's bytes are outside input: they are read only by the package reader (`format::load`,
// through `bytes::from_bytes`) with its limits and the document check, and the items reach the
// target only through the import edit, which gives every copy fresh ids.

#include <expected>

#include "base/json_fwd.h"
#include "engine/cmd/file/bytes.h"
#include "engine/engine_error.h"

namespace vt::engine {
class Session;
}

namespace vt::engine::cmd::file::snippets {

/// The active document's selection as snippet bytes: its clipboard document (`edit::clip_doc`)
/// saved without a preview. Their failures are returned.
[[nodiscard]] std::expected<bytes::Bytes, EngineError> snippet_bytes(const Session& session);

/// "snippet.export" {path?}: without a string "path" → {"base64", "bytes"}; with one, the bytes
/// written there as given (no extension added) through `io::write_file` → {"path", "bytes",
/// "items": the top-level items of the snippet's first spread}. Changes nothing in the session.
[[nodiscard]] CmdResult snippet_export(Session& session, const base::json::Value& params);

/// "snippet.place" {path | base64, name?, spread?, x?, y?}: the snippet's items copied onto the
/// spread through the import edit, moved so that their top-left corner lands on (x, y) when both
/// are numbers, else where they were → {"ids"}. A snippet without items is invalid parameters:
/// "the snippet is empty".
[[nodiscard]] CmdResult snippet_place(Session& session, const base::json::Value& params);

}  // namespace vt::engine::cmd::file::snippets
