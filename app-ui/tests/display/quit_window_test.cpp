// The program on Xvfb with every panel of the Window menu shown in turn, then asked to quit: it
// ends with status 0. Panels keep textures in the toolkit's memory (the glyph grid, the font
// previews), which must be let go while the renderer that made them still stands.

#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "app-ui/kit/panel_registry.h"
#include "app-ui/tests/display/program_kit.h"

namespace vt::app_ui {
namespace {

TEST(QuitWindow, EveryPanelShownThenQuitEndsWithStatusZero) {
  Program p;
  ASSERT_TRUE(started(p)) << p.process.err();
  for (const panel_docking::Panel& panel : panel_docking::registry()) {
    p.command("window.panel", Json{{"panel", std::string(panel.id)}});
    p.frames();
  }
  // The glyph grid's texture is the one the fault was seen with: it was drawn.
  p.command("window.panel", Json{{"panel", "glyphs"}});
  const Json shown = p.settled([](const Json& i) { return field(i, "glyphGrid").has_value(); });
  ASSERT_TRUE(field(shown, "glyphGrid")) << shown["panelFields"].dump();
  p.client.reset();
  p.process.signal(SIGTERM);
  EXPECT_EQ(p.process.wait_exit(std::chrono::seconds(60)), 0) << p.process.err();
}

}  // namespace
}  // namespace vt::app_ui
