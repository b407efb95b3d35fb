#pragma once
// Data sources read into record tables: delimited text, the grid a workbook reader gives and JSON
// objects passed inline. Pure functions of their input, except the file state and the capped read,
// which go through the checked file operations (engine/io.h). Every failure is a short English text
// the calling command puts into its invalid-parameters error unchanged.
//
// The limits are counted while reading: a row wider than the header is never held wider than one
// cell past it, the rows are counted as they end, and a file is read to at most its cap plus one byte.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <sys/stat.h>

#include "base/json_fwd.h"
#include "doc/data_merge.h"

namespace vt::engine::cmd::datamerge::parse {

template <class T>
using Result = std::expected<T, std::string>;

/// Header cells of a table, in every reader.
inline constexpr std::size_t k_max_fields = 200;
/// Data rows of a table (the header not counted), in every reader.
inline constexpr std::size_t k_max_records = 100'000;
/// The most a data file may hold: 256 MiB.
inline constexpr std::uint64_t k_max_source_bytes = std::uint64_t{256} << 20;

/// The record table every reader returns.
struct Table {
  std::vector<doc::DataField> fields;
  /// Each exactly as wide as `fields`.
  std::vector<std::vector<std::string>> records;
  /// Repairs made while reading, in the order met.
  std::vector<std::string> warnings;
  /// The separator of delimited text; comma for the other readers.
  doc::Delimiter delimiter = doc::Delimiter::comma;
  friend bool operator==(const Table&, const Table&) = default;
};

/// One row as split from the input, before the header is interpreted.
struct RawRow {
  /// As read; delimited cells are not trimmed.
  std::vector<std::string> cells;
  /// The 1-based line where the row starts (delimited text), or the 1-based grid row.
  std::size_t line = 0;
  /// Cells past the one after the header's width were dropped unread and held more than white
  /// space: the row is not blank, whatever its kept cells hold.
  bool dropped_text = false;
  friend bool operator==(const RawRow&, const RawRow&) = default;
};

/// Rows of cell texts, the header first, as a workbook reader returns them.
using Grid = std::vector<std::vector<std::string>>;

/// Delimited text: a leading byte-order mark dropped, UTF-8 only, the separator `delimiter` or, when
/// none is given, chosen by the extension of `name` ("tsv"/"tab" tab, "csv" comma) or by the header line.
[[nodiscard]] Result<Table> table_from_bytes(std::span<const std::uint8_t> bytes, std::string_view name,
                                             std::optional<doc::Delimiter> delimiter);
/// The record split of `table_from_bytes`: blank rows dropped, the header's width and the row
/// limits judged as each row ends.
[[nodiscard]] Result<std::vector<RawRow>> parse_delimited(std::string_view text, char separator);
/// A grid, header first; `delimiter` is stored in the table unchanged.
[[nodiscard]] Result<Table> table_from_grid(Grid grid, doc::Delimiter delimiter);
/// JSON values that must be objects: the first one's keys (in byte order) are the header.
[[nodiscard]] Result<Table> table_from_objects(std::span<const base::json::Value> rows);
/// The first row is the header, the others are data.
[[nodiscard]] Result<Table> table_from_raw(std::vector<RawRow> rows);

/// A header cell's name and kind: a leading apostrophe dropped, then "@" an image field or "#" a
/// QR-code field, white space trimmed around each.
[[nodiscard]] Result<std::pair<std::string, doc::DataFieldKind>> classify_header(std::string_view cell);

struct Candidate {
  bool found = false;
  bool clean = false;
  friend bool operator==(const Candidate&, const Candidate&) = default;
};
/// Whether `separator` splits the first line with content outside quotes (found), and whether no
/// quoted cell there has text after its closing quote (clean).
[[nodiscard]] Candidate header_delimiter_candidate(std::string_view text, char separator);
/// The separator chosen from the header line: the first of tab, comma, semicolon that is found
/// (and clean, when any is both), else comma.
[[nodiscard]] doc::Delimiter detect_delimiter(std::string_view text);

/// `text` without the Unicode White_Space characters at either end.
[[nodiscard]] std::string_view trim_white_space(std::string_view text);

/// The extension in ASCII lower case; empty when there is none or it is not UTF-8.
[[nodiscard]] std::string extension(std::string_view path);

/// The file's size and whole-second modification time from one `fstat` of the opened file; none
/// when it can't be opened (refused, missing, not a regular file).
[[nodiscard]] std::optional<doc::Fingerprint> fingerprint_from_path(const std::filesystem::path& path);
/// From metadata already read. Times before 1970 count as 0.
[[nodiscard]] doc::Fingerprint fingerprint_from(const struct stat& st);
/// "missing" when the path's metadata can't be read; "ok" without a recorded fingerprint or when it
/// matches; else "modified".
[[nodiscard]] doc::SourceStatus status_of(const std::filesystem::path& path,
                                          const std::optional<doc::Fingerprint>& recorded);

/// A data file's bytes and the fingerprint of the very file they were read from.
struct SourceFile {
  std::vector<std::uint8_t> bytes;
  doc::Fingerprint fingerprint;
};
/// Reads at most `k_max_source_bytes`: "{path}: the file is missing", "{path}: the file is larger
/// than 256 MiB" (also when it grew past the cap while read), or "{path}: {system error}".
[[nodiscard]] Result<SourceFile> read_source(const std::filesystem::path& path);

/// A workbook's bytes and sheet (the first when none) to a grid, or the reader's error text.
using WorkbookReader =
    std::function<Result<Grid>(std::span<const std::uint8_t> bytes, const std::optional<std::string>& sheet)>;
/// The text importers' workbook reader: its failures read "can't read the file: {}", and its
/// limits in this reader's words.
[[nodiscard]] WorkbookReader xlsx_records();

/// "the file has {} columns; the limit is 200", shared by every reader.
[[nodiscard]] std::string columns_message(std::size_t count);
/// "the file has more than 100000 data rows", shared by every reader.
[[nodiscard]] std::string rows_message();
/// The workbook through `reader`, then `table_from_grid` with comma.
[[nodiscard]] Result<Table> table_from_workbook(std::span<const std::uint8_t> bytes,
                                                const std::optional<std::string>& sheet,
                                                const WorkbookReader& reader);

namespace for_tests {
/// The record split with the doubled-quote rule switched off (two quotes inside quotes close the
/// cell, the second kept as text): lets the differential test show that it can fail.
[[nodiscard]] Result<std::vector<RawRow>> parse_delimited_without_doubled_quotes(std::string_view text,
                                                                                  char separator);
}  // namespace for_tests

}  // namespace vt::engine::cmd::datamerge::parse
