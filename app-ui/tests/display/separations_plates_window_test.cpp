// The program on Xvfb with the separations preview on: on the sample's cyan plate the canvas shows,
// pixel for pixel, the sheet the separations make of that spread at that zoom, here in the test's
// own process, and not the magenta plate's; on a file of flat inks its magenta plate is
// Ghostscript's separation of the spread's print PDF, and the ink-limit highlight marks exactly the
// pixels over the limit. With the panel beside the canvas, the coverage it reads out under the
// pointer over areas of 40, 100 and 140 % total ink is read off the screen by OCR, each ink's row
// against Ghostscript's plates at that pixel.

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "app-ui/chrome/app_bar_model.h"
#include "app-ui/chrome/status_bar_model.h"
#include "app-ui/panels/separations.h"
#include "app-ui/tests/display/program_kit.h"
#include "engine/compose_seams.h"
#include "engine/families.h"
#include "engine/separations/separations.h"
#include "engine/session.h"
#include "color/swatch.h"
#include "doc/document.h"
#include "geom/shapes.h"
#include "prepress/tests/tiffsep.h"
#include "tools/layout.h"

namespace vt::app_ui {
namespace {

const double k_top = chrome::bar_metrics({}).panel_height() + chrome::k_tab_strip_height;
const double k_bottom = chrome::k_status_height;

/// Whether a screen pixel is on the page outline the canvas draws over the sheet (the ring of
/// `outline`).
bool on_outline(const PixelRect& o, int x, int y) {
  const bool in_x = x >= o.x0 - 1 && x <= o.x1, in_y = y >= o.y0 - 1 && y <= o.y1;
  return (in_y && (std::abs(x - o.x0) <= 1 || std::abs(x - o.x1) <= 1)) ||
         (in_x && (std::abs(y - o.y0) <= 1 || std::abs(y - o.y1) <= 1));
}

/// The sheet pixels off the sheet's outermost ring and the page outline, with the screen pixel over
/// each (the sheet's corner at x0, y0), for which `differs(x, y, screen RGBA)` holds.
template <class Differs>
std::size_t counted(const images::codec::Image& shot, int x0, int y0, const PixelRect& outline, std::uint32_t w,
                    std::uint32_t h, Differs differs) {
  std::size_t count = 0;
  for (std::uint32_t y = 1; y + 1 < h; ++y)
    for (std::uint32_t x = 1; x + 1 < w; ++x) {
      const int sx = x0 + int(x), sy = y0 + int(y);
      if (sx < 0 || sy < 0 || sx >= int(shot.width) || sy >= int(shot.height) || on_outline(outline, sx, sy)) continue;
      count += differs(x, y, &shot.data[(std::size_t(sy) * shot.width + std::size_t(sx)) * 4]) ? 1 : 0;
    }
  return count;
}

/// Pixels of the screenshot over the sheet more than 1 off the sheet's in a channel, off the outline.
std::size_t differing_off_outline(const images::codec::Image& shot, const images::codec::Image& sheet, int x0, int y0,
                                  const PixelRect& outline) {
  return counted(shot, x0, y0, outline, sheet.width, sheet.height,
                 [&](std::uint32_t x, std::uint32_t y, const std::uint8_t* s) {
                   const std::uint8_t* q = &sheet.data[(std::size_t(y) * sheet.width + x) * 4];
                   for (int c = 0; c < 3; ++c)
                     if (std::abs(int(s[c]) - int(q[c])) > 1) return true;
                   return false;
                 });
}

images::codec::Image as_image(const std::vector<std::uint8_t>& rgba, const engine::separations::Plates& p) {
  images::codec::Image out;
  out.width = p.width;
  out.height = p.height;
  out.data = rgba;
  return out;
}

/// The program at 100 % on the first page of its document, panels, edges and guides hidden, the
/// corner of the first spread's sheet (at `origin`, spread points) on a whole screen pixel; where
/// that corner is and the page outline the canvas draws, in screen pixels.
struct Shown {
  int x0 = 0, y0 = 0;
  PixelRect outline;
};

void hide_and_zoom(Program& p) {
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
  p.settled([&](const Json& i) { return i["canvasRect"] == rect && i["view"]["zoom"] == 1.0; });
}

std::optional<Shown> align_sheet(Program& p, const doc::Document& d, std::array<double, 2> origin) {
  const engine::CanvasLayout layout = engine::CanvasLayout::make(d, false);
  if (layout.slots.empty()) return std::nullopt;
  Json inspected = p.settled([](const Json& i) { return i["view"].is_object() && i["view"]["zoom"] == 1.0; });
  // The sheet's corner on whole pixels: a pan of the fraction, as the canvas test does.
  const auto corner_at = [&](const Json& i) {
    const geom::Point c = layout.slots[0].to_canvas({origin[0], origin[1]});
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
  if (!whole(at[0]) || !whole(at[1])) return std::nullopt;
  const std::optional<geom::Rect> page = layout.page_rect(d, d.page(0)->id);
  if (!page) return std::nullopt;
  const auto screen = [&](double cx, double cy) {
    return std::array<int, 2>{int(std::lround(15.0 + cx - inspected["view"]["origin"]["x"].get<double>())),
                              int(std::lround(15.0 + k_top + cy - inspected["view"]["origin"]["y"].get<double>()))};
  };
  const auto p0 = screen(page->x0, page->y0), p1 = screen(page->x1, page->y1);
  return Shown{int(std::lround(at[0])), int(std::lround(at[1])), PixelRect{p0[0], p0[1], p1[0], p1[1]}};
}

/// The first spread of `d` separated here as the program separates it at `dpi`, with the print PDF
/// the plates were made from, for Ghostscript.
struct Separated {
  std::expected<engine::separations::Sheet, engine::EngineError> sheet;
  std::string pdf;
};
Separated separated_here(engine::Session& session, const doc::Document& d, float dpi) {
  auto pdf = std::make_shared<std::string>();
  auto seams = std::make_shared<engine::separations::PlateSeams>(*engine::separations::plate_seams());
  seams->plates = [pdf](std::span<const std::uint8_t> bytes, float ppi, const std::optional<color::OutputIntent>& intent) {
    pdf->assign(bytes.begin(), bytes.end());
    return engine::separations::plate_seams()->plates(bytes, ppi, intent);
  };
  auto sheet = engine::separations::separate(d, *engine::composer_cache(*session.cache), 0, {}, dpi, seams);
  return {std::move(sheet), std::move(*pdf)};
}

/// The first sheet of the preview once the worker has made it; its dpi, or none.
std::optional<float> separated(Program& p, const Json& params) {
  const Json answer = p.command("view.separations", params);
  EXPECT_TRUE(answer.is_object() && !answer.contains("error")) << answer.dump();
  const Json done = p.settled([](const Json& i) {
    return i["separations"].is_object() && !i["separations"]["sheets"].empty() &&
           i["separations"]["sheets"][0].contains("inks");
  });
  const Json& first = done["separations"]["sheets"][0];
  if (!first.contains("inks") || first["spread"] != 0) return std::nullopt;
  return first["dpi"].get<float>();
}

/// Screenshots until `count` of one is 0, a frame apart, the worker's sheet arriving in the frames
/// after; the last screenshot and its count.
template <class Count>
std::pair<images::codec::Image, std::size_t> shown_when(Program& p, const std::string& name, Count count) {
  images::codec::Image shot;
  std::size_t n = 0;
  bool read_one = true;
  (void)eventually([&] {
    auto read = read_png(p.screenshot(name));
    if (!(read_one = read.has_value())) return true;
    shot = std::move(*read);
    if ((n = count(shot)) == 0) return true;
    p.frames();
    return p.process.ended();
  });
  if (!read_one) return {shot, std::size_t(-1)};
  return {shot, n};
}

TEST(SeparationsPlatesWindow, TheCanvasShowsTheSheetOfTheCyanPlate) {
  Program p;
  ASSERT_NE(p.window, 0u) << "no window mapped";
  ASSERT_TRUE(p.client) << "no control connection";
  hide_and_zoom(p);

  // The same sample here, separated as the program separates it.
  engine::Session session(engine::command_registry(), engine::program_seams());
  ASSERT_TRUE(session.execute("file.newSample", Json::object()));
  const doc::Document& d = *session.active()->doc;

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
  const std::optional<Shown> shown = align_sheet(p, d, sheet->origin);
  ASSERT_TRUE(shown);

  const auto cyan = sheet->ink("Cyan"), magenta = sheet->ink("Magenta");
  ASSERT_TRUE(cyan && magenta);
  const images::codec::Image want = as_image(sheet->image(*cyan, false, 0), sheet->plates);
  const images::codec::Image wrong = as_image(sheet->image(*magenta, false, 0), sheet->plates);
  ASSERT_NE(want.data, wrong.data) << "the sample prints different cyan and magenta plates";
  const auto [shot, differ] = shown_when(p, "separations-cyan.png", [&](const images::codec::Image& s) {
    return differing_off_outline(s, want, shown->x0, shown->y0, shown->outline);
  });
  EXPECT_EQ(differ, 0u) << "of " << want.width << " × " << want.height;

  EXPECT_GT(differing_off_outline(shot, wrong, shown->x0, shown->y0, shown->outline), 1000u)
      << "the magenta plate is not what the canvas shows";
}

/// A page of flat inks: a 40 % magenta, a plum and its half tint, two 300 % rich black areas
/// overlapping and a 260 % one under the second.
void flat_inks(doc::Document& d) {
  for (const auto& [name, c] : {std::pair{"Magenta 40", color::Color::cmyk(0, 0.4f, 0, 0)},
                                std::pair{"Plum", color::Color::cmyk(0.62f, 0.95f, 0.30f, 0.25f)},
                                std::pair{"Rich 300", color::Color::cmyk(0.7f, 0.6f, 0.7f, 1)},
                                std::pair{"Rich 260", color::Color::cmyk(0.6f, 0.5f, 0.5f, 1)}})
    d.swatches_mut().push_back(color::Swatch::color(name, c));
  const auto rect = [&](geom::Rect r, const char* swatch, float tint) {
    doc::Item item = doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::rectangle,
                                     geom::shapes::rectangle(r));
    item.fill.make_mut().swatch = swatch;
    item.fill.make_mut().tint = tint;
    (void)d.insert_item(doc::SpreadRef::doc_spread(0), std::move(item));
  };
  rect({20, 20, 140, 140}, "Magenta 40", 1);
  rect({80, 80, 200, 200}, "Plum", 1);
  rect({160, 20, 280, 60}, "Plum", 0.5f);
  rect({20, 220, 140, 340}, "Rich 300", 1);
  rect({160, 220, 280, 340}, "Rich 260", 1);
  rect({100, 300, 200, 380}, "Rich 300", 1);
}

/// A one-page document of `width` × `height` points made in `session` with `fill`, saved and opened
/// in the program.
void opened_in(engine::Session& session, Program& p, double width, double height, void (*fill)(doc::Document&)) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / fmt::format("vt-separations-window-{}.vellumtrove", ::getpid());
  ASSERT_TRUE(session.execute("file.new", Json{{"width", width}, {"height", height}, {"pages", 1},
                                               {"facingPages", false}, {"units", "points"}}));
  {
    doc::Document d = *session.active()->doc;
    fill(d);
    session.active()->doc = base::Shared<doc::Document>(std::move(d));
  }
  ASSERT_TRUE(session.execute("file.saveAs", Json{{"path", file.string()}}));
  ASSERT_NE(p.window, 0u) << "no window mapped";
  ASSERT_TRUE(p.client) << "no control connection";
  const Json opened = p.command("file.open", Json{{"path", file.string()}});
  std::filesystem::remove(file);
  ASSERT_TRUE(opened.is_object() && !opened.contains("error")) << opened.dump();
}

TEST(SeparationsPlatesWindow, TheMagentaPlateIsGhostscriptsAndTheLimitMarksThePixelsOverIt) {
  // The file made here and opened in the program, and separated here as Ghostscript sees it.
  engine::Session session(engine::command_registry(), engine::program_seams());
  Program p;
  opened_in(session, p, 300, 400, flat_inks);
  if (HasFatalFailure()) return;
  const doc::Document& d = *session.active()->doc;
  hide_and_zoom(p);

  const std::optional<float> dpi = separated(p, Json{{"plate", "magenta"}});
  ASSERT_TRUE(dpi);
  auto [sheet, pdf] = separated_here(session, d, *dpi);
  ASSERT_TRUE(sheet) << sheet.error().text();
  ASSERT_EQ(sheet->plates.ppi, 72.0f) << "one plate pixel a screen pixel at 100 %";
  const std::uint32_t w = sheet->plates.width, h = sheet->plates.height;
  const prepress::testing::Dir dir;
  const auto theirs = prepress::testing::tiffsep(pdf, dir, int(*dpi));
  ASSERT_TRUE(theirs.contains("Magenta") && theirs.contains("Cyan")) << "Ghostscript made no plates";
  const auto plane = [&](const char* ink) -> const std::vector<std::uint8_t>& { return theirs.at(ink).ink; };
  ASSERT_EQ(plane("Magenta").size(), std::size_t{w} * h);
  const std::optional<Shown> shown = align_sheet(p, d, sheet->origin);
  ASSERT_TRUE(shown);

  // A plate shows as grey, its ink dark; an edge is a pixel with a neighbour of another value.
  const auto off_edge = [&](const char* ink, std::uint32_t x, std::uint32_t y) {
    const auto& v = plane(ink);
    const int here = v[std::size_t(y) * w + x];
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (std::abs(int(v[std::size_t(int(y) + dy) * w + std::size_t(int(x) + dx)]) - here) > 2) return false;
    return true;
  };
  const auto plate_differs = [&](const char* ink) {
    return [&, ink](const images::codec::Image& s) {
      return counted(s, shown->x0, shown->y0, shown->outline, w, h,
                     [&](std::uint32_t x, std::uint32_t y, const std::uint8_t* px) {
                       if (!off_edge(ink, x, y)) return false;
                       const int v = 255 - plane(ink)[std::size_t(y) * w + x];
                       return std::abs(px[0] - v) > 2 || std::abs(px[1] - v) > 2 || std::abs(px[2] - v) > 2;
                     });
    };
  };
  const auto [shot, differ] = shown_when(p, "separations-magenta.png", plate_differs("Magenta"));
  EXPECT_EQ(differ, 0u) << "of " << w << " × " << h;
  // Expecting Ghostscript's cyan plate fails on the canvas's magenta.
  EXPECT_GT(plate_differs("Cyan")(shot), 5000u);

  // Over 280 %: the two 300 % areas; the 260 % one stays grey.
  const engine::separations::Above above = sheet->seams->above(sheet->plates, 280);
  ASSERT_EQ(above.flags.size(), std::size_t{w} * h);
  EXPECT_NEAR(double(above.count), 120.0 * 120 + 100 * 80 - 40 * 40, 400);
  ASSERT_TRUE(separated(p, Json{{"plate", "all"}, {"inkLimit", 280}}));
  const auto is_red = [](const std::uint8_t* px) {
    return std::abs(int(px[0]) - 230) <= 2 && std::abs(int(px[1]) - 40) <= 2 && std::abs(int(px[2]) - 40) <= 2;
  };
  const auto mismatched = [&](const engine::separations::Above& over) {
    return [&](const images::codec::Image& s) {
      return counted(s, shown->x0, shown->y0, shown->outline, w, h,
                     [&](std::uint32_t x, std::uint32_t y, const std::uint8_t* px) {
                       return is_red(px) != bool(over.flags[std::size_t(y) * w + x]);
                     });
    };
  };
  const auto [limited, wrong] = shown_when(p, "separations-limit.png", mismatched(above));
  EXPECT_EQ(wrong, 0u) << "pixels where the highlight and the totals over 280 % disagree";
  // Over 250 % the 260 % area is marked too: expecting that fails on the canvas at 280 %.
  EXPECT_GT(mismatched(sheet->seams->above(sheet->plates, 250))(limited), 10000u);
}


/// Three flat areas of known total ink: 40 % (magenta), 100 % (cyan 60, magenta 40) and 140 %
/// (cyan 80, magenta 40, yellow 20); each tint a whole number of 255ths, so that no percentage
/// rounds on a half.
struct Known {
  const char* swatch;
  color::Color ink;
  geom::Rect rect;
  int total;
};
const Known k_known[] = {
    {"Total 40", color::Color::cmyk(0, 0.4f, 0, 0), {20, 20, 100, 90}, 40},
    {"Total 100", color::Color::cmyk(0.6f, 0.4f, 0, 0), {20, 110, 100, 180}, 100},
    {"Total 140", color::Color::cmyk(0.8f, 0.4f, 0.2f, 0), {20, 200, 100, 270}, 140},
};

void known_totals(doc::Document& d) {
  for (const Known& k : k_known) {
    d.swatches_mut().push_back(color::Swatch::color(k.swatch, k.ink));
    doc::Item item = doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::rectangle,
                                     geom::shapes::rectangle(k.rect));
    item.fill.make_mut().swatch = k.swatch;
    (void)d.insert_item(doc::SpreadRef::doc_spread(0), std::move(item));
  }
}

