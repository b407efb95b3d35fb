// The program on Xvfb. A word selected in a text frame: the task bar shows its text controls below
// the frame, and a size typed into its size field with xdotool sizes the word. A frame selected:
// the object controls; dragging the grip with xdotool pins the bar ("ui.inspect" reports the pin)
// and the next picture has the bar at the dropped place; a second drag moves the pin by the
// pointer's travel. At each window size of a table.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <thread>

#include "app-ui/tests/display/program_kit.h"

namespace vt::app_ui {
namespace {

/// Drags through the real pointer from (x, y) by (dx, dy) in three moves.
void drag(Program& p, int x, int y, int dx, int dy) {
  paced(p, fmt::format(
               "xdotool windowfocus --sync {0}; xdotool mousemove --window {0} {1} {2}; xdotool mousedown 1; "
               "xdotool mousemove --window {0} {3} {4}; xdotool mousemove --window {0} {5} {6}; "
               "xdotool mousemove --window {0} {7} {8}; xdotool mouseup 1",
               p.window, x, y, x + dx / 4, y + dy / 4, x + dx / 2, y + dy / 2, x + dx, y + dy));
}

std::optional<std::array<float, 2>> pin_of(const Json& inspected) {
  const Json& pin = inspected["ui"]["taskBarPin"];
  if (!pin.is_array() || pin.size() != 2) return std::nullopt;
  return std::array<float, 2>{pin[0].get<float>(), pin[1].get<float>()};
}

constexpr std::array<std::array<int, 2>, 2> k_sizes{{{1280, 800}, {1000, 700}}};

TEST(TaskBarWindow, ASizeTypedIntoTheBarSizesTheSelectedText) {
  Program p(R"({"language": ""})");
  const std::optional<std::uint64_t> typed = typed_story(p, {60.0, 60.0, 300.0, 200.0}, "The quick brown fox");
  ASSERT_TRUE(typed) << "no window, no frame or no caret";
  const std::uint64_t story = *typed;
  double want = 20.0;
  for (const auto& [w, h] : k_sizes) {
    SCOPED_TRACE(fmt::format("{}×{}", w, h));
    ASSERT_TRUE(p.resize(w, h));
    want += 4.0;
    p.command("text.select", Json{{"story", story}, {"anchor", 4}, {"focus", 9}});
    const Json shown = p.settled([](const Json& i) { return field(i, "tb_size").has_value(); });
    const std::optional<std::array<double, 4>> size = stable_field(p, "tb_size", w, h);
    const std::optional<std::array<double, 4>> grip = field(shown, "task_bar_grip");
    ASSERT_TRUE(size && grip) << "the text controls show";
    EXPECT_FALSE(field(shown, "tb_sw")) << "no object controls for text";
    EXPECT_LE((*size)[0] + (*size)[2], w);
    type_into(p, int((*size)[0] + 20), int((*size)[1] + (*size)[3] / 2), fmt::format("{}", want));
    double now = -1.0;
    (void)eventually([&] {
      const Json a = p.command("type.selectionAttrs", Json{{"mixed", true}});
      now = a["chars"]["size"].is_number() ? a["chars"]["size"].get<double>() : -1.0;
      return std::abs(now - want) <= 1e-6;
    });
    EXPECT_NEAR(now, want, 1e-6) << p.result("ui.inspect")["status"].dump();
  }
}

TEST(TaskBarWindow, DraggingTheGripPinsTheBarWhereItIsDropped) {
  Program p(R"({"language": ""})");
  ASSERT_NE(p.window, 0u) << "no window mapped";
  ASSERT_TRUE(p.client) << "no control connection";
  p.settled([](const Json& i) { return i["view"].is_object() && i["view"]["fitted"] == true; });
  const Json made = p.command("frame.create", Json{{"spread", 0}, {"rect", Json::array({60.0, 60.0, 300.0, 200.0})}});
  ASSERT_TRUE(made.is_object() && made.contains("id")) << made.dump();
  p.command("tool.select", Json{{"tool", "selection"}});
  for (const auto& [w, h] : k_sizes) {
    SCOPED_TRACE(fmt::format("{}×{}", w, h));
    ASSERT_TRUE(p.resize(w, h));
    p.command("window.taskBarReset");
    const auto grip_shown = [](const Json& i) { return field(i, "task_bar_grip").has_value(); };
    const Json first = p.settled(grip_shown);
    // Where the bar stands once the frames after the reset agree.
    const std::optional<std::array<double, 4>> g0 = stable_field(p, "task_bar_grip", w, h);
    ASSERT_TRUE(g0) << "the bar shows under the selected frame";
    EXPECT_TRUE(field(first, "tb_sw")) << "the object controls";
    EXPECT_FALSE(pin_of(first)) << "it follows the selection";
    const std::optional<images::codec::Image> before = read_png(p.screenshot(fmt::format("following-{}.png", w)));
    ASSERT_TRUE(before);
    const int gx = int((*g0)[0] + (*g0)[2] / 2), gy = int((*g0)[1] + (*g0)[3] / 2);
    drag(p, gx, gy, -40, 120);
    const Json pinned = p.settled([](const Json& i) { return pin_of(i).has_value() && field(i, "task_bar_grip"); });
    const std::optional<std::array<float, 2>> pin = pin_of(pinned);
    ASSERT_TRUE(pin) << "dragging the grip pins the bar";
    const std::optional<std::array<double, 4>> g1 = field(pinned, "task_bar_grip");
    ASSERT_TRUE(g1);
    EXPECT_NEAR((*g1)[0] - (*g0)[0], -40.0, 1.5) << "the bar is where it was dropped";
    EXPECT_NEAR((*g1)[1] - (*g0)[1], 120.0, 1.5);
    const std::optional<images::codec::Image> after = read_png(p.screenshot(fmt::format("pinned-{}.png", w)));
    ASSERT_TRUE(after);
    const Box moved = changed(*before, *after);
    ASSERT_FALSE(moved.empty()) << "the picture shows the bar elsewhere";
    EXPECT_LE(moved.x0, int((*g1)[0]));
    EXPECT_GE(moved.y1, int((*g1)[1] + (*g1)[3]));
    // Pinned, a second drag moves the pin by the pointer's travel.
    drag(p, int((*g1)[0] + (*g1)[2] / 2), int((*g1)[1] + (*g1)[3] / 2), 30, -20);
    const Json again = p.settled([&pin](const Json& i) { return pin_of(i) && pin_of(i) != pin; });
    const std::optional<std::array<float, 2>> pin2 = pin_of(again);
    ASSERT_TRUE(pin2);
    EXPECT_NEAR((*pin2)[0] - (*pin)[0], 30.0, 1.5);
    EXPECT_NEAR((*pin2)[1] - (*pin)[1], -20.0, 1.5);
  }
}

}  // namespace
}  // namespace vt::app_ui
