/*
 * Pins the stored JSON form of two character records: `CharAttrs`, which holds only the attributes
 * that were set, and `CharProps`, which holds a value for all of them. Both are written as keyed
 * objects and read from either an object or an array in table order. Direct text output keeps
 * table order, while the `json::Value` form sorts its keys and widens single-precision numbers to
 * double. The two readers differ on null: for an attribute that cannot be none, the override
 * record leaves it unset and the resolved record refuses it. Error texts are compared word for
 * word, so rewording a reader's message fails here.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "base/json.h"
#include "doc/char_attrs.h"
#include "doc/tests/json_helpers.h"

namespace vt::doc {
namespace {

namespace json = base::json;

// Infinity has no JSON number form; the tests below use it to show that such a value is written as
// null.
constexpr double k_inf = std::numeric_limits<double>::infinity();

using test_json::parse;

// Writes the record straight to text, which keeps table order; dumping `to_value()` would give
// sorted keys instead.
std::string compact(const CharAttrs& a) { return json::to_text(a, json::Style::compact); }

/// The default record's values in declaration order, the positional form of CharProps{}.
json::Value default_positional() {
  const json::Value keyed = CharProps().serialize();
  json::Value a = json::Value::array();
  // Looks each value up by the stored key table because the object's own order is sorted by key,
  // which would put values at the wrong positions in the array.
  for (const auto key : k_char_attr_stored_keys) a.push_back(keyed.at(std::string(key)));
  return a;
}

// [SECTION] Writing override records

TEST(CharAttrsStoredForm, WritesSetAttributesInTableOrder) {
  EXPECT_EQ(compact(CharAttrs()), "{}");
  EXPECT_EQ(json::to_text(CharAttrs()), "{}");
  EXPECT_EQ(CharAttrs().to_value(), json::Value::object());

  // The setters are called out of table order on purpose for the check: `xmlTag` is set first and
  // written last. Empty strings, empty lists and none count as set, so they appear in the text.
  CharAttrs a;
  a.set_xml_tag("p\"\n").set_otf_features({"liga", "-kern"}).set_fill_tint(0.3f).set_jidori(3);
  a.set_kerning(Kerning::manual(-20.0)).set_size(12.0).set_conditions({}).set_font_family("");
  a.set_underline_weight(std::nullopt).set_ruby_fill_tint(0.5f);
  // The tint 0.3f is written as `0.3`, the short text of the single-precision value, not the
  // longer digits of its double.
  const std::string expected =
      R"({"fontFamily":"","size":12.0,"kerning":{"kind":"manual","value":-20.0},"jidori":3,"fillTint":0.3,)"
      R"("underlineWeight":null,"rubyFillTint":0.5,"otfFeatures":["liga","-kern"],"conditions":[],"xmlTag":"p\"\n"})";
  EXPECT_EQ(compact(a), expected);
  // A copy must carry over which attributes are set as well as their values.
  EXPECT_EQ(compact(a), compact(CharAttrs(a)));

  CharAttrs b;
  b.set_otf_features({"liga"}).set_size(9.5);
  // Without a style argument the text is indented by two spaces and lists are broken one element
  // per line.
  EXPECT_EQ(json::to_text(b),
            "{\n"
            "  \"size\": 9.5,\n"
            "  \"otfFeatures\": [\n"
            "    \"liga\"\n"
            "  ]\n"
            "}");
}

TEST(CharAttrsStoredForm, NumberTexts) {
  struct Case {
    double size;
    std::string_view text;
  };
  // Small numbers switch to exponent form between 0.00001 and 0.000001, and 1e16 is written with a
  // signed exponent. Infinity and NaN both become null.
  constexpr Case cases[] = {
      {12.0, R"({"size":12.0})"},       {0.0, R"({"size":0.0})"},       {0.00001, R"({"size":0.00001})"},
      {0.000001, R"({"size":1e-6})"},   {1e16, R"({"size":1e+16})"},    {k_inf, R"({"size":null})"},
      {std::nan(""), R"({"size":null})"},
  };
  for (const auto& c : cases) EXPECT_EQ(compact(CharAttrs().set_size(c.size)), c.text);

  // A non-finite optional number is written null too, so it reads back as none.
  const CharAttrs inf_weight = CharAttrs().set_underline_weight(k_inf);
  EXPECT_EQ(compact(inf_weight), R"({"underlineWeight":null})");
  // For an optional number null means an explicit none, so the infinite weight returns as set to
  // none. A null `size` would instead read back as unset.
  auto back = json::read_text<CharAttrs>(compact(inf_weight));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, CharAttrs().set_underline_weight(std::nullopt));
}

TEST(CharAttrsStoredForm, ValueFormSortsKeysAndHoldsExactDoubles) {
  CharAttrs a;
  a.set_warichu_lines(3).set_warichu_line_spacing(1.0).set_fill_tint(0.3f);
  // In text `warichuLines` comes first, as in the table. In the sorted value form
  // `warichuLineSpacing` precedes it, because after the common `warichuLine` the byte `S` sorts
  // before `s`.
  EXPECT_EQ(compact(a), R"({"fillTint":0.3,"warichuLines":3,"warichuLineSpacing":1.0})");
  const json::Value v = a.to_value();
  EXPECT_EQ(json::dump(v, json::Style::compact),
            R"({"fillTint":0.30000001192092896,"warichuLineSpacing":1.0,"warichuLines":3})");
  // Widening 0.3f to double is exact, so narrowing 0.30000001192092896 on reading gives the same
  // float again.
  auto back = CharAttrs::deserialize(v);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back->fill_tint(), 0.3f);
}

TEST(CharAttrsStoredForm, StoredKeysMatchExactly) {
  EXPECT_EQ(char_attr_from_stored_key("fontFamily"), CharAttr::font_family);
  EXPECT_EQ(char_attr_from_stored_key("size"), CharAttr::size);
  EXPECT_EQ(char_attr_from_stored_key("xmlTag"), CharAttr::xml_tag);
  // Lookup does no folding or trimming: snake case, another capital or a trailing space is simply
  // an unknown key.
  for (const auto key : {"font_family", "FontFamily", "fontfamily", "", "fontFamily "})
    EXPECT_EQ(char_attr_from_stored_key(key), std::nullopt) << key;
  // The key table must stay in the order of the enum, since an attribute's number is used as its
  // index there.
  for (std::size_t i = 0; i < k_char_attr_count; ++i)
    EXPECT_EQ(char_attr_from_stored_key(k_char_attr_stored_keys[i]), static_cast<CharAttr>(i));
}

// [SECTION] Reading override records

TEST(CharAttrsStoredForm, ReadsKeyedAndPositionalForms) {
  struct Case {
    std::string_view json;
    CharAttrs expected;
  };
  // Null leaves `size` or `otfFeatures` unset but sets `underlineWeight` to none. The same holds
  // by position: of the seven nulls only the last, `leading_aki`, sets anything. Unknown keys are
  // skipped with whatever they contain, a short array leaves the rest unset, and neither a
  // negative size nor an unknown font name is refused.
  const Case cases[] = {
      {"{}", CharAttrs()},
      {"[]", CharAttrs()},
      {R"({"size": null})", CharAttrs()},
      {R"({"otfFeatures": null})", CharAttrs()},
      {R"({"otfFeatures": []})", CharAttrs().set_otf_features({})},
      {R"({"underlineWeight": null})", CharAttrs().set_underline_weight(std::nullopt)},
      {R"({"underlineWeight": 0.5})", CharAttrs().set_underline_weight(0.5)},
      {R"({"fillTint": 0.1})", CharAttrs().set_fill_tint(0.1f)},
      {R"({"size": -4, "hScale": 0, "fontFamily": "No Such Font"})",
       CharAttrs().set_size(-4.0).set_h_scale(0.0).set_font_family("No Such Font")},
      {R"({"font_family": "A", "FontFamily": "B", "other": {"x": [1, {}]}, "more": [[]]})", CharAttrs()},
      {R"({"capitalization": {"smallCaps": null}, "rubyParentSpacing": "aki121"})",
       CharAttrs().set_capitalization(Capitalization::small_caps).set_ruby_parent_spacing(RubyParentSpacing::aki_121)},
      {R"({"leading": {"kind": "points", "value": 14}, "kentenOverprintFill": "auto"})",
       CharAttrs().set_leading(Leading::points(14.0)).set_kenten_overprint_fill(AdornmentOverprint::automatic)},
      {R"(["A", "B", 12])", CharAttrs().set_font_family("A").set_font_style("B").set_size(12.0)},
      {R"([null, null, null, null, null, null, null])", CharAttrs().set_leading_aki(std::nullopt)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    // The source must make no difference to input that is accepted; the test of overlong arrays
    // shows where it does.
    for (const auto source : {CharAttrsSource::value_tree, CharAttrsSource::run_content}) {
      auto r = CharAttrs::deserialize(parse(c.json), source);
      ASSERT_TRUE(r) << r.error().message;
      EXPECT_EQ(*r, c.expected);
    }
  }
}

TEST(CharAttrsStoredForm, ReaderErrors) {
  struct Case {
    std::string_view json;
    std::string_view message;
  };
  // A u32 spans 0 to 4294967295: an integer outside it is an invalid value, while any number with
  // a fraction part, even `2.0`, is an invalid type. `auto` is refused for the numeric
  // `kentenSize` although the overprint attributes accept it. A null inside `otfFeatures` is an
  // error, though null for the whole attribute is not.
  constexpr Case cases[] = {
      {"5", "invalid type: integer `5`, expected struct CharAttrs"},
      {"null", "invalid type: null, expected struct CharAttrs"},
      {R"("size")", R"(invalid type: string "size", expected struct CharAttrs)"},
      {R"({"size": true})", "invalid type: boolean `true`, expected f64"},
      {R"({"underline": 1})", "invalid type: integer `1`, expected a boolean"},
      {R"({"jidori": -1})", "invalid value: integer `-1`, expected u32"},
      {R"({"jidori": 4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"jidori": 2.5})", "invalid type: floating point `2.5`, expected u32"},
      {R"({"jidori": 2.0})", "invalid type: floating point `2.0`, expected u32"},
      {R"({"kentenSize": "auto"})", R"(invalid type: string "auto", expected f64)"},
      {R"({"kentenFillTint": "auto"})", R"(invalid type: string "auto", expected f32)"},
      {R"({"otfFeatures": [5]})", "invalid type: integer `5`, expected a string"},
      {R"({"otfFeatures": [null]})", "invalid type: null, expected a string"},
      {R"({"otfFeatures": "liga"})", R"(invalid type: string "liga", expected a sequence)"},
      {R"({"rubyType": "Group"})", "unknown variant `Group`, expected `group` or `perCharacter`"},
      {R"({"kentenAlignment": 1})", "invalid type: integer `1`, expected string or map"},
      // Members are read in key order, so "fill" is met before "size".
      {R"({"size": true, "fill": 5})", "invalid type: integer `5`, expected a string"},
      {R"(["A", 5])", "invalid type: integer `5`, expected a string"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    auto r = CharAttrs::deserialize(parse(c.json));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, c.message);
  }
}

TEST(CharAttrsStoredForm, TooLongArrayMessageDependsOnTheHolder) {
  // One element more than the 110 attributes. Null is accepted at each position, so the length is
  // the only thing left to refuse.
  json::Value a = json::Value::array();
  for (std::size_t i = 0; i < 111; ++i) a.push_back(nullptr);
  auto tree = CharAttrs::deserialize(a, CharAttrsSource::value_tree);
  ASSERT_FALSE(tree);
  EXPECT_EQ(tree.error().message, "invalid length 111, expected fewer elements in array");
  auto run = CharAttrs::deserialize(a, CharAttrsSource::run_content);
  ASSERT_FALSE(run);
  EXPECT_EQ(run.error().message, "invalid length 111, expected 110 elements in sequence");
  // The first 110 elements are read first: their errors win.
  a[2] = true;
  // The array still has 111 elements here, so the type error is reported in place of the length
  // error.
  EXPECT_EQ(CharAttrs::deserialize(a).error().message, "invalid type: boolean `true`, expected f64");
  // Dropping the last element and giving `size` a number removes both causes, and the full 110
  // elements are accepted.
  a.erase(110);
  a[2] = 9;
  ASSERT_TRUE(CharAttrs::deserialize(a));
}

// [SECTION] The resolved record's form

TEST(CharPropsStoredForm, WritesEveryAttribute) {
  const json::Value v = CharProps().serialize();
  // The resolved record has no unset state, so attributes without a value are still written, as
  // null.
  ASSERT_EQ(v.size(), k_char_attr_count);
  EXPECT_EQ(v.at("fontFamily"), "Source Serif 4");
  EXPECT_EQ(v.at("language"), "English: USA");
  EXPECT_EQ(v.at("leading"), parse(R"({"kind": "auto"})"));
  EXPECT_EQ(v.at("kerning"), parse(R"({"kind": "metrics"})"));
  EXPECT_EQ(v.at("kentenOverprintStroke"), "auto");
  EXPECT_EQ(v.at("otfFeatures"), json::Value::array());
  EXPECT_EQ(v.at("strokeBehindFill"), false);
  std::size_t nulls = 0;
  // Each boolean adds 0 or 1, which counts the attributes whose default is none. Changing a
  // default to or from none changes this count.
  for (const auto& [key, value] : v.items()) nulls += value.is_null();
  EXPECT_EQ(nulls, 14u);
  EXPECT_TRUE(v.at("rubyStrokeTint").is_null());
  EXPECT_TRUE(v.at("trailingAki").is_null());

  // The text form writes the table's order.
  const std::string text = json::to_text(CharProps(), json::Style::compact);
  EXPECT_TRUE(text.starts_with(R"({"fontFamily":"Source Serif 4","fontStyle":"Regular","size":12.0,)")) << text;
  EXPECT_TRUE(text.ends_with(R"("conditions":[],"change":"none","xmlTag":""})")) << text;
}

TEST(CharPropsStoredForm, ReadsAndFillsFromTheDefaults) {
  // The default size is 12.0 already, so this case shows that the integer 12 is taken for a double
  // and the other attributes keep their defaults.
  CharProps sized;
  sized.size = 12.0;
  CharProps abc;
  abc.font_family = "A";
  abc.font_style = "B";
  abc.size = 9.0;
  CharProps auto_weight;
  auto_weight.underline_weight = std::nullopt;
  CharProps full_jidori;
  full_jidori.jidori = 4294967295u;
  struct Case {
    json::Value value;
    CharProps expected;
  };
  // An absent key or a missing array tail is filled from the defaults. The last case feeds back
  // all default values by position, nulls included, and must give the default record; 4294967295
  // is the largest u32.
  const Case cases[] = {
      {parse("{}"), CharProps()},
      {parse("[]"), CharProps()},
      {parse(R"({"size": 12})"), sized},
      {parse(R"({"font_family": "X", "FontFamily": "Y", "fontfamily": "Z"})"), CharProps()},
      {parse(R"({"unknown": {"a": [1]}, "other": [[], {}]})"), CharProps()},
      {parse(R"({"underlineWeight": null})"), auto_weight},
      {parse(R"({"jidori": 4294967295})"), full_jidori},
      {parse(R"(["A", "B", 9])"), abc},
      {default_positional(), CharProps()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(json::dump(c.value, json::Style::compact));
    auto r = CharProps::deserialize(c.value);
    ASSERT_TRUE(r) << r.error().message;
    EXPECT_EQ(*r, c.expected);
  }
}

TEST(CharPropsStoredForm, ReaderErrors) {
  // All 110 default values are valid, so only the extra element can cause the error.
  json::Value too_long = default_positional();
  too_long.push_back(1);
  struct Case {
    json::Value value;
    std::string_view message;
  };
  // Null for `size` or `fontFamily` is an error here, whereas an override record reads it as
  // unset: a resolved record needs a value.
  const Case cases[] = {
      {json::Value(), "invalid type: null, expected struct CharProps"},
      {json::Value(5), "invalid type: integer `5`, expected struct CharProps"},
      {parse(R"({"size": null})"), "invalid type: null, expected f64"},
      {parse(R"({"fontFamily": null})"), "invalid type: null, expected a string"},
      {parse(R"({"jidori": -1})"), "invalid value: integer `-1`, expected u32"},
      {parse(R"({"jidori": 4294967296})"), "invalid value: integer `4294967296`, expected u32"},
      {parse(R"({"jidori": 1.5})"), "invalid type: floating point `1.5`, expected u32"},
      {parse(R"({"jidori": 3.0})"), "invalid type: floating point `3.0`, expected u32"},
      {too_long, "invalid length 111, expected fewer elements in array"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(json::dump(c.value, json::Style::compact));
    auto r = CharProps::deserialize(c.value);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, c.message);
  }
}

TEST(CharPropsStoredForm, SinglePrecisionAndNonFiniteValues) {
  CharProps p;
  p.fill_tint = 0.3f;
  const json::Value v = p.serialize();
  // The value tree holds the double nearest to nothing but 0.3f itself, digit for digit, which is
  // why the comparison with 0.3f below can be exact.
  EXPECT_EQ(v.at("fillTint").get<double>(), 0.30000001192092896);
  auto back = CharProps::deserialize(v);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->fill_tint, 0.3f);

  // An infinite optional number does not survive storing: it is written as null and comes back as
  // none, without an error.
  CharProps weight;
  weight.underline_weight = k_inf;
  const json::Value w = weight.serialize();
  EXPECT_TRUE(w.at("underlineWeight").is_null());
  auto none = CharProps::deserialize(w);
  ASSERT_TRUE(none);
  EXPECT_EQ(none->underline_weight, std::nullopt);

  // The same null is refused for `size`, which has no none state, so a record with an infinite
  // size can be written but not read back.
  CharProps size;
  size.size = k_inf;
  const json::Value s = size.serialize();
  EXPECT_TRUE(s.at("size").is_null());
  EXPECT_EQ(CharProps::deserialize(s).error().message, "invalid type: null, expected f64");
}

}  // namespace
}  // namespace vt::doc
