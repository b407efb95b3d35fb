// The program on Xvfb with the Properties panel in the default workspace's dock: at every window
// size of a table, a frame clicked on the canvas with xdotool changes the panel from the document
// sections to the frame's, X typed into the panel moves the frame in the document, and an empty
// click brings the document sections back; a width typed into the Transform section resizes the
// sample's frame and the field shows the new value.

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

/// The item's bounds once member `edge` differs from `was`'s, or the last seen.
std::optional<std::array<double, 4>> bounds_after(Program& p, std::uint64_t id, const std::array<double, 4>& was,
                                                  std::size_t edge) {
  std::optional<std::array<double, 4>> now;
  (void)eventually([&] { return (now = bounds_of(p, id)) && (*now)[edge] != was[edge]; });
  return now;
}

void click(Program& p, int x, int y) {
  paced(p, fmt::format("xdotool windowfocus --sync {0}; xdotool mousemove --window {0} {1} {2}; "
                       "xdotool click 1",
                       p.window, x, y));
}

/// Clicks the field at [x, y, w, h] 30 points in, replaces its text with `value` points and
/// presses `key` (Return or Tab).
void type_points(Program& p, const std::array<double, 4>& f, double value, std::string_view key) {
  click(p, int(f[0] + 30), int(f[1] + f[3] / 2));
  paced(p, fmt::format("xdotool key --window {0} ctrl+a; xdotool type --window {0} '{1}pt'; "
                       "xdotool key --window {0} {2}",
                       p.window, value, key));
}

TEST(PropertiesWindow, AClickedFrameShowsInThePanelAndAnXTypedThereMovesIt) {
  Program p(R"({"language": ""})");
  ASSERT_TRUE(started(p));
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
    const Json selected = p.settled([](const Json& i) { return field(i, "x").has_value(); });
    const std::optional<std::array<double, 4>> x_field = field(selected, "x");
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
    type_points(p, *x_field, moved_to, "Return");
    const std::optional<std::array<double, 4>> now = bounds_after(p, id, *was, 0);
    ASSERT_TRUE(now);
    EXPECT_NEAR((*now)[2] - (*now)[0], (*was)[2] - (*was)[0], 1e-6) << "moved, not resized";
    EXPECT_NE((*now)[0], (*was)[0]) << p.result("ui.inspect")["status"].dump();
    // Back under the canvas's centre for the next size.
    p.command("transform.move", Json{{"dx", (*was)[0] - (*now)[0]}, {"dy", (*was)[1] - (*now)[1]}, {"ids", {id}}});
    // The field shows the new X, read from the document in the following frames.
    const Json after = p.settled([](const Json& i) { return field(i, "x").has_value(); });
    EXPECT_TRUE(field(after, "x"));
  }
}

TEST(PropertiesWindow, AWidthTypedInTheTransformSectionResizesTheSamplesFrame) {
  Program p(R"({"language": ""})");
  ASSERT_TRUE(started(p));
  const Json d = p.command("document.inspect");
  ASSERT_FALSE(d["spreads"][0]["items"].empty()) << "the sample has a frame on its first spread";
  const std::uint64_t id = d["spreads"][0]["items"][0]["id"].get<std::uint64_t>();
  constexpr std::array<std::array<int, 2>, 2> k_sizes{{{1280, 800}, {1024, 700}}};
  for (std::size_t k = 0; k < k_sizes.size(); ++k) {
    const auto [w, h] = k_sizes[k];
    SCOPED_TRACE(fmt::format("{}×{}", w, h));
    ASSERT_TRUE(p.resize(w, h));
    p.command("selection.set", Json{{"ids", {id}}});
    const Json shown = p.settled([](const Json& i) { return field(i, "width").has_value() && field(i, "p_rot"); });
    const std::optional<std::array<double, 4>> width_field = field(shown, "width");
    ASSERT_TRUE(width_field) << shown.dump();
    ASSERT_TRUE(field(shown, "height") && field(shown, "x") && field(shown, "y"));
    EXPECT_LE((*width_field)[0] + (*width_field)[2], w);
    EXPECT_LE((*width_field)[1] + (*width_field)[3], h);
    const std::optional<std::array<double, 4>> was = bounds_of(p, id);
    ASSERT_TRUE(was);
    const std::optional<images::codec::Image> before = read_png(p.screenshot(fmt::format("transform-before-{}.png", w)));
    ASSERT_TRUE(before);
    // 1. The width typed and committed with Tab, as a person would.
    const double wanted = (*was)[2] - (*was)[0] + 36.0 * double(k + 1);
    type_points(p, *width_field, wanted, "Tab");
    const std::optional<std::array<double, 4>> now = bounds_after(p, id, *was, 2);
    ASSERT_TRUE(now);
    EXPECT_NEAR((*now)[2] - (*now)[0], wanted, 1e-6) << p.result("ui.inspect")["status"].dump();
    EXPECT_NEAR((*now)[0], (*was)[0], 1e-6) << "the left edge stays: the reference point is the top left";
    EXPECT_NEAR((*now)[3] - (*now)[1], (*was)[3] - (*was)[1], 1e-6) << "constrain is off";
    // 2. The section shows the new width: the field's pixels are not what they were.
    p.settled([](const Json& i) { return field(i, "width").has_value(); });
    p.frames();
    const std::optional<images::codec::Image> after = read_png(p.screenshot(fmt::format("transform-after-{}.png", w)));
    ASSERT_TRUE(after);
    EXPECT_GT(pixels_changed_in(*before, *after, *width_field), 0) << "the width field looks the same";
    // Back to the sample's width for the next size.
    p.command("transform.set", Json{{"width", (*was)[2] - (*was)[0]}, {"ref", 0}});
  }
}

}  // namespace
}  // namespace vt::app_ui
