// The program on Xvfb with the Pages panel open on the sample at jumbo size: at every window size of
// a table, the spreads show rendered thumbnails, the page in view light blue and the others white;
// a real drag moves the third page before the first; and Edit Page Size → A5 on a landscape page
// keeps it landscape; each checked through "document.inspect" and the screenshot's pixels.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>
#include <string>

#include "app-ui/tests/display/program_kit.h"

namespace vt::app_ui {
namespace {

using Rect = std::array<double, 4>;


/// Until the panel lists `id` inside a `w` × `h` window (a menu against the window's edge may
/// overhang it by a pixel of rounding): its rectangle.
std::optional<Rect> field_when(Program& p, std::string_view id, int w, int h) {
  std::optional<Rect> out;
  p.settled([&](const Json& i) {
    out = field(i, id);
    return out && (*out)[0] + (*out)[2] <= w + 1 && (*out)[1] + (*out)[3] <= h + 1 && (*out)[2] > 0;
  });
  return out;
}

/// `field_when` once the rectangle stands still over two looks (an auto-sized menu takes its size and
/// place from the pass before) and `fits` holds of it.
template <class Fits>
std::optional<Rect> still_field(Program& p, std::string_view id, int w, int h, Fits fits) {
  std::optional<Rect> last;
  (void)eventually([&] {
    std::optional<Rect> now = field_when(p, id, w, h);
    const bool still = now && last && *now == *last && fits(*now);
    last = now;
    p.frames();
    return still || p.process.ended();
  });
  return last;
}
std::optional<Rect> still_field(Program& p, std::string_view id, int w, int h) {
  return still_field(p, id, w, h, [](const Rect&) { return true; });
}

Json page_of(Program& p, std::size_t index) {
  const Json d = p.command("document.inspect");
  for (const Json& spread : d["spreads"])
    for (const Json& page : spread["pages"])
      if (page["index"] == index) return page;
  return nullptr;
}
double width_of(const Json& page) { return page["bounds"][2].get<double>() - page["bounds"][0].get<double>(); }
double height_of(const Json& page) { return page["bounds"][3].get<double>() - page["bounds"][1].get<double>(); }

struct Share {
  double light_blue = 0, white = 0, other = 0;
};
/// How much of the picture inside `r` (less a 2-pixel ring) is light blue, white or neither.
Share share(const images::codec::Image& img, const Rect& r) {
  Share s;
  double n = 0;
  for (int y = int(r[1]) + 2; y < int(r[1] + r[3]) - 2; ++y)
    for (int x = int(r[0]) + 2; x < int(r[0] + r[2]) - 2; ++x) {
      const std::uint8_t* px = &img.data[(std::size_t(y) * img.width + std::size_t(x)) * 4];
      const auto near = [&](int r0, int g0, int b0) {
        return std::abs(px[0] - r0) <= 3 && std::abs(px[1] - g0) <= 3 && std::abs(px[2] - b0) <= 3;
      };
      ++n;
      if (near(136, 199, 251))
        ++s.light_blue;
      else if (near(255, 255, 255))
        ++s.white;
      else
        ++s.other;
    }
  if (n > 0) s = {s.light_blue / n, s.white / n, s.other / n};
  return s;
}

// One program per window size, so that the sizes run side by side.
constexpr std::array<std::array<int, 2>, 2> k_sizes{{{1280, 800}, {1024, 700}}};
struct PagesWindow : ::testing::TestWithParam<std::array<int, 2>> {};

TEST_P(PagesWindow, ThumbnailsDragAndPageSize) {
  Program p(R"({"language": "", "pagesPanel": {"pageSize": "jumbo"}})");
  ASSERT_NE(p.window, 0u) << "no window mapped";
  ASSERT_TRUE(p.client) << "no control connection";
  p.settled([](const Json& i) { return i["view"].is_object() && i["view"]["fitted"] == true; });
  p.command("window.panel", Json{{"panel", "pages"}});
  {
    const auto [w, h] = GetParam();
    ASSERT_TRUE(p.resize(w, h));
    // 1. A click on the second page goes there: it is tinted light blue, the third stays white
    // paper, and both show their content.
    const auto second = field_when(p, "page:1", w, h);
    ASSERT_TRUE(second) << p.result("ui.inspect")["panelFields"].dump();
    EXPECT_GT((*second)[3], 100.0) << "jumbo pictures are 120 points high at most";
    click_centre(p, *second);
    const Json viewed = p.settled([](const Json& i) { return i["currentPage"] == 1; });
    ASSERT_EQ(viewed["currentPage"], 1) << "the click went to the page";
    const auto selected = field_when(p, "page:1", w, h), plain = field_when(p, "page:2", w, h);
    ASSERT_TRUE(selected && plain);
    const auto shot = read_png(p.screenshot(fmt::format("pages-{}.png", w)));
    ASSERT_TRUE(shot);
    const Share c = share(*shot, *selected), o = share(*shot, *plain);
    EXPECT_GT(c.light_blue, 0.2) << "the page in view is tinted light blue";
    EXPECT_LT(c.white, 0.02);
    EXPECT_GT(o.white, 0.2) << "another page is white paper";
    EXPECT_LT(o.light_blue, 0.02);
    EXPECT_GT(c.other, 0.01) << "the thumbnails show the pages' content";
    EXPECT_GT(o.other, 0.01);
    // 2. A real drag of the third page onto the first: it becomes the first.
    p.command("layout.pageSize", Json{{"pages", {3}}, {"width", 600}, {"height", 780}});
    const auto third = still_field(p, "page:2", w, h);
    const auto first = still_field(p, "page:0", w, h);
    ASSERT_TRUE(third && first);
    const int x0 = int((*third)[0] + (*third)[2] / 2), y0 = int((*third)[1] + (*third)[3] / 2);
    const int x1 = int((*first)[0] + (*first)[2] / 2), y1 = int((*first)[1] + (*first)[3] / 2);
    std::string moves;
    for (int step = 1; step <= 10; ++step)
      moves += fmt::format("xdotool mousemove --window {} {} {}; ", p.window, x0 + (x1 - x0) * step / 10,
                           y0 + (y1 - y0) * step / 10);
    xdo(p, fmt::format("xdotool mousemove --window {0} {1} {2}; xdotool mousedown 1; {3}"
                       "xdotool mouseup 1",
                       p.window, x0, y0, moves));
    const Json moved = p.settled([&](const Json&) { return std::abs(width_of(page_of(p, 0)) - 600) < 0.01; });
    EXPECT_NEAR(width_of(page_of(p, 0)), 600, 0.01) << "the third page is first now";
    p.command("edit.undo");
    // 3. Edit Page Size → A5 on a landscape page keeps it landscape.
    const std::size_t now = p.result("ui.inspect")["currentPage"].get<std::size_t>();
    p.command("layout.pageSize", Json{{"pages", {now + 1}}, {"width", 842}, {"height", 595}});
    const auto button = still_field(p, "button:pageSize", w, h);
    ASSERT_TRUE(button);
    click_centre(p, *button);
    const auto a5 = still_field(p, "menu:A5", w, h);
    ASSERT_TRUE(a5) << "the Edit Page Size menu opened";
    click_centre(p, *a5);
    p.settled([&](const Json&) { return std::abs(width_of(page_of(p, now)) - 595.276) < 0.01; });
    const Json resized = page_of(p, now);
    EXPECT_NEAR(width_of(resized), 595.276, 0.01);
    EXPECT_NEAR(height_of(resized), 419.528, 0.01);
    p.command("edit.undo");
    p.command("edit.undo");
    // 4. The page menu's Numbering & Section Options opens the dialog; its OK renumbers the labels
    // the panel shows under the pages.
    // Upright again after the undo: 120 points high.
    const auto page = still_field(p, fmt::format("page:{}", now), w, h, [](const Rect& r) { return r[3] > 119; });
    ASSERT_TRUE(page);
    const Rect labels{(*page)[0] - 40, (*page)[1] + (*page)[3] + 2, (*page)[2] + 80, 18};
    const auto before = read_png(p.screenshot(fmt::format("labels-before-{}.png", w)));
    xdo(p, fmt::format("xdotool mousemove --window {} {} {}; xdotool click 3", p.window,
                       int((*page)[0] + (*page)[2] / 2), int((*page)[1] + (*page)[3] / 2)));
    const auto numbering = still_field(p, "menu:Numbering & Section Options\u2026", w, h);
    ASSERT_TRUE(numbering) << "the page menu opened";
    click_centre(p, *numbering);
    const Json opened = p.settled([](const Json& s) { return s["dialog"].is_object(); });
    ASSERT_EQ(opened["dialog"]["id"], "numberingSection") << opened["dialog"].dump();
    p.result("ui.dialog.set", Json{{"field", "automatic"}, {"value", false}});
    p.result("ui.dialog.set", Json{{"field", "startNumber"}, {"value", "30"}});
    p.result("ui.dialog.confirm");
    p.settled([](const Json& s) { return s["dialog"].is_null(); });
    EXPECT_EQ(page_of(p, now)["name"], "30");
    // The panel shows the new labels once it drew a frame of the new revision.
    int changed_px = 0;
    ASSERT_TRUE(before);
    bool read_one = true;
    (void)eventually([&] {
      const auto after = read_png(p.screenshot(fmt::format("labels-after-{}.png", w)));
      if (!(read_one = after.has_value())) return true;
      changed_px = 0;
      for (int y = int(labels[1]); y < int(labels[1] + labels[3]); ++y)
        for (int x = std::max(0, int(labels[0])); x < int(labels[0] + labels[2]) && x < int(after->width); ++x) {
          const std::size_t at = (std::size_t(y) * after->width + std::size_t(x)) * 4;
          if (std::abs(before->data[at] - after->data[at]) > 16) ++changed_px;
        }
      return changed_px > 5;
    });
    ASSERT_TRUE(read_one);
    EXPECT_GT(changed_px, 5) << "the label under the page changed";
    p.command("edit.undo");
    // 5. The tab group's three-line menu starts with the page menu of the page in view.
    if (w != k_sizes[0][0]) return;
    std::optional<std::array<int, 2>> three;
    Json docking;
    (void)eventually([&] {
      docking = p.result("ui.docking");
      // The drag bar of the group whose tabs hold the Pages tab: the button stands at its end.
      std::optional<double> tab_y;
      for (const Json& r : docking["hitRects"])
        if (r["hit"] == Json{{"Tab", "pages"}}) tab_y = r["rect"][1].get<double>();
      for (const Json& r : docking["hitRects"])
        if (tab_y && !three && r["hit"].contains("DragBar") && r["rect"][1].get<double>() == *tab_y)
          three = std::array{int(r["rect"][0].get<double>() + r["rect"][2].get<double>() + 12),
                             int(r["rect"][1].get<double>() + 13)};
      return three.has_value();
    });
    ASSERT_TRUE(three) << "the Pages group's header: " << docking["hitRects"].dump();
    click_at(p, (*three)[0], (*three)[1]);
    const auto duplicate = still_field(p, "menu:Duplicate Spread", w, h);
    ASSERT_TRUE(duplicate) << "the three-line menu shows the page menu";
    const std::size_t spreads = p.command("document.inspect")["spreads"].size();
    click_centre(p, *duplicate);
    p.settled([&](const Json&) { return p.command("document.inspect")["spreads"].size() == spreads + 1; });
    EXPECT_EQ(p.command("document.inspect")["spreads"].size(), spreads + 1) << "Duplicate Spread ran";
    p.command("edit.undo");
  }
}

INSTANTIATE_TEST_SUITE_P(EveryWindowSize, PagesWindow, ::testing::ValuesIn(k_sizes),
                         [](const auto& info) { return fmt::format("{}x{}", info.param[0], info.param[1]); });

}  // namespace
}  // namespace vt::app_ui
