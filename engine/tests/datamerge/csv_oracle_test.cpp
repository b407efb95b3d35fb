// The delimited reader against Python's csv module (Debian's python3, newline=''), on random text
// over the characters the quoting rules turn on, with the separator fixed: Python's own separator
// guess follows other rules. The reader's steps past the split (blank rows dropped, the first
// non-blank row the header, header names trimmed and unique, rows cut to the header's width with a
// warning naming their first line, short rows padded) are applied to Python's rows by the oracle.

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/json.h"
#include "base/tests/tool_run.h"
#include "engine/cmd/datamerge/parse.h"

namespace vt::engine::cmd::datamerge::parse {
namespace {

using base::json::Value;

constexpr const char* k_oracle = R"PY(
import csv, io, json, sys
def table(text, sep):
    reader = csv.reader(io.StringIO(text, newline=''), delimiter=sep)
    rows = []
    while True:
        start = reader.line_num + 1
        try:
            row = next(reader)
        except StopIteration:
            break
        if all(not c.strip() for c in row):
            continue
        rows.append((start, row))
    if not rows:
        return {'error': 'the file has no header'}
    fields = []
    for cell in rows[0][1]:
        name = cell.strip()
        if not name:
            return {'error': 'a field name is empty'}
        if name in fields:
            return {'error': 'duplicate field name "%s"' % name}
        fields.append(name)
    width = len(fields)
    records, warnings = [], []
    for start, row in rows[1:]:
        if len(row) > width:
            warnings.append('Row %d has cells past the header. Those cells were ignored.' % start)
        records.append((row + [''] * width)[:width])
    return {'fields': fields, 'records': records, 'warnings': warnings}
for line in open(sys.argv[1]):
    sep, data = (line.split() + [''])[:2]
    print(json.dumps(table(bytes.fromhex(data).decode(), chr(int(sep)))))
)PY";

struct Case {
  char separator;
  std::string text;
};

std::vector<Case> random_cases(std::uint32_t seed, std::size_t count) {
  static constexpr char alphabet[] = {'a', ' ', ',', ';', '\t', '"', '\r', '\n'};
  // Letters and quotes come often enough to make cells, quoted cells and doubled quotes.
  static constexpr int weights[] = {6, 2, 3, 2, 2, 4, 1, 2};
  static constexpr char separators[] = {',', ';', '\t'};
  std::mt19937 rng(seed);
  std::discrete_distribution<int> pick(std::begin(weights), std::end(weights));
  std::uniform_int_distribution<std::size_t> length(0, 48);
  std::vector<Case> cases;
  for (std::size_t i = 0; i < count; ++i) {
    Case c{separators[rng() % 3], {}};
    const std::size_t n = length(rng);
    for (std::size_t k = 0; k < n; ++k) c.text.push_back(alphabet[pick(rng)]);
    cases.push_back(std::move(c));
  }
  return cases;
}

std::vector<Value> python_tables(const std::vector<Case>& cases) {
  const auto path = std::filesystem::temp_directory_path() / ("vt-csv-oracle-" + std::to_string(::getpid()));
  {
    std::ofstream out(path);
    for (const Case& c : cases) {
      out << static_cast<int>(c.separator) << ' ';
      static constexpr char hex[] = "0123456789abcdef";
      for (const unsigned char b : c.text) out << hex[b >> 4] << hex[b & 15];
      out << '\n';
    }
  }
  std::vector<Value> tables;
  for (const std::string& line : test_tools::lines_of(test_tools::command_output(
           "/usr/bin/python3 -W ignore -c " + test_tools::shell_quote(k_oracle) + " " +
           test_tools::shell_quote(path.string())))) {
    tables.push_back(Value::parse(line));
  }
  std::filesystem::remove(path);
  return tables;
}

Value as_json(const Result<Table>& t) {
  if (!t) return Value{{"error", t.error()}};
  Value fields = Value::array();
  for (const auto& f : t->fields) fields.push_back(f.name);
  return Value{{"fields", fields}, {"records", t->records}, {"warnings", t->warnings}};
}

Result<Table> ours(const Case& c) {
  const std::span bytes(reinterpret_cast<const std::uint8_t*>(c.text.data()), c.text.size());
  const doc::Delimiter d = c.separator == ',' ? doc::Delimiter::comma
                           : c.separator == ';' ? doc::Delimiter::semicolon
                                                : doc::Delimiter::tab;
  return table_from_bytes(bytes, "cases.txt", d);
}

Result<Table> without_doubled_quotes(const Case& c) {
  auto rows = for_tests::parse_delimited_without_doubled_quotes(c.text, c.separator);
  if (!rows) return std::unexpected(rows.error());
  return table_from_raw(std::move(*rows));
}

std::string shown(const std::string& text) { return Value(text).dump(); }

/// The cases and Python's tables for them, made once for both tests.
struct Oracle {
  std::vector<Case> cases = random_cases(20261231, 10000);
  std::vector<Value> expected = python_tables(cases);
};
const Oracle& oracle() {
  static const Oracle o;
  return o;
}

TEST(DataMergeCsvOracle, RandomTextReadsAsPythonsCsvModuleReadsIt) {
  const auto& [cases, expected] = oracle();
  ASSERT_EQ(expected.size(), cases.size()) << "/usr/bin/python3 did not run the oracle";
  std::size_t mismatches = 0, tables = 0, warned = 0;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Value got = as_json(ours(cases[i]));
    tables += got.contains("fields");
    warned += got.contains("warnings") && !got["warnings"].empty();
    if (got != expected[i] && ++mismatches <= 5) {
      ADD_FAILURE() << "separator " << shown(std::string(1, cases[i].separator)) << ", text " << shown(cases[i].text)
                    << "\n  ours:   " << got.dump() << "\n  python: " << expected[i].dump();
    }
  }
  EXPECT_EQ(mismatches, 0u);
  // The random text reaches the interesting roads, not only failures.
  EXPECT_GT(tables, cases.size() / 4);
  EXPECT_GT(warned, 50u);
}

TEST(DataMergeCsvOracle, DivergesWhenTheDoubledQuoteRuleIsSwitchedOff) {
  const auto& [cases, expected] = oracle();
  ASSERT_EQ(expected.size(), cases.size()) << "/usr/bin/python3 did not run the oracle";
  std::size_t diverged = 0;
  for (std::size_t i = 0; i < cases.size(); ++i) diverged += as_json(without_doubled_quotes(cases[i])) != expected[i];
  EXPECT_GT(diverged, 20u);
}

}  // namespace
}  // namespace vt::engine::cmd::datamerge::parse
