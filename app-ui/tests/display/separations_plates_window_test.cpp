// The program on Xvfb with the separations preview on the sample's cyan plate: the canvas shows,
// pixel for pixel, the sheet the separations make of that spread at that zoom, here in the test's
// own process; the magenta plate's sheet does not match it.

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <optional>
#include <thread>

#include "app-ui/chrome/app_bar_model.h"
#include "app-ui/chrome/status_bar_model.h"
#include "app-ui/tests/display/program_kit.h"
#include "engine/compose_seams.h"
#include "engine/families.h"
#include "engine/separations/separations.h"
#include "engine/session.h"
#include "tools/layout.h"

namespace vt::app_ui {
namespace {

const double k_top = chrome::bar_metrics({}).panel_height() + chrome::k_tab_strip_height;
const double k_bottom = chrome::k_status_height;

/// Pixels of the screenshot over the sheet (its corner at x0, y0) more than 1 off the sheet's in a
/// channel, leaving out the sheet's outermost ring and the page outline the canvas draws over it
/// (the ring of `outline`, screen pixels).
std::size_t differing_off_outline(const images::codec::Image& shot, const images::codec::Image& sheet, int x0, int y0,
                                  const PixelRect& outline) {
  const auto on_ring = [&](int x, int y) {
    const bool in_x = x >= outline.x0 - 1 && x <= outline.x1, in_y = y >= outline.y0 - 1 && y <= outline.y1;
    return (in_y && std::abs(x - outline.x0) <= 1) || (in_y && std::abs(x - outline.x1) <= 1) ||
           (in_x && std::abs(y - outline.y0) <= 1) || (in_x && std::abs(y - outline.y1) <= 1);
  };
  std::size_t count = 0;
  for (std::uint32_t y = 1; y + 1 < sheet.height; ++y)
    for (std::uint32_t x = 1; x + 1 < sheet.width; ++x) {
      const int sx = x0 + int(x), sy = y0 + int(y);
      if (sx < 0 || sy < 0 || sx >= int(shot.width) || sy >= int(shot.height) || on_ring(sx, sy)) continue;
      const std::uint8_t* s = &shot.data[(std::size_t(sy) * shot.width + std::size_t(sx)) * 4];
      const std::uint8_t* q = &sheet.data[(std::size_t(y) * sheet.width + x) * 4];
      for (int c = 0; c < 3; ++c)
        if (std::abs(int(s[c]) - int(q[c])) > 1) {
          ++count;
          break;
        }
    }
  return count;
}

images::codec::Image as_image(const std::vector<std::uint8_t>& rgba, const engine::separations::Plates& p) {
  images::codec::Image out;
  out.width = p.width;
  out.height = p.height;
  out.data = rgba;
  return out;
}

TEST(SeparationsPlatesWindow, TheCanvasShowsTheSheetOfTheCyanPlate) {
  Program p;
  ASSERT_NE(p.window, 0u) << "no window mapped";
  ASSERT_TRUE(p.client) << "no control connection";
  ASSERT_EQ(p.command("window.hidePanels"), 1);
  p.settled([](const Json& i) { return i["view"].is_object() && i["view"]["fitted"] == true; });
  p.command("edit.deselectAll");
  p.command("view.frameEdges", Json{{"on", false}});
  p.command("view.guides", Json{{"on", false}});
  const int w = 1441, h = 946;
  const Json rect = Json::array({15.0, 15.0 + k_top, double(w - 25), double(h - 25) - k_top - k_bottom});
  p.result("ui.resize", Json{{"width", w}, {"height", h}});
  p.settled([&](const Json& i) { return i["canvasRect"] == rect; });
  p.result("ui.set", Json{{"zoom", 1}});
  p.result("ui.set", Json{{"page", 1}});
  Json inspected = p.settled([&](const Json& i) { return i["canvasRect"] == rect && i["view"]["zoom"] == 1.0; });

  // The same sample here, separated as the program separates it.
  engine::Session session(engine::command_registry(), engine::program_seams());
  ASSERT_TRUE(session.execute("file.newSample", Json::object()));
  const doc::Document& d = *session.active()->doc;
  const engine::CanvasLayout layout = engine::CanvasLayout::make(d, false);
  ASSERT_FALSE(layout.slots.empty());

  // The first request goes to the worker: the command answers before the plates are made.
  const auto asked = std::chrono::steady_clock::now();
  const Json answer = p.command("view.separations", Json{{"plate", "cyan"}});
  const double answered_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - asked).count();
  ASSERT_TRUE(answer.is_object()) << answer.dump();
  ASSERT_FALSE(answer.contains("error")) << answer.dump();
  const Json done = p.settled([](const Json& i) {
    return i["separations"].is_object() && !i["separations"]["sheets"].empty() &&
           i["separations"]["sheets"][0].contains("inks");
  });
  const Json& first = done["separations"]["sheets"][0];
  ASSERT_TRUE(first.contains("inks")) << done["separations"].dump();
  ASSERT_EQ(first["spread"], 0) << first.dump();
  const float dpi = first["dpi"].get<float>();
  RecordProperty("view_separations_ms", fmt::format("{:.1f}", answered_ms));
  RecordProperty("worker_separation_ms", done["separations"]["lastMs"].dump());
  auto sheet = engine::separations::separate(d, *engine::composer_cache(*session.cache), 0, {}, dpi);
  ASSERT_TRUE(sheet) << sheet.error().text();
  ASSERT_EQ(sheet->plates.ppi, 72.0f) << "one plate pixel a screen pixel at 100 %";

