#include "window/title_bar.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace vt::window::title_bar {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(TitleBarParse, TheDesktopsTextsAndEverythingElse) {
  struct Case {
    std::string_view printed;
    DoubleClick want;
  };
  const Case cases[] = {
      {"'toggle-maximize'\n", DoubleClick::maximize},
      {"'minimize'\n", DoubleClick::minimize},
      {"  'minimize' \r\n", DoubleClick::minimize},
      {"minimize", DoubleClick::minimize},
      {"'none'\n", DoubleClick::none},
      {"'Minimize'\n", DoubleClick::maximize},
      {"'MINIMIZE'", DoubleClick::maximize},
      {"'toggle-shade'\n", DoubleClick::maximize},
      {"'lower'\n", DoubleClick::maximize},
      {"'minimize", DoubleClick::maximize},
      {"''", DoubleClick::maximize},
      {"", DoubleClick::maximize},
      {"\n", DoubleClick::maximize},
  };
  for (const Case& c : cases) EXPECT_EQ(parse(c.printed), c.want) << c.printed;
}

Pointer at_rest() { return Pointer{.free = true}; }
Pointer double_click() { return Pointer{.free = true, .double_clicked = true, .clicked = true, .down = true}; }

TEST(TitleBarEmptyArea, ADoubleClickDoesWhatTheSettingSays) {
  ui::Memory m;
  EXPECT_EQ(decide(m, 1, double_click(), false, DoubleClick::maximize), Action::toggle_maximize);
  EXPECT_EQ(decide(m, 2, double_click(), false, DoubleClick::minimize), Action::minimize);
  EXPECT_EQ(decide(m, 3, double_click(), false, DoubleClick::none), Action::none);
  // On a widget of the bar, or in full screen, nothing.
  Pointer on_button = double_click();
  on_button.free = false;
  on_button.covered = true;
  EXPECT_EQ(decide(m, 4, on_button, false, DoubleClick::maximize), Action::none);
  EXPECT_EQ(decide(m, 5, double_click(), true, DoubleClick::minimize), Action::none);
}

TEST(TitleBarEmptyArea, APressOnTheStripStartsOneDragAndOnlyIt) {
  ui::Memory m;
  const DoubleClick s = DoubleClick::maximize;
  // Pressed on the strip, then dragged: one drag, however long it goes on.
  EXPECT_EQ(decide(m, 1, Pointer{.free = true, .clicked = true, .down = true}, false, s), Action::none);
  EXPECT_EQ(decide(m, 2, Pointer{.free = true, .down = true, .dragging = true}, false, s), Action::drag);
  EXPECT_EQ(decide(m, 3, Pointer{.free = true, .down = true, .dragging = true}, false, s), Action::none);
  // Pressed on a button and dragged onto the strip: none.
  EXPECT_EQ(decide(m, 4, Pointer{.free = false, .covered = true, .clicked = true, .down = true}, false, s), Action::none);
  EXPECT_EQ(decide(m, 5, Pointer{.free = true, .down = true, .dragging = true}, false, s), Action::none);
  // A press on the strip let go before it moved far: none, and the next drag needs a press of its own.
  EXPECT_EQ(decide(m, 6, Pointer{.free = true, .clicked = true, .down = true}, false, s), Action::none);
  EXPECT_EQ(decide(m, 7, Pointer{.free = true}, false, s), Action::none);
  EXPECT_EQ(decide(m, 8, Pointer{.free = true, .down = true, .dragging = true}, false, s), Action::none);
}

TEST(TitleBarMovable, CoveredOnlyWhileTheBarSaysSoAndForOnePassAfter) {
  ui::Memory m;
  EXPECT_TRUE(window_movable(m, 10));
  (void)decide(m, 10, Pointer{.free = false, .covered = true}, false, DoubleClick::maximize);
  EXPECT_FALSE(window_movable(m, 10));
  EXPECT_FALSE(window_movable(m, 11));
  // The bar stopped registering its strip: movable again.
  EXPECT_TRUE(window_movable(m, 12));
  (void)decide(m, 13, at_rest(), false, DoubleClick::maximize);
  EXPECT_TRUE(window_movable(m, 13));
}

/// The reader runs the `gsettings` first on PATH: here one that counts its runs and prints
/// 'minimize'.
TEST(TitleBarSetting, ReadOncePerProcessInTheBackground) {
  char pattern[] = "/tmp/vt-title-bar-XXXXXX";
  const fs::path dir = ::mkdtemp(pattern);
  {
    std::ofstream tool(dir / "gsettings");
    tool << "#!/bin/sh\necho run >> \"$(dirname \"$0\")/runs\"\n"
            "[ \"$1 $2 $3\" = 'get org.gnome.desktop.wm.preferences action-double-click-titlebar' ] || exit 1\n"
            "echo \"'minimize'\"\n";
  }
  fs::permissions(dir / "gsettings", fs::perms::owner_all);
  const std::string path = dir.string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
  ::setenv("PATH", path.c_str(), 1);
  EXPECT_EQ(setting(), DoubleClick::maximize);
  ui::Memory m;
  for (std::uint64_t pass = 0; pass < 200; ++pass) (void)empty_area(m, pass, at_rest(), false);
  // The setting is read by a program of its own, which a loaded machine can keep waiting.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!setting_known() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(setting_known());
  EXPECT_EQ(setting(), DoubleClick::minimize);
  for (std::uint64_t pass = 200; pass < 300; ++pass) (void)empty_area(m, pass, at_rest(), false);
  prefetch();
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(setting_reads(), 1u);
  std::ifstream runs(dir / "runs");
  const std::string text{std::istreambuf_iterator<char>(runs), {}};
  EXPECT_EQ(text, "run\n");
  EXPECT_EQ(empty_area(m, 300, double_click(), false), Action::minimize);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vt::window::title_bar
