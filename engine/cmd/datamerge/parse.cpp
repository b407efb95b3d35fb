/*
 * Turns delimited text, workbook grids and JSON objects into a table whose records have one cell
 * per field. For text, a separator is chosen, Splitter cuts the rows, and table_from_raw reads the
 * header and evens out the records; workbook grids join at table_from_raw. JSON objects are read
 * separately but share the header rules, in which a leading mark sets the field's kind. Size
 * limits are tested along the way, so oversized input is refused rather than cut. The file
 * functions read a source under a byte cap and tell from its size and time whether it changed.
 */
#include "engine/cmd/datamerge/parse.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <limits>
#include <unordered_set>

#include <fmt/format.h>

#include "base/ascii.h"
#include "base/json.h"
#include "base/json_number.h"
#include "base/read_to_end.h"
#include "base/utf8.h"
#include "engine/io.h"
#include "textimport/imported.h"
#include "textimport/xlsx/records.h"

namespace vt::engine::cmd::datamerge::parse {
namespace {

using doc::DataFieldKind;
using doc::Delimiter;

constexpr char k_quote = '"';

// Takes a code point, not a byte, so text has to be decoded first; a lone byte is a fit argument
// only in the ASCII range. The no-break space counts as white.
bool is_white(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace

std::string columns_message(std::size_t count) {
  return fmt::format("the file has {} columns; the limit is {}", count, k_max_fields);
}
std::string rows_message() { return fmt::format("the file has more than {} data rows", k_max_records); }

// Returns a view into `s`, so the result lives no longer than the text behind it. For "  a b " the
// start is 2 and the end moves to 3 and then 5, which keeps the inner space. Text of white space
// alone gives an empty view.
std::string_view trim_white_space(std::string_view s) {
  // Forwards only, so that a stray byte of a broken sequence is text like any other character.
  std::size_t start = std::string_view::npos, end = 0;
  for (std::size_t i = 0; i < s.size();) {
    const auto d = base::utf8::decode(s, i);
    if (!is_white(d.code_point)) {
      if (start == std::string_view::npos) start = i;
      end = i + d.length;
    }
    i += d.length;
  }
  return start == std::string_view::npos ? s.substr(0, 0) : s.substr(start, end - start);
}

namespace {

std::string_view trim(std::string_view s) { return trim_white_space(s); }

bool is_white_only(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto d = base::utf8::decode(s, i);
    if (!is_white(d.code_point)) return false;
    i += d.length;
  }
  return true;
}

// A row without cells is blank too, as is one whose cells are all empty.
bool is_blank(std::span<const std::string> cells) {
  return std::ranges::all_of(cells, [](const std::string& c) { return is_white_only(c); });
}

/// The character scan that splits delimited text into rows; see `parse_delimited`.
class Splitter {
 public:
  // Marks the four bytes the scan has to stop at. They are found byte by byte without decoding,
  // since no ASCII byte occurs inside a longer UTF-8 sequence. The index goes through unsigned
  // char because a byte from 0x80 up could be negative as a char.
  Splitter(char separator, bool doubled_quotes) : separator_(separator), doubled_(doubled_quotes) {
    special_[static_cast<unsigned char>(separator)] = true;
    special_[static_cast<unsigned char>(k_quote)] = true;
    special_['\r'] = true;
    special_['\n'] = true;
  }

  // Walks the text once and hands the finished rows out by move, so an object serves a single run.
  // Commas and line breaks inside quotes belong to the cell: a,"b,c" gives the cells a and b,c.
  Result<std::vector<RawRow>> run(std::string_view text) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
      // Set for whatever is read and cleared by end_record, so text that ends in a line break does
      // not produce one more record at the end.
      pending_ = true;
      const char c = text[i];
      if (!special_[static_cast<unsigned char>(c)]) {
        // A run of ordinary characters joins the cell at once.
        std::size_t j = i + 1;
        while (j < n && !special_[static_cast<unsigned char>(text[j])]) ++j;
        if (!skip_)
          cell_.append(text.substr(i, j - i));
        else
          note_dropped(text.substr(i, j - i));
        // White space counts as content here, so a quote after a leading space is plain text and
        // does not open a quoted cell.
        field_start_ = false;
        i = j;
        continue;
      }
      if (c == '\r' || c == '\n') {
        const std::size_t len = c == '\r' && i + 1 < n && text[i + 1] == '\n' ? 2 : 1;
        // Counted inside quotes as well, which keeps the line numbers of later rows in step with
        // the file.
        ++line_;
        if (in_quotes_) {
          if (!skip_) cell_.append(text.substr(i, len));  // white space: nothing to note when skipped
        } else if (auto ended = end_record(); !ended) {
          return std::unexpected(std::move(ended.error()));
        }
        i += len;
        continue;
      }
      if (in_quotes_) {
        if (c == k_quote) {
          // A doubled quote inside quotes stands for one: "a""b" gives a"b.
          if (doubled_ && i + 1 < n && text[i + 1] == k_quote) {
            if (!skip_) cell_.push_back(k_quote);
            dropped_text_ = dropped_text_ || skip_;
            i += 2;
            continue;
          }
          in_quotes_ = false;
        } else if (!skip_) {
          cell_.push_back(c);  // the separator inside quotes
        } else {
          dropped_text_ = dropped_text_ || !is_white(static_cast<unsigned char>(c));  // tab is white space
        }
        ++i;
        continue;
      }
      // A quote opens a quoted cell only at the start of a field, so 5" pipe keeps its quote as
      // text.
      if (c == k_quote && field_start_) {
        in_quotes_ = true;
        field_start_ = false;
      } else if (c == separator_) {
        if (auto joined = end_cell(); !joined) return std::unexpected(std::move(joined.error()));
        field_start_ = true;
      } else {
        // A quote that is not at field start.
        if (!skip_) cell_.push_back(c);
        dropped_text_ = dropped_text_ || skip_;
        field_start_ = false;
      }
      ++i;
    }
    // Closes a last row that has no line break after it, including one whose quote was left open.
    if (pending_ || skip_) {
      if (auto ended = end_record(); !ended) return std::unexpected(std::move(ended.error()));
    }
    return std::move(rows_);
  }

