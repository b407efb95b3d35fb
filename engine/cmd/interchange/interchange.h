#pragma once
// Family "interchange": IDML packages and INDD files opened as new documents, the IDML imports
// other commands make ("file.revert", placing a layout page, books), and "file.exportIdml". The
// IDML reader and writer and the INDD reader are seams (engine/seams.h); everything around them is
// here.
//
// Contracts:
// - Linked files are read through one `file::linked::LinkReader` per import: each resolved file is
//   read once however many graphics link it, within the reader's total budget, and every read
//   passes the file-access policy. Files read from outside the opened file's folder are named in
//   the warnings of an open.
// - A placement's PDF layer choices become an asset of their own for export, one rewrite of the
//   PDF per distinct source asset and hidden list, however many items share them.
// - The session's document is never changed by an export; without layer choices it is handed to
//   the writer as it is, uncopied.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_fwd.h"
#include "doc/document.h"
#include "engine/cmd/file/open.h"
#include "engine/command.h"
#include "engine/engine_error.h"
#include "engine/seams.h"

namespace vt::engine::cmd::interchange {

inline constexpr std::string_view k_open = "file.openIdml";
inline constexpr std::string_view k_export = "file.exportIdml";

/// The family's two declarations, a new list on every call.
[[nodiscard]] std::vector<CommandSpec> specs();

/// An INDD document or template: its database signature, or a name ending ".indd" or ".indt"
/// (ASCII case ignored). The open commands tell kinds of file apart with it too.
using file::open::is_indd;

/// "file.openIdml" {path | base64, name?} → {index, documentFonts, warnings}; also the IDML route
/// of "file.open" and "file.openBytes".
[[nodiscard]] CmdResult open_idml(Session& session, const base::json::Value& params);

/// An import with the link reader and the resolved-link map: the document (crops repaired, links
/// pointed at the files read and then at packaged files beside `document_path`) and its warnings
/// (the import report, then the link reader's, then the files read from outside the folder of
/// `document_path`).
struct Imported {
  doc::Document document;
  std::vector<std::string> warnings;
};
[[nodiscard]] std::expected<Imported, EngineError> import_report_with_previews(
    const Seams& seams, std::span<const std::uint8_t> bytes, const std::optional<std::filesystem::path>& document_path,
    const IdmlPreviews& previews);

/// The bytes-only import of "file.revert", placing a layout page and books: the same link reader,
/// no previews, no report, no link rewriting; then `resolve_pdf_crops`. The error is the IDML
/// importer's text, unchanged.
[[nodiscard]] std::expected<doc::Document, std::string> import_idml_confined(
    const Seams& seams, std::span<const std::uint8_t> bytes, const std::optional<std::filesystem::path>& document_path);

/// Fills the boxes of placed PDFs cropped to a box, and the sizes of placed graphics that have
/// none from them. Content crops are measured only for assets a graphic without a size places.
void resolve_pdf_crops(doc::Document& document);

/// "file.exportIdml" {path?, embedImages?} → {path, bytes, warnings} or {base64, bytes, warnings}; the
/// warnings name what the package leaves out.
[[nodiscard]] CmdResult export_idml(Session& session, const base::json::Value& params);

/// PDF bytes with the named layers off, or none.
using HideLayers =
    std::function<std::optional<doc::Bytes>(std::span<const std::uint8_t>, const std::vector<std::string>&)>;
/// The document as IDML export writes it: each placed PDF with layer choices points at an asset
/// whose bytes have those layers off, its choices cleared; none when no placement has choices.
/// One rewrite per source asset and hidden list. `hide` stands in for the renderer's
/// `pdf_hide_layers` (the tests count its calls).
[[nodiscard]] std::expected<std::optional<doc::Document>, std::string> with_pdf_layer_variants(
    const doc::Document& document, const HideLayers& hide = {});

/// Some placed item carries a layer override and places an asset of the document that is a PDF.
[[nodiscard]] bool has_applicable_pdf_layer_overrides(const doc::Document& document);

}  // namespace vt::engine::cmd::interchange
