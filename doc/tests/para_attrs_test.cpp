/*
 * Checks two types: ParaProps, a full record with a value for each paragraph attribute, and
 * ParaAttrs, which holds just the attributes that are set. The first tests fix how both are
 * written and read as JSON, by key and by position, and where a null means unset, explicitly none
 * or an error. The later ones combine them: `delta` finds what turns one record into another,
 * `apply` lays that over a record, `merge` joins settings and `retain_differences` drops those a
 * record already has. A property test runs these together on random subsets of sample values.
 */
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include "base/json.h"
#include "doc/para_attrs.h"
#include "doc/tests/json_helpers.h"
#include "doc/tests/para_samples.h"

namespace vt::doc {
namespace {

namespace json = base::json;
using test_json::compact;

using test_json::parse;

constexpr double k_nan = std::numeric_limits<double>::quiet_NaN();

TEST(ParaProps, DefaultValueFormHoldsEveryKeyWithNoneAsNull) {
  const json::Value v = ParaProps{}.serialize();
  ASSERT_TRUE(v.is_object());
  // One key per attribute. The same count is the longest array accepted by position, so a new
  // attribute changes this number and the array tests further down.
  EXPECT_EQ(v.size(), 119u);
  for (const char* key : {"sameParaStyleSpacing", "paragraphKashidaWidth", "startAt", "kinsoku", "listTab"})
    EXPECT_TRUE(v.at(key).is_null()) << key;
  for (const char* key : {"nestedStyles", "grepStyles", "nestedLineStyles", "tabs"})
    EXPECT_EQ(v.at(key), json::Value::array()) << key;
  // The value tree holds numbers as doubles, so a float of 0.2 shows the digits of its widened
  // value. Text written directly from the attributes keeps the short form, such as 0.3 for a
  // shading tint.
  EXPECT_EQ(json::dump(v.at("shadingTint")), "0.20000000298023224");
  EXPECT_EQ(json::dump(v.at("borderTint")), "1.0");
  EXPECT_EQ(v.at("singleWordJustify"), "fullyJustified");
  EXPECT_EQ(v.at("hyphLimit"), 3);
  EXPECT_EQ(v.at("wordSpaceMax"), 1.33);
  EXPECT_EQ(v.at("bulletChar"), "\u2022");
  EXPECT_EQ(v.at("listSeparator"), "\t");
  EXPECT_EQ(v.at("numberExpression"), "^#.^t");
  EXPECT_EQ(v.at("spanColumns"), parse(R"({"kind": "single"})"));
  EXPECT_EQ(v.at("borderType"), parse(R"({"kind": "solid"})"));
  EXPECT_EQ(v.at("ruleAbove").at("color"), "Text Color");
  EXPECT_EQ(v.at("borderCorners")[3], parse(R"({"shape": "none", "size": 0.0})"));
  EXPECT_EQ(v.at("borderWeights"), parse("[1.0, 1.0, 1.0, 1.0]"));
}

TEST(ParaProps, ReadsObjectsAndArraysOverTheDefaults) {
  // An array may be shorter than the record; positions that are not given keep their defaults, so
  // an empty array reads like an empty object.
  for (const char* text : {"{}", "[]"}) {
    auto r = ParaProps::deserialize(parse(text));
    ASSERT_TRUE(r) << text;
    EXPECT_EQ(*r, ParaProps{}) << text;
  }
  // Stored keys match exactly. `Align` is an unknown key and is skipped; if case were ignored, it
  // could replace the centred alignment.
  auto r = ParaProps::deserialize(parse(R"({"align": "center", "Align": "right", "leftIndent": 12,
                                           "startAt": null, "listType": "bullets"})"));
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(r->align, Align::center);
  EXPECT_EQ(r->left_indent, 12.0);
  EXPECT_FALSE(r->start_at);
  EXPECT_EQ(r->bullet_char, "\u2022");
  EXPECT_EQ(r->bullet_char_style, "[None]");
  // The first position is `align`, the first attribute in declared order.
  auto a = ParaProps::deserialize(parse(R"(["center"])"));
  ASSERT_TRUE(a);
  ParaProps expected;
  expected.align = Align::center;
  EXPECT_EQ(*a, expected);
}

TEST(ParaProps, RefusesWhatDoesNotFit) {
  struct Case {
    std::string value;
    std::string message;
  };
  const Case cases[] = {
      {R"("x")", R"(invalid type: string "x", expected struct ParaProps)"},
      {R"({"listLevel": null})", "invalid type: null, expected u32"},
      {R"({"tabs": null})", "invalid type: null, expected a sequence"},
      {R"({"hyphMinWord": 2.0})", "invalid type: floating point `2.0`, expected u32"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    auto r = ParaProps::deserialize(parse(c.value));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, c.message);
  }
  // The default record by position, then one element too many.
  const json::Value defaults = ParaProps{}.serialize();
  json::Value positional = json::Value::array();
  // Position follows the declared order of the attributes, so the array is built from the key list
  // and not by walking the object.
  for (const auto key : k_para_attr_stored_keys) positional.push_back(defaults.at(std::string(key)));
  positional.push_back(1);
  auto r = ParaProps::deserialize(positional);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "invalid length 120, expected fewer elements in array");
  positional.erase(positional.size() - 1);
  auto ok = ParaProps::deserialize(positional);
  ASSERT_TRUE(ok) << ok.error().message;
  // Nulls at the optional positions are read as none, so the full array gives back the default
  // record.
  EXPECT_EQ(*ok, ParaProps{});
}

TEST(ParaProps, NonFiniteNumbersAreWrittenAsNullAndRefusedOnReading) {
  ParaProps p;
  // JSON has no infinity, so the number is written as null. This field is not optional and refuses
  // null on reading, which means such a record cannot be read back.
  p.left_indent = std::numeric_limits<double>::infinity();
  const json::Value v = p.serialize();
  EXPECT_TRUE(v.at("leftIndent").is_null());
  EXPECT_FALSE(ParaProps::deserialize(v));
  json::Value built = json::Value::object();
  // A value tree built in code can hold NaN where text cannot, so the reader has to check numbers
  // itself.
  built["spaceBefore"] = k_nan;
  auto r = ParaProps::deserialize(built);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "invalid value: floating point `nan`, expected a finite number");
}

