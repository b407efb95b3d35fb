// Sorting body rows: numbers against GNU sort's general numeric order, texts against Perl's lc and
// a byte-wise sort, both ways with stable ties; mixed columns (where the pairwise rule of numbers by
// value and texts by text is no order at all) under rapidcheck, always ending in a permutation.

#include "base/json.h"

#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "engine/cmd/table/content.h"
#include "engine/families.h"
#include "engine/session.h"
#include "engine/tests/families/table_kit.h"

namespace vt::engine {
namespace {

using base::json::Value;
namespace table = cmd::table;
using table_kit::GridDesk;
using table_kit::error_of;

/// A table of one body row per key: the key in column 0, the row's first index in column 1.
struct SortDesk : GridDesk {
  explicit SortDesk(const std::vector<std::string>& keys) : GridDesk(keys.size(), 2) {
    doc::Table& t = t_mut();
    for (std::size_t r = 0; r < keys.size(); ++r) {
      if (!keys[r].empty()) t.cell_mut(r, 0)->text.insert(0, keys[r]);
      t.cell_mut(r, 1)->text.insert(0, std::to_string(r));
    }
  }
  /// The first indexes of the rows as they now stand, from `from` to `to` (exclusive).
  [[nodiscard]] std::vector<std::size_t> order(std::size_t from = 0, std::size_t to = SIZE_MAX) const {
    std::vector<std::size_t> out;
    for (std::size_t r = from; r < std::min(to, t().nrows()); ++r) out.push_back(std::stoul(t().cell(r, 1)->text.text()));
    return out;
  }
  [[nodiscard]] std::vector<std::string> column() const {
    std::vector<std::string> out;
    for (std::size_t r = 0; r < t().nrows(); ++r) out.push_back(t().cell(r, 0)->text.text());
    return out;
  }
};

/// A shell command's standard output; throws when it fails.
std::string run_tool(const std::string& command) {
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) throw std::runtime_error(command);
  std::string out;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
  if (::pclose(pipe) != 0) throw std::runtime_error(command);
  return out;
}

/// The order the field's tools give lines "key<TAB>index": `prepare` turns the file into what
/// `sort` reads, then a stable sort on the first field by `flags`.
std::vector<std::size_t> tool_order(const std::vector<std::string>& keys, const std::string& prepare,
                                    const std::string& flags) {
  const std::filesystem::path at = std::filesystem::temp_directory_path() / fmt::format("vt-sort-{}.txt", ::getpid());
  {
    std::ofstream out(at, std::ios::binary);
    for (std::size_t k = 0; k < keys.size(); ++k) out << keys[k] << '\t' << k << '\n';
  }
  const std::string text = run_tool(fmt::format("{} '{}' | LC_ALL=C sort -s -t \"$(printf '\\t')\" {}", prepare,
                                                at.string(), flags));
  std::filesystem::remove(at);
  std::vector<std::size_t> order;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) order.push_back(std::stoul(line.substr(line.rfind('\t') + 1)));
  return order;
}

std::string without_commas(std::string s) {
  std::erase(s, ',');
  return s;
}

// [SECTION] The examples

TEST(TableSort, TheWorkedExamples) {
  {
    SortDesk desk({"10", "9", "1,000", "2.5"});
    const CmdResult r = desk.run("table.sortRows", Value{{"column", 0}});
    ASSERT_TRUE(r) << error_of(r);
    EXPECT_EQ(*r, (Value{{"sorted", 4}}));
    EXPECT_EQ(desk.column(), (std::vector<std::string>{"2.5", "9", "10", "1,000"}));
  }
  {
    SortDesk desk({"banana", "Apple", "cherry"});
    ASSERT_TRUE(desk.run("table.sortRows", Value{{"column", 0}}));
    EXPECT_EQ(desk.column(), (std::vector<std::string>{"Apple", "banana", "cherry"}));
  }
  for (const bool descending : {false, true}) {
    SortDesk desk({"5", "", "12", " ", "1"});
    ASSERT_TRUE(desk.run("table.sortRows", Value{{"descending", descending}}));
    // Empty (and blank) cells first going up and last going down; between themselves stable.
    EXPECT_EQ(desk.order(), descending ? (std::vector<std::size_t>{2, 0, 4, 1, 3}) : (std::vector<std::size_t>{1, 3, 4, 0, 2}));
  }
}

