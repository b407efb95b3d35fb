// A dialog body of the host's own in the program's window on Xvfb, at two window sizes: Go to Page
// opened from its row in the Layout menu, a page typed into its field with xdotool and drawn
// there, OK clicked, and the view on the page typed.

#include <gtest/gtest.h>

#include <filesystem>

#include "app-ui/tests/display/program_kit.h"

namespace vt::app_ui {
namespace {

namespace fs = std::filesystem;

TEST(DialogBodiesWindow, GoToPageFromTheLayoutMenuMovesTheViewToThePageTyped) {
  Program p;
  ASSERT_NE(p.window, 0u) << p.process.err();
  p.command("layout.pages.insert", Json{{"count", 3}});
  struct Case {
    int width, height;
    std::string page;
    int index;
  };
  for (const Case& c : {Case{1280, 800, "3", 2}, Case{900, 560, "1", 0}}) {
    SCOPED_TRACE(fmt::format("{}x{}", c.width, c.height));
    ASSERT_TRUE(p.resize(c.width, c.height));
    const Json r = open_from_menu(p, "Layout", "Go to Page\u2026");
    ASSERT_TRUE(r.is_array()) << p.result("ui.inspect").dump();
    EXPECT_EQ(p.result("ui.inspect")["dialog"]["id"], "goToPage");
    const auto at = stable_field(p, "dialog:page", c.width, c.height);
    ASSERT_TRUE(at) << p.result("ui.inspect")["panelFields"].dump();
    // The field lies inside the dialog.
    EXPECT_GE((*at)[0], double(r[0]));
    EXPECT_LE((*at)[1] + (*at)[3], double(r[1]) + double(r[3]));
    // The pointer rests on the field before both pictures, so only the typing tells them apart.
    xdo(p, fmt::format("xdotool mousemove --window {} {} {}; sleep 0.4", p.window, int((*at)[0] + (*at)[2] / 2),
                       int((*at)[1] + (*at)[3] / 2)));
    const fs::path empty = p.screenshot(fmt::format("empty-{}.png", c.width));
    click_centre(p, *at);
    xdo(p, fmt::format("xdotool key --window {0} ctrl+a; sleep 0.2; xdotool type --window {0} '{1}'; sleep 0.4",
                       p.window, c.page));
    const Json typed = p.settled([&](const Json& s) { return dialog_field(s, "page") == c.page; });
    ASSERT_EQ(dialog_field(typed, "page"), c.page) << typed["dialog"].dump();
    // What was typed is drawn in the field, through the real painter.
    const fs::path filled = p.screenshot(fmt::format("typed-{}.png", c.width));
    const auto a = read_png(empty), b = read_png(filled);
    ASSERT_TRUE(a && b);
    const Box box = changed(*a, *b);
    ASSERT_FALSE(box.empty()) << "nothing drawn for the typed page";
    EXPECT_GE(box.x0, int((*at)[0]) - 2);
    EXPECT_LE(box.x1, int((*at)[0] + (*at)[2]) + 2);
    EXPECT_GE(box.y0, int((*at)[1]) - 2);
    EXPECT_LE(box.y1, int((*at)[1] + (*at)[3]) + 2);

    click_ok(p, r);
    const Json after = p.settled([&](const Json& s) { return s["dialog"].is_null() && s["currentPage"] == c.index; });
    EXPECT_TRUE(after["dialog"].is_null()) << after["dialog"].dump();
    EXPECT_EQ(after["currentPage"], c.index) << after["status"];
  }
}

}  // namespace
}  // namespace vt::app_ui
