/*
 * Checks the spacing between neighbouring characters in Japanese and Chinese text. `class_of`
 * turns a character into a class number, `Rules::resolve` turns a table or preset name into rules,
 * and `pair` looks up the spacing for two adjacent classes, with a table's overrides winning over
 * the preset's defaults. Resolving has three outcomes: an error, success without rules, and
 * success with rules. The last test covers the JSON form in which the tables are stored.
 */
#include "doc/mojikumi.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "base/json.h"

namespace vt::doc {
namespace {

namespace json = base::json;
using mojikumi::BaseSet;
using mojikumi::class_of;
using mojikumi::PairSpacing;
using mojikumi::Rules;

}  // namespace
namespace mojikumi {
// GoogleTest finds `PrintTo` by argument-dependent lookup, so it has to live in the namespace of
// `PairSpacing`; that is why the unnamed namespace is closed and reopened around it. The cast to
// int makes the priority print as a number even if its type is a character type.
void PrintTo(const PairSpacing& p, std::ostream* os) {
  *os << "{" << p.minimum << ", " << p.desired << ", " << p.maximum << ", " << int(p.priority) << ", "
      << p.does_not_float << "}";
}
}  // namespace mojikumi
namespace {

constexpr mojikumi::Class k_edge = mojikumi::k_line_edge;

// Resolves a name that is expected to give rules. If it does not, the failure is recorded and a
// built-in preset is returned, so the caller still gets a valid object and its remaining checks
// run.
Rules rules_of(std::span<const MojikumiTable> tables, std::string_view name) {
  auto r = Rules::resolve(tables, name);
  EXPECT_TRUE(r && r->has_value()) << name << ": " << (r ? "no rules" : r.error().text);
  return r && *r ? **r : *Rules::resolve({}, "LineEndAllOneHalfEmEnum").value();
}

Rules base_rules(std::string_view base) { return rules_of({}, base); }

// Returns the error text, or a marker that matches no expected message, so a name that wrongly
// resolves shows up as a plain string mismatch.
std::string resolve_error(std::span<const MojikumiTable> tables, std::string_view name) {
  auto r = Rules::resolve(tables, name);
  return r ? "(resolved)" : r.error().text;
}

// Builds an override whose minimum is 0 and whose maximum equals the desired value, so it can
// shrink but not stretch. Cases that need other limits spell out all eight fields.
MojikumiAki rule(std::int16_t target, std::int16_t side, bool after, double desired, std::int16_t priority = 0) {
  return {target, side, after, 0.0, desired, desired, priority, false};
}

TEST(MojikumiTest, CharacterClasses) {
  // Several entries sit on the edges of ranges: U+323AF is still class 12 while U+323B0 falls to
  // 18, and U+31EF is 12 while U+31F0 is 33. Moving a range bound by one breaks one of these.
  const std::pair<char32_t, mojikumi::Class> cases[] = {
      {U'\u3001', 21}, {U'\u3002', 6},      {U'\u300C', 26},      {U'\uFF08', 27}, {U'\u30FB', 5},
      {U'\u30FC', 3},  {U'\u30F5', 33},     {U'A', 18},           {U'7', 25},      {U'\u3000', 10},
      {U'\u4E00', 12}, {U'\U00020000', 12}, {U'\U000323AF', 12},  {U'\U000323B0', 18}, {U'\u3042', 11},
      {U'\u3083', 3},  {U'\u30A2', 33},     {U'\uFF11', 24},      {U'\uFF65', 18}, {U'\uAC00', 12},
      {U'\u301A', 12}, {U'\uFF1A', 32},     {U'\uFF0C', 30},      {U'\uFF0E', 31}, {U'\uFF09', 29},
      {U'\u300D', 28}, {U'\uFF63', 28},     {U'\u2014', 7},       {U'\uFFE5', 8},  {U'\u2103', 9},
      {U'\uFF01', 4},  {U'\u2018', 1},      {U'\u201D', 2},       {U'\u31F0', 33}, {U'\u31EF', 12},
  };
  for (const auto& [ch, cls] : cases) EXPECT_EQ(class_of(ch), cls) << std::hex << static_cast<std::uint32_t>(ch);
  EXPECT_EQ(mojikumi::leading(1), 0.5);
  EXPECT_EQ(mojikumi::trailing(32), 0.25);
  // Classes without built-in space answer 0, and so do numbers outside the table such as 0, 34 and
  // 999, so callers need no range check of their own.
  for (const mojikumi::Class c : {0, 3, 18, 22, 34, 999}) EXPECT_EQ(mojikumi::leading(c) + mojikumi::trailing(c), 0.0);
}

TEST(MojikumiTest, ClassDefaultPairs) {
  const Rules half = base_rules("LineEndAllOneHalfEmEnum");
  const Rules one = base_rules("$ID/LineEndAllOneEmEnum");
  const Rules chinese = base_rules("MojikumiTable/$ID/SimpChineseDefault");
  // The fields are minimum, desired, maximum, priority and does-not-float. Classes 21 then 11 want
  // half an em and may shrink to nothing, whereas 12 then 18 below want nothing and may stretch to
  // half an em.
  EXPECT_EQ(half.pair(21, 11), (PairSpacing{0.0, 0.5, 0.5, 1, false}));
  EXPECT_EQ(half.pair(28, 26), (PairSpacing{0.0, 0.5, 0.5, 1, false}));
  EXPECT_EQ(half.pair(12, 18), (PairSpacing{0.0, 0.0, 0.5, 3, false}));
  EXPECT_EQ(half.pair(25, 7), (PairSpacing{0.0, 0.0, 0.5, 3, false}));
  EXPECT_EQ(half.pair(12, 12), (PairSpacing{0.0, 0.0, 0.25, 10, false}));
  EXPECT_EQ(half.pair(9, 33), (PairSpacing{0.0, 0.0, 0.25, 10, false}));
  EXPECT_EQ(half.pair(18, 18), PairSpacing{});
  EXPECT_EQ(half.pair(10, 18), PairSpacing{});
  // Line ends after a full stop; line starts before an opening corner bracket.
  EXPECT_EQ(half.pair(6, k_edge), PairSpacing{});
  EXPECT_EQ(one.pair(6, k_edge), (PairSpacing{0.5, 0.5, 0.5, 0, false}));
  EXPECT_EQ(chinese.pair(6, k_edge), (PairSpacing{0.5, 0.5, 0.5, 0, false}));
  for (const auto& r : {half, one}) EXPECT_EQ(r.pair(k_edge, 26), PairSpacing{});
  EXPECT_EQ(chinese.pair(k_edge, 26), (PairSpacing{0.5, 0.5, 0.5, 0, false}));
  EXPECT_EQ(chinese.pair(mojikumi::k_paragraph_start, 1), (PairSpacing{0.5, 0.5, 0.5, 0, false}));
  // A preset can also be reached through numbered default names, which must lead to the same base
  // sets as the descriptive ones.
  EXPECT_EQ(base_rules("kMojikumiDefaultName10").base(), BaseSet::line_end_all_one_em);
  EXPECT_EQ(base_rules("TradChineseDefault").base(), BaseSet::chinese_default);
  EXPECT_EQ(base_rules("kMojikumiDefaultName1").base(), BaseSet::line_end_all_one_half_em);
}

TEST(MojikumiTest, TableRules) {
  // The `after` flag decides which side of the target a rule covers. Target 21 with side 11 means
  // the pair 21, 11 when it is true, and 11, 21 when it is false.
  const MojikumiTable tables[] = {
      {"After", "LineEndAllOneHalfEmEnum", {rule(21, 11, true, 0.25)}},
      {"Before", "LineEndAllOneHalfEmEnum", {rule(21, 11, false, 0.25, 9)}},
      {"Twice", "LineEndAllOneEmEnum", {rule(12, 12, true, 0.1), rule(12, 12, false, 0.2, 4)}},
  };
  const Rules after = rules_of(tables, "MojikumiTable/After");
  EXPECT_EQ(after.pair(21, 11), (PairSpacing{0.0, 0.25, 0.25, 10, false}));  // priority 0 answers 10
  EXPECT_EQ(after.pair(11, 21), PairSpacing{});  // the other order keeps the class defaults
  EXPECT_FALSE(after.assumed_base());
  const Rules before = rules_of(tables, "Before");
  EXPECT_EQ(before.pair(11, 21), (PairSpacing{0.0, 0.25, 0.25, 9, false}));
  EXPECT_EQ(before.pair(21, 11), (PairSpacing{0.0, 0.5, 0.5, 1, false}));
  // Both rules cover 12 then 12; the later one applies.
  EXPECT_EQ(rules_of(tables, "Twice").pair(12, 12), (PairSpacing{0.0, 0.2, 0.2, 4, false}));
}

TEST(MojikumiTest, ResolvingNames) {
  // Asking for no rules is a success with an empty optional, not an error, so callers must check
  // both layers before using the rules.
  for (const std::string_view none : {"", "None", "Nothing"}) {
    auto r = Rules::resolve({}, none);
    ASSERT_TRUE(r) << none;
    EXPECT_FALSE(r->has_value()) << none;
  }
  const Rules direct = base_rules("MojikumiTable/$ID/LineEndAllOneEmEnum");
  EXPECT_EQ(direct.base(), BaseSet::line_end_all_one_em);
  EXPECT_TRUE(direct.overrides().empty());
  EXPECT_FALSE(direct.assumed_base());
  // The second string is the base preset. An empty one or `$ID/Nothing` falls back to the half em
  // set and sets `assumed_base`. A base must name a preset, so `Chained`, which names another
  // table, fails. Repeated `$ID/` prefixes are stripped, as `Wrapped` shows.
  const MojikumiTable tables[] = {{"Plain", "", {rule(1, 2, true, 0.1)}}, {"Nothing", "$ID/Nothing", {}},
                                  {"Chained", "Plain", {}},                {"Wrapped", "$ID/$ID/SimpChineseDefault", {}}};
  const Rules plain = rules_of(tables, "Plain");
  EXPECT_EQ(plain.base(), BaseSet::line_end_all_one_half_em);
  EXPECT_TRUE(plain.assumed_base());
  EXPECT_EQ(plain.overrides().size(), 1u);
  // "Nothing" as a name asks for no rules before any table is looked up.
  EXPECT_FALSE(Rules::resolve(tables, "Nothing")->has_value());
  // With the prefix the name is no longer the bare word for no rules, so the table called
  // `Nothing` is found and used.
  EXPECT_TRUE(rules_of(tables, "MojikumiTable/Nothing").assumed_base());
  EXPECT_EQ(rules_of(tables, "Wrapped").base(), BaseSet::chinese_default);
  EXPECT_EQ(resolve_error(tables, "Chained"), "unknown base preset `Plain`");
  EXPECT_EQ(resolve_error({}, "OneEmIndentLineEndUkeOneHalfEmEnum"),
            "unknown base preset `OneEmIndentLineEndUkeOneHalfEmEnum`");
  // The message drops the `MojikumiTable/` prefix but keeps `$ID/`.
  EXPECT_EQ(resolve_error({}, "MojikumiTable/$ID/LineEndPeriodOneEmEnum"),
            "unknown base preset `$ID/LineEndPeriodOneEmEnum`");
}

TEST(MojikumiTest, RuleChecks) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    MojikumiAki rule;
    std::string_view error;
  };
  // Classes 0, 13, 19 and 34 are refused on either side. Spacing must be finite, ordered from
  // minimum to maximum and within -1 to 100, and the priority within 0 to 9. The last row sits on
  // these limits and must pass. NaN needs care, because comparisons with it are false and a test
  // for values that are too small or too large would let it through.
  const Case cases[] = {
      {rule(1, 19, true, 0.5), "unsupported character classes 1/19"},
      {rule(0, 12, true, 0.5), "unsupported character classes 0/12"},
      {rule(13, 12, true, 0.5), "unsupported character classes 13/12"},
      {rule(12, 34, true, 0.5), "unsupported character classes 12/34"},
      {{1, 2, true, 0.5, 0.25, 0.5, 0, false}, "invalid spacing range or priority"},
      {{1, 2, true, 0.0, 0.5, 101.0, 0, false}, "invalid spacing range or priority"},
      {{1, 2, true, -1.5, 0.5, 1.0, 0, false}, "invalid spacing range or priority"},
      {{1, 2, true, 0.0, 0.5, inf, 0, false}, "invalid spacing range or priority"},
      {{1, 2, true, std::nan(""), 0.5, 1.0, 0, false}, "invalid spacing range or priority"},
      {rule(1, 2, true, 0.5, 10), "invalid spacing range or priority"},
      {rule(1, 2, true, 0.5, -1), "invalid spacing range or priority"},
      {{18, 33, false, -1.0, 0.0, 100.0, 9, true}, ""},
  };
  for (const auto& c : cases) {
    // The rule under test comes second, after a valid one, so checking just the first rule of a
    // table would not be enough.
    const MojikumiTable table{"T", "LineEndAllOneEmEnum", {rule(1, 1, true, 0.5), c.rule}};
    const auto r = Rules::resolve({&table, 1}, "T");
    if (c.error.empty()) {
      EXPECT_TRUE(r && r->has_value()) << r.error().text;
    } else {
      ASSERT_FALSE(r) << c.error;
      EXPECT_EQ(r.error().text, c.error);
    }
  }
  // The base set is checked before the rules.
  const MojikumiTable both{"T", "Other", {rule(0, 0, true, 0.5)}};
  EXPECT_EQ(resolve_error({&both, 1}, "T"), "unknown base preset `Other`");
}

