// Help > Check for Updates in the program's window on Xvfb: asked over the control channel and
// through the menu entry, the update service checks (no release lookup is supplied, so the client
// is built and no request made) and the window shows that this version is the newest. Then the
// card that offers a release, drawn in the shell's window over a white one.

#include <gtest/gtest.h>
#include <imgui.h>

#include <cstdlib>
#include <string>

#include "app-ui/app/updates_prompt.h"
#include "app-ui/tests/display/app_gl_window.h"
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

/// The offer's card in the window: the window dimmed around it, the card lit in the middle.
TEST(UpdateCardWindow, TheOfferDimsTheWindowAndShowsTheCard) {
  testing::AppGlWindow w("update-card", {800, 600});
  ASSERT_TRUE(w.ok());
  update::StartupPrompt prompt;
  prompt.release.tag = "v9.0.0";
  prompt.release.version = update::version::parse("9.0.0");
  prompt.release.page_url = "https://releases.example/9.0.0";
  prompt.version = "0.14.0";
  // A white window beneath, so that the backdrop's dimming shows.
  const auto white = [] { ImGui::GetBackgroundDrawList()->AddRectFilled({0, 0}, {800, 600}, IM_COL32_WHITE); };
  const auto bare = w.frame(white);
  ui::Image shot;
  for (int i = 0; i < 3; ++i)
    shot = w.frame([&] {
      white();
      (void)updates_prompt::show(*w.tk, prompt, update::this_app(), false);
    });
  ASSERT_EQ(shot.width, bare.width);
  const auto at = [](const ui::Image& im, std::uint32_t x, std::uint32_t y) {
    const std::size_t i = (std::size_t(y) * im.width + x) * 4;
    return int(im.rgba[i]) + int(im.rgba[i + 1]) + int(im.rgba[i + 2]);
  };
  // A corner is darker under the backdrop; the card's fill in the middle is the panel's, not the backdrop's.
  EXPECT_EQ(at(bare, 5, 5), 3 * 255);
  EXPECT_LT(at(shot, 5, 5), 3 * 255 - 300);
  const auto panel = updates_prompt::palette(true, std::nullopt).panel;
  std::size_t lit = 0;
  for (std::uint32_t y = 250; y < 350; ++y)
    for (std::uint32_t x = 250; x < 550; ++x) {
      const std::size_t i = (std::size_t(y) * shot.width + x) * 4;
      lit += std::abs(int(shot.rgba[i]) - panel[0]) < 4 && std::abs(int(shot.rgba[i + 1]) - panel[1]) < 4 ? 1 : 0;
    }
  EXPECT_GT(lit, 5000u);
}

}  // namespace
}  // namespace vt::app_ui
