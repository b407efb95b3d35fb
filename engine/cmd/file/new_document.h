#pragma once
// Making documents from page settings: "file.new", the preset list, the user's saved presets kept
// with the preferences, and the New Document dialog's live preview.
//
// Settings come from parameters leniently (a value of the wrong kind leaves the field as it was),
// but what they make is always a document the layout commands accept: the page size, the margins,
// the gutter and the edges are held to the ranges below, and margins that leave a page no margin
// box are refused.
//
// The preview is an ordinary open document whose recovery id the session remembers in
// `Session::new_document_preview`; recovery saves pass it over while it is open.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "base/json_fwd.h"
#include "doc/doc_error.h"
#include "doc/document.h"
#include "doc/new_document.h"
#include "engine/command.h"

namespace vt::engine::cmd::file::new_doc {

/// A page side is more than 0 and at most this (216 inches).
inline constexpr double k_max_page_side = 15552.0;
/// Margins lie within ±this, the gutter within 0 .. this.
inline constexpr double k_max_length = 15552.0;
/// A bleed or slug edge lies within 0 .. this (18 inches).
inline constexpr double k_max_edge = 1296.0;
inline constexpr std::uint64_t k_max_pages = 9999;
inline constexpr std::uint32_t k_max_start_page = 99999;
inline constexpr std::uint32_t k_max_columns = 216;
/// Characters (not bytes) of a trimmed preset name.
inline constexpr std::size_t k_max_preset_name_chars = 100;

inline constexpr std::string_view k_size_out_of_range = "page size out of range (0 < size ≤ 216 in)";

/// Four edge values from a number (all four) or an array of exactly four numbers (top, bottom,
/// inside, outside), each held to 0 .. k_max_edge (not finite gives 0); none for anything else.
[[nodiscard]] std::optional<std::array<double, 4>> edges(const base::json::Value& value);

/// Lays the parameter keys present onto `settings`; a value of the wrong kind is skipped.
void apply_settings(doc::NewDocument& settings, const base::json::Value& params);

/// Why these settings make no usable document: the page size check, then margins that leave no
/// room inside the page; none when they do.
[[nodiscard]] std::optional<std::string> settings_problem(const doc::NewDocument& settings);

/// The default settings with the preferred horizontal units.
[[nodiscard]] doc::NewDocument default_new_document(const Session& session);

/// Settings from "file.new" parameters: a named preset (built-in, else saved) or the session's
/// default, the parameters laid over it, then checked. Errors are invalid parameters for "file.new".
[[nodiscard]] std::expected<doc::NewDocument, EngineError> new_document_settings(const Session& session,
                                                                                 const base::json::Value& params);

/// The document of the settings under `title`, its "[Basic Paragraph]" set not to hyphenate
/// capitalised words, last words or across columns.
[[nodiscard]] doc::Document new_document(doc::NewDocument settings, std::string title);

/// `new_document` with the session's default units applied (vertical units only when no preset
/// was named).
[[nodiscard]] doc::Document new_document_for(const Session& session, const doc::NewDocument& settings,
                                             std::string title, const base::json::Value& params);

/// The name trimmed of white space at both ends.
[[nodiscard]] std::string_view trimmed(std::string_view name);

/// "file.new" → {index}.
[[nodiscard]] CmdResult file_new(Session& session, const base::json::Value& params);
/// "file.newSample" → {index}: the built-in sample as a new document; a failed build opens nothing
/// and answers "sample document: {}". The untitled counter is left alone.
[[nodiscard]] CmdResult file_new_sample(Session& session, const base::json::Value& params);
/// The body of "file.newSample" once the build ran.
[[nodiscard]] CmdResult install_sample(Session& session, std::expected<doc::Document, doc::DocError> built);
/// "file.presets" → the built-in presets, then the saved ones.
[[nodiscard]] CmdResult file_presets(Session& session, const base::json::Value& params);
/// "file.savePreset" {name, …settings} → {name}.
[[nodiscard]] CmdResult file_save_preset(Session& session, const base::json::Value& params);
/// "file.deletePreset" {name} → null.
[[nodiscard]] CmdResult file_delete_preset(Session& session, const base::json::Value& params);

/// Opens or refreshes the preview with "file.new" parameters; the preview document's recovery id.
/// An untouched preview is replaced in place; one the user changed or saved stays as an ordinary
/// document. On a settings error the session is left as it was.
[[nodiscard]] std::expected<std::uint64_t, EngineError> preview_new_document(Session& session,
                                                                             const base::json::Value& params);
/// Ends the preview: its document is removed when untouched, and the document active before it
/// comes back. The removed document's recovery id; none when nothing was removed.
std::optional<std::uint64_t> end_new_document_preview(Session& session);
/// Makes an untouched preview an ordinary document without undo history; its index. None, leaving
/// the preview open, when there is no untouched preview document.
std::optional<std::size_t> keep_new_document_preview(Session& session);
/// The preview document's recovery id while a preview is open.
[[nodiscard]] std::optional<std::uint64_t> new_document_preview(const Session& session);

}  // namespace vt::engine::cmd::file::new_doc
