// The program on Xvfb: at two window sizes the Scripts panel opened from the Window menu
// (Utilities, Scripts), a new script typed into its editor with xdotool and run with its Run
// button adds a frame, seen through "document.inspect", and the status line counts the step.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>

#include "app-ui/panels/tests/display/window_menu.h"

namespace vt::app_ui {
namespace {

std::size_t item_count(Program& p) {
  std::size_t n = 0;
  const Json inspected = p.command("document.inspect");
  for (const Json& spread : inspected["spreads"]) n += spread["items"].size();
  return n;
}

TEST(ScriptsWindow, AScriptTypedInThePanelRunsOnTheDocument) {
  Program p(R"({"language": ""})");
  ASSERT_TRUE(started(p));
  int script = 3;
  for (const auto& [w, h] : {std::pair{1280, 800}, std::pair{1600, 1000}}) {
    SCOPED_TRACE(fmt::format("{}×{}", w, h));
    ASSERT_TRUE(p.resize(w, h));
    if (!field(p.result("ui.inspect"), "scripts:1")) {
      ASSERT_TRUE(open_from_window_menu(p, {"Utilities", "Scripts"}));
    }
    // New: "Script 3", then "Script 4", selected with its editor below.
    const std::optional<std::array<double, 4>> add = stable_field(p, "scripts:1", w, h);
    ASSERT_TRUE(add) << "the Scripts panel did not open";
    click_centre(p, *add);
    const std::optional<std::array<double, 4>> editor = stable_field(p, "scripts:text", w, h);
    ASSERT_TRUE(editor) << "no script editor";
    EXPECT_LE((*editor)[0] + (*editor)[2], w);
    click_centre(p, *editor);
    xdo(p, fmt::format("xdotool key --window {0} ctrl+a; sleep 0.2; xdotool type --window {0} "
                       "'frame.create {{\"spread\": 0, \"rect\": [20, 20, {1}, 80]}}'; sleep 0.3",
                       p.window, 40 + script));
    (void)p.screenshot(fmt::format("scripts-{}.png", w));
    const std::size_t before = item_count(p);
    const std::optional<std::array<double, 4>> run = stable_field(p, "scripts:0", w, h);
    ASSERT_TRUE(run);
    click_centre(p, *run);
    std::size_t now = before;
    (void)eventually([&] { return (now = item_count(p)) != before; });
    EXPECT_EQ(now, before + 1) << p.result("ui.inspect")["status"].dump();
    EXPECT_EQ(p.result("ui.inspect")["status"], fmt::format("Script {}: 1 step(s) done", script));
    ++script;
  }
}

}  // namespace
}  // namespace vt::app_ui
