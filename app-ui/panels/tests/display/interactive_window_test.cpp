// The program on Xvfb: at two window sizes the Bookmarks and Articles panels opened from the Window
// menu show their empty hints, painted in the screenshot; Bookmarks' button clicked
// with xdotool asks the engine for "bookmark.add", and Articles' does nothing without a selection.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "app-ui/panels/tests/display/window_menu.h"
#include "app-ui/tests/display/program_kit.h"

namespace vt::app_ui {
namespace {

/// Distinct colours in the rectangle `r` of the screenshot: more than one where text is painted.
std::size_t colours_in(const images::codec::Image& shot, const std::array<double, 4>& r) {
  std::vector<std::uint32_t> seen;
  const auto x0 = std::uint32_t(std::max(0.0, r[0])), y0 = std::uint32_t(std::max(0.0, r[1]));
  const auto x1 = std::min(shot.width, std::uint32_t(r[0] + r[2])), y1 = std::min(shot.height, std::uint32_t(r[1] + r[3]));
  for (std::uint32_t y = y0; y < y1; ++y)
    for (std::uint32_t x = x0; x < x1; ++x) {
      const std::uint8_t* px = &shot.data[(std::size_t(y) * shot.width + x) * 4];
      const std::uint32_t c = std::uint32_t(px[0]) << 16 | std::uint32_t(px[1]) << 8 | px[2];
      if (std::find(seen.begin(), seen.end(), c) == seen.end()) seen.push_back(c);
    }
  return seen.size();
}

/// Opens the panel `id` from the Window menu at `path` unless its button shows, then checks its
/// empty hint lies in the window and is painted: the rectangle of its button `id`:new.
std::optional<std::array<double, 4>> open_empty(Program& p, std::string_view id, std::initializer_list<std::string_view> path,
                                                int w, int h) {
  if (!field(p.result("ui.inspect"), fmt::format("{}:new", id))) {
    EXPECT_TRUE(open_from_window_menu(p, path));
  }
  const std::optional<std::array<double, 4>> hint = stable_field(p, fmt::format("{}:empty", id), w, h);
  EXPECT_TRUE(hint) << "the panel did not open with its empty hint";
  if (!hint) return std::nullopt;
  EXPECT_LE((*hint)[0] + (*hint)[2], w);
  EXPECT_LE((*hint)[1] + (*hint)[3], h);
  const std::optional<images::codec::Image> shot = read_png(p.screenshot(fmt::format("{}-{}.png", id, w)));
  EXPECT_TRUE(shot);
  if (shot) EXPECT_GT(colours_in(*shot, *hint), 2u) << "the hint's text is painted";
  return stable_field(p, fmt::format("{}:new", id), w, h);
}

TEST(InteractiveWindow, TheBookmarksPanelFromTheWindowMenuShowsItsHintAndAsksTheEngine) {
  Program p(R"({"language": ""})");
  ASSERT_TRUE(started(p));
  for (const auto& [w, h] : {std::pair{1280, 800}, std::pair{1600, 1000}}) {
    SCOPED_TRACE(fmt::format("{}×{}", w, h));
    ASSERT_TRUE(p.resize(w, h));
    const std::optional<std::array<double, 4>> add = open_empty(p, "bookmarks", {"Interactive", "Bookmarks"}, w, h);
    ASSERT_TRUE(add);
    // Another status first, so the click's own shows.
    (void)p.request("command", Json{{"id", "nothing.here"}, {"params", Json::object()}});
    click_centre(p, *add);
    const Json after = p.settled([](const Json& s) { return s["status"] == "unknown command `bookmark.add`"; });
    EXPECT_EQ(after["status"], "unknown command `bookmark.add`");
  }
}

TEST(InteractiveWindow, TheArticlesPanelShowsItsHintAndNeedsASelectionForANewArticle) {
  Program p(R"({"language": ""})");
  ASSERT_TRUE(started(p));
  for (const auto& [w, h] : {std::pair{1280, 800}, std::pair{1600, 1000}}) {
    SCOPED_TRACE(fmt::format("{}×{}", w, h));
    ASSERT_TRUE(p.resize(w, h));
    const std::optional<std::array<double, 4>> add = open_empty(p, "articles", {"Articles"}, w, h);
    ASSERT_TRUE(add);
    (void)p.request("command", Json{{"id", "nothing.here"}, {"params", Json::object()}});
    const Json before = p.settled([](const Json& s) { return s["status"] != ""; });
    click_centre(p, *add);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const Json after = p.settled([&](const Json& s) { return s["status"] == before["status"]; });
    EXPECT_EQ(after["status"], before["status"]) << "nothing selected: the button runs nothing";
  }
}

}  // namespace
}  // namespace vt::app_ui
