/*
 * Checks how a rectangle is cut into two panes with a handle between them, how a drag turns one
 * size setting into the next, and how sizes and axes go to JSON and back. split_rect gives a
 * layout or nothing; that layout's resized() takes the old size, a distance and a minimum, and
 * gives a size or nothing. Bad numbers must end in an empty result, not in a clamped one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/json.h"
#include "ui/layout/geometry.h"

namespace vt::ui::layout {
namespace {

constexpr float k_nan = std::numeric_limits<float>::quiet_NaN();
constexpr float k_inf = std::numeric_limits<float>::infinity();
// 300 wide, 100 tall and away from the origin, so a result that forgot to add the rectangle's own
// corner would show.
const Rect k_wide{{10, 20}, {310, 120}};

TEST(SplitRect, KeepsBothPanesAtTheMinimumWhileThereIsRoom) {
  // The handle's 4 comes off first: 300 − 4 = 296 to share, half is 148, so the first pane ends at
  // 10 + 148 = 158 and the second starts at 162.
  const auto half = split_rect(k_wide, SplitAxis::horizontal, SplitSize::ratio(0.5f), 4, 50);
  ASSERT_TRUE(half);
  EXPECT_FLOAT_EQ(half->available, 296.0f);
  EXPECT_FLOAT_EQ(half->first_size, 148.0f);
  EXPECT_EQ(half->first, (Rect{{10, 20}, {158, 120}}));
  EXPECT_EQ(half->handle, (Rect{{158, 20}, {162, 120}}));
  EXPECT_EQ(half->second, (Rect{{162, 20}, {310, 120}}));

  struct Case {
    SplitSize size;
    float min;
    float first;
  };
  // The first pane is held between min and 296 − min: fixed_second(400) asks for 296 − 400 = −104
  // and gets 50. With min 147 the two minimums take 294 and still fit, so ratio 1 gives 296 − 147
  // = 149; 200 twice does not fit, and the ratio stops mattering.
  const Case cases[] = {
      {SplitSize::fixed_second(400), 50, 50},  // not −104
      {SplitSize::fixed_second(100), 50, 196},
      {SplitSize::fixed_first(280), 50, 246},  // the second pane keeps its 50
      {SplitSize::fixed_first(10), 50, 50},
      {SplitSize::ratio(0.5f), 200, 148},  // no room for two minimums: half each
      {SplitSize::ratio(0.0f), 200, 148},
      {SplitSize::ratio(1.0f), 147, 149},
      {SplitSize::ratio(-3.0f), 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << int(c.size.kind) << " " << c.size.value << " min " << c.min);
    const auto l = split_rect(k_wide, SplitAxis::horizontal, c.size, 4, c.min);
    ASSERT_TRUE(l);
    EXPECT_FLOAT_EQ(l->first_size, c.first);
    EXPECT_FLOAT_EQ(l->first.width() + l->handle.width() + l->second.width(), 300.0f);
  }

  const auto tall = split_rect({{0, 0}, {80, 300}}, SplitAxis::vertical, SplitSize::fixed_first(100), 6, 20);
  ASSERT_TRUE(tall);
  EXPECT_EQ(tall->first, (Rect{{0, 0}, {80, 100}}));
  EXPECT_EQ(tall->handle, (Rect{{0, 100}, {80, 106}}));
  EXPECT_EQ(tall->second, (Rect{{0, 106}, {80, 300}}));
}

TEST(SplitRect, CutsAThickHandleAndRefusesInvalidInput) {
  // A handle of 8 in a width of 3 is cut to 3, which leaves nothing to share, so the minimum of 1
  // gives way to panes of no width.
  const auto cut = split_rect({{0, 0}, {3, 10}}, SplitAxis::horizontal, SplitSize::ratio(0.5f), 8, 1);
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->available, 0.0f);
  EXPECT_EQ(cut->first.width(), 0.0f);
  EXPECT_EQ(cut->handle, (Rect{{0, 0}, {3, 10}}));
  EXPECT_EQ(cut->second.width(), 0.0f);
  EXPECT_TRUE(split_rect({{5, 5}, {5, 5}}, SplitAxis::vertical, SplitSize::ratio(0.5f), 0, 0)) << "empty is valid";

  struct Case {
    Rect rect;
    SplitSize size;
    float handle, min;
  };
  // Each row spoils one input and keeps the others valid. In the overflow row both edges are
  // finite, but 3e38 − (−3e38) is past the largest float, so a test of the edges alone would let
  // it through.
  const Case refused[] = {
      {{{10, 0}, {0, 10}}, SplitSize::ratio(0.5f), 4, 0},  // inverted
      {{{0, 10}, {10, 0}}, SplitSize::ratio(0.5f), 4, 0},
      {{{0, 0}, {k_inf, 10}}, SplitSize::ratio(0.5f), 4, 0},
      {{{k_nan, 0}, {10, 10}}, SplitSize::ratio(0.5f), 4, 0},
      {{{-3e38f, 0}, {3e38f, 10}}, SplitSize::ratio(0.5f), 4, 0},  // the width overflows
      {k_wide, SplitSize::ratio(0.5f), -1, 0},
      {k_wide, SplitSize::ratio(0.5f), k_inf, 0},
      {k_wide, SplitSize::ratio(k_nan), 4, 0},
      {k_wide, SplitSize::fixed_first(k_inf), 4, 0},
      {k_wide, SplitSize::ratio(0.5f), 4, k_nan},
      {k_wide, SplitSize::ratio(0.5f), 4, -1},
  };
  for (const Case& c : refused) EXPECT_FALSE(split_rect(c.rect, SplitAxis::horizontal, c.size, c.handle, c.min));
}

TEST(SplitLayout, ADragKeepsTheKindOfSize) {
  const auto l = split_rect(k_wide, SplitAxis::horizontal, SplitSize::ratio(0.5f), 4, 50);
  ASSERT_TRUE(l);
  // Dragging by 30 takes the first pane from 148 to 178. The size passed in decides the form of
  // the answer: 178 / 296 as a ratio, 296 − 178 = 118 for the second pane, 178 for the first.
  const auto ratio = l->resized(SplitSize::ratio(0.5f), 30, 50);
  ASSERT_TRUE(ratio);
  EXPECT_EQ(ratio->kind, SplitSize::Kind::ratio);
  EXPECT_NEAR(ratio->value, 178.0 / 296.0, 1e-6);
  EXPECT_NEAR(ratio->value, 0.6014, 1e-4);
  EXPECT_EQ(l->resized(SplitSize::fixed_second(148), 30, 50), SplitSize::fixed_second(118));
  EXPECT_EQ(l->resized(SplitSize::fixed_first(148), 30, 50), SplitSize::fixed_first(178));
  // Kept within the limits at both ends.
  EXPECT_EQ(l->resized(SplitSize::fixed_first(148), 1000, 50), SplitSize::fixed_first(246));
  EXPECT_EQ(l->resized(SplitSize::fixed_first(148), -1000, 50), SplitSize::fixed_first(50));

  EXPECT_FALSE(l->resized(SplitSize::ratio(k_nan), 30, 50));
  EXPECT_FALSE(l->resized(SplitSize::ratio(0.5f), k_inf, 50));
  EXPECT_FALSE(l->resized(SplitSize::ratio(0.5f), 30, -1));
  EXPECT_FALSE(l->resized(SplitSize::ratio(0.5f), 30, k_nan));
  SplitLayout none = *l;
  none.available = 0;
  EXPECT_FALSE(none.resized(SplitSize::ratio(0.5f), 30, 0)) << "no space: a ratio would divide by zero";
}

TEST(SplitStoredForms, ReadBackAndRefuseWhatCarriesNoNumber) {
  namespace json = base::json;
  EXPECT_EQ(json::to_text(SplitSize::ratio(0.25f), json::Style::compact), R"({"Ratio":0.25})");
  EXPECT_EQ(json::to_text(SplitSize::fixed_first(240), json::Style::compact), R"({"FixedFirst":240.0})");
  // JSON has no infinity, so it is written as null, which the error table below shows is refused
  // on reading.
  EXPECT_EQ(json::to_text(SplitSize::fixed_second(k_inf), json::Style::compact), R"({"FixedSecond":null})");
  EXPECT_EQ(json::to_text(SplitAxis::vertical, json::Style::compact), R"("Vertical")");

  // These values are exact in binary floating point, so a round trip through decimal text can be
  // compared with ==.
  for (const SplitSize s : {SplitSize::ratio(0.25f), SplitSize::fixed_first(240), SplitSize::fixed_second(320.5f)})
    EXPECT_EQ(json::read_text<SplitSize>(json::to_text(s)), s);
  EXPECT_EQ(json::read_text<SplitAxis>(R"("Vertical")"), SplitAxis::vertical);
  EXPECT_EQ(json::read_text<SplitAxis>(R"({"Horizontal": null})"), SplitAxis::horizontal);

  struct Case {
    const char* text;
    const char* error;
  };
  const Case size_errors[] = {
      {R"("Ratio")", "invalid type: string \"Ratio\", expected a map with a single key"},
      {R"({"FixedSecond": null})", "invalid type: null, expected f32"},
      {R"({"Share": 0.5})", "unknown variant `Share`, expected one of `Ratio`, `FixedFirst`, `FixedSecond`"},
      {R"(5)", "invalid type: integer `5`, expected string or map"},
      {R"({"Ratio": 0.5, "FixedFirst": 3})", "invalid value: map, expected map with a single key"},
  };
  for (const Case& c : size_errors) {
    SCOPED_TRACE(c.text);
    const auto r = json::read_text<SplitSize>(c.text);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, c.error);
  }
  const auto axis = json::read_text<SplitAxis>(R"("Diagonal")");
  ASSERT_FALSE(axis);
  EXPECT_EQ(axis.error().message, "unknown variant `Diagonal`, expected `Horizontal` or `Vertical`");
  const auto number = json::read_text<SplitAxis>("1");
  ASSERT_FALSE(number);
  EXPECT_EQ(number.error().message, "invalid type: integer `1`, expected string or map");
}

}  // namespace
}  // namespace vt::ui::layout
