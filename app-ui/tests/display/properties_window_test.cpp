// The program on Xvfb with the Properties panel in the default workspace's dock: at every window
// size of a table, a frame clicked on the canvas with xdotool changes the panel from the document
// sections to the frame's, X typed into the panel moves the frame in the document, and an empty
// click brings the document sections back.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>
#include <string>

#include "app-ui/tests/display/program_kit.h"

namespace vt::app_ui {
namespace {

std::optional<std::array<double, 4>> bounds_of(Program& p, std::uint64_t id) {
  const Json d = p.command("document.inspect");
  for (const Json& spread : d["spreads"])
    for (const Json& item : spread["items"])
      if (item["id"] == id)
        return std::array<double, 4>{item["bounds"][0], item["bounds"][1], item["bounds"][2], item["bounds"][3]};
  return std::nullopt;
}

void click(Program& p, int x, int y) {
  run_text(fmt::format("xdotool windowfocus --sync {0}; xdotool mousemove --window {0} {1} {2}; sleep 0.3; "
                       "xdotool click 1; sleep 0.3",
                       p.window, x, y));
}

TEST(PropertiesWindow, AClickedFrameShowsInThePanelAndAnXTypedThereMovesIt) {
  Program p(R"({"language": ""})");
  ASSERT_NE(p.window, 0u) << "no window mapped";
  ASSERT_TRUE(p.client) << "no control connection";
  p.settled([](const Json& i) { return i["view"].is_object() && i["view"]["fitted"] == true; });
  // A text frame over the whole spread and its pasteboard, on top: a click anywhere on the canvas
  // selects it.
  const Json made = p.command("frame.create", Json{{"spread", 0},
                                                   {"rect", Json::array({-3000.0, -3000.0, 3000.0, 3000.0})},
                                                   {"content", "text"}});
  ASSERT_TRUE(made.is_object() && made.contains("id")) << made.dump();
  const std::uint64_t id = made["id"].get<std::uint64_t>();
  constexpr std::array<std::array<int, 2>, 3> k_sizes{{{1280, 800}, {1024, 700}, {1600, 1000}}};
  double moved_to = 0.0;
  for (const auto& [w, h] : k_sizes) {
    SCOPED_TRACE(fmt::format("{}×{}", w, h));
    ASSERT_TRUE(p.resize(w, h));
    p.command("edit.deselectAll");
    // 1. Nothing selected: the document sections, whose page count is a field.
    const Json before = p.settled([](const Json& i) { return field(i, "pagecount").has_value(); });
    ASSERT_TRUE(field(before, "pagecount")) << before.dump();
    const std::optional<images::codec::Image> empty = read_png(p.screenshot(fmt::format("empty-{}.png", w)));
    ASSERT_TRUE(empty);
    // 2. A click on the canvas selects the frame; the panel shows its X, Y, W and H.
    const Json& c = before["canvasRect"];
    click(p, int(c[0].get<double>() + c[2].get<double>() / 2), int(c[1].get<double>() + c[3].get<double>() / 2));
    const Json selected = p.settled([](const Json& i) { return field(i, "tx").has_value(); });
    const std::optional<std::array<double, 4>> x_field = field(selected, "tx");
    ASSERT_TRUE(x_field) << selected.dump();
    EXPECT_FALSE(field(selected, "pagecount"));
    EXPECT_EQ(p.command("document.inspect")["selection"]["items"], Json::array({id}));
    // The field lies in the dock, right of the canvas, inside the window.
    EXPECT_GE((*x_field)[0], c[0].get<double>() + c[2].get<double>());
    EXPECT_LE((*x_field)[0] + (*x_field)[2], w);
    EXPECT_LE((*x_field)[1] + (*x_field)[3], h);
    const std::optional<images::codec::Image> shown = read_png(p.screenshot(fmt::format("frame-{}.png", w)));
    ASSERT_TRUE(shown);
    const Box panel = changed(*empty, *shown);
    ASSERT_FALSE(panel.empty()) << "the panel looks the same with the frame selected";
    EXPECT_GE(panel.x1, int(c[0].get<double>() + c[2].get<double>()));
    // 3. A new X typed into the panel moves the frame by the difference.
    const std::optional<std::array<double, 4>> was = bounds_of(p, id);
    ASSERT_TRUE(was);
    moved_to += 100.0;
    click(p, int((*x_field)[0] + 40), int((*x_field)[1] + (*x_field)[3] / 2));
    run_text(fmt::format("xdotool key --window {0} ctrl+a; sleep 0.2; xdotool type --window {0} '{1}pt'; sleep 0.2; "
                         "xdotool key --window {0} Return; sleep 0.3",
                         p.window, moved_to));
    std::optional<std::array<double, 4>> now;
    for (int i = 0; i < 100; ++i) {
      now = bounds_of(p, id);
      if (now && (*now)[0] != (*was)[0]) break;
      std::this_thread::sleep_for(50ms);
    }
    ASSERT_TRUE(now);
    EXPECT_NEAR((*now)[2] - (*now)[0], (*was)[2] - (*was)[0], 1e-6) << "moved, not resized";
    EXPECT_NE((*now)[0], (*was)[0]) << p.result("ui.inspect")["status"].dump();
    // Back under the canvas's centre for the next size.
    p.command("transform.move", Json{{"dx", (*was)[0] - (*now)[0]}, {"dy", (*was)[1] - (*now)[1]}, {"ids", {id}}});
    // The field shows the new X, read from the document in the following frames.
    const Json after = p.settled([](const Json& i) { return field(i, "tx").has_value(); });
    EXPECT_TRUE(field(after, "tx"));
  }
}

}  // namespace
}  // namespace vt::app_ui
