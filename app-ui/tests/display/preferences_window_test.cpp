// Preferences in the program's own window on Xvfb over a table of window sizes: the Edit menu's
// entry, clicked with xdotool, opens it; a click in the section list switches the section; OK keeps
// a changed value, read back through the control channel. Arabic, chosen while it is open, moves
// the section list to the right (a click there switches sections) and Escape brings English back.

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>

#include "app-ui/tests/display/program_kit.h"

namespace vt::app_ui {
namespace {

std::string section(Program& p) { return p.result("ui.inspect")["dialog"]["fields"].value("section", std::string()); }

/// Clicks down the column `from_left` points in from the dialog's left (or, negative, from its
/// right) until the section changes; whether it did.
bool switch_section(Program& p, const Json& r, int from_side) {
  const std::string before = section(p);
  const int x = from_side >= 0 ? int(double(r[0])) + from_side : int(double(r[0]) + double(r[2])) + from_side;
  for (int dy = 40; dy < 160; dy += 10) {
    click_at(p, x, int(double(r[1])) + dy);
    if (section(p) != before) return true;
  }
  return false;
}

TEST(PreferencesWindow, ASectionClickAndOkHoldWhileArabicMirrorsTheListAndEscapeRestoresEnglish) {
  Program p(R"({"language": ""})");
  ASSERT_NE(p.window, 0u) << p.process.err();
  ASSERT_TRUE(p.client) << "no control connection";
  struct Size {
    int width, height, recent;
  };
  for (const Size size : {Size{1280, 800, 7}, Size{1024, 700, 9}}) {
    SCOPED_TRACE(fmt::format("{}x{}", size.width, size.height));
    ASSERT_TRUE(p.resize(size.width, size.height));
    Json r = open_from_menu(p, "Edit", "Preferences\u2026");
    ASSERT_TRUE(r.is_array()) << p.result("ui.inspect").dump();
    EXPECT_LE(double(r[0]) + double(r[2]), size.width);
    EXPECT_LE(double(r[1]) + double(r[3]), size.height);
    EXPECT_EQ(section(p), "general");
    EXPECT_TRUE(switch_section(p, r, 40)) << "the list is on the left in English";
    p.result("ui.dialog.set", Json{{"field", "recentFilesMax"}, {"value", std::to_string(size.recent)}});
    click_ok(p, r);
    ASSERT_TRUE(p.settled([](const Json& s) { return s["dialog"].is_null(); })["dialog"].is_null());
    EXPECT_EQ(p.command("prefs.set")["recentFilesMax"], size.recent);

    r = open_from_menu(p, "Edit", "Preferences\u2026");
    ASSERT_TRUE(r.is_array());
    p.result("ui.dialog.set", Json{{"field", "applyLanguage"}, {"value", "ar"}});
    EXPECT_EQ(p.settled([](const Json& s) { return s["ui"]["language"] == "ar"; })["ui"]["language"], "ar");
    r = dialog_rect(p);
    ASSERT_TRUE(r.is_array());
    (void)p.screenshot(fmt::format("arabic-{}.png", size.width));
    EXPECT_TRUE(switch_section(p, r, -40)) << "the list is on the right in Arabic";
    paced(p, fmt::format("xdotool windowfocus --sync {0}; xdotool key --window {0} Escape", p.window));
    const Json back = p.settled([](const Json& s) { return s["dialog"].is_null() && s["ui"]["language"] == ""; });
    EXPECT_TRUE(back["dialog"].is_null());
    EXPECT_EQ(back["ui"]["language"], "") << "Escape cancels and brings English back";
  }
}

}  // namespace
}  // namespace vt::app_ui
