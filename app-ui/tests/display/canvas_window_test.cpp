// The program itself on Xvfb, driven over its control channel and by xdotool: the About window opens
// from "help.about" at several window sizes with its mark and community button on screen, Escape
// closes it and the closed state is saved; the canvas shows the
// sample's first page exactly as the page renderer draws it at the same zoom at window sizes of
// every margin ending (every channel within 1, and the same comparison with the view shifted by
// one pixel fails), the rulers show their ticks and numbers, Ctrl + wheel over the
// canvas zooms by the wheel's factor, a drag with the selection tool moves a frame by the dragged
// distance divided by the zoom, and an input method's marked text is underlined at the caret and
// its commit typed.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "base/json.h"
#include "doc/document.h"
#include "engine/families.h"
#include "engine/session.h"
#include "images/codec.h"
#include "app-ui/chrome/app_bar_model.h"
#include "app-ui/chrome/status_bar_model.h"
#include "app-ui/tests/display/program_kit.h"
#include "shell/tests/control_client.h"
#include "shell/tests/process.h"
#include "shell/tests/temp_env.h"
#include "tools/layout.h"

namespace vt::app_ui {
namespace {

/// The app bar at the window's top (the Linux arrangement) and the document tabs under it, above
/// the canvas and its rulers; the status bar below them.
const double k_top = chrome::bar_metrics({}).panel_height() + chrome::k_tab_strip_height;
const double k_bottom = chrome::k_status_height;

namespace fs = std::filesystem;
using Json = base::json::Value;
using namespace std::chrono_literals;

/// The window sizes the canvas is compared at: canvas extents (the window less 40 points across,
/// and less the chrome above and below too) of every remainder by four, so that the quarter margins
/// end in .0, .25, .5 and .75, odd and even; tall enough for the whole page at 100%.
struct WindowSize {
  int width, height;
};
constexpr WindowSize k_window_sizes[] = {{1441, 946}, {1431, 936}, {1435, 940}, {1439, 944},
                                         {1442, 947}, {1444, 949}, {1117, 911}};

/// The canvas alone, the panels hidden: these tests measure it against the whole window.
void hide_panels(Program& p) { ASSERT_EQ(p.command("window.hidePanels"), 1) << "the panels stay shown"; }

TEST(CanvasWindow, ShowsTheSamplesPageAsThePageRendererDrawsItAtEveryWindowSizeAndZoomsWithCtrlWheel) {
  Program p;
  ASSERT_NE(p.window, 0u) << "no window mapped";
  ASSERT_TRUE(p.client) << "no control connection";
  hide_panels(p);
  const auto settled = [&](auto done) { return p.settled(done); };
  // The first frames fit the sample's view; what is set below must come after.
  settled([](const Json& i) { return i["view"].is_object() && i["view"]["fitted"] == true; });
  p.command("edit.deselectAll");
  // Frame edges and guides are aids drawn over the page, which the page renderer does not draw.
  p.command("view.frameEdges", Json{{"on", false}});
  p.command("view.guides", Json{{"on", false}});

  // Where the page lies on the canvas: the same sample, laid out here.
  engine::Session session(engine::command_registry(), engine::program_seams());
  ASSERT_TRUE(session.execute("file.newSample", Json::object()));
  const doc::Document& d = *session.active()->doc;
  const std::optional<geom::Rect> page = engine::CanvasLayout::make(d, false).page_rect(d, d.page(0)->id);
  ASSERT_TRUE(page);
  const fs::path shot_path = p.tmp.path() / "shot.png";
  const fs::path page_path = p.tmp.path() / "page.png";
  p.result("ui.render", Json{{"page", 0}, {"scale", 1}, {"path", page_path.string()}});
  const std::optional<images::codec::Image> rendered = read_png(page_path);
  ASSERT_TRUE(rendered);
  ASSERT_EQ(rendered->width, 612u);

  bool first = true;
  for (const WindowSize size : k_window_sizes) {
    SCOPED_TRACE(fmt::format("{}×{}", size.width, size.height));
    const Json rect =
        Json::array({15.0, 15.0 + k_top, double(size.width - 25), double(size.height - 25) - k_top - k_bottom});
    p.result("ui.resize", Json{{"width", size.width}, {"height", size.height}});
    settled([&](const Json& i) { return i["canvasRect"] == rect; });
    p.result("ui.set", Json{{"zoom", 1}});
    p.result("ui.set", Json{{"page", 1}});
    Json inspected = settled([&](const Json& i) { return i["canvasRect"] == rect && i["view"]["zoom"] == 1.0; });
    ASSERT_EQ(inspected["canvasRect"], rect) << inspected.dump();
    // The page centred on a canvas of odd extent lies between pixels: a pan of the fraction left
    // (a middle-button drag, there and most of the way back) puts it on whole ones. The drags lie
    // on the pasteboard right of the page, where the pointer they leave does not cover it.
    const auto page_at = [&](const Json& i) {
      return std::array<double, 2>{15.0 + (page->x0 - i["view"]["origin"]["x"].get<double>()),
                                   15.0 + k_top + (page->y0 - i["view"]["origin"]["y"].get<double>())};
    };
    const std::array<double, 2> at = page_at(inspected);
    // Whole within a rounding error of the view's origin.
    const auto whole = [](double v) { return std::abs(v - std::round(v)) < 1e-6; };
    const double dx = std::round(at[0]) - at[0], dy = std::round(at[1]) - at[1];
    if (!whole(at[0]) || !whole(at[1])) {
      p.result("ui.drag", Json{{"x", 1060}, {"y", 700}, {"toX", 1075 + dx}, {"toY", 715 + dy}, {"button", "middle"}});
      p.result("ui.drag", Json{{"x", 1075}, {"y", 715}, {"toX", 1060}, {"toY", 700}, {"button", "middle"}});
      inspected = settled([&](const Json& i) {
        const std::array<double, 2> now = page_at(i);
        return whole(now[0]) && whole(now[1]);
      });
    }
    const std::array<double, 2> placed = page_at(inspected);
    ASSERT_TRUE(whole(placed[0])) << inspected.dump();
    ASSERT_TRUE(whole(placed[1])) << inspected.dump();
    // A display setting changed: the picture is rendered afresh for the view as it now stands, not
    // the earlier one moved and scaled on its quad (as while scrolling).
    p.command("view.typicalDisplay");
    settled([&](const Json& i) { return i["canvasRect"] == rect; });
    p.command("view.highQualityDisplay");
    settled([&](const Json& i) { return i["canvasRect"] == rect; });

    const int x0 = int(std::lround(placed[0])), y0 = int(std::lround(placed[1]));
    // The new picture arrives within a few frames of the switch: the canvas is compared until it
    // shows it.
    std::optional<images::codec::Image> shot;
    std::size_t wrong = 0;
    (void)eventually([&] {
      p.result("ui.screenshot", Json{{"path", shot_path.string()}});
      shot = read_png(shot_path);
      wrong = shot ? differing(*shot, *rendered, x0, y0, 0, 0) : 0;
      return !shot || wrong == 0;
    });
    ASSERT_TRUE(shot);
    EXPECT_EQ(wrong, 0u);
    if (first) {
      // The comparison sees a view one pixel off.
      EXPECT_GT(differing(*shot, *rendered, x0, y0, 1, 0), 1000u);
      EXPECT_GT(differing(*shot, *rendered, x0, y0, 0, 1), 1000u);
      first = false;
    }
  }

  // Ctrl + one wheel notch up over the canvas: 50 points, 1 + 50 × 0.003.
  paced(p, fmt::format("xdotool windowfocus --sync {0}; xdotool mousemove --window {0} 700 400; "
                       "xdotool keydown ctrl; xdotool click 4; xdotool keyup ctrl",
                       p.window));
  double zoom = 1.0;
  (void)eventually([&] { return (zoom = p.result("ui.inspect")["view"]["zoom"].get<double>()) != 1.0; });
  EXPECT_NEAR(zoom, 1.15, 1e-12);
}

TEST(CanvasWindow, TheRulersShowTicksAndNumbersInTheirBands) {
  Program p;
  ASSERT_NE(p.window, 0u) << "no window mapped";
  ASSERT_TRUE(p.client) << "no control connection";
  hide_panels(p);
  p.settled([](const Json& i) { return i["view"].is_object() && i["view"]["fitted"] == true; });
  const Json rect = Json::array({15.0, 15.0 + k_top, 1416.0, 876.0 - k_top - k_bottom});
  p.result("ui.resize", Json{{"width", 1441}, {"height", 901}});
  p.result("ui.set", Json{{"rulers", true}});
  p.settled([&](const Json& i) { return i["canvasRect"] == rect; });
  const fs::path shot_path = p.tmp.path() / "rulers.png";
  // Pixels of the band unlike its own colour (the one most of the band shows), counted along the
  // band's inner edge (the ticks) and across its outer part (the numbers).
  const auto count = [](const images::codec::Image& shot, bool top) {
    // Below the app bar and the tabs: the top band starts under them, the left band loses their
    // height and the status bar's.
    const int bar = int(k_top);
    const auto at = [&](int x, int y) { return &shot.data[(std::size_t(y + bar) * shot.width + std::size_t(x)) * 4]; };
    const int length = top ? 1431 : 891 - bar - int(k_bottom);
    std::map<std::uint32_t, int> colours;
    for (int a = 15; a < length; ++a)
      for (int b = 0; b < 15; ++b) {
        const std::uint8_t* px = top ? at(a, b) : at(b, a);
        ++colours[std::uint32_t(px[0]) << 16 | std::uint32_t(px[1]) << 8 | px[2]];
      }
    std::uint32_t band = 0;
    int most = 0;
    for (const auto& [c, n] : colours)
      if (n > most) band = c, most = n;
    const auto unlike = [&](const std::uint8_t* px) {
      const int r = int(band >> 16), g = int(band >> 8 & 255), b = int(band & 255);
      return std::abs(px[0] - r) + std::abs(px[1] - g) + std::abs(px[2] - b) > 60;
    };
    int ticks = 0, marks = 0;
    for (int a = 15; a < length; ++a) {
      ticks += unlike(top ? at(a, 13) : at(13, a));
      for (int b = 1; b < 10; ++b) marks += unlike(top ? at(a, b) : at(b, a));
    }
    return std::pair{ticks, marks};
  };
  std::pair<int, int> top, left;
  std::optional<images::codec::Image> shot;
  (void)eventually([&] {
    p.result("ui.screenshot", Json{{"path", shot_path.string()}});
    shot = read_png(shot_path);
    if (!shot || shot->width < 1441u) return true;
    top = count(*shot, true);
    left = count(*shot, false);
    return top.first > 40 && left.first > 40;
  });
  ASSERT_TRUE(shot);
  ASSERT_GE(shot->width, 1441u);
  // Minor ticks every few points along both bands, and numbers beside the major ones.
  EXPECT_GT(top.first, 40);
  EXPECT_GT(left.first, 40);
  EXPECT_GT(top.second, 60);
  EXPECT_GT(left.second, 60);
}

/// The program's view zoomed to 2 with the sample laid out here as the program lays it out: where
/// a canvas point is on screen, and the spread point at the view's centre.
struct ZoomedTwice {
  static constexpr double k_zoom = 2.0;
  double cx0 = 0.0;
  double cy0 = 0.0;
  geom::Point origin;
  engine::CanvasLayout layout;
  std::optional<tools::SpreadPoint> centre;
  /// The screen pixel of a canvas point.
  [[nodiscard]] std::array<int, 2> screen(geom::Point c) const {
    return {int(std::lround(cx0 + (c.x - origin.x) * k_zoom)), int(std::lround(cy0 + (c.y - origin.y) * k_zoom))};
  }
};
/// None (a failed expectation) when the zoom did not take or no spread lies at the centre.
std::optional<ZoomedTwice> zoom_twice(Program& p) {
  p.result("ui.set", Json{{"zoom", ZoomedTwice::k_zoom}});
  // The zoom set about the centre may come out an ulp from it.
  const auto zoomed = [](const Json& i) {
    return i["view"]["zoom"].is_number() && std::abs(i["view"]["zoom"].get<double>() - ZoomedTwice::k_zoom) < 1e-9;
  };
  const Json inspected = p.settled(zoomed);
  EXPECT_TRUE(zoomed(inspected)) << inspected.dump();
  if (!zoomed(inspected)) return std::nullopt;
  const Json& rect = inspected["canvasRect"];
  ZoomedTwice z;
  z.cx0 = rect[0].get<double>();
  z.cy0 = rect[1].get<double>();
  const double cw = rect[2].get<double>() - z.cx0, ch = rect[3].get<double>() - z.cy0;
  z.origin = {inspected["view"]["origin"]["x"].get<double>(), inspected["view"]["origin"]["y"].get<double>()};
  engine::Session session(engine::command_registry(), engine::program_seams());
  EXPECT_TRUE(session.execute("file.newSample", Json::object()));
  if (!session.active()) return std::nullopt;
  z.layout = engine::CanvasLayout::make(*session.active()->doc, false);
  z.centre = z.layout.spread_at({z.origin.x + cw / 2.0 / ZoomedTwice::k_zoom, z.origin.y + ch / 2.0 / ZoomedTwice::k_zoom});
  EXPECT_TRUE(z.centre);
  if (!z.centre) return std::nullopt;
  return z;
}

TEST(CanvasWindow, ADragWithTheSelectionToolMovesAFrameByTheDistanceOverTheZoom) {
  Program p;
  ASSERT_NE(p.window, 0u) << "no window mapped";
  ASSERT_TRUE(p.client) << "no control connection";
  hide_panels(p);
  const auto settled = [&](auto done) { return p.settled(done); };
  settled([](const Json& i) { return i["view"].is_object() && i["view"]["fitted"] == true; });
  // Nothing snaps the dragged frame aside. The view switches toggle and answer their new state.
  for (const char* id : {"view.smartGuides", "view.snapToGuides", "view.snapToDocumentGrid"}) {
    Json now = p.command(id);
    if (now == true) now = p.command(id);
    ASSERT_EQ(now, false) << id << ": " << now.dump();
  }
  const std::optional<ZoomedTwice> view = zoom_twice(p);
  ASSERT_TRUE(view);
  const double zoom = ZoomedTwice::k_zoom;
  const engine::CanvasLayout& layout = view->layout;
  const std::optional<tools::SpreadPoint>& at = view->centre;
  // A text frame made at the centre of the view, on the spread there.
  ASSERT_EQ(at->spread, doc::SpreadRef::doc_spread(at->spread.index));
  const double x0 = std::round(at->at.x) - 40.0, y0 = std::round(at->at.y) - 30.0;
  const Json made = p.command("frame.create", Json{{"spread", at->spread.index},
                                                   {"rect", Json::array({x0, y0, x0 + 80.0, y0 + 60.0})},
                                                   {"content", "text"}});
  ASSERT_TRUE(made.is_object() && made.contains("id")) << made.dump();
  const std::uint64_t id = made["id"].get<std::uint64_t>();
  p.command("edit.deselectAll");
  ASSERT_EQ(p.result("ui.inspect")["tool"], "selection");
  const auto bounds = [&]() -> std::optional<std::array<double, 4>> {
    const Json d = p.command("document.inspect");
    for (const Json& item : d["spreads"][at->spread.index]["items"])
      if (item["id"] == id) return std::array<double, 4>{item["bounds"][0], item["bounds"][1], item["bounds"][2], item["bounds"][3]};
    return std::nullopt;
  };
  const std::optional<std::array<double, 4>> before = bounds();
  ASSERT_TRUE(before);

  // From a point inside the frame, 120 pixels right and 60 down, in steps.
  const auto [sx, sy] = view->screen(layout.slots[at->spread.index].to_canvas({x0 + 20.0, y0 + 20.0}));
  std::string script = fmt::format(
      "xdotool windowfocus --sync {0}; xdotool mousemove --window {0} {1} {2}; "
      "xdotool mousedown 1; ",
      p.window, sx, sy);
  for (int step = 1; step <= 6; ++step)
    script += fmt::format("xdotool mousemove --window {} {} {}; ", p.window, sx + 20 * step, sy + 10 * step);
  script += "xdotool mouseup 1";
  paced(p, script);

  std::optional<std::array<double, 4>> after;
  (void)eventually([&] { return (after = bounds()) && (*after)[0] != (*before)[0]; });
  ASSERT_TRUE(after);
  EXPECT_NEAR((*after)[0] - (*before)[0], 120.0 / zoom, 1e-6);
  EXPECT_NEAR((*after)[1] - (*before)[1], 60.0 / zoom, 1e-6);
  EXPECT_NEAR((*after)[2] - (*before)[2], 120.0 / zoom, 1e-6);
}

/// The longest run of pixels in one row of `rect` that are dark in `after` and were light in
/// `before`: its row, first column and length.
struct DarkRun {
  int y = 0;
  int x = 0;
  int length = 0;
};
DarkRun new_dark_run(const images::codec::Image& before, const images::codec::Image& after, int x0, int y0, int x1, int y1) {
  const auto at = [](const images::codec::Image& im, int x, int y) {
    return &im.data[(std::size_t(y) * im.width + std::size_t(x)) * 4];
  };
  DarkRun best;
  for (int y = std::max(y0, 0); y < std::min<int>(y1, int(after.height)); ++y) {
    int start = 0, length = 0;
    for (int x = std::max(x0, 0); x < std::min<int>(x1, int(after.width)); ++x) {
      const std::uint8_t* a = at(after, x, y);
      const std::uint8_t* b = at(before, x, y);
      const bool fresh = a[0] < 90 && a[1] < 90 && a[2] < 90 && b[0] > 160 && b[1] > 160 && b[2] > 160;
      if (!fresh) {
        length = 0;
        continue;
      }
      if (length++ == 0) start = x;
      if (length > best.length) best = DarkRun{y, start, length};
    }
  }
  return best;
}

TEST(CanvasWindow, MarkedTextFromTheInputMethodIsUnderlinedAtTheCaretAndItsCommitTyped) {
  Program p;
  ASSERT_NE(p.window, 0u) << "no window mapped";
  ASSERT_TRUE(p.client) << "no control connection";
  hide_panels(p);
  p.settled([](const Json& i) { return i["view"].is_object() && i["view"]["fitted"] == true; });
  p.command("view.frameEdges", Json{{"on", false}});
  const std::optional<ZoomedTwice> view = zoom_twice(p);
  ASSERT_TRUE(view);
  const std::optional<tools::SpreadPoint>& at = view->centre;
  // A text frame holding "Hello" at the centre of the view, the type tool's caret after the text.
  const double x0 = std::round(at->at.x) - 60.0, y0 = std::round(at->at.y) - 30.0;
  const Json made = p.command("frame.create", Json{{"spread", at->spread.index},
                                                   {"rect", Json::array({x0, y0, x0 + 120.0, y0 + 60.0})},
                                                   {"content", "text"},
                                                   {"text", "Hello"}});
  ASSERT_TRUE(made.is_object() && made.contains("id")) << made.dump();
  const std::uint64_t id = made["id"].get<std::uint64_t>();
  const auto story_of = [&]() -> Json {
    const Json d = p.command("document.inspect");
    std::uint64_t story = 0;
    for (const Json& item : d["spreads"][at->spread.index]["items"])
      if (item["id"] == id) story = item["story"].get<std::uint64_t>();
    for (const Json& s : d["stories"])
      if (s["id"] == story) return s;
    return nullptr;
  };
  const Json story = story_of();
  ASSERT_TRUE(story.is_object());
  p.command("tool.select", Json{{"tool", "type"}});
  p.command("text.select", Json{{"story", story["id"]}, {"anchor", 5}, {"focus", 5}});
  ASSERT_EQ(p.result("ui.inspect")["tool"], "type");

  // The frame on screen.
  const auto [fx, fy] = view->screen(view->layout.slots[at->spread.index].to_canvas({x0, y0}));
  const fs::path after_path = p.tmp.path() / "after.png";
  p.frames();
  const std::optional<images::codec::Image> before = read_png(p.screenshot("before.png"));
  ASSERT_TRUE(before);

  p.result("ui.ime", Json{{"preedit", "かな"}});
  // The underline of the marked text: a new dark row starting where "Hello" ends, on the first line.
  DarkRun run;
  bool shot = true;
  (void)eventually([&] {
    p.result("ui.screenshot", Json{{"path", after_path.string()}});
    const std::optional<images::codec::Image> after = read_png(after_path);
    if (!(shot = after.has_value())) return true;
    run = new_dark_run(*before, *after, fx, fy, fx + 240, fy + 120);
    return run.length >= 30;
  });
  ASSERT_TRUE(shot);
  EXPECT_GE(run.length, 30) << "no underline";
  EXPECT_GT(run.x, fx + 20) << "the underline starts after the text before the caret";
  EXPECT_LT(run.y, fy + 60) << "on the first line";

  p.result("ui.ime", Json{{"commit", "仮名"}});
  Json now;
  (void)eventually([&] { return (now = story_of()).is_object() && now["preview"] == "Hello仮名"; });
  ASSERT_TRUE(now.is_object());
  EXPECT_EQ(now["preview"], "Hello仮名");
  EXPECT_EQ(now["length"], std::string("Hello仮名").size());
}

/// Pixels of the screenshot within `tolerance` of the colour in every channel, counted in the
/// middle third of its width (where the centred About window lies).
std::size_t colour_pixels(const images::codec::Image& shot, std::array<int, 3> colour, int tolerance = 6) {
  std::size_t count = 0;
  for (std::uint32_t y = 0; y < shot.height; ++y)
    for (std::uint32_t x = shot.width / 3; x < shot.width * 2 / 3; ++x) {
      const std::uint8_t* s = &shot.data[(std::size_t(y) * shot.width + x) * 4];
      if (std::abs(s[0] - colour[0]) <= tolerance && std::abs(s[1] - colour[1]) <= tolerance &&
          std::abs(s[2] - colour[2]) <= tolerance)
        ++count;
    }
  return count;
}

TEST(AboutWindow, OpensFromItsCommandAtEveryWindowSizeAndEscapeClosesIt) {
  Program p;
  ASSERT_NE(p.window, 0u) << "no window mapped";
  ASSERT_TRUE(p.client) << "no control connection";
  const auto about_is = [&](bool open) {
    return p.settled([&](const Json& i) { return i["ui"].is_object() && i["ui"].value("about", false) == open; });
  };
  // The modal takes a few frames to find its measured, centred place.
  const auto shot = [&] { return p.settled_screenshot("about.png"); };
  constexpr std::array<int, 3> k_mark{0x4E, 0x7B, 0xFB}, k_community{0x58, 0x65, 0xF2};
  // The window fits the smallest size whole (the program keeps at least 900 points of width): 460
  // points wide and about 500 high.
  constexpr WindowSize k_sizes[] = {{1280, 800}, {1024, 700}, {960, 660}};
  for (const WindowSize size : k_sizes) {
    SCOPED_TRACE(fmt::format("{}×{}", size.width, size.height));
    p.result("ui.resize", Json{{"width", size.width}, {"height", size.height}});
    p.settled([&](const Json& i) { return i["window"] == Json::array({double(size.width), double(size.height)}); });
    p.command("help.about", Json{{"tab", "About"}});
    ASSERT_EQ(about_is(true)["ui"]["about"], true);
    const std::optional<images::codec::Image> about = shot();
    ASSERT_TRUE(about);
    ASSERT_EQ(about->width, std::uint32_t(size.width));
    // The 72-point mark (about a third of its square in the mark's blue) and the community button
    // (a 300 × 40 pill in its own) are on screen.
    EXPECT_GT(colour_pixels(*about, k_mark), 1200u);
    EXPECT_GT(colour_pixels(*about, k_community), 6000u);
    // The Contributors tab shows neither, and its text says there is no data.
    p.command("help.about", Json{{"tab", "Contributors"}});
    const std::optional<images::codec::Image> credits = shot();
    ASSERT_TRUE(credits);
    EXPECT_LT(colour_pixels(*credits, k_mark), 50u);
    EXPECT_LT(colour_pixels(*credits, k_community), 50u);
    p.command("help.about", Json{{"open", false}});
    about_is(false);
  }
  // In Arabic, laid out from the right, the window shows the same mark and button.
  p.command("app.language", Json{{"lang", "ar"}});
  p.command("help.about", Json{{"tab", "About"}});
  about_is(true);
  const std::optional<images::codec::Image> arabic = shot();
  ASSERT_TRUE(arabic);
  EXPECT_GT(colour_pixels(*arabic, k_mark), 1200u);
  EXPECT_GT(colour_pixels(*arabic, k_community), 6000u);
  p.command("help.about", Json{{"open", false}});
  about_is(false);
  // Escape closes the window, and the closed state is what the program saves.
  p.command("help.about");
  about_is(true);
  paced(p, fmt::format("xdotool windowfocus --sync {0}; xdotool key --window {0} Escape", p.window));
  EXPECT_EQ(about_is(false)["ui"]["about"], false);
  p.client.reset();
  p.process.signal(SIGTERM);
  (void)p.process.wait_exit(std::chrono::seconds(30));
  std::optional<fs::path> saved;
  for (const auto& entry : fs::recursive_directory_iterator(p.tmp.path()))
    if (entry.path().filename() == "ui.json") saved = entry.path();
  ASSERT_TRUE(saved) << "no ui.json written";
  std::ifstream in(*saved);
  const Json ui = Json::parse(std::string(std::istreambuf_iterator<char>(in), {}));
  ASSERT_TRUE(ui.contains("about")) << ui.dump();
  EXPECT_EQ(ui["about"], false);
}

TEST(CanvasWindow, AShortcutSetOverTheControlChannelIsTheRunningKeymapsAndTheActiveSets) {
  Program p;
  ASSERT_NE(p.window, 0u) << "no window mapped";
  ASSERT_TRUE(p.client) << "no control connection";
  const Json set = p.command("window.setShortcut", Json{{"id", "view.rulers"}, {"shortcut", "Cmd+Alt+R"}});
  ASSERT_TRUE(set.is_object()) << set.dump();
  EXPECT_EQ(set["shortcut"], "Cmd+Alt+R");
  EXPECT_EQ(set["conflicts"], Json::array());
  // The running window's interface state carries it, and so does the set made for it.
  const Json inspected = p.settled([](const Json& i) { return i["ui"].is_object(); });
  ASSERT_TRUE(inspected["ui"].is_object()) << inspected.dump();
  EXPECT_EQ(inspected["ui"]["shortcuts"]["view.rulers"], "Cmd+Alt+R");
  // "Custom" in the interface language: a new set, active, holding the change.
  const Json sets = p.command("window.shortcutSets");
  EXPECT_NE(sets["active"], "Default") << sets.dump();
  const Json& stored = inspected["ui"]["shortcutSets"];
  EXPECT_EQ(stored["active"], sets["active"]);
  ASSERT_EQ(stored["sets"].size(), 1u) << stored.dump();
  EXPECT_EQ(stored["sets"][0]["overrides"],
            (Json::array({Json{{"command", "view.rulers"}, {"keys", Json::array({"Cmd+Alt+R"})}}})));
}

}  // namespace
}  // namespace vt::app_ui
