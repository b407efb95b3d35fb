// The New Document dialog in the program's own window on Xvfb, opened by "app.newDocumentDialog":
// over a table of window sizes and interface scales (wide and narrow form) in English and Arabic,
// each of the first two cards is found in the screenshot as what changes when it alone is
// selected; each is one card in size, they run in the language's direction, the column stands on
// its side of the dialog, and a click on the first card selects it and writes its settings into
// the dialog's fields. With Preview on, the active document is the preview of the settings, rebuilt
// after a change, and Enter keeps it as the one new document.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <vector>

#include "app-ui/tests/display/program_kit.h"
#include "doc/new_document.h"
#include "geom/units.h"

namespace vt::app_ui {
namespace {

namespace fs = std::filesystem;

std::vector<doc::Preset> print_presets() {
  std::vector<doc::Preset> out;
  for (const doc::Preset& p : doc::presets())
    if (p.intent == doc::Intent::print) out.push_back(p);
  return out;
}

TEST(NewDocumentWindow, CardsArePaintedWhereTheLayoutPutsThemAndAClickSelectsOne) {
  struct Case {
    int width, height;
    const char* language;
    /// Tenths of interface scale above 1: the window is at least 900 pixels wide, so the narrow
    /// form is reached by making the interface points larger.
    int zoom_steps;
  };
  const std::vector<doc::Preset> presets = print_presets();
  std::vector<std::string> names;
  for (const doc::Preset& p : presets) names.push_back(p.name);
  ASSERT_GE(names.size(), 3u);
  for (const Case c : {Case{1200, 800, "en", 0}, Case{900, 1000, "en", 4}, Case{1200, 800, "ar", 0},
                       Case{900, 1000, "ar", 4}}) {
    SCOPED_TRACE(fmt::format("{}x{} {} scale +{}/10", c.width, c.height, c.language, c.zoom_steps));
    Program p;
    ASSERT_NE(p.window, 0u) << p.process.err();
    if (std::string_view(c.language) != "en") p.command("app.language", Json{{"lang", c.language}});
    p.result("ui.resize", Json{{"width", c.width}, {"height", c.height}});
    const Json want = Json::array({c.width, c.height});
    ASSERT_EQ(p.settled([&](const Json& s) { return s["window"] == want; })["window"], want);
    const double zoom = 1.0 + 0.1 * c.zoom_steps;
    if (c.zoom_steps > 0) p.command("window.uiScale", Json{{"scale", zoom}});
    const double points_wide = c.width / zoom;
    ASSERT_NEAR(double(p.settled([&](const Json& s) {
                  return std::abs(double(s["window"][0]) - points_wide) < 0.5;
                })["window"][0]),
                points_wide, 0.5)
        << "the interface scale";
    // The interface command Cmd+N stands for (the window's shortcut dispatch is not wired yet).
    p.command("app.newDocumentDialog");
    const Json opened = p.settled([](const Json& s) { return s["dialog"].is_object(); });
    ASSERT_TRUE(opened["dialog"].is_object()) << opened["status"];
    ASSERT_EQ(opened["dialog"]["id"], "newDocument");
    p.result("ui.dialog.set", Json{{"field", "tab"}, {"value", "print"}});
    const Json shown = dialog_rect(p);
    ASSERT_TRUE(shown.is_array());
    const bool narrow = points_wide < 700.0;
    const bool rtl = std::string_view(c.language) == "ar";
    // Each of the first two cards, found as what changes when it alone is selected.
    const auto find_card = [&](std::size_t index) {
      const fs::path plain = p.tmp.path() / "plain.png", chosen = p.tmp.path() / "chosen.png";
      p.result("ui.dialog.set", Json{{"field", "preset"}, {"value", "none"}});
      std::this_thread::sleep_for(300ms);
      p.result("ui.screenshot", Json{{"path", plain.string()}});
      p.result("ui.dialog.set", Json{{"field", "preset"}, {"value", names[index]}});
      std::this_thread::sleep_for(300ms);
      p.result("ui.screenshot", Json{{"path", chosen.string()}});
      const auto a = read_png(plain), b = read_png(chosen);
      EXPECT_TRUE(a && b && a->width == std::uint32_t(c.width));
      return a && b ? changed(*a, *b) : Box{};
    };
    if (narrow)
      EXPECT_TRUE(find_card(1).empty()) << "in the narrow form the details fill the view above the cards";
    if (narrow)
      // The details come first: the host's scrolling brings the cards into view.
      (void)run_text(fmt::format("xdotool mousemove --window {0} {1} {2}; sleep 0.2; for i in $(seq 40); do xdotool click 5; "
                                 "sleep 0.02; done; sleep 0.8",
                                 p.window, int((double(shown[0]) + double(shown[2]) / 2) * zoom),
                                 int((double(shown[1]) + double(shown[3]) / 2) * zoom)));
    const Box first = find_card(0), second = find_card(1);
    for (const Box& card : {first, second}) {
      ASSERT_FALSE(card.empty()) << "selecting a card painted nothing";
      // The selected card's fill and outline: one card, 132 × 150 points; in the narrow form the
      // host's scrolling may hide its top.
      EXPECT_NEAR(card.width(), 132 * zoom, 3);
      if (narrow) EXPECT_LE(card.height(), 150 * zoom + 3);
      else EXPECT_NEAR(card.height(), 150 * zoom, 3);
    }
    EXPECT_EQ(first.y0, second.y0) << "one row";
    if (rtl) EXPECT_GT(first.x0, second.x1) << "the grid runs from the right";
    else EXPECT_LT(first.x1, second.x0) << "the grid runs from the left";
    EXPECT_NEAR(std::abs(second.x0 - first.x0), 142 * zoom, 3) << "a card and the 10-point gap";

    const Json r = p.result("ui.inspect")["dialogRect"];
    ASSERT_TRUE(r.is_array());
    // The dialog's rectangle is in points, the screenshot in pixels.
    const double dx = double(r[0]) * zoom, dw = double(r[2]) * zoom;
    EXPECT_GT(std::min(first.x0, second.x0), dx);
    EXPECT_LT(std::max(first.x1, second.x1), dx + dw);
    if (!narrow) {
      // Wide: the cards' column leads (left in English, right in Arabic), the details trail.
      const double middle = (second.x0 + second.x1) / 2.0;
      if (rtl) EXPECT_GT(middle, dx + dw / 2) << "the cards stand in the right half";
      else EXPECT_LT(middle, dx + dw / 2) << "the cards stand in the left half";
    }

    // With the second card selected, a click on the first selects it and writes its size: a real
    // one with xdotool at scale 1; the program's injected click (in points) at another scale,
    // since the window's pointer events are not divided by the interface scale yet.
    const int x = (first.x0 + first.x1) / 2, y = (first.y0 + first.y1) / 2;
    if (c.zoom_steps == 0)
      (void)run_text(fmt::format("xdotool mousemove --window {0} {1} {2}; sleep 0.3; xdotool click 1; sleep 0.3",
                                 p.window, x, y));
    else
      p.result("ui.click", Json{{"x", x / zoom}, {"y", y / zoom}});
    const Json after =
        p.settled([&](const Json& s) { return s["dialog"].is_object() && s["dialog"]["fields"]["preset"] == names[0]; });
    ASSERT_TRUE(after["dialog"].is_object());
    const Json& fields = after["dialog"]["fields"];
    EXPECT_EQ(fields["preset"], names[0]) << "the click at the first card selected it";
    const auto width = geom::parse_measure(fields["width"].get<std::string>(), geom::Unit::picas);
    ASSERT_TRUE(width.has_value()) << fields["width"];
    EXPECT_NEAR(*width, presets[0].width, 0.01) << "its settings written into the fields";
  }
}

}  // namespace
}  // namespace vt::app_ui

