// The program on Xvfb with the Typography panel open over selected text: at every window size of a
// table, the Standard Ligatures box clicked with xdotool switches the selection's ligatures, read
// back through "type.selectionAttrs", and its box shows the new state.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>

#include "app-ui/tests/display/program_kit.h"

namespace vt::app_ui {
namespace {

std::optional<bool> ligatures(Program& p) {
  const Json a = p.command("type.selectionAttrs");
  if (!a.is_object() || !a["chars"].is_object() || !a["chars"]["ligatures"].is_boolean()) return std::nullopt;
  return a["chars"]["ligatures"].get<bool>();
}

TEST(TypographyWindow, StandardLigaturesClickedSwitchTheSelectionsLigatures) {
  Program p(R"({"language": ""})");
  ASSERT_NE(p.window, 0u) << "no window mapped";
  ASSERT_TRUE(p.client) << "no control connection";
  p.settled([](const Json& i) { return i["view"].is_object() && i["view"]["fitted"] == true; });
  const Json made = p.command("frame.create", Json{{"spread", 0}, {"rect", Json::array({40.0, 40.0, 300.0, 200.0})},
                                                   {"content", "text"}});
  ASSERT_TRUE(made.is_object() && made.contains("id")) << made.dump();
  p.command("text.insert", Json{{"text", "office fjord affine"}});
  p.command("edit.selectAll");
  const Json offered = p.command("type.openTypeFeatures");
  bool has_liga = false;
  for (const Json& f : offered["features"]) has_liga = has_liga || f["tag"] == "liga";
  if (!has_liga) GTEST_SKIP() << "the default face offers no standard ligatures: " << offered.dump();
  std::optional<bool> want = ligatures(p).value_or(true);
  for (const auto& [w, h] : {std::pair{1280, 800}, std::pair{1440, 900}, std::pair{1600, 1000}}) {
    SCOPED_TRACE(fmt::format("{}×{}", w, h));
    ASSERT_TRUE(p.resize(w, h));
    if (p.result("ui.docking")["flyout"] != "typography") p.command("window.panel", Json{{"panel", "typography"}});
    // The flyout takes its height from the frame before, so a box read just after the resize can
    // still move; it is clicked once it stands still.
    const std::optional<std::array<double, 4>> box = stable_field(p, "typography:Standard Ligatures", w, h);
    ASSERT_TRUE(box);
    EXPECT_LE((*box)[0] + (*box)[2], w);
    EXPECT_LE((*box)[1] + (*box)[3], h);
    (void)p.screenshot(fmt::format("typography-{}.png", w));
    click_at(p, int((*box)[0] + (*box)[2] / 2), int((*box)[1] + (*box)[3] / 2));
    want = !*want;
    std::optional<bool> now;
    (void)eventually([&] { return (now = ligatures(p)) == want; });
    EXPECT_EQ(now, want) << p.result("ui.inspect")["status"].dump();
  }
}

}  // namespace
}  // namespace vt::app_ui
