/*
 * Tests the three routines that fit items into a given width: tab strips, toolbars and wrapping
 * rows. They are called directly with plain numbers, no toolkit involved, and most expectations
 * can be worked out by hand from the widths. The tab functions accept any input and make it usable
 * first, while the toolbar and the row return an empty optional for values outside their limits. A
 * property test backs up the tab examples with random strips that include non-finite and negative
 * widths.
 */
#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

#include "ui/layout/flow_row.h"
#include "ui/layout/toolbar.h"
#include "ui/tabs.h"

namespace vt::ui {
namespace {

constexpr float k_nan = std::numeric_limits<float>::quiet_NaN();
constexpr float k_inf = std::numeric_limits<float>::infinity();

// Drops the widths, so that a test can state which tabs were kept apart from how wide they became.
std::vector<std::size_t> indices_of(const tabs::TabFit& f) {
  std::vector<std::size_t> out;
  for (const auto& [i, w] : f.shown) out.push_back(i);
  return out;
}

TEST(TabExtent, MakesEveryWidthSafe) {
  struct Case {
    float in, out;
  };
  // Infinity becomes 0, not the maximum, whereas 3e38 is finite and is clamped. 1'000'000.1f is
  // stored as a value just above the limit, since floats of this size are 0.0625 apart, so it does
  // test the upper edge.
  const Case cases[] = {{-1.0f, 0.0f}, {k_nan, 0.0f}, {k_inf, 0.0f}, {-k_inf, 0.0f}, {0.0f, 0.0f},
                        {12.5f, 12.5f}, {1'000'000.0f, 1'000'000.0f}, {1'000'000.1f, 1'000'000.0f}, {3e38f, 1'000'000.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(tabs::extent(c.in), c.out);
  }
}

TEST(TabFit, SqueezesTheWidestTabsUnderOneCapBeforeAnythingOverflows) {
  const std::vector<float> w{100, 100, 300};
  // The tabs want 500 and get 450. A cap of 250 leaves the two tabs of 100 alone and takes all 50
  // points from the widest: 100 + 100 + 250 = 450.
  const tabs::TabFit f = tabs::fit(w, 0, 450, 60, 24);
  EXPECT_TRUE(f.overflow.empty());
  EXPECT_EQ(f.overflow_button, 0.0f);
  ASSERT_EQ(f.shown.size(), 3u);
  EXPECT_EQ(indices_of(f), (std::vector<std::size_t>{0, 1, 2}));
  EXPECT_FLOAT_EQ(f.shown[0].second, 100.0f);
  EXPECT_FLOAT_EQ(f.shown[1].second, 100.0f);
  EXPECT_FLOAT_EQ(f.shown[2].second, 250.0f) << "the halvings settle the cap within float precision";

  // Everything fits: natural widths, in index order.
  const tabs::TabFit all = tabs::fit(w, 2, 500, 60, 24);
  // Compared exactly: when everything fits, the widths come back untouched rather than through the
  // halvings.
  EXPECT_EQ(all.shown, (std::vector<std::pair<std::size_t, float>>{{0, 100.0f}, {1, 100.0f}, {2, 300.0f}}));
  // One more point of need than there is room for, and the cap comes into play.
  EXPECT_LT(tabs::fit(w, 2, 499, 60, 24).shown[2].second, 300.0f);
  EXPECT_TRUE(tabs::fit({}, 0, 100, 60, 24).shown.empty());
}

TEST(TabFit, OverflowKeepsTheActiveTabAndWalksOnPastTabsThatDoNotFit) {
  const std::vector<float> six(6, 150.0f);
  // Six minimums of 100 exceed 400, so the button takes 24 and leaves 376. Tab 4 is active and is
  // counted first, tabs 0 and 1 bring the minimums to 300, and a fourth would need 400. The three
  // kept tabs then share 376 evenly, about 125.3 each.
  const tabs::TabFit f = tabs::fit(six, 4, 400, 100, 24);
  EXPECT_EQ(indices_of(f), (std::vector<std::size_t>{0, 1, 4}));
  EXPECT_EQ(f.overflow, (std::vector<std::size_t>{2, 3, 5}));
  EXPECT_EQ(f.overflow_button, 24.0f);
  for (const auto& [i, width] : f.shown) EXPECT_NEAR(width, 376.0f / 3.0f, 1e-3) << i;

  // An active index past the last tab is the last tab.
  const tabs::TabFit past = tabs::fit(six, 99, 400, 100, 24);
  EXPECT_EQ(indices_of(past), (std::vector<std::size_t>{0, 1, 5}));

  // A tab that does not fit does not end the walk: the narrow one after it still comes in.
  const std::vector<float> mixed{150, 150, 150, 40};
  // The room is 300 - 20 = 280. Tabs 0 and 1 use 200 of it, tab 2 would need 300, but tab 3 counts
  // with its own 40 and ends at 240.
  const tabs::TabFit walk = tabs::fit(mixed, 0, 300, 100, 20);
  EXPECT_EQ(indices_of(walk), (std::vector<std::size_t>{0, 1, 3}));
  EXPECT_EQ(walk.overflow, (std::vector<std::size_t>{2}));

  // The active tab is taken even when it alone is wider than the room.
  const tabs::TabFit alone = tabs::fit(std::vector<float>{500, 500}, 1, 50, 100, 30);
  EXPECT_EQ(indices_of(alone), (std::vector<std::size_t>{1}));
  EXPECT_EQ(alone.overflow, (std::vector<std::size_t>{0}));
  EXPECT_FLOAT_EQ(alone.shown[0].second, 20.0f) << "given what is left of the room";
}

TEST(TabFit, ASingleWideTabTakesTheStripWithoutAButtonAndBadInputStaysFinite) {
  const tabs::TabFit one = tabs::fit(std::vector<float>{900}, 0, 300, 60, 24);
  EXPECT_EQ(one.shown, (std::vector<std::pair<std::size_t, float>>{{0, 300.0f}}));
  EXPECT_TRUE(one.overflow.empty());
  EXPECT_EQ(one.overflow_button, 0.0f);

  // After `extent` these count as 0, 0, 0 and 1'000'000. The minimum and the button passed below
  // are not finite either and become 0, and the active index 7 lies past the list.
  const std::vector<float> bad{k_nan, -5, k_inf, 2e9f};
  for (const float avail : {k_nan, -1.0f, 0.0f, 50.0f, 3e9f}) {
    const tabs::TabFit f = tabs::fit(bad, 7, avail, k_nan, k_inf);
    for (const auto& [i, w] : f.shown) {
      EXPECT_TRUE(std::isfinite(w) && w >= 0.0f && w <= tabs::k_max_extent) << avail << " " << i;
    }
    // No tab may get lost, however bad its width: each is either shown or in the menu.
    EXPECT_EQ(f.shown.size() + f.overflow.size(), bad.size());
  }
}

TEST(TabSqueeze, NeverGoesBelowTheMinimumUnlessTheStripRunsOut) {
  const std::vector<float> w{50, 200, 200};
  // Not ascending on purpose: the result has to follow this order, and the tab that is cut short
  // is the last one named, not the one with the highest index.
  const std::vector<std::size_t> order{2, 0, 1};
  // The cap would be 70, but a tab keeps at least the minimum of 80: the last one is cut short.
  const auto s = tabs::squeeze(w, order, 190, 80);
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[0].first, 2u);
  EXPECT_FLOAT_EQ(s[0].second, 80.0f);
  EXPECT_FLOAT_EQ(s[1].second, 50.0f) << "a tab narrower than the minimum keeps its width";
  EXPECT_FLOAT_EQ(s[2].second, 60.0f);
  // Not even that much room: the last tabs get what is left, down to 0.
  const auto tight = tabs::squeeze(w, order, 100, 80);
  EXPECT_FLOAT_EQ(tight[1].second, 20.0f);
  EXPECT_FLOAT_EQ(tight[2].second, 0.0f);
  // An index past the list is a tab of width 0.
  const std::vector<std::size_t> stray{9};
  EXPECT_EQ(tabs::squeeze(w, stray, 100, 80), (std::vector<std::pair<std::size_t, float>>{{9, 0.0f}}));
  EXPECT_TRUE(tabs::squeeze(w, {}, 100, 80).empty());
}

/// Widths as measured, and the values that must not poison the layout.
rc::Gen<float> any_width() {
  // Six draws in seven are ordinary widths from 0 to 399.99 in steps of a hundredth; the rest come
  // from the awkward values. Keeping those rare lets many strips consist of plain widths.
  return rc::gen::weightedOneOf<float>({
      {6, rc::gen::map(rc::gen::inRange(0, 40'000), [](int v) { return float(v) / 100.0f; })},
      {1, rc::gen::element(k_nan, k_inf, -k_inf, -5.0f, 0.0f, 2e9f, tabs::k_max_extent)},
  });
}

RC_GTEST_PROP(TabFit, PartitionsTheTabsKeepsTheActiveOneAndStaysWithinTheStrip, ()) {
  const auto widths = *rc::gen::container<std::vector<float>>(*rc::gen::inRange<std::size_t>(0, 12), any_width());
  // Reaches 13 while a strip has at most 11 tabs, so indices past the end come up as well.
  const auto active = *rc::gen::inRange<std::size_t>(0, 14);
  const float available = *any_width(), min = *any_width(), button = *any_width();
  const tabs::TabFit f = tabs::fit(widths, active, available, min, button);

  std::vector<std::size_t> all = indices_of(f);
  RC_ASSERT(std::is_sorted(all.begin(), all.end()));
  RC_ASSERT(std::is_sorted(f.overflow.begin(), f.overflow.end()));
  // Both lists joined and sorted must equal 0 … n - 1, which rules out a missing tab and a tab
  // that is in both.
  all.insert(all.end(), f.overflow.begin(), f.overflow.end());
  std::sort(all.begin(), all.end());
  std::vector<std::size_t> expected(widths.size());
  std::iota(expected.begin(), expected.end(), std::size_t(0));
  RC_ASSERT(all == expected);
  if (!widths.empty()) {
    // The same clamping `fit` promises; the subtraction needs the list to be non-empty, or it
    // would wrap around.
    const std::size_t kept = std::min(active, widths.size() - 1);
    RC_ASSERT(std::find(f.overflow.begin(), f.overflow.end(), kept) == f.overflow.end());
  }
  // Summed in double and starting with the button, so rounding in the addition does not eat into
  // the tolerance below.
  double total = f.overflow_button;
  for (const auto& [i, w] : f.shown) {
    RC_ASSERT(std::isfinite(w) && w >= 0.0f);
    // A tab is never stretched to fill the strip. The measured width goes through `extent` first,
    // because it may itself be negative or not finite.
    RC_ASSERT(w <= tabs::extent(widths[i]) + 1e-3f);
    total += w;
  }
  RC_ASSERT(total <= double(tabs::extent(available)) + 1e-2);
  // A button wider than the strip is cut to the strip, which keeps the total above within bounds.
  const float bar = f.overflow.empty() ? 0.0f : std::min(tabs::extent(button), tabs::extent(available));
  RC_ASSERT(f.overflow_button == bar);
}

TEST(FitToolbar, MovesTheTrailingItemsThatDoNotFitBehindTheButton) {
  const std::vector<float> w{50, 50, 50};
  // All three need 158, more than 120, so the button takes 20 and leaves 100. One item with its
  // gap is 54, two are 108.
  const auto f = layout::fit_toolbar(w, 120, 4, 20);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->shown, (std::vector<std::pair<std::size_t, float>>{{0, 50.0f}}));
  EXPECT_EQ(f->overflow, (std::vector<std::size_t>{1, 2}));
  EXPECT_EQ(f->overflow_button, 20.0f);
  // Room 104 takes two items at 54 each: the gap before the button counts.
  EXPECT_EQ(layout::fit_toolbar(w, 124, 4, 20)->shown.size(), 1u);
  // 128 leaves 108, exactly two items at 54.
  EXPECT_EQ(layout::fit_toolbar(w, 128, 4, 20)->shown.size(), 2u);

  // Exactly fitting shows everything, one point less does not.
  const auto exact = layout::fit_toolbar(w, 158, 4, 20);
  EXPECT_EQ(exact->shown.size(), 3u);
  EXPECT_TRUE(exact->overflow.empty());
  EXPECT_EQ(exact->overflow_button, 0.0f);
  EXPECT_FALSE(layout::fit_toolbar(w, 157, 4, 20)->overflow.empty());
  EXPECT_TRUE(layout::fit_toolbar({}, 0, 0, 20)->shown.empty());
}

TEST(FitToolbar, RefusesWhatItCannotLayOut) {
  const std::vector<float> ok{10, 10};
  EXPECT_TRUE(layout::fit_toolbar(std::vector<float>(4096, 1.0f), 10, 0, 5));
  // The row is wide enough for all 4097 items, so the count alone is what refuses them.
  EXPECT_FALSE(layout::fit_toolbar(std::vector<float>(4097, 1.0f), 10'000, 0, 5));
  struct Case {
    std::vector<float> widths;
    float available, gap, button;
  };
  // Item widths and the button must be above 0, while a gap or an available width of 0 is allowed.
  // The last row has valid numbers throughout but has to overflow, and its button of 20 does not
  // fit into 15.
  const Case refused[] = {
      {{10, 0}, 100, 0, 5},           {{10, -1}, 100, 0, 5},     {{10, k_nan}, 100, 0, 5},
      {{10, 1'000'001}, 100, 0, 5},   {ok, -1, 0, 5},            {ok, k_inf, 0, 5},
      {ok, 1'000'001, 0, 5},          {ok, 100, -1, 5},          {ok, 100, k_nan, 5},
      {ok, 100, 1'000'001, 5},        {ok, 100, 0, 0},           {ok, 100, 0, 1'000'001},
      {{50, 50, 50}, 15, 4, 20},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(::testing::Message() << c.available << " " << c.gap << " " << c.button);
    EXPECT_FALSE(layout::fit_toolbar(c.widths, c.available, c.gap, c.button));
  }
  // The limits themselves are accepted.
  EXPECT_TRUE(layout::fit_toolbar(std::vector<float>{1'000'000}, 1'000'000, 1'000'000, 1'000'000));
  EXPECT_TRUE(layout::fit_toolbar(ok, 0, 0, 5) == std::nullopt) << "overflowing into less room than the button";
  // The button fills the row exactly. That counts as a layout, even though no item has any room
  // beside it.
  EXPECT_TRUE(layout::fit_toolbar(ok, 5, 0, 5)) << "room for the button alone";
}

TEST(FlowRow, WrapsWhenTheNextItemDoesNotFitAndMirrorsTheLines) {
  const std::vector<Vec2> sizes(4, Vec2{20, 10});
  // 20 + 4 + 20 = 44 fits in 44, a third would need 68.
  const auto f = layout::flow_row(sizes, 44, {4, 2}, false);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->lines, (std::vector<std::size_t>{0, 0, 1, 1}));
  EXPECT_EQ(f->items[1], (Rect{{24, 0}, {44, 10}}));
  EXPECT_EQ(f->items[2], (Rect{{0, 12}, {20, 22}}));
  EXPECT_EQ(f->height, 22.0f);
  EXPECT_EQ(layout::flow_row(sizes, 43.9f, {4, 2}, false)->lines, (std::vector<std::size_t>{0, 1, 2, 3}));
  // 3 × 20 plus two gaps of 4 is exactly 68, so the third item still fits on the first line.
  EXPECT_EQ(layout::flow_row(sizes, 68, {4, 2}, false)->lines, (std::vector<std::size_t>{0, 0, 0, 1}));
  // Right to left: the same lines, filled from the right edge, the first item rightmost.
  const auto m = layout::flow_row(sizes, 50, {4, 2}, true);
  EXPECT_EQ(m->lines, f->lines);
  // The first item ends at the right edge, 50; the second starts at 50 - 20 - 4 - 20 = 6. A width
  // of 50 still holds two items per line, which makes the lines equal to those at 44.
  EXPECT_EQ(m->items[0], (Rect{{30, 0}, {50, 10}}));
  EXPECT_EQ(m->items[1], (Rect{{6, 0}, {26, 10}}));
  // An item wider than the row takes a line of its own; a line is as high as its tallest item.
  const std::vector<Vec2> mixed{{10, 5}, {100, 30}, {10, 8}};
  const auto wide = layout::flow_row(mixed, 40, {4, 2}, false);
  EXPECT_EQ(wide->lines, (std::vector<std::size_t>{0, 1, 2}));
  // The first line is 5 high and the second 30, each followed by the line spacing of 2, so the
  // third starts at 39.
  EXPECT_EQ(wide->items[2].min.y, 5.0f + 2.0f + 30.0f + 2.0f);
  // No items means no lines, and no spacing is counted either.
  EXPECT_EQ(layout::flow_row({}, 40, {4, 2}, false)->height, 0.0f);
}

TEST(FlowRow, RefusesWhatItCannotLayOut) {
  const std::vector<Vec2> ok{{10, 10}};
  EXPECT_TRUE(layout::flow_row(std::vector<Vec2>(4096, Vec2{1, 1}), 10, {0, 0}, false));
  EXPECT_FALSE(layout::flow_row(std::vector<Vec2>(4097, Vec2{1, 1}), 10, {0, 0}, false));
  // Size, width and spacing may all sit at the limit together; the cases below go one point past
  // it.
  EXPECT_TRUE(layout::flow_row(std::vector<Vec2>{{1'000'000, 1'000'000}}, 1'000'000, {1'000'000, 1'000'000}, false));
  struct Case {
    std::vector<Vec2> sizes;
    float width;
    Vec2 spacing;
  };
  // One value per row is out of range and the others are valid, so each refusal has a single
  // cause.
  const Case refused[] = {
      {{{-1, 1}}, 100, {0, 0}}, {{{1, k_nan}}, 100, {0, 0}}, {{{1'000'001, 1}}, 100, {0, 0}},
      {ok, -1, {0, 0}},         {ok, k_inf, {0, 0}},         {ok, 1'000'001, {0, 0}},
      {ok, 100, {-1, 0}},       {ok, 100, {0, k_nan}},       {ok, 100, {1'000'001, 0}},
  };
  for (const Case& c : refused) EXPECT_FALSE(layout::flow_row(c.sizes, c.width, c.spacing, false)) << c.width;
}

}  // namespace
}  // namespace vt::ui