 private:
  // The cell at a separator joins the row, within the header limit or the data width.
  std::expected<void, std::string> end_cell() {
    if (skip_) return {};
    // No width yet means the header is being read. It is tested at each separator, so a header
    // that is far too wide is refused before it is read in full.
    if (!width_) {
      row_.push_back(std::move(cell_));
      cell_.clear();
      // Another cell follows the separator: the row has reached one more than the limit.
      if (row_.size() >= k_max_fields) return std::unexpected(columns_message(k_max_fields + 1));
      return {};
    }
    // One cell past the header is kept so that table_from_raw can see the excess and warn. With 3
    // fields, a fourth cell is stored, and a fifth that ends at a separator starts the skipping.
    // The rest of the row is scanned but not kept, which bounds the memory a long row takes.
    if (row_.size() == *width_ + 1) {
      skip_ = true;
      note_dropped(cell_);
      cell_.clear();
      return {};
    }
    row_.push_back(std::move(cell_));
    cell_.clear();
    return {};
  }

  // Dropped cells are not kept, but whether they held text decides whether the row is blank.
  void note_dropped(std::string_view run) { dropped_text_ = dropped_text_ || !is_white_only(run); }

  std::expected<void, std::string> end_record() {
    if (!skip_) row_.push_back(std::move(cell_));
    cell_.clear();
    skip_ = false;
    bool dropped_text = std::exchange(dropped_text_, false);
    pending_ = false;
    in_quotes_ = false;
    field_start_ = true;
    std::vector<std::string> row = std::move(row_);
    row_.clear();
    const std::size_t start = row_line_;
    row_line_ = line_;
    // The last cell may be the one past W + 1: cut, it still counts for the blank test.
    if (width_ && row.size() > *width_ + 1) {
      dropped_text = dropped_text || !is_blank(std::span(row).subspan(*width_ + 1));
      row.resize(*width_ + 1);
    }
    // Blank rows go before the width is set and before they are counted, so the header is the
    // first row with text and blank rows do not use up the record limit.
    if (!dropped_text && is_blank(row)) return {};
    if (!width_) {
      if (row.size() > k_max_fields) return std::unexpected(columns_message(row.size()));
      width_ = row.size();
    } else if (++data_rows_ > k_max_records) {
      return std::unexpected(rows_message());
    }
    // Passes on whether text was cut, because table_from_raw tests for blank rows again and can no
    // longer see the cut cells.
    rows_.push_back(RawRow{std::move(row), start, dropped_text});
    return {};
  }

