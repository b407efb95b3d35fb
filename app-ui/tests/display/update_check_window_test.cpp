// Help > Check for Updates in the program's window on Xvfb: asked over the control channel and
// through the menu entry, the update service checks (no release lookup is supplied, so the client
// is built and no request made) and the window shows that this version is the newest.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app-ui/tests/display/program_kit.h"

namespace vt::app_ui {
namespace {

const Json k_newest = "Pellam Layout 0.14.0 is currently the newest version available.";

/// Pixels of the window's middle third that differ between two screenshots of it.
std::size_t changed_in_middle(const images::codec::Image& a, const images::codec::Image& b) {
  if (a.width != b.width || a.height != b.height) return 0;
  std::size_t changed = 0;
  for (std::uint32_t y = a.height / 3; y < 2 * a.height / 3; ++y)
    for (std::uint32_t x = a.width / 3; x < 2 * a.width / 3; ++x) {
      const std::size_t at = (std::size_t(y) * a.width + x) * 4;
      for (int c = 0; c < 3; ++c)
        if (std::abs(int(a.data[at + c]) - int(b.data[at + c])) > 8) {
          ++changed;
          break;
        }
    }
  return changed;
}

TEST(UpdateCheckWindow, CheckForUpdatesShowsThatThisVersionIsTheNewest) {
  for (const bool by_menu : {false, true}) {
    SCOPED_TRACE(by_menu ? "menu entry" : "command");
    Program p;
    ASSERT_TRUE(started(p));
    const Json quiet = p.steady([](const Json& s) { return s.contains("updatePrompt"); });
    EXPECT_EQ(quiet["updatePrompt"], Json(nullptr)) << "the start-up check ends silently";
    const auto before = read_png(p.screenshot("before.png"));
    if (by_menu)
      p.result("ui.menu.invoke", Json{{"id", "help.checkForUpdates"}});
    else
      p.command("help.checkForUpdates");
    const Json shown = p.steady([](const Json& s) { return s["updatePrompt"] == k_newest; });
    EXPECT_EQ(shown["updatePrompt"], k_newest);
    const auto after = read_png(p.screenshot("after.png"));
    ASSERT_TRUE(before && after);
    // The prompt window sits in the middle of the window.
    EXPECT_GT(changed_in_middle(*before, *after), 2000u);
  }
}

}  // namespace
}  // namespace vt::app_ui
