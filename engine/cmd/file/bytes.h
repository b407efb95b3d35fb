#pragma once
// Documents to bytes and back, in one place for every command that opens, saves, places or
// recovers documents, so that failure texts, the preview and the extension rule are the same
// everywhere. File bytes inside JSON travel as Base64 (base/base64.h).

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_fwd.h"
#include "doc/document.h"
#include "engine/engine_error.h"

namespace vt::compose::cache {
class Cache;
}

namespace vt::engine {
class Session;
}

namespace vt::engine::cmd::file::bytes {

using Bytes = std::vector<std::uint8_t>;

/// The longer side of the first-page preview a save stores, in pixels.
inline constexpr double k_preview_side = 320;
inline constexpr std::string_view k_extension = "vellumtrove";

struct Loaded {
  doc::Document document;
  /// One text per parent spread whose "Based on Parent" link was cleared, then one per asset whose
  /// bytes in the package could not be read.
  std::vector<std::string> warnings;
};

/// The native reader's result with the parent chains repaired; a refusal is the format error's text.
[[nodiscard]] std::expected<Loaded, EngineError> load_bytes(std::span<const std::uint8_t> bytes);
[[nodiscard]] std::expected<doc::Document, EngineError> from_bytes(std::span<const std::uint8_t> bytes);
/// "could not write the document: {}" on failure.
[[nodiscard]] std::expected<Bytes, EngineError> save_bytes(const doc::Document& document,
                                                           std::optional<std::span<const std::uint8_t>> preview);
[[nodiscard]] std::expected<Bytes, EngineError> to_bytes(const doc::Document& document);
/// The first page as PNG, `k_preview_side` pixels on its longer side; none when the document has
/// no page of positive finite size or the render fails.
[[nodiscard]] std::optional<Bytes> preview_png(const doc::Document& document, compose::cache::Cache& cache);
/// `save_bytes` with the preview when one can be made (a failed preview never fails the save).
[[nodiscard]] std::expected<Bytes, EngineError> to_bytes_with_preview(const doc::Document& document,
                                                                      compose::cache::Cache& cache);
/// A native package, by its first entry or its directory. Legacy JSON documents are not.
[[nodiscard]] bool is_document(std::span<const std::uint8_t> bytes);
/// The path with ".vellumtrove" appended unless it already ends so (ASCII case ignored); a path
/// without a last component as given.
[[nodiscard]] std::string with_document_extension(std::string_view path);

/// "file.serialize": the active document before any preview → {"base64", "bytes"}.
[[nodiscard]] CmdResult serialize(Session& session, const base::json::Value& params);

}  // namespace vt::engine::cmd::file::bytes