TEST(MojikumiTest, PairWithBodies) {
  const Rules half = base_rules("LineEndAllOneHalfEmEnum");
  const Rules one = base_rules("LineEndAllOneEmEnum");
  // The last two arguments limit the default spacing and can lower it but not raise it. For 21
  // then 26 the default is 0.5: bodies of 0.5 and 0.25 leave it alone, while 0.25 and 0 bring
  // desired and maximum down to 0.25. The priority stays the same.
  EXPECT_EQ(half.pair_with_bodies(21, 11, 0.5, 0.0), (PairSpacing{0.0, 0.5, 0.5, 1, false}));
  EXPECT_EQ(half.pair_with_bodies(21, 11, 0.0, 0.0), (PairSpacing{0.0, 0.0, 0.0, 1, false}));
  EXPECT_EQ(half.pair_with_bodies(21, 26, 0.5, 0.25), (PairSpacing{0.0, 0.5, 0.5, 1, false}));
  EXPECT_EQ(half.pair_with_bodies(21, 26, 0.25, 0.0), (PairSpacing{0.0, 0.25, 0.25, 1, false}));
  EXPECT_EQ(one.pair_with_bodies(6, k_edge, 0.5, 0.0), (PairSpacing{0.5, 0.5, 0.5, 0, false}));
  // At a line end the minimum is 0.5 as well, so it must come down with the other two or it would
  // exceed them.
  EXPECT_EQ(one.pair_with_bodies(6, k_edge, 0.0, 0.0), (PairSpacing{0.0, 0.0, 0.0, 0, false}));
  EXPECT_EQ(half.pair_with_bodies(12, 18, 0.5, 0.5), (PairSpacing{0.0, 0.0, 0.5, 3, false}));
  // A table's rule is not lowered.
  const MojikumiTable table{"T", "", {rule(21, 11, true, 0.3)}};
  EXPECT_EQ(rules_of({&table, 1}, "T").pair_with_bodies(21, 11, 0.0, 0.0), (PairSpacing{0.0, 0.3, 0.3, 10, false}));
}

