// The program on Xvfb: at two window sizes the Story panel opened from the Window menu (Type &
// Tables, Story), its Optical Margin Alignment box clicked with xdotool switches the caret's story,
// read back through "type.selectionAttrs".

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>

#include "app-ui/panels/tests/display/window_menu.h"
#include "app-ui/tests/display/program_kit.h"

namespace vt::app_ui {
namespace {

/// The caret's story's optical margin switch, or none.
std::optional<bool> optical(Program& p) {
  const Json a = p.command("type.selectionAttrs");
  if (!a.is_object() || !a["storyOptions"].is_object() || !a["storyOptions"]["opticalMargin"].is_boolean())
    return std::nullopt;
  return a["storyOptions"]["opticalMargin"].get<bool>();
}

TEST(StoryWindow, TheOpticalMarginBoxFromTheWindowMenuSwitchesTheStory) {
  Program p(R"({"language": ""})");
  ASSERT_NE(p.window, 0u) << "no window mapped";
  ASSERT_TRUE(p.client) << "no control connection";
  const std::optional<std::uint64_t> story = typed_story(p, {40.0, 40.0, 300.0, 200.0}, "Hanging \"quotes\"");
  ASSERT_TRUE(story) << "no text frame with a caret";
  bool want = !optical(p).value_or(false);
  for (const auto& [w, h] : {std::pair{1280, 800}, std::pair{1600, 1000}}) {
    SCOPED_TRACE(fmt::format("{}×{}", w, h));
    ASSERT_TRUE(p.resize(w, h));
    if (!field(p.result("ui.inspect"), "story:opticalMargin")) {
      ASSERT_TRUE(open_from_window_menu(p, {"Type & Tables", "Story"}));
    }
    const std::optional<std::array<double, 4>> box = stable_field(p, "story:opticalMargin", w, h);
    ASSERT_TRUE(box) << "the Story panel did not open";
    EXPECT_LE((*box)[0] + (*box)[2], w);
    EXPECT_LE((*box)[1] + (*box)[3], h);
    (void)p.screenshot(fmt::format("story-{}.png", w));
    click_centre(p, *box);
    std::optional<bool> now;
    (void)eventually([&] { return (now = optical(p)) == want; });
    EXPECT_EQ(now, want) << p.result("ui.inspect")["status"].dump();
    want = !want;
  }
}

}  // namespace
}  // namespace vt::app_ui
