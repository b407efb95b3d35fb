/*
 * Checks how a set of effects is stored as JSON, brought into range and queried. Reading fills
 * absent keys with defaults and then applies range rules like those tested on sanitized(): finite
 * numbers are clamped where a range exists, and a number that is not finite fails with its key
 * path. The query tests cover whether a set has any effect and where a gradient feather starts and
 * ends. Many cases are tables of small functions that alter a fresh default set, so a case differs
 * from the defaults only in the fields it names.
 */
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>

#include <gtest/gtest.h>

#include "base/json.h"
#include "doc/effects.h"
#include "doc/tests/json_helpers.h"

namespace vt::doc {
namespace {

namespace json = base::json;

// NaN is unequal even to itself, so cases using it check a message or a flag and do not compare
// whole sets.
constexpr double k_nan = std::numeric_limits<double>::quiet_NaN();
constexpr double k_inf = std::numeric_limits<double>::infinity();

// A using declaration cannot fix a template argument, so read is wrapped for Effects; compact
// deduces its type from the value passed.
json::Result<Effects> read(std::string_view text) { return test_json::read<Effects>(text); }
using test_json::compact;

// [SECTION] Stored form

TEST(EffectsJson, DefaultSetIsDropShadowAndFeatherOnly) {
  // The drop shadow and the basic feather are written even when off and unchanged. The other
  // effects appear only when they differ from their defaults.
  EXPECT_EQ(compact(Effects{}),
            R"({"dropShadow":{"on":false,"color":"[Black]","opacity":0.75,"angle":120.0,"distance":7.0,"size":5.0,)"
            R"("spread":0.0},"feather":0.0})");
  auto e = read("{}");
  ASSERT_TRUE(e);
  EXPECT_EQ(*e, Effects{});
}

TEST(EffectsJson, EffectsDifferingFromTheirDefaultsAreWritten) {
  auto e = read(R"({"innerGlow":{"on":true},"unknown":[1,{"x":2}]})");
  ASSERT_TRUE(e) << e.error().message;
  Effects expected;
  expected.inner_glow.on = true;
  EXPECT_EQ(*e, expected);
  EXPECT_EQ(e->inner_glow.mode, color::BlendMode::screen);
  EXPECT_EQ(e->inner_glow.color, "[Paper]");
  // One changed field brings the whole effect into the text, with its unchanged fields too. A
  // search is enough because the surrounding effects are not under test here.
  EXPECT_NE(compact(*e).find(R"("innerGlow":{"on":true,"color":"[Paper]","opacity":0.75,"size":7.0,"choke":0.0,)"
                             R"("center":false,"mode":"Screen","technique":"softer"})"),
            std::string::npos);

  Effects satin;
  satin.satin.opacity = 0.6f;  // switched off, but changed: still written
  EXPECT_NE(compact(satin).find(R"("satin":{"on":false,"color":"[Black]","opacity":0.6,)"), std::string::npos);
  // 0.5 is the default, so putting it back makes the effect drop out again: the choice rests on
  // comparing values, not on whether a field was ever touched.
  satin.satin.opacity = 0.5f;
  EXPECT_EQ(compact(satin), compact(Effects{}));

  Effects corners;
  corners.feather_options.corners = FeatherCorners::sharp;
  EXPECT_NE(compact(corners).find(R"("featherOptions":{"choke":0.0,"corners":"sharp"})"), std::string::npos);
}

TEST(EffectsJson, GlobalLightFlagsRoundTrip) {
  Effects e;
  e.drop_shadow.global_light = true;
  // The drop shadow's flag is written between angle and distance only when true; the default text
  // above has no such key.
  EXPECT_NE(compact(e).find(R"("angle":120.0,"globalLight":true,"distance")"), std::string::npos);
  // The bevel's flag defaults to true and is written either way, so an absent flag never has to
  // be guessed, neither by the reader (true) nor by the dialog (false).
  for (bool flag : {true, false}) {
    Effects b;
    b.bevel.on = true;
    b.bevel.global_light = flag;
    const std::string text = compact(b);
    EXPECT_NE(text.find(flag ? R"("globalLight":true)" : R"("globalLight":false)"), std::string::npos) << text;
    auto from_text = read(text);
    ASSERT_TRUE(from_text);
    EXPECT_EQ(from_text->bevel.global_light, flag);
    // The value tree is checked as well as the text, since callers can convert a tree without
    // going through text.
    auto from_tree = json::from_value<Effects>(json::to_value(b));
    ASSERT_TRUE(from_tree);
    EXPECT_EQ(from_tree->bevel.global_light, flag);
  }
  auto absent = read(R"({"dropShadow":{"on":true}})");
  ASSERT_TRUE(absent);
  EXPECT_FALSE(absent->drop_shadow.global_light);
}

TEST(EffectsJson, VectorsWidthsAndPositionalRecords) {
  // A null vector reads as no vector, and the array form of featherOptions fills choke and then
  // corners by position.
  auto e = read(R"({"gradientFeather":{"vector":null,"on":true,"on":false},"directionalFeather":{"widths":[0,4,0,0]},)"
                R"("featherOptions":[5,"rounded"]})");
  ASSERT_TRUE(e) << e.error().message;
  EXPECT_FALSE(e->gradient_feather.vector);
  EXPECT_FALSE(e->gradient_feather.on);  // a repeated key keeps its last value
  EXPECT_EQ(e->directional_feather.widths, (std::array<double, 4>{0, 4, 0, 0}));
  EXPECT_EQ(e->feather_options, (FeatherOptions{5.0, FeatherCorners::rounded}));
  EXPECT_EQ(compact(*e).find("vector"), std::string::npos);

  // Fixed arrays must have exactly four numbers. A record given as an array is refused when it
  // holds more entries than the record has fields, as with the third entry for featherOptions.
  const std::pair<std::string_view, std::string_view> refusals[] = {
      {R"({"gradientFeather":{"vector":[1,2,3]}})", "invalid length 3, expected an array of length 4"},
      {R"({"directionalFeather":{"widths":[1,2,3,4,5]}})", "invalid length 5, expected an array of length 4"},
      {R"({"featherOptions":{"corners":"soft"}})",
       "unknown variant `soft`, expected one of `sharp`, `rounded`, `diffused`"},
      {R"({"innerGlow":{"technique":"blur"}})", "unknown variant `blur`, expected `softer` or `precise`"},
      {R"({"satin":{"invert":1}})", "invalid type: integer `1`, expected a boolean"},
      {R"({"featherOptions":[5,"rounded",1]})", "invalid length 3, expected fewer elements in array"},
      {R"({"bevel":"on"})", "invalid type: string \"on\", expected struct Bevel"},
  };
  for (const auto& [text, message] : refusals) {
    SCOPED_TRACE(text);
    auto r = read(text);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, message);
  }
  EXPECT_FALSE(read(R"({"innerGlow":{"mode":"screen"}})"));  // blend modes are capitalised
}

TEST(EffectsJson, ReadingBringsNumbersIntoRange) {
  // Numbers out of range are corrected, not refused: opacity 2 becomes 1, spread 250 becomes 100
  // and distance -3 becomes 0. The angle of 400 is not wrapped, and a depth of 1000 is kept
  // because depth has no upper limit.
  auto e = read(R"({"dropShadow":{"opacity":2,"spread":250,"distance":-3,"angle":400},"feather":-1,)"
                R"("bevel":{"depth":1000,"highlightOpacity":-0.5}})");
  ASSERT_TRUE(e) << e.error().message;
  EXPECT_EQ(e->drop_shadow.opacity, 1.0f);
  EXPECT_EQ(e->drop_shadow.spread, 100.0);
  EXPECT_EQ(e->drop_shadow.distance, 0.0);
  EXPECT_EQ(e->drop_shadow.angle, 400.0);
  EXPECT_EQ(e->feather, 0.0);
  EXPECT_EQ(e->bevel.depth, 1000.0);
  EXPECT_EQ(e->bevel.highlight_opacity, 0.0f);

  // A value tree built by a command can hold what no JSON text can.
  json::Value tree = json::to_value(Effects{});
  // JSON has no spelling for infinity, so this check has to go through from_value. The message
  // uses the stored key names, joined by a dot.
  tree["satin"] = {{"size", k_inf}};
  auto bad = json::from_value<Effects>(tree);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message, "satin.size must be a finite number");
}

