// Numbering & Section Options in the program's own window on Xvfb over a table of window sizes:
// the Layout menu's entry, clicked with xdotool, opens the dialog on the page in view; OK clicked
// in its button column starts a section there with the number typed, which the page names and the
// docked panel's page field show; Cancel clicked there changes nothing, to the pixel.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app-ui/tests/display/program_kit.h"

namespace vt::app_ui {
namespace {

std::vector<std::string> names(Program& p) {
  std::vector<std::string> out;
  const Json inspected = p.command("document.inspect");
  for (const Json& spread : inspected["spreads"])
    for (const Json& page : spread["pages"]) out.push_back(page["name"].get<std::string>());
  return out;
}

/// Opens the dialog through the Layout menu as a person would; its settled rectangle.
Json open_section_options(Program& p) { return open_from_menu(p, "Layout", "Numbering & Section Options\u2026"); }

/// The button column's OK (`row` 0) or Cancel (1): at the dialog's right, OK first under the title.
void click_button(Program& p, const Json& r, int row) {
  constexpr int k_from_right = 60, k_ok_from_top = 36, k_row = 19;
  click_at(p, int(double(r[0]) + double(r[2])) - k_from_right, int(double(r[1])) + k_ok_from_top + row * k_row);
}

/// The pointer over the canvas's centre, where no hover shows in the panels.
void park(Program& p, const Json& canvas) {
  paced(p, fmt::format("xdotool mousemove --window {} {} {}", p.window,
                       int(double(canvas[0]) + double(canvas[2]) / 2),
                       int(double(canvas[1]) + double(canvas[3]) / 2)));
}

/// The pixels right of the canvas, where the panels are docked: the panel's page field among them.
images::codec::Image dock_only(images::codec::Image shot, const Json& canvas) {
  const int right = int(double(canvas[0]) + double(canvas[2]));
  for (std::uint32_t y = 0; y < shot.height; ++y)
    for (std::uint32_t x = 0; x < std::min<std::uint32_t>(shot.width, std::uint32_t(std::max(right, 0))); ++x)
      std::fill_n(&shot.data[(std::size_t(y) * shot.width + x) * 4], 4, std::uint8_t{0});
  return shot;
}

std::optional<images::codec::Image> shot(Program& p, const std::string& name) {
  return p.settled_screenshot(name);
}

TEST(SectionOptionsWindow, TheMenuOpensItOnThePageInViewAndOkRenumbersWhileCancelDoesNot) {
  Program p(R"({"language": ""})");
  ASSERT_NE(p.window, 0u) << p.process.err();
  ASSERT_TRUE(p.client) << "no control connection";
  const std::vector<std::string> before = names(p);
  ASSERT_GE(before.size(), 4u);
  struct Size {
    int width, height;
  };
  for (const Size size : {Size{1280, 800}, Size{1024, 700}, Size{900, 640}}) {
    SCOPED_TRACE(fmt::format("{}x{}", size.width, size.height));
    ASSERT_TRUE(p.resize(size.width, size.height));
    // The third page in view.
    p.command("view.goToPage", Json{{"page", "+3"}});
    const Json viewed = p.settled([](const Json& s) { return s["currentPage"] == 2 && s["canvasRect"].is_array(); });
    ASSERT_EQ(viewed["currentPage"], 2) << viewed.dump();
    const Json canvas = viewed["canvasRect"];

    // 1. Cancel leaves the document and the panel as they were.
    park(p, canvas);
    const auto closed = shot(p, fmt::format("closed-{}.png", size.width));
    Json r = open_section_options(p);
    ASSERT_TRUE(r.is_array()) << p.result("ui.inspect").dump();
    EXPECT_GE(double(r[0]), 0.0);
    EXPECT_LE(double(r[0]) + double(r[2]), size.width);
    EXPECT_LE(double(r[1]) + double(r[3]), size.height);
    Json fields = p.result("ui.inspect")["dialog"]["fields"];
    EXPECT_EQ(fields["page"], 3) << "seeded from the page in view";
    EXPECT_EQ(fields["newSection"], true);
    p.result("ui.dialog.set", Json{{"field", "automatic"}, {"value", false}});
    p.result("ui.dialog.set", Json{{"field", "startNumber"}, {"value", "30"}});
    click_button(p, r, 1);
    park(p, canvas);
    ASSERT_TRUE(p.settled([](const Json& s) { return s["dialog"].is_null(); })["dialog"].is_null())
        << "Cancel did not close the dialog";
    EXPECT_EQ(names(p), before);
    const auto cancelled = shot(p, fmt::format("cancelled-{}.png", size.width));
    ASSERT_TRUE(closed && cancelled);
    EXPECT_TRUE(changed(dock_only(*closed, canvas), dock_only(*cancelled, canvas)).empty());

    // 2. OK starts the section at the page in view with the number typed.
    r = open_section_options(p);
    ASSERT_TRUE(r.is_array());
    p.result("ui.dialog.set", Json{{"field", "automatic"}, {"value", false}});
    p.result("ui.dialog.set", Json{{"field", "startNumber"}, {"value", "20"}});
    click_button(p, r, 0);
    park(p, canvas);
    const Json gone = p.settled([](const Json& s) { return s["dialog"].is_null(); });
    ASSERT_TRUE(gone["dialog"].is_null()) << gone["dialog"].dump();
    const std::vector<std::string> after = names(p);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after[1], before[1]);
    EXPECT_TRUE(after[2].ends_with("20")) << after[2];
    EXPECT_TRUE(after[3].ends_with("21")) << after[3];
    // A loaded machine may show a frame or two drawn before the panel took the new names.
    std::optional<images::codec::Image> committed;
    (void)eventually([&] {
      committed = shot(p, fmt::format("committed-{}.png", size.width));
      return !committed || !changed(dock_only(*cancelled, canvas), dock_only(*committed, canvas)).empty();
    });
    ASSERT_TRUE(committed);
    EXPECT_FALSE(changed(dock_only(*cancelled, canvas), dock_only(*committed, canvas)).empty())
        << "the panel's page field still shows the old name";
    p.command("edit.undo");
    EXPECT_EQ(names(p), before) << "one undo step";
  }
}

}  // namespace
}  // namespace vt::app_ui
