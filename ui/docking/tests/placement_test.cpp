// Floating window placement: the worked examples as one table, the bounds and the reachability
// thresholds on both sides, and properties over random rectangles and monitors.

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "ui/docking/placement.h"

namespace vt::ui::docking::placement {
namespace {

constexpr float k_nan = std::numeric_limits<float>::quiet_NaN();
constexpr float k_inf = std::numeric_limits<float>::infinity();

Monitor mon(std::optional<std::string> name, float x, float y, float w, float h) {
  return Monitor{std::move(name), Bounds{x, y, w, h}, 1.0f};
}

std::string text(Bounds b) {
  return "(" + std::to_string(b.x) + ", " + std::to_string(b.y) + ", " + std::to_string(b.width) + ", " +
         std::to_string(b.height) + ")";
}

TEST(Placement, TheWorkedExamples) {
  const Monitor left = mon("A", 0, 0, 1920, 1080), right = mon("B", 1920, 0, 1920, 1080);
  struct Case {
    const char* name;
    Bounds (*run)();
    Bounds want;
  };
  static const Monitor s_left = left, s_right = right;
  const std::vector<Case> cases = {
      {"damaged values sanitise", [] { return sanitized({k_nan, 50, -5, 1e9f}); }, {0, 50, 160, 16384}},
      {"9 points of title band and 40 of width stay",
       [] {
         const Monitor m[] = {s_left};
         return kept_reachable({1880, 1071, 400, 300}, m);
       },
       {1880, 1071, 400, 300}},
      {"8.9 points of title band move onto the nearest monitor",
       [] {
         const Monitor m[] = {s_left};
         return kept_reachable({1880, 1071.1f, 400, 300}, m);
       },
       {1520, 780, 400, 300}},
      {"a monitor with the same name elsewhere keeps the offset, halved with its size",
       [] {
         const Monitor now[] = {mon("A", 3000, 100, 960, 540)};
         return restore({200, 100, 400, 300}, s_left, now, std::nullopt, std::nullopt);
       },
       {3100, 150, 400, 300}},
      {"a monitor that is gone: the same offset on the main window's monitor",
       [] {
         const Monitor now[] = {s_left, s_right};
         return restore({4000, 100, 400, 300}, mon("C", 3840, 0, 1920, 1080), now, Corners{2000, 100, 3000, 900},
                        std::nullopt);
       },
       {2080, 100, 400, 300}},
      {"no monitors: the grid cell holding the main window's centre",
       [] {
         return restore({-3000, 200, 400, 300}, std::nullopt, {}, Corners{2000, 100, 3000, 700}, Extent{1920, 1080});
       },
       {1920, 200, 400, 300}},
      {"larger than its monitor: shrunk to it, at its corner",
       [] {
         const Monitor now[] = {mon("S", 100, 50, 800, 600)};
         return restore({-5000, -5000, 2000, 1500}, std::nullopt, now, std::nullopt, std::nullopt);
       },
       {100, 50, 800, 600}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.run(), c.want) << text(c.run());
  }
  // Two monitors touching at x = 1920: the shared edge belongs to the first listed.
  const Monitor both[] = {left, right};
  EXPECT_EQ(monitor_of(both, {1720, 100, 400, 300})->name, "A");
  const Monitor swapped[] = {right, left};
  EXPECT_EQ(monitor_of(swapped, {1720, 100, 400, 300})->name, "B");
}

TEST(Placement, EachBoundOnBothSides) {
  struct Case {
    Bounds in, want;
  };
  const std::vector<Case> cases = {
      {{k_inf, -k_inf, k_nan, k_nan}, {0, 0, 420, 320}},
      {{-100'000, 100'000, 160, 100}, {-100'000, 100'000, 160, 100}},
      {{-100'001, 100'001, 159, 99}, {-100'000, 100'000, 160, 100}},
      {{0, 0, 16'384, 16'384}, {0, 0, 16'384, 16'384}},
      {{0, 0, 16'385, 16'385}, {0, 0, 16'384, 16'384}},
  };
  for (const Case& c : cases) EXPECT_EQ(sanitized(c.in), c.want) << text(c.in);

  // The monitor range: 100,000 is valid, just beyond it is not; empty sizes are not.
  EXPECT_TRUE(valid(mon({}, -100'000, 0, 100'000, 1)));
  EXPECT_FALSE(valid(mon({}, -100'010, 0, 100, 100)));
  EXPECT_FALSE(valid(mon({}, 0, 0, 100'010, 100)));
  EXPECT_FALSE(valid(mon({}, 0, 0, 0, 100)));
  EXPECT_FALSE(valid(mon({}, 0, k_nan, 100, 100)));

  // Reachable width: 40 points of a wide window, or all of a narrower one.
  const Monitor m[] = {mon({}, 0, 0, 1000, 1000)};
  EXPECT_TRUE(reachable({960, 10, 400, 300}, m));
  EXPECT_FALSE(reachable({960.5f, 10, 400, 300}, m));
  EXPECT_FALSE(reachable({0, 10, 400, 300}, std::span<const Monitor>{}));
  const Monitor narrow[] = {mon({}, 0, 0, 30, 1000)};
  EXPECT_TRUE(reachable({0, 10, 30, 300}, narrow));
  // Title band: 9 of the top 18 points, above the monitor as well as below it.
  EXPECT_TRUE(reachable({0, -9, 400, 300}, m));
  EXPECT_FALSE(reachable({0, -9.5f, 400, 300}, m));
  EXPECT_TRUE(reachable({0, 991, 400, 300}, m));
  EXPECT_FALSE(reachable({0, 991.5f, 400, 300}, m));
  // Invalid monitors are absent.
  const Monitor bad[] = {mon({}, k_nan, 0, 1000, 1000)};
  EXPECT_FALSE(monitor_of(bad, {0, 0, 10, 10}));
  EXPECT_EQ(kept_reachable({-5000, 0, 400, 300}, bad), (Bounds{-5000, 0, 400, 300}));
}

TEST(Placement, StoredMonitorCases) {
  const Monitor a = mon("A", 0, 0, 1920, 1080), b = mon("B", 1920, 0, 1920, 1080);
  const Monitor now[] = {a, b};
  // Still where it was: a reachable window stays, an unreachable one is pulled onto it.
  EXPECT_EQ(restore({2000, 100, 400, 300}, b, now, std::nullopt, std::nullopt), (Bounds{2000, 100, 400, 300}));
  EXPECT_EQ(restore({5000, 100, 400, 300}, b, now, std::nullopt, std::nullopt), (Bounds{3440, 100, 400, 300}));
  // Found by its rectangle when the name is not known any more.
  const Monitor renamed = mon(std::nullopt, 1920, 0, 1920, 1080);
  const Monitor seen[] = {a, mon("X", 1920, 0, 1920, 1080)};
  EXPECT_EQ(restore({5000, 100, 400, 300}, renamed, seen, std::nullopt, std::nullopt), (Bounds{3440, 100, 400, 300}));
  // Gone, without a main window: the first valid monitor, at the old offset.
  EXPECT_EQ(restore({2020, 40, 400, 300}, mon("Z", 1920, 0, 100, 100), now, std::nullopt, std::nullopt),
            (Bounds{100, 40, 400, 300}));
  // A stored monitor rectangle that is not valid: no offset, no scale.
  EXPECT_EQ(restore({2020, 40, 400, 300}, mon("Z", k_nan, 0, 100, 100), now, std::nullopt, std::nullopt),
            (Bounds{0, 0, 400, 300}));
  // Without a stored monitor a reachable window stays even on another monitor than the main one.
  EXPECT_EQ(restore({2000, 100, 400, 300}, std::nullopt, now, Corners{0, 0, 800, 600}, std::nullopt),
            (Bounds{2000, 100, 400, 300}));
  // No monitors and an unusable main monitor size or main window: only sanitised.
  EXPECT_EQ(restore({-3000, 200, 400, 300}, std::nullopt, {}, Corners{0, 0, 10, 10}, Extent{0.5f, 1080}),
            (Bounds{-3000, 200, 400, 300}));
  EXPECT_EQ(restore({-3000, 200, 400, 300}, std::nullopt, {}, Corners{k_nan, 0, 10, 10}, Extent{1920, 1080}),
            (Bounds{-3000, 200, 400, 300}));
}

template <class T>
std::optional<T> maybe(rc::Gen<T> gen) {
  if (*rc::gen::arbitrary<bool>()) return *gen;
  return std::nullopt;
}

bool is_sanitized(Bounds b) { return sanitized(b) == b; }

rc::Gen<float> coordinate() {
  return rc::gen::oneOf(rc::gen::map(rc::gen::inRange(-300'000, 300'000), [](int v) { return float(v); }),
                        rc::gen::element(k_nan, k_inf, -k_inf, 1e30f, -1e30f, 0.0f, -1.0f));
}

/// Sizes of real monitors (no valid one narrower than 40 or lower than 18 points: on those no
/// window can keep 40 points of width or 9 of its title band), or damaged ones.
rc::Gen<float> extent() {
  return rc::gen::oneOf(rc::gen::map(rc::gen::inRange(40, 150'000), [](int v) { return float(v); }),
                        rc::gen::element(k_nan, k_inf, 0.0f, -5.0f, 1e30f));
}

rc::Gen<Monitor> monitor() {
  return rc::gen::apply(
      [](float x, float y, float w, float h, bool named) {
        return Monitor{named ? std::optional<std::string>("M") : std::nullopt, Bounds{x, y, w, h}, 1.0f};
      },
      coordinate(), coordinate(), extent(), extent(), rc::gen::arbitrary<bool>());
}

rc::Gen<Bounds> rect() {
  return rc::gen::apply([](float x, float y, float w, float h) { return Bounds{x, y, w, h}; }, coordinate(),
                        coordinate(), coordinate(), coordinate());
}

RC_GTEST_PROP(Placement, AlwaysSanitisedAndReachableWhenAMonitorIsValid, ()) {
  const Bounds r = *rect();
  const auto monitors = *rc::gen::container<std::vector<Monitor>>(*rc::gen::inRange(0, 4), monitor());
  const bool any = std::any_of(monitors.begin(), monitors.end(), [](const Monitor& m) { return valid(m); });
  const Bounds kept = kept_reachable(r, monitors);
  RC_ASSERT(is_sanitized(kept));
  if (any) RC_ASSERT(reachable(kept, monitors));
  const std::optional<Monitor> stored = maybe(monitor());
  const std::optional<Corners> main = maybe(rc::gen::apply(
      [](float a, float b, float c, float d) { return Corners{a, b, c, d}; }, coordinate(), coordinate(),
      coordinate(), coordinate()));
  const std::optional<Extent> size = maybe(rc::gen::apply(
      [](float w, float h) { return Extent{w, h}; }, extent(), extent()));
  const Bounds placed = restore(r, stored, monitors, main, size);
  RC_ASSERT(is_sanitized(placed));
  if (any) RC_ASSERT(reachable(placed, monitors));
}

}  // namespace
}  // namespace vt::ui::docking::placement