// [SECTION] Sanitising

TEST(EffectsSanitize, ClampsIntoRanges) {
  // set alters the input and expect alters a second default set. Comparing the two sets whole also
  // shows that no other field moved.
  struct Case {
    std::string_view name;
    std::function<void(Effects&)> set;
    std::function<void(Effects&)> expect;
  };
  // Each end of the gradient feather is clamped on its own: 3 becomes 1 and -1 becomes 0, so the
  // start may lie beyond the end. Angles and vectors may take any finite value, and the choke of
  // the basic feather options is not clamped here, unlike that of the inner glow.
  const Case cases[] = {
      {"opacity above 1", [](Effects& e) { e.drop_shadow.opacity = 1.5f; },
       [](Effects& e) { e.drop_shadow.opacity = 1.0f; }},
      {"opacity below 0", [](Effects& e) { e.inner_shadow.opacity = -0.2f; },
       [](Effects& e) { e.inner_shadow.opacity = 0.0f; }},
      {"spread", [](Effects& e) { e.outer_glow.spread = 250; }, [](Effects& e) { e.outer_glow.spread = 100; }},
      {"choke", [](Effects& e) { e.inner_glow.choke = -4; }, [](Effects& e) { e.inner_glow.choke = 0; }},
      {"distance", [](Effects& e) { e.satin.distance = -3; }, [](Effects& e) { e.satin.distance = 0; }},
      {"angles stay", [](Effects& e) { e.bevel.angle = -45, e.satin.angle = 400; },
       [](Effects& e) { e.bevel.angle = -45, e.satin.angle = 400; }},
      {"feather ends", [](Effects& e) { e.gradient_feather.start = 3, e.gradient_feather.end = -1; },
       [](Effects& e) { e.gradient_feather.start = 1, e.gradient_feather.end = 0; }},
      {"vector stays", [](Effects& e) { e.gradient_feather.vector = {{-5, 1e9, 3, 4}}; },
       [](Effects& e) { e.gradient_feather.vector = {{-5, 1e9, 3, 4}}; }},
      {"widths", [](Effects& e) { e.directional_feather.widths = {-1, 2, -3, 4}; },
       [](Effects& e) { e.directional_feather.widths = {0, 2, 0, 4}; }},
      {"basic feather options untouched", [](Effects& e) { e.feather_options.choke = -50; },
       [](Effects& e) { e.feather_options.choke = -50; }},
      {"bevel depth has no upper bound", [](Effects& e) { e.bevel.depth = 900; },
       [](Effects& e) { e.bevel.depth = 900; }},
  };
  EXPECT_EQ(Effects{}.sanitized(), Effects{});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Effects in, expected;
    c.set(in);
    c.expect(expected);
    auto out = in.sanitized();
    ASSERT_TRUE(out);
    EXPECT_EQ(*out, expected);
  }
}

