// The story editor in the program's own window on Xvfb over a table of window sizes: Cmd+Y opens
// it on the selected text frame's story, and what xdotool types into it and what the input method
// commits reach the story the document reports.

#include <gtest/gtest.h>

#include <string>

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
    for (int i = 0; i < 60 && (now = preview()) != want; ++i) std::this_thread::sleep_for(50ms);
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
      (void)run_text(fmt::format("xdotool windowfocus --sync {0}; xdotool key --window {0} ctrl+y; sleep 0.5", p.window));
      opened = true;
    }
    // A click at the right of the first row puts the caret after the text.
    click_at(p, 60 + 480, 60 + 36);
    (void)run_text(fmt::format("xdotool type --window {} --delay 60 {}; sleep 0.3", p.window, size.typed));
    want += size.typed;
    EXPECT_EQ(wait_for(want), want);
  }
  p.result("ui.ime", Json{{"commit", "仮名"}});
  want += "仮名";
  EXPECT_EQ(wait_for(want), want);
}

}  // namespace
}  // namespace vt::app_ui