TEST(ParaAttrs, WritesSetAttributesInDeclaredOrder) {
  ParaAttrs a;
  EXPECT_EQ(compact(a), "{}");
  EXPECT_EQ(json::to_text(a), "{}");
  EXPECT_EQ(a.to_value(), json::Value::object());
  // The calls come in another order than the declared one, which both the text and `keys()` must
  // follow. The text uses the stored camel-case keys, `keys()` the snake-case ones.
  a.set_bullet_font_style("Bold").set_align(Align::center).set_shading_tint(0.3f).set_left_indent(12.0);
  EXPECT_EQ(compact(a), R"({"align":"center","leftIndent":12.0,"shadingTint":0.3,"bulletFontStyle":"Bold"})");
  EXPECT_EQ(a.keys(), (std::vector<std::string_view>{"align", "left_indent", "shading_tint", "bullet_font_style"}));
  auto back = ParaAttrs::deserialize(parse(compact(a)));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, a);
}

TEST(ParaAttrs, ThreeStateAttributesKeepExplicitNone) {
  ParaAttrs a;
  a.set_start_at(std::nullopt);
  EXPECT_EQ(compact(a), R"({"startAt":null})");
  auto back = ParaAttrs::deserialize(parse(compact(a)));
  ASSERT_TRUE(back);
  // The pointer tells whether the attribute is set, and the optional behind it whether it has a
  // value. An explicit none is set but has no value, so both levels are checked.
  ASSERT_NE(back->start_at(), nullptr);
  EXPECT_FALSE(*back->start_at());
  // For attributes without a none state, null reads as unset and is no error. The full record
  // above refuses the same null for `tabs`.
  auto ordinary = ParaAttrs::deserialize(parse(R"({"dropCapLines": null, "tabs": null})"));
  ASSERT_TRUE(ordinary);
  EXPECT_TRUE(ordinary->is_empty());
  ParaAttrs nan;
  // Both NaN values are written as null, but the reader treats them differently: the indent ends
  // up unset, the list tab becomes an explicit none.
  nan.set_left_indent(k_nan).set_list_tab(k_nan);
  auto read = ParaAttrs::deserialize(nan.to_value());
  ASSERT_TRUE(read);
  EXPECT_FALSE(read->has(ParaAttr::left_indent));
  ASSERT_NE(read->list_tab(), nullptr);
  EXPECT_FALSE(*read->list_tab());
}

