/*
 * Works out the space between two neighbouring characters from their classes, and stores the
 * tables that override the built-in amounts. A character is first mapped to a class number.
 * `Rules::resolve` turns a table or preset name into a base set with checked overrides, and the
 * pair lookups then try those overrides before falling back to the class defaults, where the base
 * set decides what happens at line edges.
 */
#include "doc/mojikumi.h"

#include <cmath>

#include <fmt/format.h>

#include "base/json.h"
#include "base/numeric.h"
#include "doc/prefixes_internal.h"

namespace vt::doc {

namespace json = base::json;

namespace {

// No key is required and no range is stated here; classes, amounts and priority are checked when
// `Rules::resolve` uses the table.
const json::Record<MojikumiAki>& aki_schema() {
  static const auto s = [] {
    json::Record<MojikumiAki> r("MojikumiAki");
    r.field("targetClass", &MojikumiAki::target_class)
        .field("sideClass", &MojikumiAki::side_class)
        .field("after", &MojikumiAki::after)
        .field("minimum", &MojikumiAki::minimum)
        .field("desired", &MojikumiAki::desired)
        .field("maximum", &MojikumiAki::maximum)
        .field("priority", &MojikumiAki::priority)
        .field("doesNotFloat", &MojikumiAki::does_not_float);
    return r;
  }();
  return s;
}

// The order of "overrides" carries meaning: of two rules for the same pair, the later one wins.
const json::Record<MojikumiTable>& table_schema() {
  static const auto s = [] {
    json::Record<MojikumiTable> r("MojikumiTable");
    r.field("name", &MojikumiTable::name)
        .field("basedOn", &MojikumiTable::based_on)
        .field("overrides", &MojikumiTable::overrides);
    return r;
  }();
  return s;
}

}  // namespace

void write_json(json::Out& o, const MojikumiAki& v) { aki_schema().write(o, v); }
json::Status read_json(const json::Value& v, MojikumiAki& out) { return aki_schema().read(v, out); }
void write_json(json::Out& o, const MojikumiTable& v) { table_schema().write(o, v); }
json::Status read_json(const json::Value& v, MojikumiTable& out) { return table_schema().read(v, out); }

namespace mojikumi {

namespace {

// An entry here takes a character out of a range: U+3041 is class 3, though its range gives 11.
struct Listed {
  char32_t ch;
  Class cls;
};

// Single characters, looked up before the ranges below.
constexpr Listed k_listed[] = {
    {0x2018, 1},  {0x201C, 1},  {0x3008, 1},  {0x300A, 1},  {0x3010, 1},  {0x3014, 1},  {0x3016, 1},
    {0x3018, 1},  {0xFF3B, 1},  {0xFF5B, 1},  {0x2019, 2},  {0x201D, 2},  {0x3009, 2},  {0x300B, 2},
    {0x3011, 2},  {0x3015, 2},  {0x3017, 2},  {0x3019, 2},  {0xFF3D, 2},  {0xFF5D, 2},  {0x3005, 3},
    {0x3041, 3},  {0x3043, 3},  {0x3045, 3},  {0x3047, 3},  {0x3049, 3},  {0x3063, 3},  {0x3083, 3},
    {0x3085, 3},  {0x3087, 3},  {0x308E, 3},  {0x309D, 3},  {0x309E, 3},  {0x30A1, 3},  {0x30A3, 3},
    {0x30A5, 3},  {0x30A7, 3},  {0x30A9, 3},  {0x30C3, 3},  {0x30E3, 3},  {0x30E5, 3},  {0x30E7, 3},
    {0x30EE, 3},  {0x30FC, 3},  {0x30FD, 3},  {0x30FE, 3},  {0xFF01, 4},  {0xFF1F, 4},  {0x00B7, 5},
    {0x30FB, 5},  {0x3002, 6},  {0xFF61, 6},  {0x2014, 7},  {0x2015, 7},  {0x2025, 7},  {0x2026, 7},
    {0x00A3, 8},  {0x00A5, 8},  {0xFF04, 8},  {0xFFE5, 8},  {0x00B0, 9},  {0x2030, 9},  {0x2103, 9},
    {0xFF05, 9},  {0x3000, 10}, {0x3003, 12}, {0x3004, 12}, {0x3006, 12}, {0x3007, 12}, {0x3012, 12},
    {0x3013, 12}, {0xFF02, 12}, {0xFF03, 12}, {0xFF06, 12}, {0xFF07, 12}, {0xFF0A, 12}, {0xFF0B, 12},
    {0xFF0D, 12}, {0xFF0F, 12}, {0xFF3C, 12}, {0xFF5C, 12}, {0x3001, 21}, {0xFF64, 21}, {0x300C, 26},
    {0x300E, 26}, {0xFF62, 26}, {0xFF08, 27}, {0x300D, 28}, {0x300F, 28}, {0xFF63, 28}, {0xFF09, 29},
    {0xFF0C, 30}, {0xFF0E, 31}, {0xFF1A, 32}, {0xFF1B, 32},
};

// Both ends belong to the range.
struct Range {
  char32_t first;
  char32_t last;
  Class cls;
};

// No two of these ranges overlap, so their order has no effect; an overlapping one would have to
// stand before the range it narrows.
constexpr Range k_ranges[] = {
    {0x3040, 0x309F, 11},   {0x2E80, 0x2FFF, 12}, {0x301A, 0x303F, 12}, {0x3100, 0x31EF, 12},
    {0x3200, 0xA4CF, 12},   {0xAC00, 0xD7AF, 12}, {0xF900, 0xFAFF, 12}, {0xFF1C, 0xFF1E, 12},
    {0xFF20, 0xFF3A, 12},   {0xFF3E, 0xFF5A, 12}, {0xFF5E, 0xFF60, 12}, {0x20000, 0x323AF, 12},
    {0xFF10, 0xFF19, 24},   {0x0030, 0x0039, 25}, {0x30A0, 0x30FF, 33}, {0x31F0, 0x31FF, 33},
};

// Space before and after a character of the class, in the unit of the table amounts.
struct Default {
  Class cls;
  double leading;
  double trailing;
};

// Each row adds up to 0.5, on one side or split evenly. A class without a row has no space of its
// own.
constexpr Default k_defaults[] = {
    {1, 0.5, 0.0},   {2, 0.0, 0.5},  {4, 0.25, 0.25}, {5, 0.25, 0.25}, {6, 0.0, 0.5},
    {21, 0.0, 0.5},  {26, 0.5, 0.0}, {27, 0.5, 0.0},  {28, 0.0, 0.5},  {29, 0.0, 0.5},
    {30, 0.0, 0.5},  {31, 0.0, 0.5}, {32, 0.25, 0.25},
};

const Default* default_of(Class c) {
  for (const auto& d : k_defaults)
    if (d.cls == c) return &d;
  return nullptr;
}

// Refuses 0, 13 to 17, 19, 20 and everything above 33. Each class that `class_of` can return
// passes.
bool is_rule_class(int c) { return (c >= 1 && c <= 12) || c == 18 || (c >= 21 && c <= 33); }

// Negative amounts down to -1 are allowed, and equal ones make a fixed space. For example -0.5, 0,
// 0.5 passes, while 0.5, 0.25, 1 fails because the desired amount is below the minimum.
bool is_valid_spacing(const MojikumiAki& r) {
  const auto in_range = [](double v) { return std::isfinite(v) && v >= -1.0 && v <= 100.0; };
  return in_range(r.minimum) && in_range(r.desired) && in_range(r.maximum) && r.minimum <= r.desired &&
         r.desired <= r.maximum && r.priority >= 0 && r.priority <= 9;
}

// Names must match exactly, with any "$ID/" already taken off by the caller.
std::optional<BaseSet> base_set_named(std::string_view name) {
  if (name == "LineEndAllOneHalfEmEnum" || name == "kMojikumiDefaultName1") return BaseSet::line_end_all_one_half_em;
  if (name == "LineEndAllOneEmEnum" || name == "kMojikumiDefaultName10") return BaseSet::line_end_all_one_em;
  if (name == "SimpChineseDefault" || name == "TradChineseDefault") return BaseSet::chinese_default;
  return std::nullopt;
}

constexpr bool in(std::initializer_list<Class> set, Class c) {
  for (const Class s : set)
    if (s == c) return true;
  return false;
}

}  // namespace

// Whatever neither table covers is class 18: "A" gives 18, while "5" falls in a range and gives
// 25.
Class class_of(char32_t ch) {
  for (const auto& l : k_listed)
    if (l.ch == ch) return l.cls;
  for (const auto& r : k_ranges)
    if (ch >= r.first && ch <= r.last) return r.cls;
  return 18;
}

double leading(Class c) {
  const Default* d = default_of(c);
  return d != nullptr ? d->leading : 0.0;
}

double trailing(Class c) {
  const Default* d = default_of(c);
  return d != nullptr ? d->trailing : 0.0;
}

// Has three outcomes: an empty optional when the name asks for no rules, the rules, or an error. A
// name that no table has may still be a built-in set, which then applies without overrides.
std::expected<std::optional<Rules>, DocError> Rules::resolve(std::span<const MojikumiTable> tables,
                                                             std::string_view name) {
  // 1. No rules by name.
  if (name.empty() || name == "None" || name == "Nothing") return std::optional<Rules>{};
  // 2-3. A table by name.
  if (name.starts_with("MojikumiTable/")) name.remove_prefix(14);
  const MojikumiTable* table = nullptr;
  for (const auto& t : tables)
    if (t.name == name) {
      // With duplicate names the first table listed counts.
      table = &t;
      break;
    }
  // 4-5. The base set: the table's, or the name itself when no table has it.
  std::span<const MojikumiAki> overrides;
  bool assumed = false;
  std::string_view base_name = name;
  if (table != nullptr) {
    overrides = table->overrides;
    // The prefix is taken off before the test, so "$ID/Nothing" also means that no base is stated.
    const std::string_view stated = detail::strip_leading(table->based_on, "$ID/");
    if (stated.empty() || stated == "Nothing") {
      base_name = "LineEndAllOneHalfEmEnum";
      assumed = true;
    } else {
      // Keeps the prefix, so that the error below quotes the name as the table has it.
      base_name = table->based_on;
    }
  }
  // 6. Only the built-in base sets are known; a table cannot be based on another table.
  const auto base = base_set_named(detail::strip_leading(base_name, "$ID/"));
  // A misspelt table name ends here as well, since it was tried as a preset.
  if (!base) return std::unexpected(DocError::plain(fmt::format("unknown base preset `{}`", base_name)));
  // 7. Every rule is checked before any applies.
  for (const auto& r : overrides) {
    // One bad rule refuses the whole table, even if its pair never occurs in the text.
    if (!is_rule_class(r.target_class) || !is_rule_class(r.side_class))
      return std::unexpected(
          DocError::plain(fmt::format("unsupported character classes {}/{}", r.target_class, r.side_class)));
    if (!is_valid_spacing(r)) return std::unexpected(DocError::plain("invalid spacing range or priority"));
  }
  return std::optional<Rules>{Rules(overrides, *base, assumed)};
}

// Searches from the back so that the last matching rule wins. With `after` set the target is the
// first of the pair, otherwise the second: target 2 and side 1 match the pair 2, 1 when `after` is
// true and 1, 2 when it is false.
std::optional<PairSpacing> Rules::table_rule(Class a, Class b) const {
  for (auto it = overrides_.rbegin(); it != overrides_.rend(); ++it) {
    const MojikumiAki& r = *it;
    const bool matches = r.after ? (r.target_class == a && r.side_class == b) : (r.target_class == b && r.side_class == a);
    if (!matches) continue;
    // Resolving checked the priority to be 0 to 9.
    const auto priority = static_cast<std::uint8_t>(r.priority == 0 ? 10 : r.priority);
    return PairSpacing{r.minimum, r.desired, r.maximum, priority, r.does_not_float};
  }
  return std::nullopt;
}

// The order of the cases matters: an edge has a character on one side only, so both edges are
// settled before the two sides are compared.
PairSpacing Rules::class_defaults(Class a, Class b) const {
  // 2. At a line or paragraph start only the Chinese set keeps the leading space.
  if (a == k_line_edge || a == k_paragraph_start) {
    // Three equal amounts make the space fixed. Class 1 at a line start keeps 0.5 under the
    // Chinese set and gets 0 under the others.
    const double d = base_ == BaseSet::chinese_default ? leading(b) : 0.0;
    return {d, d, d, 0, false};
  }
  // 3. At a line end the half-em set drops the trailing space.
  if (b == k_line_edge) {
    const double d = base_ == BaseSet::line_end_all_one_half_em ? 0.0 : trailing(a);
    return {d, d, d, 0, false};
  }
  // 4. Punctuation space: the larger side counts, once.
  const double d = std::fmax(trailing(a), leading(b));
  // Classes 2 and 1 in a row give 0.5, not 1.0, and a minimum of 0 lets the space close up
  // entirely.
  if (d > 0) return {0.0, d, d, 1, false};
  // 5. A little stretch between Japanese, symbols and Latin text.
  const auto japanese_or_symbol = [](Class c) { return in({3, 4, 11, 12, 24, 33, 7, 8, 9}, c); };
  const auto latin = [](Class c) { return in({18, 25}, c); };
  // Reached only when neither side brings space of its own. Classes 11 and 18 may stretch to 0.5
  // with priority 3, in either order; 11 and 12 only to 0.25 with priority 10.
  if ((japanese_or_symbol(a) && latin(b)) || (latin(a) && japanese_or_symbol(b))) return {0.0, 0.0, 0.5, 3, false};
  if (japanese_or_symbol(a) && japanese_or_symbol(b)) return {0.0, 0.0, 0.25, 10, false};
  return {};
}

// A table rule replaces the class default outright; the two are never combined.
PairSpacing Rules::pair(Class a, Class b) const {
  // 1. The table's own rule, the last for the pair.
  if (auto r = table_rule(a, b)) return *r;
  return class_defaults(a, b);
}

// `body_a` and `body_b` are the space already cut from each glyph. For classes 2 and 11 the
// default is 0.5: with 0.5 cut it stays, with 0.25 cut 0.25 remains, and with nothing cut it drops
// to 0. Amounts from a table rule are returned without this correction.
PairSpacing Rules::pair_with_bodies(Class a, Class b, double body_a, double body_b) const {
  if (auto r = table_rule(a, b)) return *r;
  PairSpacing p = class_defaults(a, b);
  // The part of the class default that composition did not cut from the glyphs is not added again.
  double d = 0.0;
  if (a == k_line_edge || a == k_paragraph_start)
    d = leading(b) - body_b;
  else if (b == k_line_edge)
    d = trailing(a) - body_a;
  else
    d = std::fmax(trailing(a), leading(b)) - std::fmax(body_a, body_b);
  // A cut larger than the class default would make `d` negative and widen the space, so it counts
  // as 0. This also leaves the stretch between classes without own space untouched.
  d = base::max_num(d, 0.0);
  // Taking the same amount off all three and stopping at 0 keeps minimum, desired and maximum in
  // order. It also covers edges where the base set already dropped the space.
  p.minimum = base::max_num(p.minimum - d, 0.0);
  p.desired = base::max_num(p.desired - d, 0.0);
  p.maximum = base::max_num(p.maximum - d, 0.0);
  return p;
}

}  // namespace mojikumi

}  // namespace vt::doc