  char separator_;
  bool doubled_;
  std::array<bool, 256> special_{};
  bool in_quotes_ = false;
  // True when the next character would be the first of a cell.
  bool field_start_ = true;
  // Set once a row has gone past the cells that are kept; cleared at the end of the record.
  bool skip_ = false;
  /// Something was read since the last record end.
  bool pending_ = false;
  /// Text that is not white space was dropped from the row being read.
  bool dropped_text_ = false;
  std::string cell_;
  std::vector<std::string> row_;
  std::size_t line_ = 1;
  std::size_t row_line_ = 1;
  // Cell count of the header, empty until the header has ended.
  std::optional<std::size_t> width_;
  std::size_t data_rows_ = 0;
  std::vector<RawRow> rows_;
};

// A native path need not be valid UTF-8, while this text goes into messages.
std::string from_path(const std::filesystem::path& p) { return base::utf8::sanitize(p.native()); }

/// The text of a JSON cell.
Result<std::string> cell_text(const base::json::Value& v) {
  if (v.is_null()) return std::string();
  if (v.is_boolean()) return std::string(v.get<bool>() ? "true" : "false");
  // Unsigned is tested before signed, so that values above the signed 64-bit range keep their
  // digits.
  if (v.is_number_unsigned()) return fmt::format("{}", v.get<std::uint64_t>());
  if (v.is_number_integer()) return fmt::format("{}", v.get<std::int64_t>());
  if (v.is_number_float()) return base::json::format_double(v.get<double>());
  if (v.is_string()) return v.get<std::string>();
  return std::unexpected(std::string("a cell must be a string, number, bool, or null"));
}

/// The fields of header cells: classified, without repeats.
Result<std::vector<doc::DataField>> header_fields(std::span<const std::string* const> cells) {
  if (cells.empty()) return std::unexpected(std::string("a field name is empty"));
  std::vector<doc::DataField> fields;
  fields.reserve(cells.size());
  std::unordered_set<std::string> seen;
  for (const std::string* cell : cells) {
    auto classified = classify_header(*cell);
    if (!classified) return std::unexpected(std::move(classified.error()));
    // Names are compared after their marks are removed, so "@photo" and "photo" in one header are
    // duplicates.
    if (!seen.insert(classified->first).second)
      return std::unexpected(fmt::format("duplicate field name \"{}\"", classified->first));
    fields.push_back(doc::DataField{std::move(classified->first), classified->second});
  }
  return fields;
}

}  // namespace

Result<std::vector<RawRow>> parse_delimited(std::string_view text, char separator) {
  return Splitter(separator, true).run(text);
}

namespace for_tests {
// Here the first of two quotes closes the cell and the second is ordinary text, so "a""b" gives
// a"b" with the last quote kept.
Result<std::vector<RawRow>> parse_delimited_without_doubled_quotes(std::string_view text, char separator) {
  return Splitter(separator, false).run(text);
}
}  // namespace for_tests

// Tries one separator on the first line that has content. `found` means it occurs outside quotes;
// `clean` means quotes are closed and no text follows a closing quote before the separator. For
// the header "a;b",c the comma is found and clean, while the semicolon sits inside the quotes and
// is not found, and the comma after the closing quote makes it unclean.
Candidate header_delimiter_candidate(std::string_view text, char separator) {
  bool in_quotes = false, field_start = true, content = false, after_close = false;
  Candidate c{false, true};
  std::size_t i = 0;
  while (i < text.size()) {
    const auto d = base::utf8::decode(text, i);
    const char32_t ch = d.code_point;
    i += d.length;
    if (in_quotes) {
      if (ch == U'"') {
        if (i < text.size() && text[i] == k_quote) {
          content = true;
          ++i;
        } else {
          in_quotes = false;
          after_close = true;
        }
      } else if (!is_white(ch)) {
        content = true;
      }
      continue;
    }
    if (ch == U'"' && field_start) {
      in_quotes = true;
      field_start = false;
      continue;
    }
    if (ch == static_cast<unsigned char>(separator)) {
      c.found = true;
      field_start = true;
      after_close = false;
      continue;
    }
    if (ch == U'\n' || ch == U'\r') {
      if (content) return c;
      // A line of white space and separators only: the header is further down.
      c = Candidate{false, true};
      field_start = true;
      after_close = false;
      continue;
    }
    field_start = false;
    if (!is_white(ch)) {
      content = true;
      if (after_close) c.clean = false;
    }
  }
  if (in_quotes) c.clean = false;
  return c;
}

