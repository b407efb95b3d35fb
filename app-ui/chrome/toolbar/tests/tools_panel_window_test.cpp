// The tools panel in the program's own window on Xvfb over a table of window sizes: a click on a
// tool's button makes it the current tool; a press held half a second on a grouped tool opens its
// flyout, drawn beside the button (probed by pixels), without choosing the tool; the proxy's None
// button empties the selected frame's fill.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app-ui/tests/display/program_kit.h"

namespace vt::app_ui {
namespace {

std::optional<std::array<double, 4>> shown_field(Program& p, std::string_view id) {
  const Json s = p.settled([&](const Json& i) { return field(i, id).has_value(); });
  return field(s, id);
}

TEST(ToolsPanelWindow, AToolIsChosenByItsButtonAHeldPressOpensAFlyoutAndNoneEmptiesTheFill) {
  Program p;
  ASSERT_NE(p.window, 0u) << p.process.err();
  struct Size {
    int width, height;
  };
  for (const Size size : {Size{1400, 950}, Size{1000, 640}, Size{900, 560}}) {
    SCOPED_TRACE(fmt::format("{}x{}", size.width, size.height));
    ASSERT_TRUE(p.resize(size.width, size.height));
    p.command("tool.select", Json{{"tool", "selection"}});
    // One column where it fits; two where it does not, the placer then with a button of its own.
    const Json laid = p.settled([](const Json& s) { return field(s, "tool:selection").has_value(); });
    EXPECT_EQ(field(laid, "tool:contentPlacer").has_value(), size.height < 700) << "the wrong number of columns";

    // A click on the Rectangle Tool's button.
    const auto rect_button = shown_field(p, "tool:rectangle");
    ASSERT_TRUE(rect_button);
    EXPECT_LT((*rect_button)[0], 68.0) << "the panel lies along the left edge";
    click_centre(p, *rect_button);
    const Json chosen = p.settled([](const Json& s) { return s["tool"] == "rectangle"; });
    EXPECT_EQ(chosen["tool"], "rectangle") << "a click on the button did not choose the tool";

    // Held half a second on the Pen Tool's button: the flyout, and still the rectangle tool.
    const auto pen = shown_field(p, "tool:pen");
    ASSERT_TRUE(pen);
    const auto before = read_png(p.screenshot(fmt::format("before-{}.png", size.width)));
    ASSERT_TRUE(before);
    xdo(p, fmt::format("xdotool mousemove --window {} {} {}; xdotool mousedown 1; sleep 0.5; "
                       "xdotool mouseup 1",
                       p.window, int((*pen)[0] + (*pen)[2] / 2), int((*pen)[1] + (*pen)[3] / 2)));
    const auto row = shown_field(p, "flyout:deleteAnchor");
    ASSERT_TRUE(row) << "the held press opened no flyout";
    EXPECT_EQ(p.result("ui.inspect")["tool"], "rectangle") << "releasing the hold chose a tool";
    EXPECT_GT((*row)[0], (*pen)[0] + (*pen)[2]) << "the flyout stands right of its button";
    const auto after = read_png(p.screenshot(fmt::format("flyout-{}.png", size.width)));
    ASSERT_TRUE(after);
    const Box box = changed(*before, *after);
    ASSERT_FALSE(box.empty()) << "nothing was drawn";
    EXPECT_LE(box.x0, int((*row)[0]) + 30) << "the change does not reach the row";
    EXPECT_GE(box.x1, int((*row)[0] + (*row)[2]) - 30);
    EXPECT_GE(box.y1, int((*row)[1]));
    xdo(p, "xdotool key Escape");
    p.settled([](const Json& s) { return !field(s, "flyout:deleteAnchor").has_value(); });

    // A frame selected and the None button of the proxy (two columns show the three buttons).
    p.command("window.toolsDoubleColumn", Json{{"on", true}});
    const Json made = p.command("frame.create", Json{{"spread", 0}, {"rect", Json::array({40, 40, 140, 140})}});
    ASSERT_TRUE(made.is_object() && made.contains("id")) << made.dump();
    const std::uint64_t id = made["id"].get<std::uint64_t>();
    p.command("selection.set", Json{{"ids", Json::array({id})}});
    p.command("object.fill", Json{{"swatch", "[Black]"}});
    const auto fill_of = [&]() -> std::string {
      const Json d = p.command("document.inspect");
      for (const Json& spread : d["spreads"])
        for (const Json& item : spread["items"])
          if (item["id"] == id) return item["fill"];
      return {};
    };
    ASSERT_EQ(fill_of(), "[Black]");
    const auto none = shown_field(p, "proxy_apply:2");
    ASSERT_TRUE(none) << "the proxy's None button is not shown";
    click_centre(p, *none);
    std::string fill;
    (void)eventually([&] { return (fill = fill_of()) == "[None]"; });
    EXPECT_EQ(fill, "[None]") << "the None button did not empty the fill";
    p.command("edit.clear");
    p.command("window.toolsDoubleColumn", Json{{"on", false}});
  }
}

}  // namespace
}  // namespace vt::app_ui