TEST(EffectsSanitize, FirstNonFiniteNumberNamesTheFailure) {
  struct Case {
    std::function<void(Effects&)> set;
    std::string_view message;
  };
  // Two cases set two bad numbers to pin the order of checking: dropShadow comes before satin, and
  // feather before directionalFeather. An array is named as a whole, so widths[2] is reported
  // without its index. Negative infinity is refused too, not clamped to zero.
  const Case cases[] = {
      {[](Effects& e) { e.drop_shadow.opacity = static_cast<float>(k_nan), e.satin.size = k_inf; }, "dropShadow.opacity"},
      {[](Effects& e) { e.satin.size = k_inf; }, "satin.size"},
      {[](Effects& e) { e.gradient_feather.vector = {{0, 0, k_inf, 0}}; }, "gradientFeather.vector"},
      {[](Effects& e) { e.directional_feather.widths[3] = k_nan, e.feather = -k_inf; }, "feather"},
      {[](Effects& e) { e.directional_feather.widths[2] = k_nan; }, "directionalFeather.widths"},
      {[](Effects& e) { e.bevel.shadow_opacity = -static_cast<float>(k_inf); }, "bevel.shadowOpacity"},
      {[](Effects& e) { e.inner_shadow.angle = k_nan; }, "innerShadow.angle"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    Effects e;
    c.set(e);
    auto r = e.sanitized();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), std::string(c.message) + " must be a finite number");
  }
}

