// The program on Xvfb: at two window sizes the Separations Preview panel opened through the menu
// bar (Window, Output), its "Separations" clicked with xdotool turns the canvas's preview on as
// "ui.inspect" reports, the panel then shows its sheet's state in place of the hint, and "Off"
// turns it off again; in Arabic the mode row runs from the right, and a click on its middle entry
// moves the selection there. In-process through the shell's GL textures and renderer, a sheet
// re-tinted limit after limit shows on screen what the texture drawn afresh for each limit shows.

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <thread>

#include "app-ui/canvas/separations.h"
#include "app-ui/tests/display/app_gl_window.h"
#include "app-ui/tests/display/program_kit.h"
#include "engine/separations/separations.h"
#include "ui/painter.h"

namespace vt::app_ui {
namespace {

/// Opens the panel as a person would: Window, then Output, then its entry.
bool open_through_menu(Program& p) {
  const Json bar = p.settled([&](const Json& s) { return rect_of(s["menuBar"], "title", "Window").has_value(); });
  const auto window = rect_of(bar["menuBar"], "title", "Window");
  if (!window) return false;
  click_centre(p, *window);
  const Json open = p.settled([&](const Json& s) { return rect_of(s["menuEntries"], "label", "Output").has_value(); });
  const auto output = rect_of(open["menuEntries"], "label", "Output");
  if (!output) return false;
  xdo(p, fmt::format("xdotool mousemove --window {} {} {}; sleep 0.4", p.window, int((*output)[0] + (*output)[2] / 2),
                     int((*output)[1] + (*output)[3] / 2)));
  const Json sub =
      p.settled([&](const Json& s) { return rect_of(s["menuEntries"], "label", "Separations Preview").has_value(); });
  const auto entry = rect_of(sub["menuEntries"], "label", "Separations Preview");
  if (!entry) return false;
  // Along the Output row first, so the pointer does not cross another entry on its way.
  xdo(p, fmt::format("xdotool mousemove --window {} {} {}; sleep 0.3", p.window, int((*entry)[0] + 4),
                     int((*output)[1] + (*output)[3] / 2)));
  click_centre(p, *entry);
  return true;
}

std::optional<std::array<double, 4>> panel_field(Program& p, std::string_view id) {
  std::optional<std::array<double, 4>> f;
  (void)eventually([&] { return (f = field(p.result("ui.inspect"), id)).has_value(); });
  return f;
}

TEST(SeparationsWindow, SeparationsClickedInThePanelTurnsTheCanvasPreviewOnAndOff) {
  Program p(R"({"language": ""})");
  ASSERT_NE(p.window, 0u) << "no window mapped";
  ASSERT_TRUE(p.client) << "no control connection";
  p.settled([](const Json& i) { return i["view"].is_object() && i["view"]["fitted"] == true; });
  bool opened = false;
  for (const auto& [w, h] : {std::pair{1280, 800}, std::pair{1600, 1000}}) {
    SCOPED_TRACE(fmt::format("{}×{}", w, h));
    ASSERT_TRUE(p.resize(w, h));
    if (!opened) {
      ASSERT_TRUE(open_through_menu(p)) << p.result("ui.inspect")["menuEntries"].dump();
      opened = true;
    } else if (!panel_field(p, "separations:Separations")) {
      p.command("window.panel", Json{{"panel", "separations"}});
    }
    const std::optional<std::array<double, 4>> on = stable_field(p, "separations:Separations", w, h);
    ASSERT_TRUE(on) << p.result("ui.docking").dump();
    EXPECT_TRUE(p.result("ui.inspect")["separations"].is_null()) << "the preview starts off";
    const std::optional<images::codec::Image> before = read_png(p.screenshot(fmt::format("separations-off-{}.png", w)));
    click_centre(p, *on);
    const Json now = p.settled([](const Json& i) { return i["separations"].is_object(); });
    ASSERT_TRUE(now["separations"].is_object()) << now["status"].dump();
    EXPECT_EQ(now["separations"]["plate"], "all");
    EXPECT_TRUE(now["separations"]["inkLimit"].is_null());
    // The worker's sheet comes back: its error text or its inks, which the panel shows.
    const Json sheet = p.settled([](const Json& i) {
      return i["separations"].is_object() && !i["separations"]["sheets"].empty();
    });
    ASSERT_FALSE(sheet["separations"]["sheets"].empty()) << sheet["separations"].dump();
    const Json& first = sheet["separations"]["sheets"][0];
    EXPECT_TRUE(first.contains("error") || first.contains("inks")) << first.dump();
    p.frames();
    const std::optional<images::codec::Image> after = read_png(p.screenshot(fmt::format("separations-on-{}.png", w)));
    ASSERT_TRUE(before && after);
    // Below the mode row the hint gave way to the sheet's line or rows.
    const std::array<double, 4> below{(*on)[0] - 60.0, (*on)[1] + (*on)[3] + 2.0, 240.0, 60.0};
    EXPECT_GT(pixels_changed_in(*before, *after, below), 20);
    const std::optional<std::array<double, 4>> off = panel_field(p, "separations:Off");
    ASSERT_TRUE(off);
    click_centre(p, *off);
    const Json gone = p.settled([](const Json& i) { return i["separations"].is_null(); });
    EXPECT_TRUE(gone["separations"].is_null()) << gone["separations"].dump();
  }
}

TEST(SeparationsWindow, InArabicTheModeRowRunsFromTheRight) {
  Program p(R"({"language": "ar"})");
  ASSERT_NE(p.window, 0u) << "no window mapped";
  ASSERT_TRUE(p.client) << "no control connection";
  ASSERT_TRUE(p.resize(1280, 800));
  p.command("window.panel", Json{{"panel", "separations"}});
  std::array<std::array<double, 4>, 3> modes{};
  const char* const ids[] = {"separations:Off", "separations:Separations", "separations:Ink Limit"};
  for (std::size_t i = 0; i < 3; ++i) {
    const std::optional<std::array<double, 4>> f = stable_field(p, ids[i], 1280, 800);
    ASSERT_TRUE(f) << ids[i];
    modes[i] = *f;
  }
  // [x, y, width, height]: each entry ends where the one before it starts (a selectable reaches
  // over half the spacing), on one row.
  for (std::size_t i = 1; i < 3; ++i) {
    EXPECT_LE(modes[i][0] + modes[i][2], modes[i - 1][0] + 0.01) << ids[i];
    EXPECT_LT(modes[i][0], modes[i - 1][0]) << ids[i];
    EXPECT_DOUBLE_EQ(modes[i][1], modes[0][1]) << ids[i];
  }
  const std::optional<images::codec::Image> before = read_png(p.screenshot("separations-ar-off.png"));
  click_centre(p, modes[1]);
  const Json now = p.settled([](const Json& i) { return i["separations"].is_object(); });
  ASSERT_TRUE(now["separations"].is_object()) << now["status"].dump();
  EXPECT_EQ(now["separations"]["plate"], "all");
  p.frames();
  const std::optional<images::codec::Image> after = read_png(p.screenshot("separations-ar-on.png"));
  ASSERT_TRUE(before && after);
  // The selection's fill left the rightmost entry for the middle one.
  EXPECT_GT(pixels_changed_in(*before, *after, modes[0]), 20);
  EXPECT_GT(pixels_changed_in(*before, *after, modes[1]), 20);
}

TEST(SeparationsWindow, TheRetintedSheetOnScreenIsTheFreshOneForEachLimit) {
  namespace preview = canvas::separations;
  constexpr std::uint32_t w = 96, h = 40;
  testing::AppGlWindow window("separations-tint", {320, 200});
  ASSERT_TRUE(window.ok());
  // Totals on both sides of each limit's boundary (306 is 120 %, 765 300 %, 1020 400 %), in
  // diagonal stripes, over a composite that is not grey.
  constexpr std::array<std::uint32_t, 12> k_totals{0, 1, 102, 103, 306, 307, 765, 766, 1020, 500, 200, 50};
  auto sheet = std::make_shared<preview::Sheet>();
  sheet->plates.width = w;
  sheet->plates.height = h;
  sheet->plates.ppi = 72;
  sheet->plates.rasters.assign(4, std::vector<std::uint8_t>(std::size_t(w) * h));
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      const std::uint32_t total = k_totals[(x + 7 * y) % k_totals.size()];
      for (std::uint32_t ink = 0; ink < 4; ++ink)
        sheet->plates.rasters[ink][y * w + x] = std::uint8_t(std::clamp<int>(int(total) - 255 * int(ink), 0, 255));
    }
  auto seams = std::make_shared<engine::separations::PlateSeams>();
  seams->composite = [](const engine::separations::Plates& p) {
    std::vector<std::uint8_t> rgb(std::size_t(p.width) * p.height * 3);
    for (std::size_t i = 0; i < rgb.size() / 3; ++i)
      for (std::size_t c = 0; c < 3; ++c) rgb[3 * i + c] = std::uint8_t(255 - p.rasters[c][i] / (c + 1));
    return rgb;
  };
  sheet->seams = seams;
  preview::Entry entry{preview::Key{}, std::shared_ptr<const preview::Sheet>(sheet), std::nullopt, 0, std::nullopt};
  const ui::Rect retinted{{10, 10}, {10.0f + w, 10.0f + h}}, fresh{{10, 80}, {10.0f + w, 80.0f + h}};
  for (const float limit : {300.0f, 299.99f, 0.0f, 120.0f, 400.0f, 300.0f, 40.0f}) {
    SCOPED_TRACE(limit);
    const preview::Separations choice{std::nullopt, limit};
    const std::optional<ui::TextureId> id = preview::texture_of(entry, choice, *window.textures);
    ASSERT_TRUE(id.has_value());
    const std::optional<ui::Image> image = preview::texture_image(*sheet, choice);
    ASSERT_TRUE(image.has_value());
    const auto again = window.textures->create(*image, ui::Alpha::premultiplied);
    ASSERT_TRUE(again.has_value()) << again.error();
    const ui::Image shot = window.frame([&] {
      ui::DrawListTarget target(*ImGui::GetBackgroundDrawList(), *ImGui::GetFont());
      for (const auto& [texture, rect] : {std::pair{*id, retinted}, std::pair{*again, fresh}})
        target.image(texture, rect, {{0, 0}, {1, 1}}, {255, 255, 255, 255}, ui::Alpha::premultiplied);
    });
    window.textures->destroy(*again);
    const ui::Image on_screen = testing::crop(shot, retinted);
    EXPECT_EQ(on_screen.rgba, testing::crop(shot, fresh).rgba);
    // The picture is the sheet's: its highlighted pixels are red on screen.
    std::size_t red = 0, expected = 0;
    for (std::size_t i = 0; i < std::size_t(w) * h; ++i) {
      expected += image->rgba[4 * i] == 230 && image->rgba[4 * i + 1] == 40;
      red += on_screen.rgba[4 * i] == 230 && on_screen.rgba[4 * i + 1] == 40 && on_screen.rgba[4 * i + 2] == 40;
    }
    EXPECT_EQ(red, expected);
  }
}

}  // namespace
}  // namespace vt::app_ui
