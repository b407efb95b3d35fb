// Escape and typing while a menu is open, in the program's window on Xvfb with xdotool as a person
// would: Escape closes the open menu of the app bar or the canvas and does nothing else (no tool
// switch, no end of text editing), and letters typed while a menu is open reach no story. Without a
// menu the same keys do what they always do, which the test checks too.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app-ui/tests/display/program_kit.h"

namespace vt::app_ui {
namespace {

using namespace std::chrono_literals;

void keys(Program& p, const std::string& xdotool_keys) {
  xdo(p, fmt::format("xdotool key --delay 120 --window {} {}; sleep 0.4", p.window, xdotool_keys));
}

/// Opens the bar's menu `title` with a click and waits until its entry `entry` is shown.
bool open_menu(Program& p, std::string_view title, std::string_view entry) {
  const Json bar = p.settled([&](const Json& s) { return rect_of(s["menuBar"], "title", title).has_value(); });
  const auto at = rect_of(bar["menuBar"], "title", title);
  if (!at) return false;
  click_centre(p, *at);
  return rect_of(p.settled([&](const Json& s) { return rect_of(s["menuEntries"], "label", entry).has_value(); })["menuEntries"],
                 "label", entry)
      .has_value();
}

Json menus_closed(Program& p) {
  return p.settled([](const Json& s) { return s["menuEntries"].empty(); });
}

/// The story of frame `id` in "document.inspect"; null when there is none.
Json story_of(Program& p, std::uint64_t id) {
  const Json d = p.command("document.inspect");
  std::uint64_t story = 0;
  for (const Json& spread : d["spreads"])
    for (const Json& item : spread["items"])
      if (item["id"] == id) story = item["story"].get<std::uint64_t>();
  for (const Json& s : d["stories"])
    if (s["id"] == story) return s;
  return nullptr;
}

std::string story_text(Program& p, std::uint64_t id) {
  const Json s = story_of(p, id);
  return s.is_object() ? s["preview"].get<std::string>() : "";
}

std::string story_settled(Program& p, std::uint64_t id, const std::string& want) {
  std::string now;
  (void)eventually([&] { return (now = story_text(p, id)) == want; });
  return now;
}

TEST(MenuEscapeWindow, EscapeClosesTheOpenMenuAndNothingElseAndKeysTypedBehindAMenuGoNowhere) {
  Program p;
  ASSERT_TRUE(started(p));
  struct Size {
    int width, height;
  };
  for (const Size size : {Size{1280, 800}, Size{1000, 700}}) {
    SCOPED_TRACE(fmt::format("{}x{}", size.width, size.height));
    ASSERT_TRUE(p.resize(size.width, size.height));

    // The pen tool: Escape in an open menu closes it and keeps the tool; without a menu it
    // switches to the selection tool.
    p.command("tool.select", Json{{"tool", "pen"}});
    ASSERT_TRUE(open_menu(p, "File", "Document Setup\u2026"));
    keys(p, "Escape");
    EXPECT_TRUE(menus_closed(p)["menuEntries"].empty()) << "Escape left the File menu open";
    EXPECT_EQ(p.result("ui.inspect")["tool"], "pen") << "the Escape that closed the menu also switched the tool";
    keys(p, "Escape");
    EXPECT_EQ(p.settled([](const Json& s) { return s["tool"] == "selection"; })["tool"], "selection");

    // The canvas's own menu.
    p.command("tool.select", Json{{"tool", "pen"}});
    const Json c = p.result("ui.inspect")["canvasRect"];
    ASSERT_TRUE(c.is_array());
    xdo(p, fmt::format("xdotool mousemove --window {} {} {}; sleep 0.3; xdotool click 3; sleep 0.3", p.window,
                       int(double(c[0]) + double(c[2]) - 40), int(double(c[1]) + 60)));
    ASSERT_FALSE(p.settled([](const Json& s) { return !s["menuEntries"].empty(); })["menuEntries"].empty())
        << "no canvas menu";
    keys(p, "Escape");
    EXPECT_TRUE(menus_closed(p)["menuEntries"].empty()) << "Escape left the canvas menu open";
    EXPECT_EQ(p.result("ui.inspect")["tool"], "pen");

    // The type tool editing a story: letters typed while a menu is open go nowhere, and the
    // Escape that closes it leaves the editing on, so the next letter lands after the text.
    const std::optional<std::uint64_t> frame = text_frame(p, Json::array({72, 72, 300, 200}));
    ASSERT_TRUE(frame);
    p.command("text.insert", Json{{"text", "Hello"}});
    p.command("tool.select", Json{{"tool", "type"}});
    p.command("text.select", Json{{"story", story_of(p, *frame)["id"]}, {"anchor", 5}, {"focus", 5}});
    ASSERT_EQ(story_text(p, *frame), "Hello");
    ASSERT_TRUE(open_menu(p, "Edit", "Find/Change\u2026"));
    keys(p, "a b");
    keys(p, "Escape");
    EXPECT_TRUE(menus_closed(p)["menuEntries"].empty()) << "Escape left the Edit menu open";
    EXPECT_EQ(p.result("ui.inspect")["tool"], "type");
    keys(p, "c");
    EXPECT_EQ(story_settled(p, *frame, "Helloc"), "Helloc") << "keys went behind the menu or editing ended";
    p.command("tool.select", Json{{"tool", "selection"}});
  }
}

TEST(MenuEscapeWindow, EscapeOnASubmenuRowClosesTheSubmenuAndTheNextOneItsParent) {
  Program p;
  ASSERT_TRUE(started(p));
  ASSERT_TRUE(p.resize(1280, 800));
  ASSERT_TRUE(open_menu(p, "File", "Export"));
  const Json file = p.steady([](const Json& s) { return rect_of(s["menuEntries"], "label", "Export").has_value(); });
  const std::size_t file_rows = file["menuEntries"].size();
  const auto row = rect_of(file["menuEntries"], "label", "Export");
  ASSERT_TRUE(row);
  // The pointer rests on the row: the submenu opens beside it.
  xdo(p, fmt::format("xdotool mousemove --window {} {} {}", p.window, int((*row)[0] + (*row)[2] / 2),
                     int((*row)[1] + (*row)[3] / 2)));
  const Json both = p.settled([&](const Json& s) { return s["menuEntries"].size() > file_rows; });
  ASSERT_GT(both["menuEntries"].size(), file_rows) << "the Export submenu did not open";
  keys(p, "Escape");
  // Closed, and kept closed over the frames after while the pointer stays on its row.
  const Json after = p.steady([&](const Json& s) { return s["menuEntries"].size() <= file_rows; });
  EXPECT_EQ(after["menuEntries"].size(), file_rows) << "the submenu opened again under the resting pointer";
  EXPECT_TRUE(rect_of(after["menuEntries"], "label", "Export")) << "Escape closed the File menu with its submenu";
  keys(p, "Escape");
  EXPECT_TRUE(menus_closed(p)["menuEntries"].empty()) << "the second Escape left a menu open";
}

}  // namespace
}  // namespace vt::app_ui