TEST(TableSort, HeaderAndFooterRowsStayAndRefusals) {
  SortDesk desk({"k", "c", "b", "a", "z"});
  ASSERT_TRUE(desk.run("table.options", Value{{"headerRows", 1}, {"footerRows", 1}}));
  const CmdResult r = desk.run("table.sortRows", Value{{"column", 0}, {"row", 0}});
  ASSERT_TRUE(r) << error_of(r);
  EXPECT_EQ(*r, (Value{{"sorted", 3}}));
  EXPECT_EQ(desk.order(), (std::vector<std::size_t>{0, 3, 2, 1, 4}));
  EXPECT_EQ(error_of(desk.run("table.sortRows", Value{{"column", 2}})),
            "invalid parameters for `table.sortRows`: no column 2");
  desk.t_mut().set_regions({{1, 1, 2, 1}});
  EXPECT_EQ(error_of(desk.run("table.sortRows", Value{{"column", 0}})),
            "invalid parameters for `table.sortRows`: unmerge cells that span rows first");
  // Cells spanning columns move with their row.
  SortDesk spans({"b", "a"});
  spans.t_mut().set_regions({{0, 0, 1, 2}});
  ASSERT_TRUE(spans.run("table.sortRows", Value{{"column", 0}}));
  EXPECT_EQ(spans.t().cell(1, 0)->col_span, 2U);
  EXPECT_EQ(spans.t().cell(1, 0)->text.text(), "b");
}

