// The program on Xvfb at zoom 2 with a text frame selected: at two window sizes the Type menu's
// Tabs row opens the floating Tabs window just above the frame, and a stop dragged on its ruler
// with xdotool moves the tab by the dragged distance over the zoom, snapped to half points. Opened
// where a floating panel window stands, the Tabs window comes in front of it and takes the click.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <thread>

#include "app-ui/tests/display/program_kit.h"

namespace vt::app_ui {
namespace {

std::optional<double> first_stop(Program& p) {
  const Json t = p.command("type.tabs.get");
  if (!t.is_object() || !t["tabs"].is_array() || t["tabs"].empty()) return std::nullopt;
  return t["tabs"][0]["position"].get<double>();
}

/// The field once it has stood still for two inspections with frames between them.
std::optional<std::array<double, 4>> settled_field(Program& p, std::string_view id) {
  std::optional<std::array<double, 4>> last;
  (void)eventually([&] {
    const auto now = field(p.result("ui.inspect"), id);
    if (now && now == last) return true;
    last = now;
    p.frames();
    return p.process.ended();
  });
  return last;
}

TEST(TabsWindow, OpensAboveTheFrameAndADraggedStopMovesTheTab) {
  Program p(R"({"language": ""})");
  ASSERT_NE(p.window, 0u) << "no window mapped";
  ASSERT_TRUE(p.client) << "no control connection";
  p.settled([](const Json& i) { return i["view"].is_object() && i["view"]["fitted"] == true; });
  ASSERT_TRUE(p.resize(1280, 800));
  const Json made = p.command("frame.create", Json{{"spread", 0}, {"rect", Json::array({60.0, 80.0, 260.0, 200.0})},
                                                   {"content", "text"}});
  ASSERT_TRUE(made.is_object() && made.contains("id")) << made.dump();
  p.command("text.select", Json{{"story", made["story"]}, {"anchor", 0}, {"focus", 0}});
  p.command("text.insert", Json{{"text", "one\ttwo"}});
  p.command("type.tabs.add", Json{{"position", 36.0}, {"align", "left"}});
  // The frame selected, in the middle of the canvas and drawn at twice its size; a larger window
  // keeps it where it is.
  p.command("selection.set", Json{{"ids", {made["id"]}}});
  p.command("view.fitSelection");
  constexpr double k_zoom = 2.0;
  p.result("ui.set", Json{{"zoom", k_zoom}});
  for (const auto& [w, h] : {std::pair{1280, 800}, std::pair{1600, 1000}}) {
    SCOPED_TRACE(fmt::format("{}×{}", w, h));
    ASSERT_TRUE(p.resize(w, h));
    // The frame's place on screen, in the view the window shows now.
    const Json seen = p.settled([](const Json& i) { return i["view"].is_object(); });
    ASSERT_DOUBLE_EQ(seen["view"]["zoom"].get<double>(), k_zoom);
    const Json got = p.command("type.tabs.get");
    ASSERT_TRUE(got.contains("column")) << got.dump();
    // Opened through the Type menu's row, as a person would.
    const Json bar = p.settled([](const Json& s) { return rect_of(s["menuBar"], "title", "Type").has_value(); });
    click_centre(p, *rect_of(bar["menuBar"], "title", "Type"));
    const Json open = p.settled([](const Json& s) { return rect_of(s["menuEntries"], "label", "Tabs").has_value(); });
    const auto entry = rect_of(open["menuEntries"], "label", "Tabs");
    ASSERT_TRUE(entry) << open["menuEntries"].dump();
    click_centre(p, *entry);
    const auto window = settled_field(p, "tabs:window");
    const auto ruler = settled_field(p, "tabs:ruler");
    ASSERT_TRUE(window && ruler) << p.result("ui.inspect")["panelFields"].dump();
    (void)p.screenshot(fmt::format("tabs-{}.png", w));
    // Placed over the column: the ruler's zero over its left edge, the window's bottom 8 above its
    // top.
    const auto column = field(p.result("ui.inspect"), "tabs:column");
    ASSERT_TRUE(column);
    EXPECT_NEAR((*ruler)[0] + 10.0, (*column)[0], 1.0) << "the zero over the text's left edge";
    EXPECT_NEAR((*window)[1] + (*window)[3], (*column)[1] - 8.0, 1.0) << "just above the frame's top edge";
    EXPECT_GE((*window)[2], 560.0 - 1.0);
    EXPECT_LE((*window)[0] + (*window)[2], w + 1.0);
    // The ruler drawn at the zoom: the stop at 36 points stands at 10 + 36 × 2 from its left.
    const std::optional<double> before = first_stop(p);
    ASSERT_TRUE(before);
    const int x = int(std::lround((*ruler)[0] + 10.0 + *before * k_zoom));
    const int y = int((*ruler)[1] + 8.0);
    constexpr int k_dragged = 45;
    xdo(p, fmt::format("xdotool mousemove --window {0} {1} {2}; sleep 0.3; xdotool mousedown 1; sleep 0.2; "
                       "xdotool mousemove --window {0} {3} {2}; sleep 0.2; xdotool mousemove --window {0} {4} {2}; "
                       "sleep 0.3; xdotool mouseup 1; sleep 0.3",
                       p.window, x, y, x + 20, x + k_dragged));
    const double want = *before + std::round(k_dragged / k_zoom * 2.0) / 2.0;
    std::optional<double> now;
    (void)eventually([&] { return (now = first_stop(p)) && std::abs(*now - want) <= 0.5; });
    ASSERT_TRUE(now);
    EXPECT_NEAR(*now, want, 0.5) << "dragged 45 pixels at zoom 2";
    p.command("edit.undo");
    EXPECT_EQ(first_stop(p), before) << "the drag was one undo step";
    // Closed again for the next size, so the row opens and places it anew.
    p.command("app.tabsPanel");
  }
}

TEST(TabsWindow, OpenedOverAFloatingPanelItStandsInFrontAndTakesTheClick) {
  Program p(R"({"language": ""})");
  ASSERT_NE(p.window, 0u) << "no window mapped";
  ASSERT_TRUE(p.client) << "no control connection";
  p.settled([](const Json& i) { return i["view"].is_object() && i["view"]["fitted"] == true; });
  ASSERT_TRUE(p.resize(1280, 800));
  const Json made = p.command("frame.create", Json{{"spread", 0}, {"rect", Json::array({60.0, 80.0, 260.0, 200.0})},
                                                   {"content", "text"}});
  ASSERT_TRUE(made.is_object() && made.contains("story")) << made.dump();
  p.command("text.select", Json{{"story", made["story"]}, {"anchor", 0}, {"focus", 0}});
  // Where the window opens, learnt from a first opening.
  p.command("app.tabsPanel");
  const auto first = settled_field(p, "tabs:window");
  ASSERT_TRUE(first) << p.result("ui.inspect")["panelFields"].dump();
  p.command("app.tabsPanel");
  p.settled([](const Json& i) { return !field(i, "tabs:window"); });
  // Paragraph Styles floated over that place, so it is the top floating window.
  p.command("window.panel.float", Json{{"panel", "paragraphStyles"}, {"x", (*first)[0]}, {"y", (*first)[1]},
                                       {"width", (*first)[2]}, {"height", 300}});
  p.frames();
  p.command("app.tabsPanel");
  const auto ruler = settled_field(p, "tabs:ruler");
  ASSERT_TRUE(ruler);
  const Json before = p.command("type.tabs.get");
  ASSERT_TRUE(before["tabs"].is_array());
  // A click on the ruler, inside the floating window's rectangle, adds a stop.
  click_at(p, int((*ruler)[0] + 10.0 + 60.0), int((*ruler)[1] + 8.0));
  Json after;
  (void)eventually([&] {
    after = p.command("type.tabs.get");
    return after["tabs"].size() > before["tabs"].size();
  });
  EXPECT_EQ(after["tabs"].size(), before["tabs"].size() + 1) << "the click reached the ruler, not the panel behind";
}

}  // namespace
}  // namespace vt::app_ui