bool on_path(const char* tool) { return !run_text(fmt::format("command -v {} 2>/dev/null", tool)).empty(); }

/// What OCR reads in the screenshot's rectangle [x, y, w, h], stripped; "?" when it could not read.
std::string read_off(const std::filesystem::path& shot, const std::array<double, 4>& r) {
  std::string text = run_text(fmt::format("/usr/bin/python3 '{}' '{}' {} {} {} {} || echo '?'", VT_READ_READOUT,
                                          shot.string(), r[0], r[1], r[2], r[3]));
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

TEST(SeparationsPlatesWindow, ThePanelReadsOutTheInkUnderThePointerAsGhostscriptSeparatesIt) {
  if (!on_path("tesseract") || !on_path("xvfb-run"))
    GTEST_SKIP() << "tesseract or xvfb-run is not installed: the panel's readout is read off the screen by OCR";
  engine::Session session(engine::command_registry(), engine::program_seams());
  Program p(R"({"language": ""})");
  opened_in(session, p, 200, 300, known_totals);
  if (HasFatalFailure()) return;
  const doc::Document& d = *session.active()->doc;
  // At twice the interface scale: at 1 the readout's digits stand 5 pixels tall, too small to read.
  constexpr int k_w = 1900, k_h = 1060;
  constexpr double k_scale = 2.0;
  ASSERT_TRUE(p.resize(k_w, k_h));
  const Json scaled = p.command("window.uiScale", Json{{"scale", k_scale}});
  ASSERT_TRUE(scaled.is_object() && !scaled.contains("error")) << scaled.dump();
  const Json laid =
      p.steady([&](const Json& i) { return std::abs(double(i["window"][0]) - k_w / k_scale) < 0.5; });
  ASSERT_NEAR(double(laid["window"][0]), k_w / k_scale, 0.5) << laid["window"].dump() << scaled.dump();
  p.command("edit.deselectAll");
  // The whole page in view at 100 %, its left column clear of the panel opened beside the dock.
  p.result("ui.set", Json{{"zoom", 1}});
  p.result("ui.set", Json{{"page", 1}});
  p.steady([](const Json& i) { return i["view"].is_object() && i["view"]["zoom"] == 1.0; });
  p.command("window.panel", Json{{"panel", "separations"}});
  const std::optional<float> dpi = separated(p, Json{{"plate", "all"}});
  ASSERT_TRUE(dpi);

  // Ghostscript's plates of the same spread's print PDF at the program's resolution.
  auto [sheet, pdf] = separated_here(session, d, *dpi);
  ASSERT_TRUE(sheet) << sheet.error().text();
  const prepress::testing::Dir dir;
  const auto theirs = prepress::testing::tiffsep(pdf, dir, int(*dpi));
  ASSERT_FALSE(theirs.empty()) << "Ghostscript made no plates";

  // The panel's ink rows are the plates Ghostscript separates.
  const auto row = [&](const std::string& name) {
    return stable_field(p, "separations:" + name, int(k_w / k_scale), int(k_h / k_scale));
  };
  const std::optional<std::array<double, 4>> all = row("All Inks");
  ASSERT_TRUE(all) << p.result("ui.inspect")["panelFields"].dump();
  std::set<std::string> rows, plates;
  const Json listed = p.result("ui.inspect");
  for (const Json& f : listed["panelFields"]) {
    const std::string id = f["id"].get<std::string>();
    if (id.starts_with("separations:") && id != "separations:All Inks" && id != "separations:Off" &&
        id != "separations:Separations" && id != "separations:Ink Limit")
      rows.insert(id.substr(12));
  }
  for (const auto& [name, plate] : theirs) plates.insert(name);
  EXPECT_EQ(rows, plates);

  const engine::CanvasLayout layout = engine::CanvasLayout::make(d, false);
  ASSERT_FALSE(layout.slots.empty());
  // The panel opens beside its icon in the dock's icon column: its right edge is the icon's left.
  std::optional<double> edge;
  const Json docking = p.result("ui.docking");
  for (const Json& r : docking["hitRects"])
    if (r["hit"] == Json{{"Icon", "separations"}}) edge = r["rect"][0].get<double>();
  ASSERT_TRUE(edge) << docking["hitRects"].dump();
  // Where the readout is painted, in screen pixels: right of the row's label, up to the panel's
  // border.
  const auto readout = [&](const std::array<double, 4>& r) {
    const double x = r[0] + r[2];
    return std::array<double, 4>{k_scale * x, k_scale * r[1], k_scale * (*edge - 4.0 - x), k_scale * r[3]};
  };
  const auto point_at = [&](std::array<double, 2> spread) {
    const Json i = p.steady([](const Json& s) { return s["canvasRect"].is_array() && s["view"].is_object(); });
    const geom::Point c = layout.slots[0].to_canvas({spread[0], spread[1]});
    const double zoom = i["view"]["zoom"].get<double>();
    const auto axis = [&](int n, double v, const char* key) {
      const double logical = i["canvasRect"][n].get<double>() + zoom * (v - i["view"]["origin"][key].get<double>());
      return int(std::lround(k_scale * logical));
    };
    return std::array<int, 2>{axis(0, c.x, "x"), axis(1, c.y, "y")};
  };
  std::vector<std::string> totals;
  for (const Known& k : k_known) {
    SCOPED_TRACE(k.swatch);
    const std::array<double, 2> centre{(k.rect.x0 + k.rect.x1) / 2, (k.rect.y0 + k.rect.y1) / 2};
    const auto at = point_at(centre);
    xdo(p, fmt::format("xdotool mousemove --sync --window {} {} {}", p.window, at[0], at[1]));
    p.frames();
    const std::filesystem::path shot = p.screenshot(fmt::format("readout-{}.png", k.total));
    const std::string total = read_off(shot, readout(*all));
    EXPECT_EQ(total, fmt::format("{}%", k.total)) << "pointer at " << at[0] << ", " << at[1];
    totals.push_back(total);
    // Each ink's row reads Ghostscript's plate at that pixel; together they make the total.
    const auto pixel = panels::separations::coverage_pixel(*sheet, centre);
    ASSERT_TRUE(pixel);
    int sum = 0;
    for (const auto& [name, plate] : theirs) {
      ASSERT_EQ(plate.ink.size(), std::size_t{sheet->plates.width} * sheet->plates.height) << name;
      const double percent = 100.0 * plate.ink[std::size_t((*pixel)[1]) * sheet->plates.width + (*pixel)[0]] / 255.0;
      sum += int(std::lround(percent));
      const std::optional<std::array<double, 4>> r = row(name);
      ASSERT_TRUE(r) << name;
      EXPECT_EQ(read_off(shot, readout(*r)), panels::separations::coverage_text(percent)) << name;
    }
    EXPECT_EQ(sum, k.total) << "Ghostscript's plates hold the fixture's inks";
  }
  // A readout stuck at one value, or read off the wrong row, would repeat itself.
  EXPECT_EQ(std::set<std::string>(totals.begin(), totals.end()).size(), std::size(k_known));
  // Off the page the readout is gone, not left at the last area's.
  const auto off = point_at({-40, 200});
  xdo(p, fmt::format("xdotool mousemove --sync --window {} {} {}", p.window, off[0], off[1]));
  p.frames();
  EXPECT_EQ(read_off(p.screenshot("readout-off.png"), readout(*all)), "");
}

}  // namespace
}  // namespace vt::app_ui