namespace vt::app_ui {
namespace {

/// The width of the active document's first page as the page renderer draws it at scale 1.
std::optional<std::uint32_t> rendered_width(Program& p, const std::filesystem::path& path) {
  p.result("ui.render", Json{{"page", 0}, {"scale", 1}, {"path", path.string()}});
  const auto image = read_png(path);
  return image ? std::optional(image->width) : std::nullopt;
}

TEST(NewDocumentWindow, WithPreviewOnTheCanvasShowsThePreviewThatEnterKeepsAsTheNewDocument) {
  Program p;
  ASSERT_NE(p.window, 0u) << p.process.err();
  p.result("ui.resize", Json{{"width", 1280}, {"height", 800}});
  const Json before = p.settled([](const Json& s) { return s["documents"].size() == 1; });
  ASSERT_EQ(before["documents"].size(), 1u) << "the sample";
  p.command("app.newDocumentDialog");
  ASSERT_TRUE(p.settled([](const Json& s) { return s["dialog"].is_object(); })["dialog"].is_object());
  p.result("ui.dialog.set", Json{{"field", "units"}, {"value", "points"}});
  p.result("ui.dialog.set", Json{{"field", "width"}, {"value", "500 pt"}});
  p.result("ui.dialog.set", Json{{"field", "height"}, {"value", "700 pt"}});
  p.result("ui.dialog.set", Json{{"field", "preview"}, {"value", true}});
  const auto previewing = [](const Json& s) {
    return s["documents"].size() == 2 && s["documents"][1]["preview"] == true && s["activeDocument"] == 1;
  };
  ASSERT_TRUE(previewing(p.settled(previewing))) << "the preview document is built and shown";
  const std::filesystem::path page = p.tmp.path() / "page.png";
  // Rebuilt once the settings have been still for 0.2 s.
  std::optional<std::uint32_t> width;
  for (int i = 0; i < 40 && width != 500u; ++i) {
    width = rendered_width(p, page);
    if (width != 500u) std::this_thread::sleep_for(100ms);
  }
  EXPECT_EQ(width, 500u) << "the canvas's document is the preview of the settings";
  p.result("ui.dialog.set", Json{{"field", "width"}, {"value", "400 pt"}});
  for (int i = 0; i < 40 && width != 400u; ++i) {
    std::this_thread::sleep_for(100ms);
    width = rendered_width(p, page);
  }
  EXPECT_EQ(width, 400u) << "a change rebuilds the preview";

  // Enter confirms: the preview in step is taken over, one new document beside the sample.
  (void)run_text(fmt::format("xdotool windowfocus --sync {0}; xdotool key --window {0} Return; sleep 0.3", p.window));
  const Json after = p.settled([](const Json& s) { return s["dialog"].is_null(); });
  ASSERT_TRUE(after["dialog"].is_null()) << after["status"];
  ASSERT_EQ(after["documents"].size(), 2u);
  EXPECT_EQ(after["documents"][1]["preview"], false) << "no preview left: it became the document";
  EXPECT_EQ(after["activeDocument"], 1);
  EXPECT_EQ(rendered_width(p, page), 400u);
}

}  // namespace
}  // namespace vt::app_ui
