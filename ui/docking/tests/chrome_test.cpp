// The window chrome's geometry: clamping into bounds, anchored resizes from each edge and corner
// within the sizes and the bounds, and the desktop window under a point.

#include "ui/docking/chrome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vt::ui::docking {
namespace {

// The result keeps the input's size where it can: a side below 1 point grows to 1, a side longer
// than the bounds shrinks to them, and the whole box is then shifted inside instead of being cut.
// A box from 95 to 115 in bounds of 100 moves back by 15 to 80 to 100. Bounds with a NaN corner
// leave the input as it is.
TEST(ChromeClamp, MovesAndShrinksIntoTheBoundsKeepingOnePoint) {
  const Rect b{{0, 0}, {100, 100}};
  struct Case {
    const char* name;
    Rect in, bounds, out;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const Case& c : std::vector<Case>{
           {"past the top-left", {{-10, -10}, {0.5f, 0.5f}}, b, {{0, 0}, {10.5f, 10.5f}}},
           {"thinner than a point", {{50, 50}, {50.2f, 50}}, b, {{50, 50}, {51, 51}}},
           {"wider than the bounds", {{-50, 0}, {250, 50}}, b, {{0, 0}, {100, 50}}},
           {"past the bottom-right", {{95, 95}, {115, 115}}, b, {{80, 80}, {100, 100}}},
           {"unusable bounds: unchanged", {{95, 95}, {115, 115}}, {{0, 0}, {nan, 10}}, {{95, 95}, {115, 115}}},
       }) {
    const Rect r = chrome::clamp(c.in, c.bounds);
    EXPECT_EQ(r, c.out) << c.name;
  }
}

// In dx and dy, -1 grabs the left or top edge, 1 the right or bottom, and 0 leaves that axis
// alone. The edge moves by the pointer's travel since the grab: from 105 to 125 is 20, so an edge
// at 110 lands on 130. A limit stops the moving edge while the opposite one stays, so at the
// minimum the left edge ends at 110 - 40 = 70 and the top at 110 - 38 = 72.
TEST(AnchoredResize, MovesOnlyTheGrabbedEdgesWithinTheSizesAndBounds) {
  const Rect start{{10, 10}, {110, 110}};
  const Rect bounds{{0, 0}, {200, 200}};
  const Extent min{40, 38}, max{150, 150};
  struct Case {
    const char* name;
    int dx, dy;
    Vec2 grab, to;
    std::optional<Rect> out;
  };
  for (const Case& c : std::vector<Case>{
           {"bottom-right follows", 1, 1, {110, 110}, {130, 140}, Rect{{10, 10}, {130, 140}}},
           {"the grab's offset is kept", 1, 1, {105, 105}, {125, 125}, Rect{{10, 10}, {130, 130}}},
           {"left stops at the bounds", -1, 0, {10, 50}, {-20, 50}, Rect{{0, 10}, {110, 110}}},
           {"top-left stops at the minimum 40 x 38", -1, -1, {10, 10}, {100, 100}, Rect{{70, 72}, {110, 110}}},
           {"right stops at the maximum", 1, 0, {110, 50}, {300, 50}, Rect{{10, 10}, {160, 110}}},
           {"bottom alone", 0, 1, {50, 110}, {80, 150}, Rect{{10, 10}, {110, 150}}},
           {"top-right", 1, -1, {110, 10}, {120, 0}, Rect{{10, 0}, {120, 110}}},
       }) {
    SCOPED_TRACE(c.name);
    const auto a = resize::AnchoredResize::make(start, c.grab, c.dx, c.dy);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->rect(c.to, bounds, min, max), c.out);
  }
  // The effective minimum is capped by the maximum: a maximum below it gives nothing.
  const auto a = *resize::AnchoredResize::make(start, {110, 110}, 1, 1);
  // The width alone rules this out: 39 is under the minimum of 40, while 150 is enough for the
  // height.
  EXPECT_FALSE(a.rect({0, 0}, bounds, min, {39, 150}));
  EXPECT_TRUE(a.rect({0, 0}, bounds, min, {40, 38}));
  // With both limits equal one size is left, whatever the pointer asks for: 10 + 40 = 50 and 10 +
  // 38 = 48.
  EXPECT_EQ(*a.rect({0, 0}, bounds, min, {40, 38}), (Rect{{10, 10}, {50, 48}}));
  EXPECT_FALSE(a.rect({0, 0}, {{20, 20}, {200, 200}}, min, max)) << "a start outside the bounds";
  EXPECT_FALSE(resize::AnchoredResize::make(start, {0, 0}, 0, 0)) << "no direction";
  EXPECT_FALSE(resize::AnchoredResize::make(start, {0, 0}, 2, 0));
  EXPECT_FALSE(resize::AnchoredResize::make({{0, 0}, {0, 10}}, {0, 0}, 1, 0)) << "no width";
}

// The list runs from front to back, and above counts its first entries that lie over the main
// window. Those are searched first, then the main window, then the rest. At (60, 60) only b and
// the main window match: with above 1 the main window wins, with 2 it is b, hit at (60 - 20, 60 -
// 20) in its own coordinates.
TEST(WindowAt, SearchesTheWindowsAboveTheMainOneFirstAndSkipsOne) {
  const std::vector<std::pair<PanelId, Rect>> windows = {{"a", {{0, 0}, {50, 50}}}, {"b", {{20, 20}, {80, 80}}}};
  const Rect main{{0, 0}, {100, 100}};
  using desktop::Nowhere;
  using desktop::OnMain;
  using desktop::OnPanel;
  struct Case {
    const char* name;
    std::size_t above;
    std::optional<Rect> main;
    std::optional<PanelId> skip;
    Vec2 p;
    desktop::WindowHit out;
  };
  for (const Case& c : std::vector<Case>{
           {"above the main window", 1, main, std::nullopt, {30, 30}, OnPanel{"a", {30, 30}}},
           {"below it: the main window wins", 1, main, std::nullopt, {60, 60}, OnMain{{60, 60}}},
           {"both above", 2, main, std::nullopt, {60, 60}, OnPanel{"b", {40, 40}}},
           {"more above than there are", 9, main, std::nullopt, {60, 60}, OnPanel{"b", {40, 40}}},
           {"the skipped window is passed over", 2, main, PanelId("a"), {30, 30}, OnPanel{"b", {10, 10}}},
           {"no main window", 1, std::nullopt, std::nullopt, {60, 60}, OnPanel{"b", {40, 40}}},
           {"outside everything", 1, main, std::nullopt, {200, 200}, Nowhere{}},
           {"not finite", 1, main, std::nullopt, {std::nanf(""), 0}, Nowhere{}},
       }) {
    EXPECT_EQ(desktop::window_at(windows, c.above, c.main, c.skip, c.p), c.out) << c.name;
  }
}

}  // namespace
}  // namespace vt::ui::docking
