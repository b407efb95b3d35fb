// The program on Xvfb, at every window size of a table: the opacity slider of the Properties
// panel's Appearance section dragged with xdotool fades a black frame on the canvas while the
// button is held (the live preview), and once let go "document.inspect" shows the frame's final
// opacity, committed as one "Opacity" step.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>

#include "app-ui/tests/display/program_kit.h"

namespace vt::app_ui {
namespace {

/// The opacity "document.inspect" gives item `id` on the first spread (1 when it lists none), or
/// none without the item.
std::optional<double> opacity_of(Program& p, std::uint64_t id) {
  const Json d = p.command("document.inspect");
  for (const Json& item : d["spreads"][0]["items"])
    if (item["id"] == id) return item.contains("opacity") ? item["opacity"].get<double>() : 1.0;
  return std::nullopt;
}

TEST(AppearanceWindow, DraggingTheOpacitySliderFadesTheFrameAndTheReleaseCommitsIt) {
  constexpr std::array<std::array<int, 2>, 2> k_sizes{{{1280, 900}, {1600, 1060}}};
  for (const auto& [w, h] : k_sizes) {
    SCOPED_TRACE(fmt::format("{}×{}", w, h));
    // A program of its own for each size: nothing of one drag is left for the next.
    Program p(R"({"language": ""})");
    ASSERT_TRUE(started(p));
    const Json made =
        p.command("frame.create", Json{{"spread", 0}, {"rect", {60.0, 60.0, 400.0, 400.0}}, {"content", "unassigned"}});
    ASSERT_TRUE(made.is_object() && made.contains("id")) << made.dump();
    const std::uint64_t id = made["id"].get<std::uint64_t>();
    p.command("object.fill", Json{{"swatch", "[Black]"}, {"ids", {id}}});
    ASSERT_TRUE(p.resize(w, h));
    p.command("selection.set", Json{{"ids", {id}}});
    const std::optional<std::array<double, 4>> typed = stable_field(p, "opacity", w, h);
    ASSERT_TRUE(typed) << "the Appearance section shows its opacity field";
    const Json undo_before = p.command("document.history")["undo"];
    // The popup button stands right of the field. A click is sent again only when no popup came
    // of the one before: a loaded display server can drop one.
    std::optional<std::array<double, 4>> slider;
    for (int attempt = 0; attempt < 3 && !slider; ++attempt) {
      click_at(p, int((*typed)[0] + (*typed)[2] + 9), int((*typed)[1] + (*typed)[3] / 2));
      slider = stable_field(p, "opacity_slider", w, h);
    }
    ASSERT_TRUE(slider) << "the popup holds the slider";
    const Json canvas = p.result("ui.inspect")["canvasRect"];
    ASSERT_TRUE(canvas.is_array());
    // The canvas left of the popup, so the knob's own movement is not counted.
    const double right = std::min(double(canvas[0]) + double(canvas[2]), (*slider)[0] - 40.0);
    const std::array<double, 4> area{canvas[0], canvas[1], right - double(canvas[0]), canvas[3]};
    const std::optional<images::codec::Image> before = read_png(p.screenshot(fmt::format("before-{}.png", w)));
    ASSERT_TRUE(before);
    const int y = int((*slider)[1] + (*slider)[3] / 2);
    const int x0 = int((*slider)[0]) + 5;
    const int from = x0 + 130, to = x0 + 52;
    // One xdotool run: the press, then the pointer in steps to 40 %.
    std::string drag =
        fmt::format("xdotool mousemove --window {0} {1} {2}; xdotool mousedown 1", p.window, from, y);
    for (int s = 1; s <= 6; ++s)
      drag +=
          fmt::format("; xdotool mousemove --window {0} {1} {2}", p.window, from + (to - from) * s / 6, y);
    xdo(p, drag);
    p.frames();
    const std::optional<images::codec::Image> held = read_png(p.screenshot(fmt::format("held-{}.png", w)));
    ASSERT_TRUE(held);
    EXPECT_GT(pixels_changed_in(*before, *held, area), 10000) << "the frame fades while the button is held";
    EXPECT_GT(channel_mean(*held, int(area[0]), int(area[1]), int(area[2]), int(area[3])),
              channel_mean(*before, int(area[0]), int(area[1]), int(area[2]), int(area[3])))
        << "lighter: the black frame lets the paper through";
    EXPECT_EQ(p.command("document.history")["undo"], undo_before) << "nothing is committed while dragging";
    xdo(p, fmt::format("xdotool mouseup 1; xdotool mousemove --window {0} {1} {2}", p.window, to, y + 1));
    std::optional<double> after;
    (void)eventually([&] {
      after = opacity_of(p, id);
      return after && std::abs(*after - 0.4) < 1e-6 && p.command("document.history")["undo"].size() > undo_before.size();
    });
    ASSERT_TRUE(after);
    EXPECT_NEAR(*after, 0.4, 1e-6);
    const Json undo = p.command("document.history")["undo"];
    ASSERT_EQ(undo.size(), undo_before.size() + 1) << undo.dump();
    EXPECT_EQ(undo.back(), "Opacity") << "one step for the whole drag";
  }
}

}  // namespace
}  // namespace vt::app_ui
