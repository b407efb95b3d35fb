#pragma once
// A document's data source: how its bytes are obtained and read into a table, the commands that
// select, re-read and remove it, the field list, and the bookkeeping of its path when the document
// is opened or saved.
//
// A source's "path" is stored absolute, made so against the working folder at the moment it is
// read; "relativePath" is computed against the document's folder when the document is saved, and
// found again from there when the document was moved with its data.
//
// The field list without parameters reads the linked file, but only when its size or time differs
// from the last reading the session keeps (`Session::merge_sources`): asking after every edit
// costs a `stat`. A reading within the second the file was last written is never kept, so a file
// rewritten in that same second with the same size is read again.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/json_fwd.h"
#include "doc/data_merge.h"
#include "doc/document.h"
#include "engine/cmd/datamerge/parse.h"
#include "engine/command.h"

namespace vt::engine {

/// What the session keeps of the last reading of a data file (`MergeSource`).
struct Fingerprint {
  doc::Fingerprint file;
};

}  // namespace vt::engine

namespace vt::engine::cmd::datamerge {

using parse::Result;

/// The bytes of a source: read from "path", or given as "bytes" or "base64" with a "name".
struct TakenFile {
  std::vector<std::uint8_t> bytes;
  std::string name;
  /// The absolute path read from, as text; none for bytes given inline.
  std::optional<std::string> path;
  /// Of the very file read; none for bytes given inline.
  std::optional<doc::Fingerprint> fingerprint;
};
[[nodiscard]] Result<TakenFile> take_file(const base::json::Value& params);

/// At most `cap` bytes of the file: the access refusal, "{path}: the file is missing", "{path}: the
/// file is larger than {} MiB" or "{path}: {system error}". Regular files only, so a pipe or a
/// device is refused rather than waited on.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> read_path_capped(const std::string& path,
                                                                                    std::uint64_t cap);

/// The reader chosen by the name's extension: "xls" and "xlsm" refused, "xlsx" the workbook
/// reader, anything else delimited text.
[[nodiscard]] Result<parse::Table> parse_file(std::span<const std::uint8_t> bytes, std::string_view name,
                                              std::optional<doc::Delimiter> delimiter,
                                              const std::optional<std::string>& sheet);

/// A one-off table from "rows", "csv" or a file, and the folder of that file when one was read.
struct Inline {
  parse::Table table;
  std::optional<std::filesystem::path> folder;
};
[[nodiscard]] Result<Inline> load_inline(const base::json::Value& params);

/// [{"name", "kind"}] in field order.
[[nodiscard]] base::json::Value field_pairs(std::span<const doc::DataField> fields);
/// [{"name", "kind", "uses"}]: "uses" counts the placeholders naming the field exactly (0 without
/// placeholders).
[[nodiscard]] base::json::Value fields_json(std::span<const doc::DataField> fields,
                                            std::span<const doc::Placeholder> placeholders = {});

/// The open commands' hook: each source's status checked against its file, found through
/// "relativePath" when its path no longer names one.
void resolve_sources_on_open(doc::Document& document, const std::optional<std::filesystem::path>& path);
/// The save commands' hook: "relativePath" of every source with a path, against `target`'s folder.
void refresh_relative_paths(doc::Document& document, const std::filesystem::path& target);

[[nodiscard]] CmdResult source_select(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult source_update(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult source_remove(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult fields_cmd(Session& session, const base::json::Value& params);

namespace for_tests {
/// How the family reads a data file; a test counts the readings through it. Returns the reader it
/// replaced; an empty function puts back `parse::read_source`.
using SourceReader = std::function<Result<parse::SourceFile>(const std::filesystem::path&)>;
SourceReader set_source_reader(SourceReader reader);
}  // namespace for_tests

}  // namespace vt::engine::cmd::datamerge
