// A dialog body of the host's own in the program's window on Xvfb, at two window sizes: Go to Page
// opened from its row in the Layout menu, a page typed into its field with xdotool and drawn
// there, OK clicked, and the view on the page typed.

#include <gtest/gtest.h>

#include "app-ui/tests/display/program_kit.h"

namespace vt::app_ui {
namespace {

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
    ASSERT_TRUE(type_in_dialog_field(p, r, "page", c.page, c.width, c.height));
    click_ok(p, r);
    const Json after = p.settled([&](const Json& s) { return s["dialog"].is_null() && s["currentPage"] == c.index; });
    EXPECT_TRUE(after["dialog"].is_null()) << after["dialog"].dump();
    EXPECT_EQ(after["currentPage"], c.index) << after["status"];
  }
}

}  // namespace
}  // namespace vt::app_ui