TEST(ParaAttrs, ReadingSkipsUnknownKeysAndRefusesBadValues) {
  // The stored form takes exact keys alone, unlike the setters that accept other spellings.
  // Unknown keys are skipped whatever their value, even an object.
  auto r = ParaAttrs::deserialize(parse(R"({"LeftIndent": 1, "left_indent": 2, "leftindent": 3, "zz": {}})"));
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->is_empty());
  struct Case {
    const char* text;
    const char* message;
  };
  // 4294967296 is one more than an unsigned 32-bit number can hold. It must be refused and not
  // wrapped round to 0.
  const Case cases[] = {
      {"5", "invalid type: integer `5`, expected struct ParaAttrs"},
      {R"({"dropCapLines": 2.0})", "invalid type: floating point `2.0`, expected u32"},
      {R"({"dropCapLines": -1})", "invalid value: integer `-1`, expected u32"},
      {R"({"dropCapLines": 4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"shadingOffsets": [1.0, 2.0, 3.0]})", nullptr},
      {R"({"shadingOffsets": [1.0, 2.0, 3.0, 4.0, 5.0]})", nullptr},
      {R"({"tabs": [{"align": "left"}]})", "missing field `position`"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto e = ParaAttrs::deserialize(parse(c.text));
    ASSERT_FALSE(e);
    if (c.message) {
      EXPECT_EQ(e.error().message, c.message);
    }
  }
  // The length is checked even when all the elements are null, so 120 of them are one too many.
  json::Value too_long = json::Value::array();
  for (int i = 0; i < 120; ++i) too_long.push_back(nullptr);
  auto e = ParaAttrs::deserialize(too_long);
  ASSERT_FALSE(e);
  EXPECT_EQ(e.error().message, "invalid length 120, expected fewer elements in array");
  too_long.erase(119);
  // Index 118 is the last of the 119 positions and belongs to `bullet_font_style`.
  too_long[118] = "Italic";
  auto ok = ParaAttrs::deserialize(too_long);
  ASSERT_TRUE(ok);
  // Null by position is explicitly none for the three-state attributes and unset for the others.
  EXPECT_EQ(ok->keys(), (std::vector<std::string_view>{"same_para_style_spacing", "paragraph_kashida_width",
                                                       "start_at", "kinsoku", "list_tab", "bullet_font_style"}));
  EXPECT_EQ(*ok->bullet_font_style(), "Italic");
}

TEST(ParaAttrs, StoredTabListsAreRepaired) {
  json::Value tabs = json::Value::array();
  for (int i = 0; i < 150; ++i) tabs.push_back({{"position", 150 - i}});
  tabs.push_back({{"position", nullptr}});
  tabs.push_back({{"position", 3.5}, {"leader", "abc\tdefghijkl"}});
  auto r = ParaAttrs::deserialize({{"tabs", tabs}});
  ASSERT_TRUE(r) << r.error().message;
  const TabStops& stops = *r->tabs();
  // The reader sorts before it cuts to 100 stops. The positions then run 1, 2, 3, 3.5, 4 and so on
  // up to 99; cutting first would have kept the large positions at the start of the list. The stop
  // with a null position does not make the read fail.
  ASSERT_EQ(stops.size(), 100u);
  EXPECT_EQ(stops[0].position, 1.0);
  EXPECT_EQ(stops[3].position, 3.5);
  // The tab character is taken out first and the rest is cut to eight characters.
  EXPECT_EQ(stops[3].leader, "abcdefgh");
  EXPECT_EQ(stops[99].position, 99.0);
}

// [SECTION] The algebra

