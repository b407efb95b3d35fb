/*
 * Checks the swatch palette from its default entries through name lookup, tint arithmetic and the
 * JSON stored form. A test builds a list, usually on top of default_swatches(), and asks resolve()
 * or resolve_gradient() for an entry by name; tint swatches lead that lookup on to their base by
 * name. The stored form is checked both as exact text and by writing a swatch, reading it back and
 * comparing. The tests share no state, only the tint() helper, so they can run in any order.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/json.h"
#include "color/swatch.h"
#include "color/tests/read_errors.h"

namespace vt::color {
namespace {

namespace json = base::json;

// The base is held as a name, not a pointer, so a tint can be made before its base exists, or
// without one. The flags are left at their defaults, all false.
Swatch tint(std::string name, std::string base, float t) {
  return {std::move(name), SwatchTint{std::move(base), t}};
}

TEST(SwatchTest, DefaultSwatchesStartWithTheLockedSpecialOnes) {
  const auto list = default_swatches();
  // Stops the test on a wrong size, because the loops below index the list up to 9.
  ASSERT_EQ(list.size(), 10u);
  const std::pair<std::string_view, SwatchValue> special[] = {
      {"[None]", SwatchNone{}},
      {"[Registration]", SwatchRegistration{}},
      {"[Paper]", SwatchPaper{Color::rgb(1, 1, 1)}},
      {"[Black]", SwatchColor{Color::cmyk(0, 0, 0, 1), ColorType::process}},
  };
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(special[i].first);
    EXPECT_EQ(list[i].name, special[i].first);
    EXPECT_EQ(list[i].value, special[i].second);
    EXPECT_TRUE(list[i].locked);
    EXPECT_TRUE(list[i].named);
    EXPECT_FALSE(list[i].hidden);
    EXPECT_TRUE(list[i].is_special());
  }
  const std::string_view process[] = {"C=100 M=0 Y=0 K=0",    "C=0 M=100 Y=0 K=0",  "C=0 M=0 Y=100 K=0",
                                      "C=15 M=100 Y=100 K=0", "C=75 M=5 Y=100 K=0", "C=100 M=90 Y=10 K=0"};
  // The process swatches fill places 4 to 9, so i - 4 runs over the six names. They carry no
  // flags, which leaves them open to editing.
  for (std::size_t i = 4; i < 10; ++i) {
    SCOPED_TRACE(list[i].name);
    EXPECT_EQ(list[i].name, process[i - 4]);
    // Must stop the test on failure: std::get on the next line throws if the value holds another
    // kind.
    ASSERT_TRUE(std::holds_alternative<SwatchColor>(list[i].value));
    EXPECT_EQ(std::get<SwatchColor>(list[i].value).color_type, ColorType::process);
    EXPECT_FALSE(list[i].locked || list[i].named || list[i].hidden || list[i].is_special());
  }
  // The name gives percentages and the value fractions: M=90 is stored as 0.9 and Y=10 as 0.1.
  EXPECT_EQ(std::get<SwatchColor>(list[9].value).color, Color::cmyk(1, 0.9f, 0.1f, 0));
}

TEST(SwatchTest, SpecialSwatchesStayLockedThroughTheStoredForm) {
  // The lock is what the swatch commands refuse renaming, editing and deleting by; a document
  // written and read back must not lose it.
  const auto list = default_swatches();
  auto back = json::read_text<std::vector<Swatch>>(json::to_text(list));
  ASSERT_TRUE(back) << back.error().message;
  EXPECT_EQ(*back, list);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_TRUE((*back)[i].locked && (*back)[i].is_special());

  // "[Black]" stays special by name even with another value; the same ink under another name is not.
  Swatch black{"[Black]", SwatchColor{Color::rgb(1, 0, 0)}};
  // The lock was not set on this swatch, so being special does not depend on the flag.
  EXPECT_TRUE(black.is_special());
  EXPECT_FALSE(Swatch::color("Ink", Color::cmyk(0, 0, 0, 1)).is_special());
  // A paper value makes a swatch special under any name, here "Mine".
  EXPECT_TRUE((Swatch{"Mine", SwatchPaper{}}).is_special());
}

TEST(SwatchTest, ResolvesTintsAndSpecialSwatches) {
  std::vector<Swatch> list = default_swatches();
  list.push_back(Swatch::color("Magenta", Color::cmyk(0, 1, 0, 0)));
  // Half and Quarter form a chain on Magenta: 0.5 × 0.5 leaves 0.25 of the ink for Quarter.
  list.push_back(tint("Half", "Magenta", 0.5f));
  list.push_back(tint("Quarter", "Half", 0.5f));
  list.push_back(Swatch::color("Red", Color::rgb(1, 0, 0)));
  list.push_back(tint("Orphan", "Gone", 0.5f));
  // Ping and Pong name each other. Resolving either must end with no colour instead of looping.
  list.push_back(tint("Ping", "Pong", 0.5f));
  list.push_back(tint("Pong", "Ping", 0.5f));
  list.push_back(tint("Strong", "Magenta", 4.0f));
  list.push_back({"Blend", SwatchGradient{Gradient::default_gradient()}});
  // A gradient without stops has no colour to give, so it resolves to nothing, unlike Blend.
  list.push_back({"Empty", SwatchGradient{Gradient{}}});
  list.push_back(Swatch::color("Red", Color::rgb(0, 0, 1)));  // a later namesake is never found
  list.push_back({"Cream", SwatchPaper{Color::cmyk(0, 0.05f, 0.2f, 0)}});
  list.push_back(tint("Cream tint", "Cream", 0.5f));

  struct Case {
    std::string_view name;
    float tint;
    // Empty when resolve() must give no colour, as for [None], an unknown name or a broken chain.
    std::optional<Color> color;
  };
  // Red at 0.25 moves the zero channels to 1 - 0.25 = 0.75, and also shows that the first Red wins
  // over the later blue one. For Strong, 4 × 0.5 = 2 is clamped to 1; clamping the 4 first would
  // give only half the ink. Lower-case "red" finds nothing because names match by case.
  const Case cases[] = {
      {"[Paper]", 0.3f, Color::rgb(1, 1, 1)},
      // Paper is never tinted, by the paint or through a tint swatch.
      {"Cream", 0.3f, Color::cmyk(0, 0.05f, 0.2f, 0)},
      {"Cream", 0.0f, Color::cmyk(0, 0.05f, 0.2f, 0)},
      {"Cream tint", 0.5f, Color::cmyk(0, 0.05f, 0.2f, 0)},
      {"[Registration]", 0.5f, Color::cmyk(0.5f, 0.5f, 0.5f, 0.5f)},
      {"[Black]", 1.0f, Color::cmyk(0, 0, 0, 1)},
      {"Quarter", 1.0f, Color::cmyk(0, 0.25f, 0, 0)},
      {"Red", 0.25f, Color::rgb(1, 0.75f, 0.75f)},
      {"Blend", 0.5f, Color::rgb(1, 1, 1)},
      {"Strong", 0.5f, Color::cmyk(0, 1, 0, 0)},  // 4 × 0.5 is clamped once, at the end
      {"Half", 0.0f, Color::cmyk(0, 0, 0, 0)},
      {"[None]", 1.0f, std::nullopt},
      {"Nowhere", 1.0f, std::nullopt},
      {"Orphan", 1.0f, std::nullopt},
      {"Ping", 1.0f, std::nullopt},
      {"Empty", 1.0f, std::nullopt},
      {"red", 1.0f, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(resolve(list, c.name, c.tint), c.color);
  }

  // Guards the dereference on the next line.
  ASSERT_NE(resolve_gradient(list, "Blend"), nullptr);
  EXPECT_EQ(*resolve_gradient(list, "Blend"), Gradient::default_gradient());
  EXPECT_EQ(resolve_gradient(list, "Red"), nullptr);
  EXPECT_EQ(resolve_gradient(list, "Nowhere"), nullptr);
}

TEST(SwatchTest, FollowsAtMostEightTintLinks) {
  // chain(n): n tint swatches T1 → T2 → … → Tn → the colour.
  const auto chain = [](int n) {
    // The base comes first and the tints point forwards in the list, so links are followed
    // whatever the order of entries.
    std::vector<Swatch> list{Swatch::color("Base", Color::gray(1))};
    for (int i = 1; i <= n; ++i)
      list.push_back(tint("T" + std::to_string(i), i == n ? "Base" : "T" + std::to_string(i + 1), 0.5f));
    return list;
  };
  // Eight halvings give 0.5^8 = 1/256, which a float holds exactly.
  EXPECT_EQ(resolve(chain(8), "T1", 1.0f), Color::gray(1.0f / 256.0f));
  // One link too many yields no colour at all, not the colour tinted part of the way.
  EXPECT_EQ(resolve(chain(9), "T1", 1.0f), std::nullopt);
}

TEST(SwatchTest, TintsTowardsWhiteOrNoInk) {
  const Color rgb = Color::rgb(0.2f, 0.4f, 1);
  const Color cmyk = Color::cmyk(0.2f, 0.4f, 0.6f, 1);
  // Amounts above 1 act as 1 and those below 0 as 0, so 1.5 leaves the colour unchanged.
  EXPECT_EQ(apply_tint(rgb, 1.5f), rgb);
  // Floats just below 1 are about 6e-8 apart, so 1 - 1e-8 rounds to exactly 1.
  EXPECT_EQ(apply_tint(cmyk, 1.0f - 1e-8f), cmyk);
  EXPECT_EQ(apply_tint(rgb, -1), Color::rgb(1, 1, 1));
  EXPECT_EQ(apply_tint(cmyk, -1), Color::cmyk(0, 0, 0, 0));
  // Gray counts ink, as CMYK does: it goes down to 0, and 0.8 × 0.5 gives 0.4. RGB goes up towards
  // 1 instead.
  EXPECT_EQ(apply_tint(Color::gray(0.8f), -1), Color::gray(0));
  EXPECT_EQ(apply_tint(Color::gray(0.8f), 0.5f), Color::gray(0.4f));
  EXPECT_EQ(apply_tint(Color::rgb(0, 0, 0), 0.5f), Color::rgb(0.5f, 0.5f, 0.5f));
  EXPECT_EQ(apply_tint(Color::cmyk(1, 1, 1, 1), 0.25f), Color::cmyk(0.25f, 0.25f, 0.25f, 0.25f));
}

TEST(SwatchTest, NamesCmykValuesInWholePercent) {
  // 12.5 percent rounds up to 13.
  EXPECT_EQ(cmyk_name(0.125f, 0, 1, 0.5f), "C=13 M=0 Y=100 K=50");
  // Values are rounded but not clamped: 1.5 becomes 150 and -0.6 percent becomes -1. A value of
  // -0.4 percent must print as 0, without a minus sign.
  EXPECT_EQ(cmyk_name(-0.004f, 0.994f, 1.5f, -0.006f), "C=0 M=99 Y=150 K=-1");
}

TEST(SwatchTest, StoredFormWritesHiddenOnlyWhenSet) {
  Swatch spot{"Sky", SwatchColor{Color::rgb(0, 0.5f, 1), ColorType::spot}, false, true, false};
  // Compared as exact text, so key order and the ".0" on whole numbers are part of the format.
  EXPECT_EQ(json::to_text(spot, json::Style::compact),
            R"({"name":"Sky","value":{"kind":"color","color":{"model":"rgb","r":0.0,"g":0.5,"b":1.0},)"
            R"("color_type":"spot"},"locked":false,"named":true})");
  // The float 0.4 must be written as 0.4, not with the extra digits it would show as a double.
  Swatch tinted = tint("Sky 40", "Sky", 0.4f);
  tinted.hidden = true;
  EXPECT_EQ(
      json::to_text(tinted, json::Style::compact),
      R"({"name":"Sky 40","value":{"kind":"tint","base":"Sky","tint":0.4},"locked":false,"named":false,)"
      R"("hidden":true})");
  // Covers four kinds of value, with hidden both set and unset, so a flag left out of the text
  // must read back as false.
  const Swatch all[] = {spot,
                        tinted,
                        {"G", SwatchGradient{Gradient::default_gradient()}, false, true, true},
                        {"P", SwatchPaper{Color::cmyk(0, 0, 0.05f, 0)}, true, true, false}};
  for (const auto& s : all) {
    SCOPED_TRACE(s.name);
    auto back = json::read_text<Swatch>(json::to_text(s));
    ASSERT_TRUE(back) << back.error().message;
    EXPECT_EQ(*back, s);
  }
}

TEST(SwatchTest, ReadsStoredSwatchesByTheirRules) {
  // Missing flags read as false, unknown keys are skipped, and the value may come before the name.
  auto bare = json::read_text<Swatch>(R"({"value": {"kind": "none"}, "name": "x", "extra": 1})");
  ASSERT_TRUE(bare) << bare.error().message;
  EXPECT_EQ(*bare, (Swatch{"x", SwatchNone{}, false, false, false}));
  // The colour type may also be an object with a null member, and "kind" may come last, so reading
  // cannot rely on seeing it first.
  auto unit_type = json::read_text<Swatch>(
      R"({"name": "s", "value": {"color_type": {"spot": null}, "color": {"model": "gray", "k": 1}, "kind": "color"}})");
  ASSERT_TRUE(unit_type) << unit_type.error().message;
  EXPECT_EQ(std::get<SwatchColor>(unit_type->value).color_type, ColorType::spot);

  // Unlike the flags, a kind's own fields are required. Names of kinds and colour types match by
  // case, a repeated key is an error even though an unknown one is not, and 1 does not stand for
  // true.
  const test_support::ReadError errors[] = {
      {R"({"name": "x"})", "missing field `value`"},
      {R"({"value": {"kind": "none"}})", "missing field `name`"},
      {R"({"name": "x", "value": {"kind": "color", "color": {"model": "gray", "k": 1}}})",
       "missing field `color_type`"},
      {R"({"name": "x", "value": {"kind": "paper"}})", "missing field `color`"},
      {R"({"name": "x", "value": {"kind": "tint", "base": "y"}})", "missing field `tint`"},
      {R"({"name": "x", "value": {"kind": "gradient"}})", "missing field `gradient`"},
      {R"({"name": "x", "value": {"tint": 1}})", "missing field `kind`"},
      {R"({"name": "x", "value": {"kind": "Tint", "base": "y", "tint": 1}})",
       "unknown variant `Tint`, expected one of `none`, `paper`, `registration`, `color`, `tint`, "
       "`gradient`"},
      {R"({"name": "x", "value": {"kind": "color", "color": {"model": "gray", "k": 1}, "color_type": "Spot"}})",
       "unknown variant `Spot`, expected `process` or `spot`"},
      {R"({"name": "x", "name": "y", "value": {"kind": "none"}})", "duplicate field `name`"},
      {R"({"name": "x", "value": {"kind": "tint", "base": "y", "base": "z", "tint": 1}})",
       "duplicate field `base`"},
      {R"({"name": "x", "value": {"kind": "none"}, "locked": 1})",
       "invalid type: integer `1`, expected a boolean"},
  };
  test_support::expect_read_errors<Swatch>(errors);
}

}  // namespace
}  // namespace vt::color
