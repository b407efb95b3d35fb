// Find/Change in the program's window on Xvfb, at two window sizes: opened from its row in the
// Edit menu, a search typed into "Find what:" with xdotool and drawn there, Find Next selecting
// the first match, and Change All changing the story and saying how many in the dialog.

#include <gtest/gtest.h>

#include <filesystem>

#include "app-ui/tests/display/program_kit.h"

namespace vt::app_ui {
namespace {

namespace fs = std::filesystem;

/// The first story of the active document in "document.inspect".
Json first_story(Program& p) {
  const Json d = p.command("document.inspect");
  return d.is_object() && !d["stories"].empty() ? d["stories"][0] : Json(nullptr);
}

TEST(FindChangeWindow, ASearchTypedInTheWindowSelectsTheFirstMatchAndChangeAllChangesTheStory) {
  Program p;
  ASSERT_NE(p.window, 0u) << p.process.err();
  struct Case {
    int width, height;
  };
  for (const Case& c : {Case{1280, 800}, Case{900, 620}}) {
    SCOPED_TRACE(fmt::format("{}x{}", c.width, c.height));
    ASSERT_TRUE(p.resize(c.width, c.height));
    ASSERT_TRUE(p.command("file.new", Json{{"preset", "Letter"}}).is_object());
    ASSERT_TRUE(text_frame(p, Json::array({72, 72, 400, 300})));
    p.command("text.insert", Json{{"text", "yak zebu yak zebu"}});
    // The walk starts at the caret: put it before the text.
    p.command("text.select", Json{{"story", first_story(p)["id"]}, {"anchor", 0}, {"focus", 0}});
    const Json r = open_from_menu(p, "Edit", "Find/Change\u2026");
    ASSERT_TRUE(r.is_array()) << p.result("ui.inspect").dump();
    EXPECT_EQ(p.result("ui.inspect")["dialog"]["id"], "findChange");

    const auto at = stable_field(p, "dialog:find", c.width, c.height);
    ASSERT_TRUE(at) << p.result("ui.inspect")["panelFields"].dump();
    EXPECT_GE((*at)[0], double(r[0]));
    EXPECT_LE((*at)[1] + (*at)[3], double(r[1]) + double(r[3]));
    xdo(p, fmt::format("xdotool mousemove --window {} {} {}", p.window, int((*at)[0] + (*at)[2] / 2),
                       int((*at)[1] + (*at)[3] / 2)));
    const fs::path empty = p.screenshot(fmt::format("fc-empty-{}.png", c.width));
    click_centre(p, *at);
    xdo(p, fmt::format("xdotool key --window {0} ctrl+a; xdotool type --window {0} 'zebu'", p.window));
    const Json typed = p.settled([&](const Json& s) { return dialog_field(s, "find") == "zebu"; });
    ASSERT_EQ(dialog_field(typed, "find"), "zebu") << typed["dialog"].dump();
    // What was typed is drawn in the field, through the real painter.
    const auto a = read_png(empty), b = read_png(p.screenshot(fmt::format("fc-typed-{}.png", c.width)));
    ASSERT_TRUE(a && b);
    // Within the dialog only the field changed (the canvas beside it may blink its caret).
    const std::array<double, 4> dialog{double(r[0]), double(r[1]), double(r[2]), double(r[3])};
    const std::array<double, 4> widened{(*at)[0] - 2, (*at)[1] - 2, (*at)[2] + 4, (*at)[3] + 4};
    const int in_field = pixels_changed_in(*a, *b, widened);
    EXPECT_GT(in_field, 0) << "nothing drawn for the typed search";
    EXPECT_EQ(pixels_changed_in(*a, *b, dialog) - in_field, 0);

    // Find Next selects the first match.
    const auto next = field(p.result("ui.inspect"), "fc:findNext");
    ASSERT_TRUE(next);
    click_centre(p, *next);
    const Json found = p.settled([&](const Json& s) { return dialog_field(s, "status") == "Found"; });
    EXPECT_EQ(dialog_field(found, "status"), "Found") << found["dialog"].dump();
    const Json selection = p.command("document.inspect")["selection"];
    ASSERT_TRUE(selection.contains("text")) << selection.dump();
    const Json& text = selection["text"];
    EXPECT_EQ(std::min(text["anchor"], text["focus"]), 4) << selection.dump();
    EXPECT_EQ(std::max(text["anchor"], text["focus"]), 8) << selection.dump();

    // Change All changes the story; the count stands in the dialog, which stays open.
    const auto change = field(p.result("ui.inspect"), "dialog:change");
    ASSERT_TRUE(change);
    click_centre(p, *change);
    xdo(p, fmt::format("xdotool type --window {0} 'emu'", p.window));
    p.settled([&](const Json& s) { return dialog_field(s, "change") == "emu"; });
    const auto all = field(p.result("ui.inspect"), "fc:changeAll");
    ASSERT_TRUE(all);
    click_centre(p, *all);
    const Json done =
        p.settled([&](const Json& s) { return dialog_field(s, "status") == "2 replacement(s) made"; });
    EXPECT_EQ(dialog_field(done, "status"), "2 replacement(s) made") << done["dialog"].dump();
    EXPECT_TRUE(dialog_open(done));
    EXPECT_EQ(first_story(p)["preview"], "yak emu yak emu");

    p.result("ui.dialog.cancel");
    p.settled([](const Json& s) { return !dialog_open(s); });
  }
}

}  // namespace
}  // namespace vt::app_ui
