// The attribute value kinds: each kind with a normal value, a boundary and a value it refuses (out
// of range, of another form, or naming nothing the document holds), the records of tabs and
// nested, GREP and line styles, and the unknown codes noted for enumeration-like kinds.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "indd/attrs.h"
#include "indd/audit.h"
#include "indd/document.h"
#include "indd/idml/attrs/kind.h"
#include "indd/idml/state.h"

namespace vt::indd::idml::kind {
namespace {

using model::attrs::Value;
namespace v = model::attrs::v;

// Shorthands for the table below. The wrapper type is part of each test, not just the number:
// in_range(0, 10) takes f64(10) but refuses u32(5), although 5 lies within the range. Pick the
// helper for the form the case is about.
Value f64(double x) { return Value{v::F64{x}}; }
Value i32(std::int32_t x) { return Value{v::I32{x}}; }
Value u16(std::uint16_t x) { return Value{v::U16{x}}; }
Value u32(std::uint32_t x) { return Value{v::U32{x}}; }
Value str(std::string s) { return Value{v::String{std::move(s)}}; }

// One small document that every test here reads. The rows refer to its things by uid, so the gaps
// matter as much as the entries: swatch 6, font 9, numbering list 10, cell style 15, table 25 and
// stroke style 41 must stay absent, or the rows that expect "nothing" for them fail. A uid need
// only be unique within its own list, as 9 is a numbering list here but no font.
model::document::Document document() {
  model::document::Document d;
  d.swatch_refs = {{5, "Color/u5"}};
  d.fonts[7] = {.uid = 7, .name = "Minion", .native_name = {}, .writing_script = 0, .builtin = false, .fonts = {}};
  d.fonts[8] = {.uid = 8, .name = "Kozuka", .native_name = {}, .writing_script = 0, .builtin = false, .fonts = {}};
  // Shares its name with font 8, and that makes the difference between two kinds:
  // font_or_composite_font gives "object CompositeFont/Kozuka" for uid 8, while font_family gives
  // "string Kozuka" for the same uid. Minion has no such partner and stays a string in both.
  d.composite_fonts.push_back({.uid = 30, .name = {"Kozuka", false}, .entries = {}});
  // The colon is there for the escaping: an object reference writes it as %3a, so this list
  // becomes NumberingList/Steps%3a1.
  d.numbering_lists.push_back({.uid = 9, .name = "Steps:1"});
  // "Neutral" is the special name that comes out as [No Language]; the other one is kept and gets
  // the $ID/ prefix.
  d.language_names = {{11, "Neutral"}, {12, "English: USA"}};
  d.styles[13] = {.uid = 13, .name = "Em", .builtin = false, .paragraph = false};
  d.cell_styles[14] = {.uid = 14, .name = "Head", .builtin = false};
  // The flag beside the name tells a built-in table from a custom one. With true the name is
  // looked up, so kHardKinsokuName gives the enumeration HardKinsoku, and kUnknown (uid 23) gives
  // nothing. With false the name itself goes into an object reference.
  d.cjk_tables.push_back({.uid = 20, .name = {"kHardKinsokuName", true}, .is_mojikumi = false, .mojikumi = {}});
  d.cjk_tables.push_back({.uid = 21, .name = {"Mine", false}, .is_mojikumi = true, .mojikumi = model::cjk::MojikumiSettings{}});
  // Like table 21 a custom mojikumi table, but without settings. That alone makes the reference to
  // it come out as nothing, where 21 gives MojikumiTable/Mine.
  d.cjk_tables.push_back({.uid = 22, .name = {"Bare", false}, .is_mojikumi = true, .mojikumi = {}});
  d.cjk_tables.push_back({.uid = 23, .name = {"kUnknown", true}, .is_mojikumi = false, .mojikumi = {}});
  d.cjk_tables.push_back({.uid = 24, .name = {"K:1", false}, .is_mojikumi = false, .mojikumi = {}});
  d.stroke_styles.push_back({.uid = 40, .name = "Dots", .dashed = true});
  return d;
}

// Code 3 stands twice to show that the first entry wins: the result is "Three" and never
// "Shadowed". Codes 1, 2 and 4 are left free for the refused values.
constexpr EnumEntry k_table[] = {{0, "Zero"}, {3, "Three"}, {3, "Shadowed"}};

// Flattens a result to one line so that the table can compare plain strings. A refused value reads
// "nothing", which is not the same as "enumeration Nothing", a value that is written. Structured
// results show only their type name, and since that name is empty for bullet_char and
// restart_policies, their expected text starts with a space.
std::string shown(const std::optional<Result>& r) {
  if (!r) return "nothing";
  if (const auto* s = std::get_if<std::string>(&r->second)) return r->first + " " + *s;
  return r->first + " (structured)";
}

// Runs each row through value() and compares the flattened result, then checks that no Case was
// forgotten. A new Case needs a row here or a place in the list of structured cases at the end.
TEST(Kind, EveryCaseWithNormalBoundaryAndRefusedValues) {
  const model::document::Document d = document();
  const Writer w(d, "a.indd");
  struct Example {
    Kind kind;
    Value value;
    std::string_view out;
  };
  // NaN compares false with both bounds, so a check that only looks for x below the low end or
  // above the high end would let it through. The range row with this value pins down that it is
  // refused.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Some rows turn on rounding or on how bits are read. For thousandths, 0.0125 gives 12.5 and is
  // written as 13, and -0.0004 gives -0.4 and is written as 0 with no minus sign. Scaling keeps
  // its fraction instead: 0.0333333333333 by 1000 is written as 33.333333333. A long_value of -1
  // is read as unsigned and becomes 4294967295. The group numbers skip 27 and 37 to 40, as five
  // structured cases are tested elsewhere.
  const Example cases[] = {
      // 0.
      {Kind::of(Case::number), f64(12.5), "unit 12.5"},
      {Kind::of(Case::number), u32(4000000000u), "unit 4000000000"},
      {Kind::of(Case::number), str("1"), "nothing"},
      // 1.
      {Kind::in_range(0, 10), f64(10), "unit 10"},
      {Kind::in_range(0, 10), f64(10.0001), "nothing"},
      {Kind::in_range(0, 10), f64(nan), "nothing"},
      {Kind::in_range(0, 10), u32(5), "nothing"},
      // 2.
      {Kind::of(Case::percent), f64(0.5), "unit 50"},
      {Kind::of(Case::percent), i32(-1), "unit -100"},
      // 3.
      {Kind::scaled(1000), f64(0.05), "unit 50"},
      {Kind::scaled(1000), f64(0.0333333333333), "unit 33.333333333"},
      {Kind::scaled(100), u16(3), "unit 300"},
      // 4.
      {Kind::of(Case::thousandths), f64(100000000), "unit 1e+11"},
      {Kind::of(Case::thousandths), f64(-0.0004), "unit 0"},
      {Kind::of(Case::thousandths), f64(0.0125), "unit 13"},
      // 5.–6.
      {Kind::of(Case::long_value), i32(-1), "long 4294967295"},
      {Kind::of(Case::long_value), f64(1), "nothing"},
      {Kind::of(Case::non_zero_long), u32(0), "nothing"},
      {Kind::of(Case::non_zero_long), u16(2), "long 2"},
      // 7.–8.
      {Kind::of(Case::hundred_for_minus_one), f64(-1), "unit 100"},
      {Kind::of(Case::hundred_for_minus_one), f64(-2), "unit -2"},
      {Kind::of(Case::minus_one_for_hundred), u32(100), "unit -1"},
      {Kind::of(Case::minus_one_for_hundred), u32(99), "unit 99"},
      // 9.–10.
      {Kind::number_or(1, "All", "short"), u16(1), "enumeration All"},
      {Kind::number_or(1, "All", "short"), u16(2), "short 2"},
      {Kind::of(Case::number_or_auto), f64(-1), "enumeration Auto"},
      {Kind::of(Case::number_or_auto), f64(0), "unit 0"},
      // 11.–13.
      {Kind::flag_equals(3), u32(3), "boolean true"},
      {Kind::flag_equals(3), u32(1), "boolean false"},
      {Kind::of(Case::boolean), u16(1), "boolean true"},
      {Kind::of(Case::boolean), u16(0), "boolean false"},
      {Kind::of(Case::boolean), u16(2), "nothing"},
      {Kind::enumeration(k_table), u32(3), "enumeration Three"},
      {Kind::enumeration(k_table), u32(4), "nothing"},
      {Kind::enumeration(k_table), i32(0), "enumeration Zero"},
      // 14.–15.
      {Kind::stroke_type("StrokeStyle/$ID/", k_stroke_styles), Value{v::Pair{0, 23082}}, "object StrokeStyle/$ID/Dashed"},
      {Kind::stroke_type("StrokeStyle/$ID/", k_stroke_styles), Value{v::Pair{0, 23083}}, "nothing"},
      {Kind::stroke_type("StrokeStyle/$ID/", k_stroke_styles), Value{v::Pair{40, 23106}}, "object DashedStrokeStyle/Dots"},
      {Kind::stroke_type("StrokeStyle/$ID/", k_stroke_styles), Value{v::Pair{41, 23106}}, "nothing"},
      {Kind::stroke_type("StrokeStyle/$ID/", k_table), Value{v::Pair{40, 23106}}, "nothing"},
      {Kind::of(Case::stroke_class_ref), Value{v::TableStroke{66572, 0}}, "object n"},
      {Kind::of(Case::stroke_class_ref), Value{v::TableStroke{45082, 0}}, "object StrokeStyle/$ID/Triple_Stroke"},
      {Kind::of(Case::stroke_class_ref), Value{v::TableStroke{45082, 1}}, "nothing"},
      {Kind::of(Case::stroke_class_ref), Value{v::TableStroke{23101, 0}}, "nothing"},
      // 16.
      {Kind::of(Case::point), Value{v::Point{1.5, -2}}, "unit 1.5 -2"},
      {Kind::of(Case::point), f64(1), "nothing"},
      // 17.–19.
      {Kind::of(Case::swatch), u32(5), "object Color/u5"},
      {Kind::of(Case::swatch), u32(6), "nothing"},
      {Kind::of(Case::swatch), u32(0), "nothing"},
      {Kind::of(Case::swatch_or_text_color), u32(0), "string Text Color"},
      {Kind::of(Case::swatch_or_text_color), u32(5), "object Color/u5"},
      {Kind::of(Case::swatch_or_none), u32(0), "object Swatch/None"},
      {Kind::of(Case::swatch_or_none), u32(6), "nothing"},
      // 20.–22.
      {Kind::of(Case::font_or_composite_font), u32(7), "string Minion"},
      {Kind::of(Case::font_or_composite_font), u32(8), "object CompositeFont/Kozuka"},
      {Kind::of(Case::font_or_composite_font), u32(9), "nothing"},
      {Kind::of(Case::font_family), u32(8), "string Kozuka"},
      {Kind::of(Case::font_family), u32(0), "nothing"},
      {Kind::of(Case::font_family_or_empty), u32(0), "string $ID/"},
      {Kind::of(Case::font_family_or_empty), u32(7), "string Minion"},
      // 23.–24.
      {Kind::of(Case::numbering_list_ref), u32(9), "object NumberingList/Steps%3a1"},
      {Kind::of(Case::numbering_list_ref), u32(10), "nothing"},
      {Kind::enumeration_text(k_table), u32(0), "string Zero"},
      {Kind::enumeration_text(k_table), u32(1), "nothing"},
      // 25.–26.
      {Kind::of(Case::text_value), str("Bold"), "string Bold"},
      {Kind::of(Case::text_value), str(""), "string "},
      {Kind::of(Case::text_value), Value{v::Text{"Bold"}}, "nothing"},
      {Kind::of(Case::builtin_text), Value{v::Glyph{"g1"}}, "string $ID/g1"},
      {Kind::of(Case::builtin_text), Value{v::Glyph{""}}, "nothing"},
      // 28.–29.
      {Kind::of(Case::numbers), Value{v::Dashes{{1, 2.5}, 0}}, "unit 1 2.5"},
      {Kind::of(Case::dashes_and_gaps), Value{v::Dashes{{1}, 3}}, "enumeration DashesAndGaps"},
      {Kind::of(Case::dashes_and_gaps), Value{v::Dashes{{1}, 2}}, "nothing"},
      // 30.–32.
      {Kind::of(Case::text_or_nothing), str(""), "enumeration Nothing"},
      {Kind::of(Case::text_or_nothing), str("Bold"), "string Bold"},
      {Kind::of(Case::nothing_if_empty), str(""), "enumeration Nothing"},
      {Kind::of(Case::nothing_if_empty), str("W3"), "string W3"},
      {Kind::of(Case::non_empty_text), Value{v::Text{"ruby"}}, "string ruby"},
      {Kind::of(Case::non_empty_text), Value{v::Text{""}}, "nothing"},
      // 33.–35.
      {Kind::of(Case::language_ref), u32(11), "string [No Language]"},
      {Kind::of(Case::language_ref), u32(12), "string $ID/English: USA"},
      {Kind::of(Case::language_ref), u32(13), "nothing"},
      {Kind::of(Case::character_style_ref), u32(13), "object CharacterStyle/Em"},
      {Kind::of(Case::character_style_ref), u32(0), "object CharacterStyle/$ID/[No character style]"},
      {Kind::of(Case::character_style_ref), u32(99), "object CharacterStyle/$ID/[No character style]"},
      {Kind::of(Case::cell_style_ref), u32(0), "object n"},
      {Kind::of(Case::cell_style_ref), u32(14), "object CellStyle/Head"},
      {Kind::of(Case::cell_style_ref), u32(15), "nothing"},
      // 36.
      {Kind::of(Case::cjk_table_ref), u32(0), "enumeration Nothing"},
      {Kind::of(Case::cjk_table_ref), u32(20), "enumeration HardKinsoku"},
      {Kind::of(Case::cjk_table_ref), u32(21), "object MojikumiTable/Mine"},
      {Kind::of(Case::cjk_table_ref), u32(22), "nothing"},
      {Kind::of(Case::cjk_table_ref), u32(23), "nothing"},
      {Kind::of(Case::cjk_table_ref), u32(24), "object KinsokuTable/K%3a1"},
      {Kind::of(Case::cjk_table_ref), u32(25), "nothing"},
      // 41.–42.
      {Kind::of(Case::bullet_char), Value{v::BulletChar{2, 8226}}, " (structured)"},
      {Kind::of(Case::bullet_char), Value{v::BulletChar{3, 8226}}, "nothing"},
      {Kind::of(Case::restart_policies), Value{v::Triple{1, 1, 1}}, " (structured)"},
      {Kind::of(Case::restart_policies), Value{v::Triple{0, 1, 0}}, "nothing"},
      {Kind::of(Case::restart_policies), Value{v::Triple{0, 0, 1}}, "nothing"},
  };
  std::set<Case> seen;
  for (const Example& c : cases) {
    seen.insert(c.kind.which);
    // The case number is printed on failure, since the two strings alone don't tell which row they
    // belong to.
    EXPECT_EQ(shown(value(w, c.kind, c.value)), c.out) << static_cast<int>(c.kind.which);
  }
  // value_text gives the text without its type name, so "unit 2" becomes "2".
  EXPECT_EQ(*value_text(w, Kind::of(Case::number), f64(2)), "2");
  // A bullet character is a set of named pairs and has no single text, so value_text gives nothing
  // for it.
  EXPECT_FALSE(value_text(w, Kind::of(Case::bullet_char), Value{v::BulletChar{0, 9}}));
  // The structured cases are shown in full below.
  for (const Case c : {Case::open_type_features, Case::tab_list, Case::nested_styles, Case::grep_styles, Case::line_styles})
    seen.insert(c);
  // A set counts each Case once however many rows it has, so this compares distinct cases with
  // k_cases.
  EXPECT_EQ(seen.size(), k_cases);
}

// Checks the contents that the table above shows only as "(structured)". Each std::get names the
// alternative the kind must give, Lists, Records or Pairs; a result of another alternative throws
// and so fails the test.
TEST(Kind, StructuredValues) {
  const model::document::Document d = document();
  const Writer w(d, "a.indd");
  // Each feature is kept, two as well as one; none gives nothing.
  const auto features = value(w, Kind::of(Case::open_type_features), Value{v::Features{{{"ss01", 1}, {"swsh", 2}}}});
  // Stops the test here when there is no result, before the optional is dereferenced below.
  ASSERT_TRUE(features);
  EXPECT_EQ(features->first, "list");
  // Each feature turns into an inner list of two typed items, its tag with the $ID/ prefix and its
  // number: {"ss01", 1} becomes string $ID/ss01 and long 1.
  EXPECT_EQ(std::get<attrs::Lists>(features->second),
            (attrs::Lists{{{"string", "$ID/ss01"}, {"long", "1"}}, {{"string", "$ID/swsh"}, {"long", "2"}}}));
  EXPECT_FALSE(value(w, Kind::of(Case::open_type_features), Value{v::Features{}}));

  v::TabStops stops;
  // The first stop has no align_on, yet its record still carries an AlignmentCharacter, ".". The
  // second gives its own, ",". Alignment 3 maps to CharacterAlign and 0 to LeftAlign.
  stops.stops = {{.leader = ".", .align_on = std::nullopt, .position = 36, .alignment = 3},
                 {.leader = "", .align_on = ",", .position = 72.5, .alignment = 0}};
  const auto tabs = value(w, Kind::of(Case::tab_list), Value{stops});
  ASSERT_TRUE(tabs);
  EXPECT_EQ(std::get<attrs::Records>(tabs->second),
            (attrs::Records{{{"Alignment", "enumeration", "CharacterAlign"}, {"AlignmentCharacter", "string", "."},
                             {"Leader", "string", "."}, {"Position", "unit", "36"}},
                            {{"Alignment", "enumeration", "LeftAlign"}, {"AlignmentCharacter", "string", ","},
                             {"Leader", "string", ""}, {"Position", "unit", "72.5"}}}));
  // The first stop stays valid, so this shows that a bad stop isn't just dropped from the list.
  stops.stops[1].alignment = 4;
  EXPECT_FALSE(value(w, Kind::of(Case::tab_list), Value{stops})) << "one stop past the alignments refuses the list";
  // An empty tab list is still a value, with no records in it. That differs from the features
  // above and the line styles below, where an empty list gives nothing.
  const auto none = value(w, Kind::of(Case::tab_list), Value{v::TabStops{}});
  ASSERT_TRUE(none);
  EXPECT_TRUE(std::get<attrs::Records>(none->second).empty());

  using model::attrs::Delimiter;
  // The two entries cover both forms of Delimiter: a named one is written as an enumeration,
  // Sentence, while Delimiter::text writes its own string, "x". Style 13 resolves to Em and style
  // 0 to the [No character style] reference. The number after the list equals its length.
  const v::Styles nested{std::vector<model::attrs::NestedStyle>{{Delimiter::sentence, "", 13, 2, false},
                                                                {Delimiter::text, "x", 0, 1, true}},
                         2};
  const auto n = value(w, Kind::of(Case::nested_styles), Value{nested});
  ASSERT_TRUE(n);
  EXPECT_EQ(std::get<attrs::Records>(n->second),
            (attrs::Records{{{"AppliedCharacterStyle", "object", "CharacterStyle/Em"}, {"Delimiter", "enumeration", "Sentence"},
                             {"Repetition", "long", "2"}, {"Inclusive", "boolean", "false"}},
                            {{"AppliedCharacterStyle", "object", "CharacterStyle/$ID/[No character style]"},
                             {"Delimiter", "string", "x"}, {"Repetition", "long", "1"}, {"Inclusive", "boolean", "true"}}}));
  EXPECT_FALSE(value(w, Kind::of(Case::grep_styles), Value{nested})) << "a nested list is no GREP list";
  // The expression is passed on as it is, with its single backslash; the doubled one is only C++
  // escaping.
  const v::Styles grep{std::vector<model::attrs::GrepStyle>{{"\\d+", 13}}, 1};
  EXPECT_EQ(std::get<attrs::Records>(value(w, Kind::of(Case::grep_styles), Value{grep})->second),
            (attrs::Records{{{"AppliedCharacterStyle", "object", "CharacterStyle/Em"}, {"GrepExpression", "string", "\\d+"}}}));
  // The entry sets just the style and the line count, 2, and the record still has all three
  // fields, with RepeatLast as -1.
  const v::Styles lines{std::vector<model::attrs::LineStyle>{{13, 2}}, 1};
  EXPECT_EQ(std::get<attrs::Records>(value(w, Kind::of(Case::line_styles), Value{lines})->second),
            (attrs::Records{{{"AppliedCharacterStyle", "object", "CharacterStyle/Em"}, {"LineCount", "long", "2"},
                             {"RepeatLast", "long", "-1"}}}));
  // Neither an empty list nor a missing one gives a value, and the count beside it doesn't change
  // that: the missing list has a count of 3.
  EXPECT_FALSE(value(w, Kind::of(Case::line_styles), Value{v::Styles{std::vector<model::attrs::LineStyle>{}, 0}}));
  EXPECT_FALSE(value(w, Kind::of(Case::line_styles), Value{v::Styles{std::nullopt, 3}}));

  // Type 1 is written as UnicodeWithFont and the character as its decimal code. The table above
  // has the edge: type 2 is taken, type 3 is refused.
  EXPECT_EQ(std::get<attrs::Pairs>(value(w, Kind::of(Case::bullet_char), Value{v::BulletChar{1, 8226}})->second),
            (attrs::Pairs{{"BulletCharacterType", "UnicodeWithFont"}, {"BulletCharacterValue", "8226"}}));
  // A triple that starts with 0 is taken here with both levels 0; the table above refuses {0, 1,
  // 0} and {0, 0, 1}.
  EXPECT_EQ(std::get<attrs::Pairs>(value(w, Kind::of(Case::restart_policies), Value{v::Triple{0, 0, 0}})->second),
            (attrs::Pairs{{"RestartPolicy", "AnyPreviousLevel"}, {"LowerLevel", "0"}, {"UpperLevel", "0"}}));
}

// A recorder whose log the test can read back, reduced to the parts it compares.
struct Unknowns : audit::Recorder {
  // Takes the attribute code and the refused value from each key, and drops the key's first part
  // and the count.
  [[nodiscard]] std::vector<std::pair<std::uint32_t, std::uint64_t>> codes() const {
    std::vector<std::pair<std::uint32_t, std::uint64_t>> out;
    for (const auto& [key, count] : log().unknown_codes) out.emplace_back(std::get<1>(key), std::get<2>(key));
    return out;
  }
  // Gives the codes that were looked up, without the list each belongs to.
  [[nodiscard]] std::vector<std::uint32_t> reads() const {
    std::vector<std::uint32_t> out;
    for (const auto& [list, code] : log().looked_up) out.push_back(code);
    return out;
  }
};

// Follows one attribute list through attr_values and checks three things: the texts that come out,
// the values noted as unknown and the codes noted as read.
TEST(Kind, AttributeValuesInRowOrderWithUnknownCodes) {
  const model::document::Document d = document();
  const Writer w(d, "a.indd");
  Unknowns audit;
  model::attrs::Attrs list;
  // The list holds only the address, so the recorder has to outlive every read of the list.
  list.recorder = &audit;
  // The records are out of code order on purpose, code 1 stands twice and code 5 is absent.
  list.records = {{3, u16(2)}, {1, f64(0.5)}, {2, u32(4)}, {1, f64(9)}, {4, u32(0)}, {6, Value{v::BulletChar{0, 7}}}};
  // B and G read the same code, 2, with the value 4. The table has no 4, so B gives no text and
  // notes it, while flag_equals(4) makes G true. D refuses its zero, E finds no record and F is
  // structured, so none of them gives a text.
  const Row rows[] = {{"A", 1, Kind::of(Case::percent)},        {"B", 2, Kind::enumeration(k_table)},
                      {"C", 3, Kind::of(Case::boolean)},        {"D", 4, Kind::of(Case::non_zero_long)},
                      {"E", 5, Kind::of(Case::number)},         {"F", 6, Kind::of(Case::bullet_char)},
                      {"G", 2, Kind::flag_equals(4)}};
  // The output follows the rows, not the records: A comes first although its record is second. Its
  // 0.5 gives 50; the later 9 would have given 900.
  EXPECT_EQ(attr_values(w, list, rows), (std::vector<std::pair<std::string, std::string>>{{"A", "50"}, {"G", "true"}}))
      << "the first of a repeated code wins; structured values are left to the element writers";
  // The pairs are code and value: 4 from row B's enumeration and 2 from row C's boolean. The zero
  // that row D refuses is not noted.
  EXPECT_EQ(audit.codes(), (std::vector<std::pair<std::uint32_t, std::uint64_t>>{{2, 4}, {3, 2}}))
      << "only the enumeration-like kinds note their values";
  // Code 2 appears once though two rows read it, 5 is missing because the list has no such record,
  // and 6 counts as read even though its value isn't written.
  EXPECT_EQ(audit.reads(), (std::vector<std::uint32_t>{1, 2, 3, 4, 6}));
}

// Checks the lookup behind built-in table names directly, with one name it doesn't know.
TEST(Kind, BuiltinCjkTableNames) {
  EXPECT_EQ(builtin_cjk_table("kMojikumiDefaultName16"), "SimpChineseDefault");
  EXPECT_EQ(builtin_cjk_table("kSoftKinsokuName"), "SoftKinsoku");
  EXPECT_FALSE(builtin_cjk_table("kMojikumiDefaultName3"));
  // The shared document holds only a dashed style, so this covers the other prefix, used when
  // dashed is false.
  EXPECT_EQ(custom_stroke_ref({.uid = 1, .name = "A:b", .dashed = false}), "StripedStrokeStyle/A%3ab");
}

}  // namespace
}  // namespace vt::indd::idml::kind
