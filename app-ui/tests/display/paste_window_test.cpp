// Ctrl+V and Edit › Paste with the caret in a text frame, in the program's window on Xvfb: the text
// another program put on the system clipboard lands at the caret either way.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app-ui/tests/display/program_kit.h"

namespace vt::app_ui {
namespace {

std::string story_preview(Program& p, std::uint64_t story) {
  const Json d = p.command("document.inspect");
  for (const Json& s : d["stories"])
    if (s["id"] == story) return s["preview"].get<std::string>();
  return "";
}

TEST(PasteWindow, CtrlVInTextPastesWhatAnotherProgramCopied) {
  Program p;
  ASSERT_TRUE(started(p));
  const std::optional<std::uint64_t> story = typed_story(p, {72, 72, 400, 200}, "Hello ");
  ASSERT_TRUE(story);
  ASSERT_EQ(story_preview(p, *story), "Hello ");
  // xclip keeps serving the selection from the background until another program takes it.
  ASSERT_EQ(std::system("printf 'from outside' | xclip -selection clipboard -i"), 0);
  xdo(p, fmt::format("xdotool key --window {} ctrl+v", p.window));
  const auto pasted = [](const std::string& s) { return s.find("from outside") != std::string::npos; };
  std::string now;
  (void)eventually([&] { return pasted(now = story_preview(p, *story)); });
  EXPECT_TRUE(pasted(now)) << now;
  EXPECT_EQ(now.size(), std::string("Hello from outside").size()) << "pasted once: " << now;

  // Edit › Paste, chosen with the pointer, reads the same clipboard.
  ASSERT_EQ(std::system("printf ' and more' | xclip -selection clipboard -i"), 0);
  const Json bar = p.settled([&](const Json& s) { return rect_of(s["menuBar"], "title", "Edit").has_value(); });
  const auto title = rect_of(bar["menuBar"], "title", "Edit");
  ASSERT_TRUE(title);
  click_centre(p, *title);
  const Json open = p.settled([&](const Json& s) { return rect_of(s["menuEntries"], "label", "Paste").has_value(); });
  const auto entry = rect_of(open["menuEntries"], "label", "Paste");
  ASSERT_TRUE(entry) << open["menuEntries"].dump();
  click_centre(p, *entry);
  const auto more = [](const std::string& s) { return s.find("and more") != std::string::npos; };
  (void)eventually([&] { return more(now = story_preview(p, *story)); });
  EXPECT_TRUE(more(now)) << "Edit › Paste did not paste what another program copied: " << now;
}

}  // namespace
}  // namespace vt::app_ui