  // The sheet's corner on whole pixels: a pan of the fraction, as the canvas test does.
  const auto corner_at = [&](const Json& i) {
    const geom::Point c = layout.slots[0].to_canvas({sheet->origin[0], sheet->origin[1]});
    return std::array<double, 2>{15.0 + (c.x - i["view"]["origin"]["x"].get<double>()),
                                 15.0 + k_top + (c.y - i["view"]["origin"]["y"].get<double>())};
  };
  const auto whole = [](double v) { return std::abs(v - std::round(v)) < 1e-6; };
  std::array<double, 2> at = corner_at(inspected);
  if (!whole(at[0]) || !whole(at[1])) {
    const double dx = std::round(at[0]) - at[0], dy = std::round(at[1]) - at[1];
    p.result("ui.drag", Json{{"x", 1060}, {"y", 700}, {"toX", 1075 + dx}, {"toY", 715 + dy}, {"button", "middle"}});
    p.result("ui.drag", Json{{"x", 1075}, {"y", 715}, {"toX", 1060}, {"toY", 700}, {"button", "middle"}});
    inspected = p.settled([&](const Json& i) {
      const auto now = corner_at(i);
      return whole(now[0]) && whole(now[1]);
    });
    at = corner_at(inspected);
  }
  ASSERT_TRUE(whole(at[0]) && whole(at[1])) << inspected.dump();
  const int x0 = int(std::lround(at[0])), y0 = int(std::lround(at[1]));
  const std::optional<geom::Rect> page = layout.page_rect(d, d.page(0)->id);
  ASSERT_TRUE(page);
  const auto screen = [&](double cx, double cy) {
    return std::array<int, 2>{int(std::lround(15.0 + cx - inspected["view"]["origin"]["x"].get<double>())),
                              int(std::lround(15.0 + k_top + cy - inspected["view"]["origin"]["y"].get<double>()))};
  };
  const auto p0 = screen(page->x0, page->y0), p1 = screen(page->x1, page->y1);
  const PixelRect outline{p0[0], p0[1], p1[0], p1[1]};

  const auto cyan = sheet->ink("Cyan"), magenta = sheet->ink("Magenta");
  ASSERT_TRUE(cyan && magenta);
  const images::codec::Image want = as_image(sheet->image(*cyan, false, 0), sheet->plates);
  const images::codec::Image wrong = as_image(sheet->image(*magenta, false, 0), sheet->plates);
  ASSERT_NE(want.data, wrong.data) << "the sample prints different cyan and magenta plates";
  // The worker's sheet arrives within a few frames.
  std::optional<images::codec::Image> shot;
  std::size_t differ = 0;
  for (int attempt = 0; attempt < 40; ++attempt) {
    shot = read_png(p.screenshot("separations-cyan.png"));
    ASSERT_TRUE(shot);
    differ = differing_off_outline(*shot, want, x0, y0, outline);
    if (differ == 0) break;
    std::this_thread::sleep_for(250ms);
  }
  EXPECT_EQ(differ, 0u) << "of " << want.width << " × " << want.height;

  EXPECT_GT(differing_off_outline(*shot, wrong, x0, y0, outline), 1000u) << "the magenta plate is not what the canvas shows";
}

}  // namespace
}  // namespace vt::app_ui
