// The New Document dialog in the program's own window on Xvfb. Over a table of window sizes and
// interface scales (wide and narrow form) in English and Arabic, each of the first two cards is
// found in the screenshot as what changes when it alone is selected; each is one card in size, they
// run in the language's direction, the column stands on its side of the dialog, and a click on the
// first card selects it and writes its settings into the dialog's fields. Ctrl+N opens the dialog
// (and makes no document); with Preview on, the active document is the preview of the settings,
// rebuilt after a change, and the canvas shows its page as the page renderer draws it, within 1 in
// each channel under the modal's veil and without it once Cancel has kept the changed preview; Enter
// keeps a preview in step as the one new document.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "app-ui/chrome/app_bar_model.h"
#include "app-ui/chrome/status_bar_model.h"
#include "app-ui/tests/display/program_kit.h"
#include "doc/document.h"
#include "doc/new_document.h"
#include "engine/families.h"
#include "engine/session.h"
#include "geom/units.h"
#include "tools/layout.h"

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
    // The interface command Cmd+N stands for (the key itself is pressed in the test below).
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
      // Each picture once it stands still: the selection's change is drawn in the frames after.
      p.result("ui.dialog.set", Json{{"field", "preset"}, {"value", "none"}});
      (void)p.settled_screenshot("plain.png");
      p.result("ui.dialog.set", Json{{"field", "preset"}, {"value", names[index]}});
      (void)p.settled_screenshot("chosen.png");
      const auto a = read_png(plain), b = read_png(chosen);
      EXPECT_TRUE(a && b && a->width == std::uint32_t(c.width));
      return a && b ? changed(*a, *b) : Box{};
    };
    if (narrow) {
      EXPECT_TRUE(find_card(1).empty()) << "in the narrow form the details fill the view above the cards";
    }
    if (narrow)
      // The details come first: the host's scrolling brings the cards into view.
      paced(p, fmt::format("xdotool mousemove --window {0} {1} {2}; xdotool click --repeat 40 --delay 20 5",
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
      paced(p, fmt::format("xdotool mousemove --window {0} {1} {2}; xdotool click 1", p.window, x, y));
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

/// What the open dialog's modal veil does to each value of each channel: a blend with one colour,
/// so a line per channel, fitted to two screenshots of the same view before and after the dialog
/// opened, outside what `covered` covers.
struct Veil {
  std::array<double, 3> a{1, 1, 1}, b{0, 0, 0};
  [[nodiscard]] double operator()(int channel, int v) const { return a[std::size_t(channel)] * v + b[std::size_t(channel)]; }
};

std::optional<Veil> learn_veil(const images::codec::Image& clear, const images::codec::Image& veiled, PixelRect area,
                               PixelRect covered) {
  if (clear.width != veiled.width || clear.height != veiled.height) return std::nullopt;
  // For each channel and value before, how often each value after came: only the most frequent
  // enters the fit, so the few pixels that changed for other reasons are outvoted.
  std::vector<std::uint32_t> seen_after(3 * 256 * 256, 0);
  for (int y = std::max(0, area.y0); y < std::min(int(clear.height), area.y1); ++y)
    for (int x = std::max(0, area.x0); x < std::min(int(clear.width), area.x1); ++x) {
      if (covered.holds(x, y)) continue;
      const std::size_t at = (std::size_t(y) * clear.width + std::size_t(x)) * 4;
      for (int c = 0; c < 3; ++c) ++seen_after[(std::size_t(c) * 256 + clear.data[at + c]) * 256 + veiled.data[at + c]];
    }
  Veil veil;
  for (int c = 0; c < 3; ++c) {
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    int lowest = 256;
    for (int v = 0; v < 256; ++v) {
      const auto* row = &seen_after[(std::size_t(c) * 256 + std::size_t(v)) * 256];
      const auto* top = std::max_element(row, row + 256);
      if (*top < 8) continue;
      lowest = std::min(lowest, v);
      const double w = *top, y = double(top - row);
      n += w, sx += w * v, sy += w * y, sxx += w * v * v, sxy += w * v * y;
    }
    // Values across the range: the paper and something dark.
    if (lowest > 60 || n == 0 || n * sxx - sx * sx <= 0) return std::nullopt;
    veil.a[c] = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    veil.b[c] = (sy - veil.a[c] * sx) / n;
  }
  return veil;
}

/// Pixels of the page in the screenshot more than 1 off the render under the veil, with the page
/// moved by `dx`; the outermost ring (the spread outline) and what `covered` covers are left out.
/// Also how many were compared, and how many of those the render inks.
struct Compared {
  std::size_t wrong = 0, seen = 0, inked = 0;
};
Compared compare(const images::codec::Image& shot, const images::codec::Image& page, int x0, int y0, int dx,
                 PixelRect covered, const Veil& veil) {
  Compared out;
  for (std::uint32_t y = 1; y + 1 < page.height; ++y)
    for (std::uint32_t x = 1; x + 1 < page.width; ++x) {
      const int sx = x0 + dx + int(x), sy = y0 + int(y);
      if (sx < 0 || sy < 0 || sx >= int(shot.width) || sy >= int(shot.height) || covered.holds(sx, sy)) continue;
      const std::uint8_t* s = &shot.data[(std::size_t(sy) * shot.width + std::size_t(sx)) * 4];
      const std::uint8_t* p = &page.data[(std::size_t(y) * page.width + x) * 4];
      ++out.seen;
      bool ink = false;
      for (int c = 0; c < 3; ++c) {
        const int want = (p[c] * p[3] + 255 * (255 - p[3]) + 127) / 255;
        ink = ink || want != 255;
        if (std::abs(double(s[c]) - veil(c, want)) > 1.0) {
          ++out.wrong;
          break;
        }
      }
      if (ink) ++out.inked;
    }
  return out;
}

/// Pixels of the page render that are not paper.
std::size_t inked(const images::codec::Image& page) {
  std::size_t n = 0;
  for (std::size_t at = 0; at < std::size_t(page.width) * page.height * 4; at += 4)
    n += page.data[at + 3] != 0 && (page.data[at] != 255 || page.data[at + 1] != 255 || page.data[at + 2] != 255);
  return n;
}

/// A screenshot taken once two in a row are the same and `ready` holds, so a resize or the modal's
/// settling still under way under load is not caught half done.
std::optional<images::codec::Image> still_shot(Program& p, const std::string& name,
                                               const std::function<bool(const images::codec::Image&)>& ready) {
  std::optional<images::codec::Image> last;
  (void)eventually([&] {
    std::optional<images::codec::Image> now = read_png(p.screenshot(name));
    const bool still = now && last && now->width == last->width && now->height == last->height &&
                       now->data == last->data && ready(*now);
    last = std::move(now);
    return still || p.process.ended();
  });
  return last;
}

/// Presses a key chord in the program's window.
void press(Program& p, std::string_view keys) {
  paced(p, fmt::format("xdotool windowfocus --sync {0}; xdotool key {1}", p.window, keys));
}

TEST(NewDocumentWindow, CtrlNOpensItAndThePreviewOnTheCanvasIsThePageRenderAndEnterKeepsIt) {
  Program p;
  ASSERT_NE(p.window, 0u) << p.process.err();
  ASSERT_EQ(p.command("window.hidePanels"), 1) << "the panels stay shown";
  ASSERT_TRUE(p.resize(1900, 1060));
  // The view was fitted before the resize too: wait for the canvas to fill the resized window, or
  // the sample's text falls outside the area the veil is learnt over.
  const Json before = p.settled([](const Json& s) {
    const Json& r = s["canvasRect"];
    return s["view"].is_object() && s["view"]["fitted"] == true && r.is_array() && r.size() == 4 &&
           double(r[0]) + double(r[2]) > 1800 && double(r[1]) + double(r[3]) > 1000;
  });
  ASSERT_GT(double(before["canvasRect"][0]) + double(before["canvasRect"][2]), 1800) << "the window was not resized";
  ASSERT_EQ(before["documents"].size(), 1u) << "the sample";
  ASSERT_TRUE(before["dialog"].is_null());
  // The screen shows 100 % black as the page renderer does (not as rich black), and in its
  // renderer's colour, not the quick display's.
  p.command("window.richBlack", Json{{"on", false}});
  p.command("view.highQualityDisplay");
  p.settled([](const Json& s) { return s["ui"]["richBlack"] == false && s["ui"]["displayQuality"] == "high"; });
  const std::optional<images::codec::Image> clear = still_shot(p, "clear.png", [](const auto&) { return true; });
  ASSERT_TRUE(clear);
  // Ctrl+N is the interface command's: the dialog opens and no document is made.
  press(p, "ctrl+n");
  const Json opened = p.settled([](const Json& s) { return s["dialog"].is_object(); });
  ASSERT_TRUE(opened["dialog"].is_object()) << "Ctrl+N opened no dialog";
  EXPECT_EQ(opened["dialog"]["id"], "newDocument");
  EXPECT_EQ(opened["documents"].size(), 1u) << "Ctrl+N ran \"file.new\"";
  // The modal's veil over the sample, learnt where the dialog and its shadow do not reach, once the
  // dialog has come to rest.
  const std::optional<images::codec::Image> veiled = still_shot(p, "veiled.png", [&](const images::codec::Image& shot) {
    return shot.width == clear->width && shot.height == clear->height;
  });
  ASSERT_TRUE(veiled);
  const Json shown = dialog_rect(p);
  ASSERT_TRUE(shown.is_array());
  const PixelRect covered{int(shown[0]) - 30, int(shown[1]) - 30, int(double(shown[0]) + double(shown[2])) + 30,
                          int(double(shown[1]) + double(shown[3])) + 30};
  const Json& area = before["canvasRect"];
  const PixelRect canvas{int(area[0]) + 1, int(area[1]) + 1, int(double(area[0]) + double(area[2])) - 1,
                         int(double(area[1]) + double(area[3])) - 1};
  const std::optional<Veil> veil = learn_veil(*clear, *veiled, canvas, covered);
  ASSERT_TRUE(veil) << "the sample beside the dialog shows neither paper nor black";
  p.result("ui.dialog.set", Json{{"field", "units"}, {"value", "points"}});
  p.result("ui.dialog.set", Json{{"field", "width"}, {"value", "1400 pt"}});
  p.result("ui.dialog.set", Json{{"field", "height"}, {"value", "300 pt"}});
  p.result("ui.dialog.set", Json{{"field", "preview"}, {"value", true}});
  const auto previewing = [](const Json& s) {
    return s["documents"].size() == 2 && s["documents"][1]["preview"] == true && s["activeDocument"] == 1;
  };
  ASSERT_TRUE(previewing(p.settled(previewing))) << "the preview document is built and shown";
  const std::filesystem::path page = p.tmp.path() / "page.png";
  // Rebuilt once the settings have been still for 0.2 s.
  const auto rendered_as = [&](std::uint32_t want) {
    std::optional<std::uint32_t> width;
    (void)eventually([&] { return (width = rendered_width(p, page)) == want; });
    return width;
  };
  EXPECT_EQ(rendered_as(1400u), 1400u) << "the canvas's document is the preview of the settings";
  p.result("ui.dialog.set", Json{{"field", "width"}, {"value", "1500 pt"}});
  ASSERT_EQ(rendered_as(1500u), 1500u) << "a change rebuilds the preview";

  // Where the page lies on the canvas: the same settings laid out here.
  engine::Session session(engine::command_registry(), engine::program_seams());
  ASSERT_TRUE(session.execute("file.new", Json{{"units", "points"}, {"width", 1500}, {"height", 300}}));
  const doc::Document& d = *session.active()->doc;
  const engine::CanvasLayout layout = engine::CanvasLayout::make(d, false);
  const std::optional<geom::Rect> rect = layout.page_rect(d, d.page(0)->id);
  ASSERT_TRUE(rect);
  const auto page_at = [&](const Json& i) {
    return std::array<double, 2>{i["canvasRect"][0].get<double>() + (rect->x0 - i["view"]["origin"]["x"].get<double>()),
                                 i["canvasRect"][1].get<double>() + (rect->y0 - i["view"]["origin"]["y"].get<double>())};
  };
  // At zoom 1 the page is centred; a canvas of the other parity puts it on whole pixels (the open
  // dialog keeps the view from being panned).
  p.result("ui.set", Json{{"zoom", 1}});
  std::array<double, 2> at{};
  for (int w = 1900, h = 1060, tries = 0; tries < 4; ++tries) {
    ASSERT_TRUE(p.resize(w, h));
    // The canvas of the new size first: the page is centred on the canvas as it stands.
    const Json extent = Json::array({double(w - 25), double(h - 25) - chrome::bar_metrics({}).panel_height() -
                                                         chrome::k_tab_strip_height - chrome::k_status_height});
    const auto sized = [&](const Json& s) { return s["canvasRect"][2] == extent[0] && s["canvasRect"][3] == extent[1]; };
    ASSERT_TRUE(sized(p.settled(sized)));
    p.result("ui.set", Json{{"page", 1}});
    // The same view in two looks with frames between: the frames after the resize are in.
    Json last, now;
    (void)eventually([&] {
      last = now;
      p.frames();
      now = p.result("ui.inspect");
      return !last.is_null() && now["view"] == last["view"] && now["canvasRect"] == last["canvasRect"];
    });
    at = page_at(now);
    if (at[0] != std::round(at[0])) ++w;
    else if (at[1] != std::round(at[1])) ++h;
    else break;
  }
  ASSERT_EQ(at[0], std::round(at[0]));
  ASSERT_EQ(at[1], std::round(at[1]));

  // Something on the page, at both ends, clear of the dialog, so the comparison cannot pass on a
  // blank page: a grey box, a black ellipse, a line of text. The preview counts as changed now.
  const geom::Point o = layout.slots[0].to_spread({rect->x0, rect->y0});
  const auto make = [&](Json params) {
    const Json made = p.command("frame.create", std::move(params));
    EXPECT_TRUE(made.is_object() && made.contains("id")) << made.dump();
    return made.is_object() && made.contains("id") ? made["id"] : Json(nullptr);
  };
  const auto box = [&](double x0, double y0, double x1, double y1) { return Json::array({o.x + x0, o.y + y0, o.x + x1, o.y + y1}); };
  const Json grey = make(Json{{"spread", 0}, {"rect", box(30, 40, 230, 260)}});
  const Json oval = make(Json{{"spread", 0}, {"shape", "ellipse"}, {"rect", box(1270, 30, 1470, 150)}});
  p.command("object.fill", Json{{"ids", Json::array({grey})}, {"swatch", "[Black]"}, {"tint", 0.5}});
  p.command("object.fill", Json{{"ids", Json::array({oval})}, {"swatch", "[Black]"}});
  (void)make(Json{{"spread", 0}, {"content", "text"}, {"text", "Preview of the page"}, {"rect", box(1270, 180, 1470, 270)}});
  p.command("edit.deselectAll");
  // A display setting changed: the page is rendered afresh rather than patched after each edit.
  p.command("view.typicalDisplay");
  p.command("view.highQualityDisplay");
  // Frame edges and guides are aids drawn over the page, which the page renderer does not draw.
  p.command("view.frameEdges", Json{{"on", false}});
  p.command("view.guides", Json{{"on", false}});
  ASSERT_EQ(p.result("ui.inspect")["activeDocument"], 1);
  p.result("ui.render", Json{{"page", 0}, {"scale", 1}, {"path", page.string()}});
  const std::optional<images::codec::Image> rendered = read_png(page);
  ASSERT_TRUE(rendered);
  ASSERT_EQ(rendered->width, 1500u);

  EXPECT_GT(inked(*rendered), 40'000u) << "what was drawn shows in the render";
  // With the dialog open beside the page's ends, the canvas shows the page under the modal's veil.
  // Centred again in a window made a pixel taller or wider above, it may move by that half pixel,
  // which the 30-point margin of `covered` takes in; its size stays.
  const Json still = dialog_rect(p);
  ASSERT_TRUE(still.is_array());
  for (std::size_t i = 0; i < 2; ++i)
    ASSERT_LE(std::abs(double(still[i]) - double(shown[i])), 1.0) << "the dialog moved: " << still.dump();
  ASSERT_EQ(still[2], shown[2]);
  ASSERT_EQ(still[3], shown[3]);
  const int x0 = int(at[0]), y0 = int(at[1]);
  std::optional<images::codec::Image> shot;
  Compared same;
  (void)eventually([&] {
    shot = read_png(p.screenshot("veiled-page.png"));
    return !shot || (same = compare(*shot, *rendered, x0, y0, 0, covered, *veil)).wrong == 0;
  });
  ASSERT_TRUE(shot);
  EXPECT_EQ(same.wrong, 0u) << "of " << same.seen << " pixels";
  EXPECT_GT(same.seen, 100'000u) << "the page's ends show beside the dialog";
  EXPECT_GT(same.inked, 40'000u) << "what was drawn is among the pixels compared";
  EXPECT_GT(compare(*shot, *rendered, x0, y0, 1, covered, *veil).wrong, 1000u) << "a view one pixel off is seen";

  // Cancel keeps the changed preview as an ordinary document, and without the veil the canvas shows
  // its page as the page renderer draws it.
  const Json drawn = p.result("ui.inspect");
  ASSERT_EQ(drawn["documents"][1]["preview"], true);
  ASSERT_EQ(drawn["documents"][1]["dirty"], true);
  p.result("ui.dialog.cancel");
  const Json kept = p.settled([](const Json& s) { return s["dialog"].is_null(); });
  ASSERT_TRUE(kept["dialog"].is_null());
  ASSERT_EQ(kept["documents"].size(), 2u) << "the changed preview stays";
  EXPECT_EQ(kept["documents"][1]["preview"], false);
  ASSERT_EQ(kept["activeDocument"], 1);
  ASSERT_EQ(page_at(kept), at) << "the view stayed";
  std::size_t wrong = 0;
  (void)eventually([&] {
    shot = read_png(p.screenshot("shot.png"));
    return !shot || (wrong = differing(*shot, *rendered, x0, y0, 0, 0)) == 0;
  });
  ASSERT_TRUE(shot);
  EXPECT_EQ(wrong, 0u);
  // The comparison sees a view one pixel off.
  EXPECT_GT(differing(*shot, *rendered, x0, y0, 1, 0), 1000u);
  EXPECT_GT(differing(*shot, *rendered, x0, y0, 0, 1), 1000u);

  // Opened again with Preview on: Enter keeps the preview in step as the one new document.
  press(p, "ctrl+n");
  ASSERT_TRUE(p.settled([](const Json& s) { return s["dialog"].is_object(); })["dialog"].is_object());
  p.result("ui.dialog.set", Json{{"field", "preview"}, {"value", true}});
  const auto third = [](const Json& s) {
    return s["documents"].size() == 3 && s["documents"][2]["preview"] == true && s["activeDocument"] == 2;
  };
  ASSERT_TRUE(third(p.settled(third)));
  paced(p, fmt::format("xdotool windowfocus --sync {0}; xdotool key --window {0} Return", p.window));
  const Json after = p.settled([](const Json& s) { return s["dialog"].is_null(); });
  ASSERT_TRUE(after["dialog"].is_null()) << after["status"];
  ASSERT_EQ(after["documents"].size(), 3u);
  EXPECT_EQ(after["documents"][2]["preview"], false) << "no preview left: it became the document";
  EXPECT_EQ(after["documents"][2]["dirty"], false);
  EXPECT_EQ(after["activeDocument"], 2);
}

}  // namespace
}  // namespace vt::app_ui

