/*
 * Exercises gradients through their public operations: the default value, reversal, sorting and
 * the JSON form. The reversal and sorting cases build a stop list, change it in place and compare
 * it by position, so the order of stops is part of what they check. The JSON cases write a
 * gradient, compare the exact text, read it back, and then feed in texts that must be refused with
 * a given message.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "base/json.h"
#include "color/gradient.h"
#include "color/tests/read_errors.h"

namespace vt::color {
namespace {

namespace json = base::json;

GradientStop stop(float offset, float midpoint, Color color = Color::gray(0)) {
  GradientStop s = GradientStop::make(offset, color);
  s.midpoint = midpoint;
  return s;
}

TEST(GradientTest, DefaultRunsWhiteToBlack) {
  const Gradient g = Gradient::default_gradient();
  EXPECT_EQ(g.kind, GradientKind::linear);
  ASSERT_EQ(g.stops.size(), 2u);
  EXPECT_EQ(g.stops[0], (GradientStop{0.0f, Color::rgb(1, 1, 1), 1.0f, 0.5f, std::nullopt}));
  EXPECT_EQ(g.stops[1], (GradientStop{1.0f, Color::rgb(0, 0, 0), 1.0f, 0.5f, std::nullopt}));
}

// A midpoint describes the span that follows its stop, so reversal hands it to the stop that now
// opens that span, as one minus its value. Here 0.6 on the second span becomes 0.4 on the first
// stop, and 0.3 becomes 0.7 on the second. The new last stop opens no span and takes 0.5.
TEST(GradientTest, ReverseMirrorsOffsetsAndMidpoints) {
  Gradient g{GradientKind::radial,
             {stop(0, 0.3f, Color::gray(0.1f)), stop(0.2f, 0.6f, Color::gray(0.2f)),
              stop(1, 0.5f, Color::gray(0.3f))}};
  g.stops[1].swatch = "Sky";
  const Gradient original = g;
  g.reverse();
  ASSERT_EQ(g.stops.size(), 3u);
  const float offsets[] = {0.0f, 0.8f, 1.0f};
  const float midpoints[] = {0.4f, 0.7f, 0.5f};
  const float greys[] = {0.3f, 0.2f, 0.1f};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FLOAT_EQ(g.stops[i].offset, offsets[i]);
    EXPECT_FLOAT_EQ(g.stops[i].midpoint, midpoints[i]);
    EXPECT_EQ(g.stops[i].color, Color::gray(greys[i]));
  }
  EXPECT_EQ(g.stops[1].swatch, "Sky");
  // Reversing twice restores this list because its last midpoint was already 0.5. Computing 1 - (1
  // - x) can round, hence the tolerance.
  g.reverse();
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(g.stops[i].offset, original.stops[i].offset, 1e-6f);
    EXPECT_NEAR(g.stops[i].midpoint, original.stops[i].midpoint, 1e-6f);
    EXPECT_EQ(g.stops[i].color, original.stops[i].color);
  }

  // A lone stop has no span, so its midpoint of 0.2 resets to 0.5 while its offset still mirrors
  // from 0.25 to 0.75.
  Gradient one{GradientKind::linear, {stop(0.25f, 0.2f)}};
  one.reverse();
  EXPECT_FLOAT_EQ(one.stops[0].offset, 0.75f);
  EXPECT_FLOAT_EQ(one.stops[0].midpoint, 0.5f);
  Gradient none;
  none.reverse();
  EXPECT_TRUE(none.stops.empty());
}

TEST(GradientTest, SortIsStableInTotalOrder) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The midpoints are distinct and serve as tags that show where each stop went. Both NaN offsets
  // go last in input order, whatever their sign.
  Gradient g{
      GradientKind::linear,
      {stop(0.5f, 0.1f, Color::gray(1)), stop(nan, 0.5f), stop(0, 0.2f), stop(0.5f, 0.3f, Color::gray(2)),
       stop(0.0f, 0.4f), stop(-0.0f, 0.6f), stop(-1, 0.7f), stop(-nan, 0.8f)}};
  g.sort();
  // Midpoints travel with their stops; -0 sorts before +0 although they compare equal.
  const float midpoints[] = {0.7f, 0.6f, 0.2f, 0.4f, 0.1f, 0.3f, 0.5f, 0.8f};
  for (std::size_t i = 0; i < g.stops.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(g.stops[i].midpoint, midpoints[i]);
  }
  EXPECT_EQ(g.stops[4].color, Color::gray(1));
  EXPECT_EQ(g.stops[5].color, Color::gray(2));
}

TEST(GradientTest, StoredFormRoundTripsAndFillsDefaults) {
  Gradient g{GradientKind::freeform, {stop(0, 0.25f, Color::cmyk(1, 0, 0, 0)), stop(1, 0.5f)}};
  g.stops[0].opacity = 0.5f;
  g.stops[1].swatch = "[Black]";
  // A missing swatch is left out of the text, while opacity is written even at 1.0.
  const std::string text = json::to_text(g, json::Style::compact);
  EXPECT_EQ(
      text,
      R"({"kind":"Freeform","stops":[{"offset":0.0,"color":{"model":"cmyk","c":1.0,"m":0.0,"y":0.0,"k":0.0},)"
      R"("opacity":0.5,"midpoint":0.25},{"offset":1.0,"color":{"model":"gray","k":0.0},"opacity":1.0,)"
      R"("midpoint":0.5,"swatch":"[Black]"}]})");
  auto back = json::read_text<Gradient>(text);
  ASSERT_TRUE(back) << back.error().message;
  EXPECT_EQ(*back, g);

  auto minimal = json::read_text<GradientStop>(R"({"color": {"model": "gray", "k": 1}, "offset": 0.5})");
  ASSERT_TRUE(minimal) << minimal.error().message;
  EXPECT_EQ(*minimal, GradientStop::make(0.5f, Color::gray(1)));
}

TEST(GradientTest, RefusesIncompleteStoredGradients) {
  // Unlike opacity and midpoint, these fields have no default, and a repeated key is an error
  // rather than an overwrite.
  const test_support::ReadError cases[] = {
      {R"({"stops": []})", "missing field `kind`"},
      {R"({"kind": "Linear"})", "missing field `stops`"},
      {R"({"kind": "Linear", "stops": [{"offset": 0}]})", "missing field `color`"},
      {R"({"kind": "Linear", "stops": [{"color": {"model": "gray", "k": 1}}]})", "missing field `offset`"},
      {R"({"kind": "Linear", "kind": "Radial", "stops": []})", "duplicate field `kind`"},
      {R"({"kind": "Linear", "stops": [{"offset": 0, "offset": 1, "color": {"model": "gray", "k": 1}}]})",
       "duplicate field `offset`"},
  };
  test_support::expect_read_errors<Gradient>(cases);
}

}  // namespace
}  // namespace vt::color