TEST(MojikumiTest, StoredForm) {
  const MojikumiTable t{"Tight", "LineEndAllOneEmEnum", {{21, 11, true, -0.25, 0.0, 0.5, 3, true}}};
  EXPECT_EQ(json::to_text(t, json::Style::compact),
            R"({"name":"Tight","basedOn":"LineEndAllOneEmEnum","overrides":[{"targetClass":21,"sideClass":11,)"
            R"("after":true,"minimum":-0.25,"desired":0.0,"maximum":0.5,"priority":3,"doesNotFloat":true}]})");
  EXPECT_EQ(json::read_text<MojikumiTable>(json::to_text(t)), t);
  EXPECT_EQ(json::read_text<MojikumiTable>("{}"), MojikumiTable{});
  // An array may stop early; the fields it does not reach keep their defaults.
  EXPECT_EQ(json::read_text<MojikumiAki>("[3,4,true]"), (MojikumiAki{3, 4, true, 0.0, 0.0, 0.0, 0, false}));
  // 32768 is one above the largest i16 and is refused instead of wrapping to a negative class.
  EXPECT_EQ(json::read_text<MojikumiAki>(R"({"targetClass":32768})").error().message,
            "invalid value: integer `32768`, expected i16");
  // Reading straight from text meets both keys, so a repeat is an error even though either value
  // alone would be valid.
  EXPECT_EQ(json::read_text<MojikumiAki>(R"({"priority":1,"priority":2})").error().message,
            "duplicate field `priority`");
  EXPECT_EQ(json::read_text<MojikumiTable>("[]"), MojikumiTable{});
  EXPECT_EQ(json::read_text<MojikumiTable>("true").error().message,
            "invalid type: boolean `true`, expected struct MojikumiTable");
  EXPECT_EQ(json::read_text<MojikumiAki>("\"x\"").error().message,
            "invalid type: string \"x\", expected struct MojikumiAki");
}

}  // namespace
}  // namespace vt::doc
