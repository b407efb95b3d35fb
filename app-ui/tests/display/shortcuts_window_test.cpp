// Keyboard shortcuts in the program's own window on Xvfb, pressed with xdotool: Ctrl+R switches the
// rulers, Ctrl+Z undoes a move, a tool letter switches the tool but not while a form is open, and a
// chord set over the control channel ("Cmd+?", Ctrl+Shift+/ here)
// runs its command, its second press within 0.6 s the double-press binding. Each check is first
// asked before its keys are pressed, where it must not hold yet.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "app-ui/tests/display/program_kit.h"

namespace vt::app_ui {
namespace {

/// Whether `done` comes to hold of "ui.inspect".
bool comes(Program& p, const std::function<bool(Json)>& done) {
  return eventually([&] { return done(p.result("ui.inspect")); });
}

/// Whether `done` holds of "ui.inspect" within `tries` looks a tenth of a second apart: what must
/// not happen yet is looked for over that short while.
bool within(Program& p, const std::function<bool(Json)>& done, int tries) {
  for (int i = 0; i < tries; ++i) {
    if (done(p.result("ui.inspect"))) return true;
    std::this_thread::sleep_for(100ms);
  }
  return false;
}

void keys(Program& p, const std::string& keys) {
  paced(p, fmt::format("xdotool windowfocus --sync {0}; xdotool key {1}", p.window, keys));
}

TEST(ShortcutsWindow, PressedKeysRunTheirCommandsToolsAndDoublePresses) {
  Program p;
  ASSERT_NE(p.window, 0u) << p.process.err();
  ASSERT_TRUE(p.client) << "no control connection";
  p.settled([](Json i) { return i["view"].is_object() && i["view"]["fitted"] == true; });

  // Ctrl+R: the rulers.
  const Json rulers = p.result("ui.inspect")["ui"]["rulers"];
  const auto rulers_switched = [&](Json i) { return i["ui"]["rulers"] != rulers; };
  EXPECT_FALSE(within(p, rulers_switched, 3));
  keys(p, "ctrl+r");
  EXPECT_TRUE(comes(p, rulers_switched));

  // Ctrl+Z: a move undone.
  const Json made = p.command("frame.create", Json{{"spread", 0}, {"rect", Json::array({100, 100, 200, 160})}});
  ASSERT_TRUE(made.is_object() && made.contains("id")) << made.dump();
  p.command("selection.set", Json{{"ids", Json::array({made["id"]})}});
  const auto left = [&]() -> std::optional<double> {
    Json d = p.command("document.inspect");
    for (const Json& item : d["spreads"][0]["items"])
      if (item["id"] == made["id"]) return item["bounds"][0].get<double>();
    return std::nullopt;
  };
  ASSERT_EQ(left(), 100.0);
  p.command("transform.move", Json{{"dx", 30}, {"dy", 0}});
  ASSERT_EQ(left(), 130.0);
  const auto moved_back = [&](Json) { return left() == 100.0; };
  EXPECT_FALSE(within(p, moved_back, 3));
  keys(p, "ctrl+z");
  EXPECT_TRUE(comes(p, moved_back));

  // P: the pen tool, but not while a form is open.
  p.command("tool.select", Json{{"tool", "selection"}});
  const auto pen = [](Json i) { return i["tool"] == "pen"; };
  EXPECT_FALSE(within(p, pen, 3));
  keys(p, "p");
  EXPECT_TRUE(comes(p, pen));
  keys(p, "v");
  ASSERT_TRUE(comes(p, [](Json i) { return i["tool"] == "selection"; }));
  EXPECT_EQ(p.result("ui.menu.invoke", Json{{"command", "layer.new"}}), (Json{{"dialog", "cmd:layer.new"}}));
  ASSERT_TRUE(dialog_rect(p).is_array());
  keys(p, "p");
  EXPECT_FALSE(within(p, pen, 5)) << "the open form keeps the letter from the tools";
  EXPECT_EQ(p.result("ui.inspect")["tool"], "selection");
  p.result("ui.dialog.cancel");
  ASSERT_TRUE(comes(p, [](Json i) { return i["dialog"].is_null(); }));

  // A chord set over the control channel, and its double press.
  p.command("window.setShortcut", Json{{"id", "view.guides"}, {"shortcut", "Cmd+?"}});
  p.command("window.setShortcut", Json{{"id", "view.frameEdges"}, {"shortcut", "Cmd+? Cmd+?"}});
  Json before = p.result("ui.inspect")["ui"];
  const auto once = [&](Json i) { return i["ui"]["guides"] != before["guides"]; };
  const auto twice = [&](Json i) { return i["ui"]["frameEdges"] != before["frameEdges"]; };
  EXPECT_FALSE(within(p, once, 3));
  EXPECT_FALSE(within(p, twice, 3));
  keys(p, "ctrl+shift+slash ctrl+shift+slash");
  EXPECT_TRUE(comes(p, once)) << "the first press runs the single press's command";
  EXPECT_TRUE(comes(p, twice)) << "the second, within 0.6 s, the double press's";
}

}  // namespace
}  // namespace vt::app_ui
