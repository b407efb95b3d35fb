// The three data-source readers on arbitrary bytes; the first byte picks the reader and, for
// delimited text, the separator or the file name that chooses it. A table they build holds 1 to 200
// distinct, non-empty field names, at most 100,000 records each exactly as wide as the fields, no
// more cell bytes than the input held, and at most one warning per record read. Delimited text read
// with the separator it was found to use reads the same again, and its split never holds a data row
// wider than one cell past the header.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/fault.h"
#include "base/json.h"
#include "base/utf8.h"
#include "engine/cmd/datamerge/parse.h"
#include "engine/fuzz/fuzz_input.h"

namespace {

namespace parse = vt::engine::cmd::datamerge::parse;
using vt::doc::Delimiter;

/// What every table holds; `budget` bounds the bytes its cells may take.
void check_table(const parse::Table& t, std::size_t budget, std::size_t max_warnings) {
  VT_CHECK(!t.fields.empty() && t.fields.size() <= parse::k_max_fields, "1 to 200 fields");
  VT_CHECK(t.records.size() <= parse::k_max_records, "at most 100,000 records");
  std::unordered_set<std::string> names;
  for (const auto& f : t.fields) {
    VT_CHECK(!f.name.empty(), "no field name is empty");
    VT_CHECK(parse::trim_white_space(f.name) == f.name, "field names are trimmed");
    VT_CHECK(names.insert(f.name).second, "field names are distinct");
  }
  std::size_t bytes = 0;
  for (const auto& r : t.records) {
    VT_CHECK(r.size() == t.fields.size(), "every record is as wide as the fields");
    for (const auto& c : r) bytes += c.size();
  }
  VT_CHECK(bytes <= budget, "cells hold no more than the input");
  VT_CHECK(t.warnings.size() <= max_warnings, "warnings only for what was repaired");
}

Delimiter delimiter_of(std::uint8_t b) {
  return b % 3 == 0 ? Delimiter::comma : b % 3 == 1 ? Delimiter::tab : Delimiter::semicolon;
}

void delimited(std::uint8_t choice, std::span<const std::uint8_t> bytes) {
  static constexpr std::string_view names[] = {"data.txt", "data.csv", "DATA.TSV", "data.tab", "data"};
  const std::string_view name = names[choice % 5];
  const std::optional<Delimiter> given =
      (choice / 5) % 2 == 0 ? std::nullopt : std::optional(delimiter_of(static_cast<std::uint8_t>(choice / 10)));
  auto table = parse::table_from_bytes(bytes, name, given);
  if (!table) return;
  // A row is cut only when it is kept.
  check_table(*table, bytes.size(), table->records.size());
  for (const auto& r : table->records)
    for (const auto& c : r) VT_CHECK(vt::base::utf8::is_valid(c), "cells are UTF-8");
  auto again = parse::table_from_bytes(bytes, "other", table->delimiter);
  VT_CHECK(again && *again == *table, "the separator used reads the same table");
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  auto rows = parse::parse_delimited(text, vt::doc::delimiter_char(table->delimiter));
  VT_CHECK(rows.has_value() && !rows->empty(), "a table's text splits");
  for (std::size_t i = 1; i < rows->size(); ++i) {
    VT_CHECK((*rows)[i].cells.size() <= table->fields.size() + 1, "a data row is held at most W + 1 wide");
    VT_CHECK((*rows)[i].line > (*rows)[i - 1].line, "each row starts on a later line");
  }
}

void grid(std::span<const std::uint8_t> bytes) {
  // Rows at line feeds, cells at tabs.
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  parse::Grid g(1);
  std::string cell;
  for (const char c : text) {
    if (c == '\t' || c == '\n') {
      g.back().push_back(std::move(cell));
      cell.clear();
      if (c == '\n') g.emplace_back();
    } else {
      cell.push_back(c);
    }
  }
  g.back().push_back(std::move(cell));
  auto table = parse::table_from_grid(std::move(g), Delimiter::semicolon);
  if (!table) return;
  check_table(*table, bytes.size(), table->records.size());
  VT_CHECK(table->delimiter == Delimiter::semicolon, "the grid's delimiter is kept");
}

void objects(std::span<const std::uint8_t> bytes) {
  auto value = vt::base::json::parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  if (!value || !value->is_array()) return;
  const std::vector<vt::base::json::Value> rows(value->begin(), value->end());
  auto table = parse::table_from_objects(rows);
  if (!table) return;
  // A warning for each key that is not a field; numbers and booleans may write longer texts than
  // their JSON, so no byte budget here.
  std::size_t keys = 0;
  for (const auto& r : rows) keys += r.size();
  check_table(*table, SIZE_MAX, keys);
  VT_CHECK(table->records.size() <= rows.size(), "no more records than rows");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  return vt::engine::fuzz::run_input([&] {
    const std::span<const std::uint8_t> rest(data + 1, size - 1);
    switch (data[0] % 3) {
      case 0: return delimited(static_cast<std::uint8_t>(data[0] / 3), rest);
      case 1: return grid(rest);
      default: return objects(rest);
    }
  });
}