// Tests the three separators before choosing, because an unclean one is acceptable only if none is
// clean. Ties go by the order of the array: a;b,c is clean for both comma and semicolon, and comma
// wins. A header with a single column finds none and falls back to comma.
Delimiter detect_delimiter(std::string_view text) {
  constexpr std::array order{Delimiter::tab, Delimiter::comma, Delimiter::semicolon};
  std::array<Candidate, 3> tested{};
  bool any_clean = false;
  for (std::size_t k = 0; k < order.size(); ++k) {
    tested[k] = header_delimiter_candidate(text, doc::delimiter_char(order[k]));
    any_clean = any_clean || (tested[k].found && tested[k].clean);
  }
  for (std::size_t k = 0; k < order.size(); ++k)
    if (tested[k].found && (tested[k].clean || !any_clean)) return order[k];
  return Delimiter::comma;
}

// Lowercase and without the dot, so "DATA.CSV" gives "csv". A path that is not valid UTF-8 gives
// an empty extension.
std::string extension(std::string_view path) {
  if (!base::utf8::is_valid(path)) return {};
  const std::string name = std::filesystem::path(std::string(path)).filename().string();
  const std::size_t dot = name.rfind('.');
  // A name that starts with its only dot (".csv") has no extension.
  if (dot == std::string::npos || dot == 0 || name == "..") return {};
  return base::ascii_lowered(std::string_view(name).substr(dot + 1));
}

// A delimiter passed in wins over the extension, and the extension over detection: "list.tsv" is
// split at tabs whatever it holds, while "list.txt" is examined.
Result<Table> table_from_bytes(std::span<const std::uint8_t> bytes, std::string_view name,
                               std::optional<Delimiter> delimiter) {
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  constexpr std::string_view bom = "\xEF\xBB\xBF";
  // Left in place, the mark would become part of the first field name and keep a quote there from
  // opening the cell.
  if (text.starts_with(bom)) text.remove_prefix(bom.size());
  if (!base::utf8::is_valid(text)) return std::unexpected(fmt::format("{} is not UTF-8", name));
  // A second mark, as written by a tool that added its own before the file's.
  if (text.starts_with(bom)) text.remove_prefix(bom.size());
  Delimiter chosen = Delimiter::comma;
  if (delimiter) {
    chosen = *delimiter;
  } else {
    const std::string ext = extension(name);
    if (ext == "tsv" || ext == "tab")
      chosen = Delimiter::tab;
    else if (ext == "csv")
      chosen = Delimiter::comma;
    else
      chosen = detect_delimiter(text);
  }
  auto rows = parse_delimited(text, doc::delimiter_char(chosen));
  if (!rows) return std::unexpected(std::move(rows.error()));
  auto table = table_from_raw(std::move(*rows));
  if (table) table->delimiter = chosen;
  return table;
}

Result<Table> table_from_raw(std::vector<RawRow> rows) {
  if (rows.empty()) return std::unexpected(std::string("the file has no header"));
  // Tested here as well because workbook grids arrive without passing through Splitter.
  if (rows.front().cells.size() > k_max_fields) return std::unexpected(columns_message(rows.front().cells.size()));
  std::vector<const std::string*> header;
  for (const std::string& cell : rows.front().cells) header.push_back(&cell);
  auto fields = header_fields(header);
  if (!fields) return std::unexpected(std::move(fields.error()));
  Table table;
  table.fields = std::move(*fields);
  const std::size_t width = table.fields.size();
  for (std::size_t r = 1; r < rows.size(); ++r) {
    RawRow& row = rows[r];
    if (!row.dropped_text && is_blank(row.cells)) continue;
    if (table.records.size() == k_max_records) return std::unexpected(rows_message());
    if (row.cells.size() > width)
      table.warnings.push_back(fmt::format("Row {} has cells past the header. Those cells were ignored.", row.line));
    // Cuts long rows and pads short ones with empty cells, so a field's index is valid in every
    // record.
    row.cells.resize(width);
    table.records.push_back(std::move(row.cells));
  }
  return table;
}