// [SECTION] Queries

TEST(EffectsQueries, AnyCountsSwitchesAndTheBasicFeather) {
  // A switched-on effect counts even at opacity 0, while a changed one that is off, like the bevel
  // with size 50, does not. The basic feather has no switch and counts only above zero, which
  // rules out -1, -0.0 and NaN.
  const std::pair<std::function<void(Effects&)>, bool> cases[] = {
      {[](Effects&) {}, false},
      {[](Effects& e) { e.feather = 0.5; }, true},
      {[](Effects& e) { e.feather = -1; }, false},
      {[](Effects& e) { e.feather = -0.0; }, false},
      {[](Effects& e) { e.feather = k_nan; }, false},
      {[](Effects& e) { e.satin.on = true, e.satin.opacity = 0; }, true},
      {[](Effects& e) { e.directional_feather.on = true; }, true},
      {[](Effects& e) { e.bevel.size = 50; }, false},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    Effects e;
    cases[i].first(e);
    EXPECT_EQ(e.any(), cases[i].second) << i;
  }
}

TEST(EffectsQueries, GradientFeatherPoints) {
  const geom::Rect box{0, 0, 200, 100};
  // Points derived from an angle go through sine and cosine, so they are compared with a
  // tolerance. The radial and vector cases below are compared exactly.
  auto near = [](geom::Point a, geom::Point b) { return a.distance(b) < 1e-9; };
  GradientFeather g;
  auto p = g.points(box);
  // At angle 0 the line runs through the centre (100, 50) and reaches half the width, 100, to
  // either side.
  EXPECT_TRUE(near(p.start, {0, 50}) && near(p.end, {200, 50}));
  // At 90 degrees the line runs from the bottom edge to the top, since y grows downwards while
  // angles turn anticlockwise.
  g.angle = 90;
  p = g.points(box);
  EXPECT_TRUE(near(p.start, {100, 100}) && near(p.end, {100, 0}));
  g.angle = 45;
  p = g.points(box);
  // Half the length is 100 * cos 45 + 50 * sin 45, which equals 150 * cos 45, about 106.07. The
  // line thus extends until its ends are level with the corners of the box.
  EXPECT_NEAR(p.start.distance(p.end) / 2.0, 150.0 * std::cos(std::numbers::pi / 4), 1e-9);
  g.radial = true;
  // The angle is still 45 but no longer matters: a radial feather starts at the centre and ends
  // 100 to its right.
  EXPECT_EQ(g.points(box), (FeatherPoints{{100, 50}, {200, 50}}));
  // An explicit vector takes precedence over the radial setting, the angle and the box, so the
  // much smaller box below gives the same points.
  g.vector = {{10, 20, 30, 40}};
  EXPECT_EQ(g.points(box), (FeatherPoints{{10, 20}, {30, 40}}));
  g.radial = false;
  EXPECT_EQ(g.points(geom::Rect{5, 5, 6, 6}), (FeatherPoints{{10, 20}, {30, 40}}));
}

// A drop shadow leaves a false flag out of its stored text, so changing that default would change
// what existing text means.
TEST(EffectsQueries, OnlyTheBevelUsesGlobalLightByDefault) {
  EXPECT_TRUE(Bevel{}.global_light);
  EXPECT_FALSE(DropShadow{}.global_light);
  EXPECT_FALSE(InnerShadow{}.global_light);
}

}  // namespace
}  // namespace vt::doc
