/*
 * Checks the two setters that take a paragraph attribute as a key and a JSON value, `set_json` and
 * `set_json_over`. A sweep over the whole attribute list turns each typed sample into an untyped
 * one, then tries three spellings of the key, a refused value and null. The other tests cover key
 * matching and messages, non-finite numbers, tab lists and rules completed from a base record. A
 * refused call must leave the attributes as they were, so many checks compare against a copy taken
 * just before it.
 */
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "base/ascii.h"
#include "base/json.h"
#include "doc/attr_keys.h"
#include "doc/para_attrs.h"
#include "doc/tests/json_helpers.h"
#include "doc/tests/para_samples.h"

namespace vt::doc {
namespace {

namespace json = base::json;

using test_json::parse;

// One attribute's sample, as far as the sweep below needs it: only this depends on the value type,
// so the checks compile once rather than once per type.
struct Sample {
  json::Value value;
  // Has to be false for the sweep to prove anything: with a sample equal to the default, a setter
  // that stored the default instead of the given value would pass.
  bool is_default = false;
  std::function<const void*(const ParaAttrs&)> get;  // the setting, or nullptr when unset
  // Dereferences the setting without a check, so call it only after `get` has returned a non-null
  // pointer.
  std::function<bool(const ParaAttrs&)> is_held;     // the setting equals the sample
};

Sample sample_of(ParaAttr attr) {
  Sample s;
  visit_para_attr(attr, [&]<class T>(const ParaAttrRef<T>& ref) {
    const T sample = para_sample(ref);
    s.value = json::to_value(sample);
    s.is_default = sample == para_defaults().*ref.member;
    // The lambdas outlive the visit, so they hold the reference object and the sample by copy.
    // Capturing them by reference would leave both dangling.
    s.get = [ref](const ParaAttrs& a) -> const void* { return ref.get(a); };
    s.is_held = [ref, sample](const ParaAttrs& a) { return *ref.get(a) == sample; };
  });
  return s;
}

TEST(ParaAttrsSetJson, EveryKeyInEveryFormSetsAndClearsItsAttribute) {
  // Not one type reads this: texts, numbers and flags refuse an array, lists and records refuse
  // the element.
  const json::Value refused = parse("[[[]]]");
  for (std::size_t i = 0; i < k_para_attr_count; ++i) {
    const auto attr = static_cast<ParaAttr>(i);
    const std::string key(key_of(attr));
    SCOPED_TRACE(key);
    const Sample sample = sample_of(attr);
    EXPECT_FALSE(sample.is_default) << "the sample must differ from the default";
    const json::Value& value = sample.value;
    EXPECT_EQ(camel(key), stored_key_of(attr));
    // Key matching ignores underscores and ASCII case, so the snake-case key, the stored key and
    // the key in capitals must reach the same attribute.
    for (const std::string& form : {key, std::string(stored_key_of(attr)), base::ascii_uppered(key)}) {
      ParaAttrs a;
      ASSERT_TRUE(a.set_json(form, value)) << form;
      ASSERT_NE(sample.get(a), nullptr);
      EXPECT_TRUE(sample.is_held(a));
      EXPECT_EQ(a.count(), 1u);
      const ParaAttrs before = a;
      auto bad = a.set_json(form, refused);
      ASSERT_FALSE(bad);
      // A message starts with the key as the caller spelled it, not with the stored key. `rfind`
      // from position 0 tests for exactly that prefix.
      EXPECT_EQ(bad.error().message.rfind(form + ": ", 0), 0u) << bad.error().message;
      EXPECT_EQ(a, before);
      // Here null clears, even for the attributes that can hold an explicit none. The stored form
      // differs: there a null on those attributes is read as a setting.
      ASSERT_TRUE(a.set_json(form, nullptr));
      EXPECT_TRUE(a.is_empty());
      // Clearing an attribute that is not set also succeeds.
      ASSERT_TRUE(a.set_json(form, nullptr));
    }
  }
}

TEST(ParaAttrsSetJson, KeysAndValuesAsTheCallerGaveThem) {
  ParaAttrs a;
  ASSERT_TRUE(a.set_json("SPACE_BEFORE", 6));
  EXPECT_EQ(*a.space_before(), 6.0);
  // Underscores are dropped wherever they stand, so a misplaced one does no harm. A space is not:
  // `space before` below is refused and earns just a suggestion.
  ASSERT_TRUE(a.set_json("left_ind_ent", 3));
  EXPECT_EQ(*a.left_indent(), 3.0);
  ASSERT_TRUE(a.set_json("sameParaStyleSpacing", 4));
  EXPECT_EQ(*a.same_para_style_spacing(), OptNumber{4.0});
  // Fits an unsigned 32-bit number but not a signed one, so the value must not pass through a
  // plain int.
  ASSERT_TRUE(a.set_json("dropCapLines", 4000000000u));
  const ParaAttrs before = a;

  struct Case {
    const char* key;
    const char* value;
    const char* message;
  };
  const Case cases[] = {
      {"space before", "1", "unknown attribute `space before`; did you mean `spaceBefore`?"},
      {"leftIdent", "1", "unknown attribute `leftIdent`; did you mean `leftIndent`?"},
      {"dropCapLines", "2.0", "dropCapLines: invalid type: floating point `2.0`, expected u32"},
      {"dropCapLines", "-1", "dropCapLines: invalid value: integer `-1`, expected u32"},
      {"Left_Indent", R"("1")", R"(Left_Indent: invalid type: string "1", expected f64)"},
      {"shadingOffsets", "[1, 2, 3]", nullptr},
      {"align", R"("Center")", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    auto r = a.set_json(c.key, parse(c.value));
    ASSERT_FALSE(r);
    if (c.message) {
      // Rows without a message leave the wording open; the refusal and the unchanged attributes
      // are still checked.
      EXPECT_EQ(r.error().message, c.message);
    }
    EXPECT_EQ(a, before);
  }
  // A key differing only by a non-ASCII capital names nothing.
  EXPECT_FALSE(a.set_json("l\u00c9ftIndent", 1));
  // The fourth offset makes the value refused above acceptable, so it was the length that failed
  // there.
  ASSERT_TRUE(a.set_json("shadingOffsets", parse("[1, 2, 3, 4]")));
}

TEST(ParaAttrsSetJson, NonFiniteNumbersAreRefused) {
  ParaAttrs a;
  // The number sits in a different place for several of these keys: a plain field, an optional
  // one, an element of an array, a field of a record. The message is the same for all five and
  // names the key alone, not the place inside the value.
  for (const char* key : {"leftIndent", "listTab", "shadingTint", "borderWeights", "ruleAbove"}) {
    SCOPED_TRACE(key);
    // JSON text has no way to write infinity, so the value is built in code and not parsed.
    json::Value v = std::numeric_limits<double>::infinity();
    if (std::string_view(key) == "borderWeights") v = json::Value::array({1.0, v, 1.0, 1.0});
    if (std::string_view(key) == "ruleAbove") v = json::Value{{"weight", v}};
    auto r = a.set_json(key, v);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, std::string(key) + ": invalid value: floating point `inf`, expected a finite number");
    EXPECT_FALSE(a.set_json_over(key, v, ParaProps{}));
  }
  EXPECT_TRUE(a.is_empty());
}

// Both setters check tab lists: the stored form's reader repairs any list, so one stored
// unchecked (unsorted, out of range, past 100) would not read back as it was written.
TEST(ParaAttrsSetJson, TabListsAreLimitedAndCheckedByBothSetters) {
  using Setter = std::function<json::Status(ParaAttrs&, std::string_view, const json::Value&)>;
  // Wraps both setters in one signature so that the same expectations run against each. The
  // default base has an empty tab list and so has no stops to contribute.
  const std::pair<const char*, Setter> setters[] = {
      {"set_json", [](ParaAttrs& a, std::string_view k, const json::Value& v) { return a.set_json(k, v); }},
      {"set_json_over",
       [](ParaAttrs& a, std::string_view k, const json::Value& v) { return a.set_json_over(k, v, ParaProps{}); }},
  };
  for (const auto& [name, set] : setters) {
    SCOPED_TRACE(name);
    json::Value tabs = json::Value::array();
    // Positions run from 101 down to 1, so the list is one over the limit and also unsorted.
    for (int i = 0; i < 101; ++i) tabs.push_back({{"position", 101 - i}});
    ParaAttrs a;
    auto r = set(a, "tab_s", tabs);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, "tab_s: a paragraph holds at most 100 tab stops");
    EXPECT_TRUE(a.is_empty());

    // Dropping position 101 leaves 100 stops, exactly the limit. They still run downwards, so
    // finding 1 at the front shows that the setter sorted them.
    tabs.erase(0);
    ASSERT_TRUE(set(a, "tabs", tabs));
    ASSERT_EQ(a.tabs()->size(), 100u);
    EXPECT_EQ(a.tabs()->front().position, 1.0);

    const ParaAttrs before = a;
    const struct {
      const char* value;
      const char* message;
    } refusals[] = {
        {R"([{"position": 1, "leader": "123456789"}])", "Tabs: `leader`: at most 8 printable characters"},
        {R"([{"position": 1, "alignOn": ",,"}])", "Tabs: `alignOn`: one printable character"},
        {R"([{"position": null}])", "Tabs: position must be a finite number"},
        {R"([{"align": "left"}])", "Tabs: missing field `position`"},
    };
    for (const auto& c : refusals) {
      SCOPED_TRACE(c.value);
      auto e = set(a, "Tabs", parse(c.value));
      ASSERT_FALSE(e);
      EXPECT_EQ(e.error().message, c.message);
      EXPECT_EQ(a, before);
    }
    // Positions out of range are moved to the nearest limit, not refused: 20000 becomes 15552, and
    // -3 becomes 0 and is sorted to the front. A character stop without `alignOn` gets a full
    // stop.
    ASSERT_TRUE(set(a, "tabs", parse(R"([{"position": 72, "align": "char"}, {"position": 20000}, {"position": -3}])")));
    EXPECT_EQ(*a.tabs(), (TabStops{TabStop{.position = 0.0},
                                   TabStop{.position = 72.0, .align = TabAlign::character, .align_on = "."},
                                   TabStop{.position = 15552.0}}));
    // The stored list is already in order and in range, so the repairing reader has nothing to
    // change and the values come back equal.
    auto back = ParaAttrs::deserialize(a.to_value());
    ASSERT_TRUE(back) << back.error().message;
    EXPECT_EQ(*back, a);
    ASSERT_TRUE(set(a, "tabs", nullptr));
    EXPECT_TRUE(a.is_empty());
  }
}

TEST(ParaAttrsSetJsonOver, PartialRulesAreCompletedFromTheBase) {
  ParaProps base;
  base.rule_above = Rule{.on = true, .weight = 3.0, .color = "Blue", .offset = 4.0};
  base.rule_below = Rule{.color = "Green"};
  ParaAttrs a;
  // An empty object names no field, yet the attribute becomes set, with the whole rule of the base
  // as its value.
  ASSERT_TRUE(a.set_json_over("ruleBelow", parse("{}"), base));
  EXPECT_EQ(*a.rule_below(), base.rule_below);
  ASSERT_TRUE(a.set_json_over("rule_above", parse(R"({"weight": 2})"), base));
  // Just the weight is given; `on`, the colour and the offset come from the base rule and not from
  // the rule defaults.
  Rule expected = base.rule_above;
  expected.weight = 2.0;
  EXPECT_EQ(*a.rule_above(), expected);

  const ParaAttrs before = a;
  const struct {
    const char* value;
    const char* message;
  } refusals[] = {
      {R"({"Weight": 2})", "ruleAbove: unknown rule field `Weight`"},
      {R"({"zz": 1, "Weight": 2})", "ruleAbove: unknown rule field `Weight`"},
      {R"({"weight": 5, "color": null})", "ruleAbove: invalid type: null, expected a string"},
      {"true", "ruleAbove: invalid type: boolean `true`, expected struct Rule"},
  };
  for (const auto& c : refusals) {
    SCOPED_TRACE(c.value);
    auto e = a.set_json_over("ruleAbove", parse(c.value), base);
    ASSERT_FALSE(e);
    EXPECT_EQ(e.error().message, c.message);
    // The refused object with a null colour also holds a valid weight of 5. Nothing of it may be
    // stored, so the rule has to be complete before it replaces the old one.
    EXPECT_EQ(a, before);
  }
  // Read directly, an array is the positional form, and a bare object takes the rule defaults.
  ASSERT_TRUE(a.set_json_over("ruleAbove", parse("[true, 5.0]"), base));
  // The array form takes nothing from the base: the colour is the default again, not Blue.
  EXPECT_EQ(*a.rule_above(), (Rule{.on = true, .weight = 5.0}));
  // `set_json` skips the unknown field `zz`, whereas `set_json_over` refuses such a field.
  ASSERT_TRUE(a.set_json("ruleAbove", parse(R"({"weight": 2, "zz": 1})")));
  EXPECT_EQ(*a.rule_above(), Rule{.weight = 2.0});
  // Null clears the attribute here too and does not copy the rule of the base.
  ASSERT_TRUE(a.set_json_over("ruleAbove", nullptr, base));
  EXPECT_FALSE(a.has(ParaAttr::rule_above));
}

}  // namespace
}  // namespace vt::doc
