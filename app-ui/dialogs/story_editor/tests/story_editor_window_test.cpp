// The story editor in the program's own window on Xvfb over a table of window sizes: Cmd+Y opens
// it on the selected text frame's story, and what xdotool types into it and what the input method
// commits reach the story the document reports.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

#include "app-ui/tests/display/program_kit.h"

namespace vt::app_ui {
namespace {

TEST(StoryEditorWindow, CmdYOpensItOnTheSelectedFrameAndTypingChangesTheStory) {
  Program p(R"({"language": ""})");
  ASSERT_NE(p.window, 0u) << p.process.err();
  ASSERT_TRUE(p.client) << "no control connection";
  const Json made = p.command("frame.create", Json{{"spread", 0}, {"rect", Json::array({100, 100, 300, 200})},
                                                   {"content", "text"}, {"text", "Hello"}});
  ASSERT_TRUE(made.is_object() && made.contains("id")) << made.dump();
  const std::uint64_t id = made["id"].get<std::uint64_t>();
  const auto preview = [&]() -> std::string {
    const Json d = p.command("document.inspect");
    for (const Json& s : d["stories"])
      for (const Json& f : s["frames"])
        if (f == id) return s["preview"].get<std::string>();
    return {};
  };
  const auto wait_for = [&](const std::string& want) {
    std::string now;
    (void)eventually([&] { return (now = preview()) == want; });
    return now;
  };
  ASSERT_EQ(preview(), "Hello");

  struct Size {
    int width, height;
    const char* typed;
  };
  std::string want = "Hello";
  bool opened = false;
  for (const Size size : {Size{1280, 800, "abc"}, Size{900, 640, "de"}}) {
    SCOPED_TRACE(fmt::format("{}x{}", size.width, size.height));
    ASSERT_TRUE(p.resize(size.width, size.height));
    if (!opened) {
      // The new frame is the selection; the shortcut opens the editor at the toolkit's first place.
      paced(p, fmt::format("xdotool windowfocus --sync {0}; xdotool key --window {0} ctrl+y", p.window));
      opened = true;
    }
    // A click at the right of the first row puts the caret after the text.
    click_at(p, 60 + 480, 60 + 36);
    paced(p, fmt::format("xdotool type --window {} --delay 60 {}", p.window, size.typed));
    want += size.typed;
    EXPECT_EQ(wait_for(want), want);
  }
  p.result("ui.ime", Json{{"commit", "仮名"}});
  want += "仮名";
  EXPECT_EQ(wait_for(want), want);
}

// While the editor's text holds the keyboard, one click on a menu title opens that menu.
TEST(StoryEditorWindow, OneClickOnAMenuTitleOpensItWhileTheTextHasTheKeyboard) {
  Program p(R"({"language": ""})");
  ASSERT_NE(p.window, 0u) << p.process.err();
  ASSERT_TRUE(p.client) << "no control connection";
  const Json made = p.command("frame.create", Json{{"spread", 0}, {"rect", Json::array({100, 100, 300, 200})},
                                                   {"content", "text"}, {"text", "Hello"}});
  ASSERT_TRUE(made.is_object() && made.contains("id")) << made.dump();
  ASSERT_TRUE(p.resize(1280, 800));
  paced(p, fmt::format("xdotool windowfocus --sync {0}; xdotool key --window {0} ctrl+y", p.window));
  click_at(p, 60 + 480, 60 + 36);
  paced(p, fmt::format("xdotool type --window {} --delay 60 ab", p.window));
  const std::uint64_t id = made["id"].get<std::uint64_t>();
  std::string typed;
  (void)eventually([&] {
    const Json inspected = p.command("document.inspect");
    for (const Json& s : inspected["stories"])
      for (const Json& f : s["frames"])
        if (f == id) typed = s["preview"].get<std::string>();
    return typed == "Helloab";
  });
  ASSERT_EQ(typed, "Helloab") << "the editor's text did not take the keyboard";
  const Json bar = p.settled([](const Json& s) { return s["menuBar"].size() == 9u; })["menuBar"];
  const auto edit = rect_of(bar, "title", "Edit");
  ASSERT_TRUE(edit) << bar.dump();
  click_centre(p, *edit);
  const Json open = p.settled([](const Json& s) { return !s["menuEntries"].empty(); });
  EXPECT_FALSE(open["menuEntries"].empty()) << "the first click on Edit was swallowed";
}

// The longest run of overset red (#E62828, within a few levels) on one row of the shot: its row and
// length.
std::pair<int, int> longest_red_run(const images::codec::Image& shot) {
  std::pair<int, int> best{-1, 0};
  for (std::uint32_t y = 0; y < shot.height; ++y) {
    int run = 0;
    for (std::uint32_t x = 0; x < shot.width; ++x) {
      const std::uint8_t* px = &shot.data[(std::size_t(y) * shot.width + x) * 4];
      const bool red = std::abs(px[0] - 0xE6) < 24 && std::abs(px[1] - 0x28) < 24 && std::abs(px[2] - 0x28) < 24;
      run = red ? run + 1 : 0;
      if (run > best.second) best = {int(y), run};
    }
  }
  return best;
}

TEST(StoryEditorWindow, AnOversetStoryShowsTheRedLineBelowTheRowsThatFit) {
  Program p(R"({"language": "", "storyEditorDepthRuler": false})");
  ASSERT_NE(p.window, 0u) << p.process.err();
  ASSERT_TRUE(p.client) << "no control connection";
  // One line fits the frame; the paragraphs after it are overset.
  const Json made = p.command("frame.create", Json{{"spread", 0}, {"rect", Json::array({100, 100, 300, 118})},
                                                   {"content", "text"}, {"text", "First\nSecond\nThird"}});
  ASSERT_TRUE(made.is_object() && made.contains("id")) << made.dump();
  const auto before = read_png(p.screenshot("before.png"));
  paced(p, fmt::format("xdotool windowfocus --sync {0}; xdotool key --window {0} ctrl+y", p.window));
  const auto after = read_png(p.screenshot("after.png"));
  ASSERT_TRUE(before && after);
  const auto [row, length] = longest_red_run(*after);
  EXPECT_LT(longest_red_run(*before).second, 100) << "no red line before the editor opened";
  EXPECT_GE(length, 200) << "the overset line spans the text area";
  // The window stands at 60 and its first row of text about 25 px under that: the line stands at
  // the top of the second row, one 14 pt row further down, not at the first.
  EXPECT_GT(row, 60 + 25 + 8);
  EXPECT_LT(row, 60 + 25 + 14 + 6);
}

// The editor at its first place (60, 60, 560 × 520) reaches over the dock's icon column of a
// 900-point window: a click on an icon inside it stays with the editor, and the same click with the
// editor closed opens the icon's panel.
TEST(StoryEditorWindow, AClickInsideItDoesNotReachTheDockUnderIt) {
  Program p(R"({"language": ""})");
  ASSERT_NE(p.window, 0u) << p.process.err();
  ASSERT_TRUE(p.client) << "no control connection";
  ASSERT_TRUE(p.resize(900, 640));
  const Json made = p.command("frame.create", Json{{"spread", 0}, {"rect", Json::array({100, 100, 300, 200})},
                                                   {"content", "text"}, {"text", "Hello"}});
  ASSERT_TRUE(made.is_object() && made.contains("id")) << made.dump();
  const Json docking = docking_drawn(p);
  constexpr double k_left = 60, k_top = 60, k_right = 60 + 560, k_bottom = 60 + 520;
  std::optional<std::pair<int, int>> at;
  std::string panel;
  for (const Json& r : docking["hitRects"]) {
    if (!r["hit"].contains("Icon")) continue;
    const Json& b = r["rect"];
    const double x0 = b[0].get<double>(), y0 = b[1].get<double>(), x1 = x0 + b[2].get<double>(), y1 = y0 + b[3].get<double>();
    // Well inside both the icon and the editor, below the editor's title bar.
    if (x0 + 4 > k_left && x0 + 4 < std::min(x1, k_right - 6) && y0 > k_top + 40 && y1 < k_bottom - 10) {
      at = std::pair{int(x0 + 4), int((y0 + y1) / 2)};
      panel = r["hit"]["Icon"].get<std::string>();
      break;
    }
  }
  ASSERT_TRUE(at) << "no dock icon under the editor's place: " << docking["hitRects"].dump();
  const auto flyout = [&] { return p.result("ui.docking")["flyout"]; };
  // The click has been taken in and drawn by the time `click_at` returns; a flyout it opens shows
  // then, or in a frame soon after.
  const auto flyout_after_click = [&] {
    click_at(p, at->first, at->second);
    Json now;
    (void)eventually([&] { return !(now = flyout()).is_null(); });
    return now;
  };

  paced(p, fmt::format("xdotool windowfocus --sync {0}; xdotool key --window {0} ctrl+y", p.window));
  click_at(p, at->first, at->second);
  p.frames();
  EXPECT_TRUE(flyout().is_null()) << "the click under the editor opened " << panel;
  p.command("app.storyEditor");
  (void)p.settled([](const Json&) { return true; });
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(flyout_after_click(), panel) << "with the editor closed the click reaches the dock";
}

}  // namespace
}  // namespace vt::app_ui
