/*
 * Pins down how text attribute enums, leading and kerning are stored in JSON, and how a few
 * functions on those enums behave. The expected names are written out as literals, while the
 * round-trip helper takes them from the enums' own name tables, so the two kinds of test back each
 * other up. Leading and kerning are tagged values with a kind and sometimes a value, and are
 * tested separately for writing, for the several accepted reading forms and for exact error
 * messages. The last tests cover digit conversion, which depends on the language for one setting,
 * and the predicates and labels for composers and alignment.
 */
#include "doc/attr_enums.h"

#include <gtest/gtest.h>

#include "base/json.h"

namespace vt::doc {
namespace {

namespace json = base::json;

// Dereferences the result unchecked, so the text must be well-formed JSON. The failing cases below
// are valid JSON that does not fit the type being read.
json::Value parse(std::string_view text) { return *json::parse(text); }

// E{} only selects the enum_names overload by its type. The names come back in table order, which
// lets the caller check names and order with one comparison.
template <class E>
std::vector<std::string_view> names_of() {
  std::vector<std::string_view> r;
  for (const auto& n : enum_names(E{})) r.push_back(n.name);
  return r;
}

// Checks each name in three ways: written as a quoted string, read from that string, and read from
// a map such as {"left":null}. The names come from the table itself, so a renamed entry would
// still pass here and is caught only by the literal lists in the test below.
template <class E>
void expect_round_trip() {
  for (const auto& n : enum_names(E{})) {
    SCOPED_TRACE(n.name);
    EXPECT_EQ(json::to_text(n.value), fmt::format("\"{}\"", n.name));
    EXPECT_EQ(json::from_value<E>(json::Value(std::string(n.name))), n.value);
    EXPECT_EQ(json::from_value<E>(parse(fmt::format("{{\"{}\":null}}", n.name))), n.value);
  }
}

TEST(AttrEnumsTest, StoredNamesInDeclaredOrder) {
  using V = std::vector<std::string_view>;
  // These names are what saved documents contain, so changing one stops existing files from being
  // read. The order shows as well, since the error for an unknown variant lists the names in it.
  EXPECT_EQ(names_of<TextDirection>(), (V{"leftToRight", "rightToLeft"}));
  EXPECT_EQ(names_of<Digits>(), (V{"default", "arabic", "hindi", "farsi", "native"}));
  EXPECT_EQ(names_of<ChangeMark>(), (V{"none", "inserted", "deleted"}));
  EXPECT_EQ(names_of<Capitalization>(), (V{"normal", "allCaps", "smallCaps", "openTypeAllSmallCaps"}));
  EXPECT_EQ(names_of<Position>(), (V{"normal", "superscript", "subscript", "otSuperscript", "otSubscript",
                                      "otNumerator", "otDenominator"}));
  EXPECT_EQ(names_of<Align>(), (V{"left", "center", "right", "leftJustified", "centerJustified", "rightJustified",
                                   "fullyJustified", "towardsSpine", "awayFromSpine"}));
  EXPECT_EQ(names_of<Composer>(), (V{"paragraph", "singleLine", "japanese", "japaneseSingleLine"}));
  EXPECT_EQ(names_of<GridAlign>(), (V{"none", "allLines", "firstLineOnly"}));
  EXPECT_EQ(names_of<StartParagraph>(),
            (V{"anywhere", "nextColumn", "nextFrame", "nextPage", "nextOddPage", "nextEvenPage"}));
  EXPECT_EQ(names_of<LeadingKind>(), (V{"auto", "points"}));
  EXPECT_EQ(names_of<KerningKind>(), (V{"metrics", "optical", "none", "manual"}));
  // Members are declared in the order of their names, so a member's position is its stored index.
  for (std::size_t i = 0; i < k_align_names.size(); ++i) EXPECT_EQ(static_cast<std::size_t>(k_align_names[i].value), i);
}

TEST(AttrEnumsTest, EveryMemberRoundTripsAsStringAndAsUnitMap) {
  expect_round_trip<TextDirection>();
  expect_round_trip<Digits>();
  expect_round_trip<ChangeMark>();
  expect_round_trip<Capitalization>();
  expect_round_trip<Position>();
  expect_round_trip<Align>();
  expect_round_trip<Composer>();
  expect_round_trip<GridAlign>();
  expect_round_trip<StartParagraph>();
}

TEST(AttrEnumsTest, PlainEnumReadingErrors) {
  struct Case {
    std::string_view json;
    std::string_view message;
  };
  // Names are case-sensitive, and an index such as 0 is not accepted in place of a name. The map
  // form needs exactly one key, so an empty map and one with two keys fail alike, and the value
  // under that key must be null.
  const Case cases[] = {
      {R"("Left")",
       "unknown variant `Left`, expected one of `left`, `center`, `right`, `leftJustified`, `centerJustified`, "
       "`rightJustified`, `fullyJustified`, `towardsSpine`, `awayFromSpine`"},
      {"0", "invalid type: integer `0`, expected string or map"},
      {R"({"left":1})", "invalid type: integer `1`, expected unit"},
      {"{}", "invalid value: map, expected map with a single key"},
      {R"({"left":null,"right":null})", "invalid value: map, expected map with a single key"},
      {"null", "invalid type: null, expected string or map"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    auto r = json::from_value<Align>(parse(c.json));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, c.message);
  }
  // With just two variants the message reads "`a` or `b`" instead of "one of" and a list.
  EXPECT_EQ(json::from_value<TextDirection>(json::Value("ltr")).error().message,
            "unknown variant `ltr`, expected `leftToRight` or `rightToLeft`");
}

TEST(AttrEnumsTest, LeadingAndKerningStoredForms) {
  // A kind without a number writes no value key at all, not a null. Numbers are stored as floating
  // point, so -25 appears as -25.0.
  EXPECT_EQ(json::to_text(Leading::automatic(), json::Style::compact), R"({"kind":"auto"})");
  EXPECT_EQ(json::to_text(Leading::points(14.4), json::Style::compact), R"({"kind":"points","value":14.4})");
  EXPECT_EQ(json::to_text(Kerning::metrics(), json::Style::compact), R"({"kind":"metrics"})");
  EXPECT_EQ(json::to_text(Kerning::manual(-25), json::Style::compact), R"({"kind":"manual","value":-25.0})");
  for (const auto& k : {Kerning::metrics(), Kerning::optical(), Kerning::none(), Kerning::manual(12.5)})
    EXPECT_EQ(json::from_value<Kerning>(json::to_value(k)), k);
  for (const auto& l : {Leading::automatic(), Leading::points(0.1)})
    EXPECT_EQ(json::from_value<Leading>(json::to_value(l)), l);
}

TEST(AttrEnumsTest, LeadingAndKerningReadForms) {
  // A case with a leading expects success and leaves the message blank. A case without one expects
  // the reading to fail with exactly that message.
  struct Case {
    std::string_view json;
    std::optional<Leading> leading;
    std::string_view message;
  };
  // Key order does not matter, unknown keys such as "unit" are ignored, and an array of kind and
  // value is accepted in place of the object. The kind may itself be a unit map. A value of null
  // is allowed for auto but a number is not, while points must have a number: the string "12" is
  // not converted.
  const Case cases[] = {
      {R"({"value":12,"kind":"points"})", Leading::points(12), ""},
      {R"({"kind":"auto","value":null})", Leading::automatic(), ""},
      {R"({"kind":{"auto":null}})", Leading::automatic(), ""},
      {R"({"kind":"points","value":3.5,"unit":"pt"})", Leading::points(3.5), ""},
      {R"(["points",7])", Leading::points(7), ""},
      {R"(["auto",null])", Leading::automatic(), ""},
      {R"({"kind":"auto","value":12})", {}, "invalid type: integer `12`, expected unit variant Leading::Auto"},
      {R"({"kind":"points"})", {}, "missing field `value`"},
      {R"({"value":1})", {}, "missing field `kind`"},
      {R"({"kind":"points","value":"12"})", {}, "invalid type: string \"12\", expected f64"},
      {R"({"kind":"pts","value":1})", {}, "unknown variant `pts`, expected `auto` or `points`"},
      {R"("auto")", {}, "invalid type: string \"auto\", expected adjacently tagged enum Leading"},
      {R"([1,2])", {}, "invalid type: integer `1`, expected variant identifier"},
      {"[]", {}, "invalid length 0, expected adjacently tagged enum Leading"},
      {R"(["points"])", {}, "invalid length 1, expected adjacently tagged enum Leading"},
      {R"(["auto",null,0])", {}, "invalid length 3, expected fewer elements in array"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    auto r = json::from_value<Leading>(parse(c.json));
    if (c.leading) {
      ASSERT_TRUE(r) << r.error().message;
      EXPECT_EQ(*r, *c.leading);
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().message, c.message);
    }
  }
  // The array form works for kerning too, and the integer -40 is read as a floating-point amount.
  // The errors name the type being read, here Kerning.
  EXPECT_EQ(json::from_value<Kerning>(parse(R"(["manual",-40])")), Kerning::manual(-40));
  EXPECT_EQ(json::from_value<Kerning>(parse(R"(["manual"])")).error().message,
            "invalid length 1, expected adjacently tagged enum Kerning");
  EXPECT_EQ(json::from_value<Kerning>(parse(R"({"kind":"optical","value":false})")).error().message,
            "invalid type: boolean `false`, expected unit variant Kerning::Optical");
}

TEST(AttrEnumsTest, DigitMapping) {
  // Conversion keeps the digit's offset within its set: U+0663 is three places after U+0660, so it
  // becomes '3'. The source may be ASCII, Arabic-Indic or extended Arabic-Indic, as the next lines
  // show, and the language is left blank because these settings do not need it.
  EXPECT_EQ(map(Digits::arabic, U'\u0663', ""), U'3');
  EXPECT_EQ(map(Digits::arabic, U'\u06F3', ""), U'3');
  EXPECT_EQ(map(Digits::hindi, U'7', ""), U'\u0667');
  EXPECT_EQ(map(Digits::farsi, U'\u0661', ""), U'\u06F1');
  // Letters pass through under each setting. So does the Devanagari zero U+0966: that set can be
  // produced by the native setting but is not recognised as input.
  for (const auto d : {Digits::default_digits, Digits::arabic, Digits::hindi, Digits::farsi, Digits::native}) {
    EXPECT_EQ(map(d, U'x', "Hindi"), U'x');
    EXPECT_EQ(map(d, U'\u0966', "Arabic"), U'\u0966');
  }
  // The default setting leaves a digit as typed, even when the language is Arabic.
  for (const char32_t c : {U'4', U'\u0664', U'\u06F4'}) EXPECT_EQ(map(Digits::default_digits, c, "Arabic"), c);

  struct Native {
    std::string_view language;
    char32_t five;
  };
  // Languages are matched by name regardless of case, as NEPALI shows, or by code with an optional
  // hyphenated region such as ar-EG. A shared beginning is not enough ("arab", "are"), nor is a
  // name found later in the text ("Old Arabic"), and an underscore does not separate a region.
  // Languages that are not recognised keep the ASCII digit.
  const Native natives[] = {
      {"Arabic", U'\u0665'},   {"ar", U'\u0665'},      {"ar-EG", U'\u0665'},     {"Farsi", U'\u06F5'},
      {"Persian", U'\u06F5'},  {"fa-IR", U'\u06F5'},   {"ur", U'\u06F5'},        {"Urdu", U'\u06F5'},
      {"Hindi", U'\u096B'},    {"Marathi", U'\u096B'}, {"Sanskrit", U'\u096B'},  {"NEPALI", U'\u096B'},
      {"Thai", U'\u0E55'},     {"Khmer", U'\u17E5'},   {"Bengali", U'\u09EB'},   {"Tibetan", U'\u0F25'},
      {"English: USA", U'5'},  {"arab", U'5'},         {"", U'5'},               {"Old Arabic", U'5'},
      {"$ID/Arabic", U'5'},    {"are", U'5'},          {"fa_IR", U'5'},
  };
  for (const auto& n : natives) {
    SCOPED_TRACE(n.language);
    // The input is the same ASCII 5 in each row, so the expected character is the fifth after that
    // script's zero, for example U+0E50 + 5 = U+0E55 for Thai.
    EXPECT_EQ(map(Digits::native, U'5', n.language), n.five);
  }
}

TEST(AttrEnumsTest, ComposerAndAlignTests) {
  // The two predicates are independent, and the four composers cover each combination of them
  // once.
  EXPECT_TRUE(single_line(Composer::japanese_single_line) && japanese(Composer::japanese_single_line));
  EXPECT_FALSE(single_line(Composer::paragraph) || japanese(Composer::paragraph));
  EXPECT_TRUE(single_line(Composer::single_line) && !japanese(Composer::single_line));
  EXPECT_TRUE(!single_line(Composer::japanese) && japanese(Composer::japanese));
  // Ties the predicate to the stored names: the four ending in "Justified" must be justified and
  // the other five must not. A new alignment is covered as soon as it is in the table.
  for (const auto& n : k_align_names)
    EXPECT_EQ(is_justified(n.value), n.name.ends_with("Justified")) << n.name;
  // Labels are wording for display and cannot be derived from the stored names: fullyJustified
  // reads "Justify all lines".
  EXPECT_EQ(label(Align::fully_justified), "Justify all lines");
  EXPECT_EQ(label(Align::away_from_spine), "Align away from spine");
  EXPECT_EQ(label(Align::center_justified), "Justify with last line aligned center");
}

}  // namespace
}  // namespace vt::doc
