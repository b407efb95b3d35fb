// A docked tab whose Arabic title is cut to fit, in the program on Xvfb through the real painter, at
// several window sizes: the tab keeps the title's first words where a reader starts (its right) and
// puts the mark at its left. The oracle is the same title drawn whole in a wide column: the cut
// label's right part must be those pixels.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>

#include "app-ui/tests/display/program_kit.h"

namespace vt::app_ui {
namespace {

/// A dock of one column of `width` holding the Paragraph Styles and Character Styles panels (two-word
/// titles in Arabic), the main panels iconic beside it.
std::string layout(double width) {
  const auto group = [](Json panels) {
    return Json{{"active", 0}, {"height", nullptr}, {"minimized", false}, {"panels", std::move(panels)}};
  };
  const Json columns = Json::array(
      {Json{{"groups", Json::array({group(Json::array({"paragraphStyles", "characterStyles"}))})}, {"iconic", false},
            {"iconic_width", 37.0}, {"width", width}},
       Json{{"groups", Json::array({group(Json::array({"properties", "pages", "layers"}))})}, {"iconic", true},
            {"iconic_width", 37.0}, {"width", 260.0}}});
  const Json root{{"Split",
                   {{"axis", "Horizontal"},
                    {"first", {{"Tabs", {{"active", 0}, {"panels", Json::array({"canvas"})}}}}},
                    {"second", {{"Dock", {{"columns", columns}, {"side", "End"}}}}},
                    {"size", {{"FixedSecond", width + 37.0}}}}}};
  return Json{{"language", "ar"}, {"docking", {{"root", root}, {"floating", Json::array()}}}}.dump();
}

/// The label's ink inside the tab: pixels far from the tab's own fill (its centre column's top pixel
/// below the border), as a bitmap of the tab's height between its leftmost and rightmost inked columns.
struct Ink {
  int width = 0, height = 0;
  std::vector<bool> on;  // row-major
  [[nodiscard]] bool at(int x, int y) const { return on[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
};

Ink label_ink(const images::codec::Image& shot, const Json& tab) {
  const int x0 = int(tab[0].get<double>()) + 2, y0 = int(tab[1].get<double>()) + 5;
  const int x1 = int(tab[0].get<double>() + tab[2].get<double>()) - 2, y1 = int(tab[1].get<double>() + tab[3].get<double>()) - 3;
  const auto px = [&](int x, int y) { return &shot.data[(std::size_t(y) * shot.width + std::size_t(x)) * 4]; };
  const std::uint8_t* fill = px((x0 + x1) / 2, y0);
  const auto inked = [&](int x, int y) {
    const std::uint8_t* p = px(x, y);
    for (int c = 0; c < 3; ++c)
      if (std::abs(int(p[c]) - int(fill[c])) > 40) return true;
    return false;
  };
  int left = x1, right = x0 - 1;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (inked(x, y)) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
  Ink ink;
  if (right < left) return ink;
  ink.width = right - left + 1;
  ink.height = y1 - y0;
  for (int y = y0; y < y1; ++y)
    for (int x = left; x <= right; ++x) ink.on.push_back(inked(x, y));
  return ink;
}

/// Inked pixels of the rightmost `columns` of `a` and `b`, aligned at their right ends, that only
/// one of them inks; and how many either inks.
std::pair<int, int> right_part_difference(const Ink& a, const Ink& b, int columns) {
  int differ = 0, inked = 0;
  for (int y = 0; y < std::min(a.height, b.height); ++y)
    for (int i = 1; i <= columns; ++i) {
      const bool pa = a.at(a.width - i, y), pb = b.at(b.width - i, y);
      differ += pa != pb;
      inked += pa || pb;
    }
  return {differ, inked};
}

struct Drawn {
  Ink ink;
  double tab_width = 0;
};

Drawn drawn(double column, int w, int h, const std::string& name) {
  Program p(layout(column));
  EXPECT_TRUE(p.client) << "no control connection";
  if (!p.client || !p.resize(w, h)) return {};
  const Json d = docking_drawn(p);
  Json tab;
  for (const Json& r : d["hitRects"])
    if (r["hit"] == Json{{"Tab", "paragraphStyles"}}) tab = r["rect"];
  EXPECT_TRUE(tab.is_array()) << d["hitRects"].dump();
  if (!tab.is_array()) return {};
  const std::optional<images::codec::Image> shot = read_png(p.screenshot(name));
  EXPECT_TRUE(shot);
  if (!shot) return {};
  return {label_ink(*shot, tab), tab[2].get<double>()};
}

TEST(ArabicTabTitleWindow, ACutTitleKeepsItsFirstWordsAtItsRightAtEveryWindowSize) {
  // The whole title, in a column wide enough for both tabs.
  const Drawn whole = drawn(400.0, 1280, 800, "whole.png");
  ASSERT_GT(whole.ink.width, 30) << "the title is drawn";
  constexpr std::array<std::array<int, 2>, 3> k_sizes{{{1280, 800}, {1024, 700}, {1600, 1000}}};
  for (const auto& [w, h] : k_sizes) {
    SCOPED_TRACE(fmt::format("{}×{}", w, h));
    const Drawn cut = drawn(140.0, w, h, fmt::format("cut-{}x{}.png", w, h));
    // The tab is narrower than the title: the label is cut, not dropped.
    ASSERT_LT(cut.tab_width, whole.tab_width);
    ASSERT_GT(cut.ink.width, 20);
    ASSERT_LT(cut.ink.width, whole.ink.width);
    ASSERT_EQ(cut.ink.height, whole.ink.height);
    // The right half of what the cut tab shows is the whole title's right end: its first words.
    const auto [differ, inked] = right_part_difference(cut.ink, whole.ink, cut.ink.width / 2);
    ASSERT_GT(inked, 30);
    EXPECT_LE(differ * 20, inked) << differ << " of " << inked << " inked pixels differ";
    // And its left end is the mark, three dots on the baseline: no ink in the upper half there.
    int upper = 0;
    for (int y = 0; y < cut.ink.height / 2; ++y)
      for (int x = 0; x < 6; ++x) upper += cut.ink.at(x, y);
    EXPECT_EQ(upper, 0) << "the mark stands at the cut label's left";
  }
}

}  // namespace
}  // namespace vt::app_ui