TEST(ParaAttrs, CombiningFollowsTheExactEquality) {
  ParaAttrs a;
  a.set_start_at(4u).set_left_indent(12.0).set_same_para_style_spacing(std::nullopt);
  ParaAttrs none;
  none.set_start_at(std::nullopt);
  // An explicit none overrides the 4 like any other setting. It replaces an attribute that was
  // already set, so the count stays at three.
  a.merge(none);
  EXPECT_FALSE(*a.start_at());
  EXPECT_EQ(a.count(), 3u);

  ParaProps resolved;
  // Equality has no tolerance: a difference of one billionth keeps the indent as a setting of its
  // own.
  resolved.left_indent = 12.000000001;
  ParaAttrs kept = a;
  kept.retain_differences(resolved);
  EXPECT_TRUE(kept.has(ParaAttr::left_indent));
  // The explicit none equals the none in the default record, so it is dropped as no difference.
  // Once the record holds 3.0 below, the same setting is kept.
  EXPECT_FALSE(kept.has(ParaAttr::same_para_style_spacing));
  resolved.left_indent = 12.0;
  resolved.same_para_style_spacing = 3.0;
  kept = a;
  kept.retain_differences(resolved);
  EXPECT_FALSE(kept.has(ParaAttr::left_indent));
  EXPECT_TRUE(kept.has(ParaAttr::same_para_style_spacing));

  ParaProps nan;
  // NaN is not equal to itself, so it counts as a difference even between a record and itself.
  nan.hyph_zone = k_nan;
  ParaAttrs n;
  n.set_hyph_zone(k_nan);
  n.retain_differences(nan);
  EXPECT_TRUE(n.has(ParaAttr::hyph_zone));
  EXPECT_EQ(ParaProps::delta(nan, nan).keys(), std::vector<std::string_view>{"hyph_zone"});

  ParaProps tabs_ab;
  tabs_ab.tabs = {TabStop{.position = 10.0}, TabStop{.position = 20.0}};
  ParaProps tabs_ba = tabs_ab;
  // Lists compare in order: the same two stops swapped make a difference.
  std::swap(tabs_ba.tabs[0], tabs_ba.tabs[1]);
  EXPECT_EQ(ParaProps::delta(tabs_ab, tabs_ba).keys(), std::vector<std::string_view>{"tabs"});

  ParaProps start3;
  start3.start_at = 3u;
  // Going from 3 to none must yield an explicit none. Were the attribute just left out, applying
  // the delta would keep the 3.
  const ParaAttrs d = ParaProps::delta(start3, ParaProps{});
  ASSERT_NE(d.start_at(), nullptr);
  EXPECT_FALSE(*d.start_at());
  EXPECT_FALSE(none.is_empty());

  // A single record agrees with itself on all attributes, so all 119 are set, and they are written
  // just like the full record.
  const ParaProps one[] = {ParaProps{}};
  const ParaAttrs all = ParaProps::common(one);
  EXPECT_EQ(all.count(), 119u);
  EXPECT_EQ(compact(all), compact(ParaProps{}));
}

/// A resolved record with the attributes picked by `mask` at their sample values.
ParaProps with_samples(std::uint64_t low, std::uint64_t high, double indent) {
  ParaProps p;
  // Set before the sweep, so the sample replaces this indent when the mask picks that attribute.
  p.first_line_indent = indent;
  sweep_para_attrs([&]<class T>(const ParaAttrRef<T>& ref) {
    const auto i = static_cast<std::size_t>(ref.attr);
    // The 119 attributes need two words: attribute 70 is bit 6 of `high`. The split also keeps
    // each shift below 64, since shifting a 64-bit number by 64 or more is undefined.
    if (((i < 64 ? low >> i : high >> (i - 64)) & 1u) != 0) p.*ref.member = para_sample(ref);
  });
  return p;
}

RC_GTEST_PROP(ParaAlgebra, ApplyOfDeltaRestoresAndEmptyMergeIsIdentity,
              (std::uint64_t b_low, std::uint64_t b_high, std::uint64_t o_low, std::uint64_t o_high)) {
  // Eighths, from -125 to 124.875, are exact in binary and short in decimal, so the exact
  // comparison after the trip through text is fair.
  const double indent = *rc::gen::inRange(-1000, 1000) / 8.0;
  const ParaProps base = with_samples(b_low, b_high, 0.0);
  const ParaProps other = with_samples(o_low, o_high, indent);
  const ParaAttrs d = ParaProps::delta(base, other);
  ParaProps restored = base;
  restored.apply(d);
  RC_ASSERT(restored == other);

  ParaAttrs merged = d;
  merged.merge(ParaAttrs{});
  RC_ASSERT(merged == d);
  ParaAttrs into_empty;
  into_empty.merge(d);
  RC_ASSERT(into_empty == d);

  // This delta starts from the defaults, not from `base`, so it can hold settings that `base`
  // already has. Dropping those must not change the result of applying the rest to `base`.
  ParaAttrs full = ParaProps::delta(ParaProps{}, other);
  ParaProps before = base;
  before.apply(full);
  full.retain_differences(base);
  ParaProps after = base;
  after.apply(full);
  RC_ASSERT(before == after);

  // The trip through text also shows that explicit none settings in the delta survive as null and
  // do not turn into unset attributes.
  auto back = ParaAttrs::deserialize(parse(compact(d)));
  RC_ASSERT(back.has_value());
  RC_ASSERT(*back == d);
  auto props_back = ParaProps::deserialize(other.serialize());
  RC_ASSERT(props_back.has_value());
  RC_ASSERT(*props_back == other);
}

}  // namespace
}  // namespace vt::doc