// Grid rows are numbered from 1 for the warnings, and the extra row allowed by the limit is the
// header.
Result<Table> table_from_grid(Grid grid, Delimiter delimiter) {
  if (grid.size() > k_max_records + 1) return std::unexpected(rows_message());
  std::vector<RawRow> rows;
  rows.reserve(grid.size());
  for (std::size_t i = 0; i < grid.size(); ++i) rows.push_back(RawRow{std::move(grid[i]), i + 1});
  auto table = table_from_raw(std::move(rows));
  if (table) table->delimiter = delimiter;
  return table;
}

// The keys of the first object become the fields. A later object that lacks a key gets an empty
// cell for it, the same as for null, and keys beyond the first object's are ignored with a
// warning.
Result<Table> table_from_objects(std::span<const base::json::Value> rows) {
  if (rows.empty()) return std::unexpected(std::string("no records"));
  if (rows.size() > k_max_records) return std::unexpected(rows_message());
  const std::string not_object = "each row must be an object";
  if (!rows.front().is_object()) return std::unexpected(not_object);
  // The reader keeps object keys ascending by their bytes.
  if (rows.front().size() > k_max_fields) return std::unexpected(columns_message(rows.front().size()));
  std::vector<const std::string*> keys;
  for (const auto& [key, value] : rows.front().items()) keys.push_back(&key);
  auto fields = header_fields(keys);
  if (!fields) return std::unexpected(std::move(fields.error()));
  Table table;
  table.fields = std::move(*fields);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const base::json::Value& row = rows[r];
    if (!row.is_object()) return std::unexpected(not_object);
    std::vector<std::string> cells;
    cells.reserve(keys.size());
    bool empty = true;
    for (const std::string* key : keys) {
      const auto found = row.find(*key);
      std::string text;
      if (found != row.end()) {
        auto t = cell_text(*found);
        if (!t) return std::unexpected(std::move(t.error()));
        text = std::move(*t);
      }
      // Only cells with no text at all count as empty here; unlike in is_blank, a cell of spaces
      // keeps the record.
      empty = empty && text.empty();
      cells.push_back(std::move(text));
    }
    // Both key lists are sorted: one merge walk finds the keys that are not fields.
    std::size_t k = 0;
    // With fields a and c and a row of a, b and c, the walk stands at c when it meets b, so b is
    // reported and c still matches.
    for (const auto& [key, value] : row.items()) {
      while (k < keys.size() && *keys[k] < key) ++k;
      if (k < keys.size() && *keys[k] == key) continue;
      table.warnings.push_back(fmt::format("Row {} has an extra field \"{}\". It was ignored.", r + 1, key));
    }
    // A record without text is dropped, but warnings about its extra fields have been added by
    // then and stay.
    if (!empty) table.records.push_back(std::move(cells));
  }
  return table;
}

// Removes one leading apostrophe, then at most one mark, trimming after each step. "'@ photo"
// becomes "@ photo" and then an image field named "photo"; "@#x" is an image field named "#x".
Result<std::pair<std::string, DataFieldKind>> classify_header(std::string_view cell) {
  std::string_view name = trim(cell);
  if (name.starts_with('\'')) name = trim(name.substr(1));
  DataFieldKind kind = DataFieldKind::text;
  if (name.starts_with('@')) {
    kind = DataFieldKind::image;
    name = trim(name.substr(1));
  } else if (name.starts_with('#')) {
    kind = DataFieldKind::qr;
    name = trim(name.substr(1));
  }
  if (name.empty()) return std::unexpected(std::string("a field name is empty"));
  return std::pair{std::string(name), kind};
}