TEST(TableSort, NumberKeys) {
  struct Case {
    const char* key;
    std::optional<double> want;
  };
  const Case cases[] = {
      {"12", 12},        {"+12", 12},        {"-1,234.5", -1234.5}, {"1e3", 1000},    {".5", 0.5},
      {"5.", 5},         {"INF", HUGE_VAL},  {"-Infinity", -HUGE_VAL}, {"1e999", HUGE_VAL}, {"-1e999", -HUGE_VAL},
      {"1e-999", 0},     {"++1", {}},        {"+-1", {}},          {"0x1A", {}},      {"nan(12)", {}},
      {"1e", {}},        {"12abc", {}},      {"inferno", {}},      {"", {}},          {",", {}},
      {"1 000", {}},     {"-", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const auto got = table::sort_number(c.key);
    ASSERT_EQ(got.has_value(), c.want.has_value());
    if (got) {
      EXPECT_EQ(*got, *c.want);
    }
  }
  const auto nan = table::sort_number("-NaN");
  ASSERT_TRUE(nan);
  EXPECT_TRUE(std::isnan(*nan));
  EXPECT_FALSE(std::signbit(*nan));
  // Minus zero before zero, NaN after infinity.
  SortDesk desk({"nan", "0", "inf", "-0", "-inf"});
  ASSERT_TRUE(desk.run("table.sortRows", Value::object()));
  EXPECT_EQ(desk.column(), (std::vector<std::string>{"-inf", "-0", "0", "inf", "nan"}));
}

// [SECTION] Against the field's tools

/// Random numbers as people type them: signs, fractions, exponents, thousands commas; never a
/// negative zero (GNU sort holds it equal to zero) and never NaN.
std::string random_number(std::mt19937& gen) {
  std::uniform_int_distribution<int> kind(0, 5), digit(0, 9), len(1, 7);
  std::string n;
  do {
    n.clear();
    const int l = len(gen);
    for (int k = 0; k < l; ++k) n.push_back(static_cast<char>('0' + digit(gen)));
  } while (n.find_first_not_of('0') == std::string::npos && kind(gen) < 5);
  const bool zero = n.find_first_not_of('0') == std::string::npos;
  switch (kind(gen)) {
    case 0:
      for (int at = static_cast<int>(n.size()) - 3; at > 0; at -= 3) n.insert(static_cast<std::size_t>(at), ",");
      break;
    case 1:
      n += "." + std::to_string(digit(gen)) + std::to_string(digit(gen));
      break;
    case 2:
      n += "e" + std::to_string(digit(gen) - 4);
      break;
    case 3:
      n = "+" + n;
      break;
    default:
      break;
  }
  if (!zero && n[0] != '+' && digit(gen) < 4) n = "-" + n;
  return n;
}

TEST(TableSort, NumbersSortAsGnuSortGeneralNumeric) {
  std::mt19937 gen(20261219);
  for (const bool descending : {false, true}) {
    std::vector<std::string> keys;
    for (int k = 0; k < 400; ++k) keys.push_back(random_number(gen));
    // GNU sort reads long doubles, so no key past the double range.
    keys.insert(keys.end(), {"inf", "-inf", "1e300", "5", "5.0", "+5", "0", "0.00"});
    std::vector<std::string> plain;
    for (const std::string& k : keys) plain.push_back(without_commas(k));
    SortDesk desk(keys);
    ASSERT_TRUE(desk.run("table.sortRows", Value{{"descending", descending}}));
    const std::vector<std::size_t> ours = desk.order(), theirs = tool_order(plain, "cat", descending ? "-k1,1gr" : "-k1,1g");
    ASSERT_EQ(ours.size(), theirs.size());
    for (std::size_t k = 0; k < ours.size(); ++k)
      ASSERT_EQ(ours[k], theirs[k]) << "at " << k << ": " << keys[ours[k]] << " where GNU sort has " << keys[theirs[k]];
  }
}

TEST(TableSort, TextsSortAsPerlLowerCaseThenBytes) {
  const std::vector<std::string> letters = {"a", "B", "c", "D", "z", "Z", "É", "é", "Ä", "ö", "Ω", "ω", "Ж", "я",
                                            "İ", "ß", "Å", "1", "-", "_", " "};
  std::mt19937 gen(7);
  std::uniform_int_distribution<std::size_t> pick(0, letters.size() - 1), len(1, 5);
  for (const bool descending : {false, true}) {
    std::vector<std::string> keys;
    while (keys.size() < 400) {
      std::string k = letters[pick(gen) % 17];  // starts with a letter
      for (std::size_t n = len(gen); n-- > 0;) k += letters[pick(gen)];
      while (k.back() == ' ') k.pop_back();
      if (!table::sort_number(k)) keys.push_back(k);
    }
    keys.insert(keys.end(), {"Apple", "apple", "APPLE", "app", "Nan-bread", "Infant"});
    SortDesk desk(keys);
    ASSERT_TRUE(desk.run("table.sortRows", Value{{"descending", descending}}));
    EXPECT_EQ(desk.order(), tool_order(keys, R"(perl -CSD -pe 's/^([^\t]*)/lc($1)/e')", descending ? "-k1,1r" : "-k1,1"));
  }
}

// [SECTION] Mixed columns

/// Keys of every kind: numbers of the special values, texts that look like numbers, blanks.
const std::vector<std::string> k_pool = {"", " ", "0", "-0", "10", "9", "1,000", "1a", "9a", "10a", "abc", "ABC",
                                         "nan", "NaN", "inf", "-inf", "1e3", "+2", "x", "Éclair", "éclair", "0x10",
                                         "nan(1)", "2.5", "-7", "zz", "2,5", "1e999"};

TEST(TableSort, ThePairwiseRuleHasCyclesAndTheTotalOrderHasNone) {
  // Numbers by value among themselves, texts against words: 9 < 10, "10" < "1a", "1a" < "9".
  const auto pairwise = [](std::string_view a, std::string_view b) {
    const auto x = table::sort_number(a), y = table::sort_number(b);
    if (x && y) return *x < *y;
    return a < b;
  };
  EXPECT_TRUE(pairwise("9", "10") && pairwise("10", "1a") && pairwise("1a", "9"));
  // Irreflexive, asymmetric and transitive over every triple of the pool: a strict weak order,
  // with incomparable keys (ties) forming equivalence classes.
  std::vector<table::SortKey> keys;
  for (const std::string& k : k_pool) keys.push_back(table::sort_key(k));
  const auto lt = [&](std::size_t a, std::size_t b) { return table::sort_before(keys[a], keys[b]); };
  const auto eq = [&](std::size_t a, std::size_t b) { return !lt(a, b) && !lt(b, a); };
  for (std::size_t a = 0; a < keys.size(); ++a) {
    EXPECT_FALSE(lt(a, a)) << k_pool[a];
    for (std::size_t b = 0; b < keys.size(); ++b) {
      EXPECT_FALSE(lt(a, b) && lt(b, a)) << k_pool[a] << " " << k_pool[b];
      for (std::size_t c = 0; c < keys.size(); ++c) {
        if (lt(a, b) && lt(b, c)) {
          EXPECT_TRUE(lt(a, c)) << k_pool[a] << " " << k_pool[b] << " " << k_pool[c];
        }
        if (eq(a, b) && eq(b, c)) {
          EXPECT_TRUE(eq(a, c)) << k_pool[a] << " " << k_pool[b] << " " << k_pool[c];
        }
      }
    }
  }
}

RC_GTEST_PROP(TableSortMixed, EndsInAStableSortedPermutation, ()) {
  const auto picks = *rc::gen::container<std::vector<std::size_t>>(rc::gen::inRange<std::size_t>(0, k_pool.size()));
  RC_PRE(!picks.empty());
  std::vector<std::string> keys;
  for (const std::size_t p : picks)
    if (keys.size() < 60) keys.push_back(k_pool[p]);
  const bool descending = *rc::gen::arbitrary<bool>();
  SortDesk desk(keys);
  const CmdResult r = desk.run("table.sortRows", Value{{"descending", descending}});
  RC_ASSERT(r.has_value());
  std::vector<std::size_t> order = desk.order();
  // A permutation of the rows, each row's key travelling with it.
  std::vector<std::size_t> sorted = order;
  std::ranges::sort(sorted);
  for (std::size_t k = 0; k < sorted.size(); ++k) RC_ASSERT(sorted[k] == k);
  const std::vector<std::string> column = desk.column();
  for (std::size_t k = 0; k < order.size(); ++k) RC_ASSERT(column[k] == keys[order[k]]);
  // In order, and ties in their first order.
  for (std::size_t k = 1; k < order.size(); ++k) {
    const table::SortKey a = table::sort_key(keys[order[k - 1]]), b = table::sort_key(keys[order[k]]);
    const bool before = descending ? table::sort_before(b, a) : table::sort_before(a, b);
    const bool after = descending ? table::sort_before(a, b) : table::sort_before(b, a);
    RC_ASSERT(!after);
    if (!before) RC_ASSERT(order[k - 1] < order[k]);
  }
}

}  // namespace
}  // namespace vt::engine