doc::Fingerprint fingerprint_from(const struct stat& st) {
  doc::Fingerprint f;
  f.size = static_cast<std::uint64_t>(st.st_size);
  // time_t is signed 64-bit here, so no clamp is needed above; before 1970 reads as unknown.
  f.mtime = st.st_mtim.tv_sec < 0 ? 0 : static_cast<std::int64_t>(st.st_mtim.tv_sec);
  return f;
}

// Opens the file, so one that cannot be opened gives no fingerprint, whereas status_of needs only
// the metadata.
std::optional<doc::Fingerprint> fingerprint_from_path(const std::filesystem::path& path) {
  auto file = io::open(path);
  if (!file) return std::nullopt;
  struct stat st {};
  if (::fstat(file->fd(), &st) != 0) return std::nullopt;
  return fingerprint_from(st);
}

doc::SourceStatus status_of(const std::filesystem::path& path, const std::optional<doc::Fingerprint>& recorded) {
  // Metadata alone: a file that is there but can't be read is modified or not, never missing.
  const auto st = io::metadata(path);
  if (!st) return doc::SourceStatus::missing;
  // Without a recorded fingerprint there is nothing to compare, and a file that exists counts as
  // unchanged.
  if (!recorded || *recorded == fingerprint_from(*st)) return doc::SourceStatus::ok;
  return doc::SourceStatus::modified;
}

// The size is tested twice: before reading, to refuse a large file at once, and after, in case it
// grew. The fingerprint comes from the open file before the read, so a file written to during the
// read can later show as modified instead of passing for the version that was read.
Result<SourceFile> read_source(const std::filesystem::path& path) {
  constexpr std::uint64_t cap = k_max_source_bytes;
  const std::string shown = from_path(path);
  const std::string too_large = fmt::format("{}: the file is larger than {} MiB", shown, cap >> 20);
  auto file = io::open(path);
  if (!file) {
    if (file.error().kind == format::IoErrorKind::not_found) return std::unexpected(shown + ": the file is missing");
    // The access policy's refusal is its own text.
    if (file.error().message.starts_with("automation ")) return std::unexpected(std::move(file.error().message));
    return std::unexpected(fmt::format("{}: {}", shown, file.error().message));
  }
  struct stat st {};
  if (::fstat(file->fd(), &st) != 0) return std::unexpected(fmt::format("{}: {}", shown, format::io_error(errno).message));
  if (static_cast<std::uint64_t>(st.st_size) > cap) return std::unexpected(too_large);
  // One byte past the cap tells a file that grew while it was read.
  auto bytes = base::read_to_end<std::uint8_t>(file->fd(), static_cast<std::uint64_t>(st.st_size), cap + 1);
  if (!bytes) return std::unexpected(fmt::format("{}: {}", shown, format::io_error(bytes.error()).message));
  if (bytes->size() > cap) return std::unexpected(too_large);
  return SourceFile{std::move(*bytes), fingerprint_from(st)};
}

WorkbookReader xlsx_records() {
  // Turns the workbook's limit errors into the same messages that delimited text gives; an
  // unreadable workbook leaves the switch and gets the importer's text.
  return [](std::span<const std::uint8_t> bytes, const std::optional<std::string>& sheet) -> Result<Grid> {
    namespace xlsx = textimport::xlsx;
    auto rows = xlsx::xlsx_records(bytes, sheet, {.fields = k_max_fields, .records = k_max_records});
    if (rows) return std::move(*rows);
    switch (rows.error().kind) {
      case xlsx::RecordsError::Kind::too_many_columns: return std::unexpected(columns_message(rows.error().count));
      case xlsx::RecordsError::Kind::too_many_rows: return std::unexpected(rows_message());
      case xlsx::RecordsError::Kind::unreadable: break;
    }
    return std::unexpected(
        textimport::ImportError{textimport::ImportError::Kind::unreadable, std::move(rows.error().reason)}.text());
  };
}

Result<Table> table_from_workbook(std::span<const std::uint8_t> bytes, const std::optional<std::string>& sheet,
                                  const WorkbookReader& reader) {
  auto grid = reader(bytes, sheet);
  if (!grid) return std::unexpected(std::move(grid.error()));
  // A sheet has no separator of its own, so comma is recorded for the table.
  return table_from_grid(std::move(*grid), Delimiter::comma);
}

}  // namespace vt::engine::cmd::datamerge::parse
