// The Document Setup and Insert Pages dialogs in the program's own window on Xvfb, opened from
// their menu entries: over a table of window sizes each opens inside the window with its body
// drawn (the margins' link toggle is found in the screenshot as the one box that changes when the
// link is switched); OK clicked with xdotool changes the document, a new page size showing on the
// canvas as the page renderer draws the page and unlike the old size, and inserted pages counted.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <optional>

#include "app-ui/tests/display/program_kit.h"
#include "doc/document.h"
#include "engine/families.h"
#include "engine/session.h"
#include "tools/layout.h"

namespace vt::app_ui {
namespace {

namespace fs = std::filesystem;

/// The share of the page's pixels (its outer ring left out) that differ from the render laid over
/// white paper by more than 2 in a channel, with the page's top left at (x0, y0) of the shot.
double differing(const images::codec::Image& shot, const images::codec::Image& page, int x0, int y0) {
  std::size_t count = 0, all = 0;
  for (std::uint32_t y = 1; y + 1 < page.height; ++y)
    for (std::uint32_t x = 1; x + 1 < page.width; ++x) {
      const int sx = x0 + int(x), sy = y0 + int(y);
      ++all;
      if (sx < 0 || sy < 0 || sx >= int(shot.width) || sy >= int(shot.height)) {
        ++count;
        continue;
      }
      const std::uint8_t* s = &shot.data[(std::size_t(sy) * shot.width + std::size_t(sx)) * 4];
      const std::uint8_t* p = &page.data[(std::size_t(y) * page.width + x) * 4];
      for (int c = 0; c < 3; ++c)
        if (std::abs(int(s[c]) - (p[c] * p[3] + 255 * (255 - p[3]) + 127) / 255) > 2) {
          ++count;
          break;
        }
    }
  return all ? double(count) / double(all) : 1.0;
}

std::optional<images::codec::Image> shot(Program& p, const std::string& name) {
  return p.settled_screenshot(name);
}

TEST(DocumentSetupWindow, OpensFromItsMenuEntryAtEveryWindowSizeAndOkShowsTheNewPageSizeOnTheCanvas) {
  Program p;
  ASSERT_NE(p.window, 0u) << p.process.err();
  struct Size {
    int width, height;
  };
  for (const Size size : {Size{1280, 900}, Size{1100, 800}, Size{1000, 740}}) {
    SCOPED_TRACE(fmt::format("{}x{}", size.width, size.height));
    ASSERT_TRUE(p.resize(size.width, size.height));
    EXPECT_EQ(p.result("ui.menu.invoke", Json{{"command", "layout.documentSetup"}}),
              (Json{{"dialog", "documentSetup"}}));
    const Json r = dialog_rect(p);
    ASSERT_TRUE(r.is_array()) << p.result("ui.inspect").dump();
    EXPECT_GE(double(r[0]), 0.0);
    EXPECT_LE(double(r[0]) + double(r[2]), size.width);
    EXPECT_LE(double(r[1]) + double(r[3]), size.height);
    const Json fields = p.result("ui.inspect")["dialog"]["fields"];
    ASSERT_TRUE(fields["marginLinked"].is_boolean()) << fields.dump();
    EXPECT_EQ(fields["width"], "51p0") << "the sample's Letter page in its picas";
    // The body is drawn: switching the margins' link changes one toggle's box inside the dialog.
    const auto linked = shot(p, fmt::format("linked-{}.png", size.width));
    p.result("ui.dialog.set",
             Json{{"field", "marginLinked"}, {"value", !fields["marginLinked"].get<bool>()}});
    const auto unlinked = shot(p, fmt::format("unlinked-{}.png", size.width));
    ASSERT_TRUE(linked && unlinked);
    ASSERT_EQ(linked->width, std::uint32_t(size.width));
    const Box toggle = changed(*linked, *unlinked);
    ASSERT_FALSE(toggle.empty()) << "the link toggle was not drawn";
    EXPECT_NEAR(toggle.width(), 26, 3);
    EXPECT_NEAR(toggle.height(), 26, 3);
    EXPECT_GT(toggle.x0, double(r[0]));
    EXPECT_LT(toggle.x1, double(r[0]) + double(r[2]));
    EXPECT_GT(toggle.y0, double(r[1]));
    EXPECT_LT(toggle.y1, double(r[1]) + double(r[3]));
    p.result("ui.dialog.cancel");
    ASSERT_TRUE(p.settled([](const Json& s) { return s["dialog"].is_null(); })["dialog"].is_null());
  }

  // OK with a new page size: the canvas shows the page the renderer draws at that size.
  p.command("edit.deselectAll");
  p.command("view.frameEdges", Json{{"on", false}});
  p.command("view.guides", Json{{"on", false}});
  // Placed graphics at full resolution, as the page renderer draws them.
  p.command("view.highQualityDisplay");
  const fs::path old_path = p.tmp.path() / "old.png", new_path = p.tmp.path() / "new.png";
  p.result("ui.render", Json{{"page", 0}, {"scale", 1}, {"path", old_path.string()}});
  p.result("ui.menu.invoke", Json{{"command", "layout.documentSetup"}});
  const Json r = dialog_rect(p);
  ASSERT_TRUE(r.is_array());
  p.result("ui.dialog.set", Json{{"field", "width"}, {"value", "400 pt"}});
  p.result("ui.dialog.set", Json{{"field", "height"}, {"value", "500 pt"}});
  click_ok(p, r);
  const Json after = p.settled([](const Json& s) { return s["dialog"].is_null(); });
  ASSERT_TRUE(after["dialog"].is_null()) << after["status"];
  const Json setup = p.command("layout.documentSetup");
  EXPECT_EQ(setup["width"], 400.0);
  EXPECT_EQ(setup["height"], 500.0);
  p.result("ui.render", Json{{"page", 0}, {"scale", 1}, {"path", new_path.string()}});
  const auto old_page = read_png(old_path), new_page = read_png(new_path);
  ASSERT_TRUE(old_page && new_page);
  ASSERT_EQ(new_page->width, 400u);
  ASSERT_EQ(new_page->height, 500u);

  // Where the page lies: the same sample set up the same way, laid out here.
  engine::Session session(engine::command_registry(), engine::program_seams());
  ASSERT_TRUE(session.execute("file.newSample", Json::object()));
  ASSERT_TRUE(session.execute("layout.documentSetup", Json{{"width", 400}, {"height", 500}}));
  const doc::Document& d = *session.active()->doc;
  const std::optional<geom::Rect> page = engine::CanvasLayout::make(d, false).page_rect(d, d.page(0)->id);
  ASSERT_TRUE(page);
  p.result("ui.set", Json{{"zoom", 1}});
  p.result("ui.set", Json{{"page", 1}});
  const auto page_at = [&](const Json& i) {
    const Json& c = i["canvasRect"];
    return std::array<double, 2>{double(c[0]) + page->x0 - i["view"]["origin"]["x"].get<double>(),
                                 double(c[1]) + page->y0 - i["view"]["origin"]["y"].get<double>()};
  };
  // The zoom is taken within a rounding error: the area below the menu bar need not give 1 exactly.
  const auto at_one = [](const Json& s) {
    return s["view"].is_object() && std::abs(s["view"]["zoom"].get<double>() - 1.0) < 1e-9;
  };
  Json view = p.settled(at_one);
  ASSERT_TRUE(at_one(view)) << view["view"].dump();
  // A page between pixels is panned onto whole ones by a middle-button drag on the pasteboard
  // right of it, there and most of the way back.
  // On a whole pixel within a rounding error of the zoom.
  const auto whole = [](double v) { return std::abs(v - std::round(v)) < 1e-6; };
  const std::array<double, 2> at = page_at(view);
  const double dx = std::round(at[0]) - at[0], dy = std::round(at[1]) - at[1];
  if (!whole(at[0]) || !whole(at[1])) {
    // On the pasteboard near the canvas's far corner, clear of the docked panels beside it.
    const Json& c = view["canvasRect"];
    const double x0 = double(c[0]) + double(c[2]) - 60, y0 = double(c[1]) + double(c[3]) - 60;
    p.result("ui.drag", Json{{"x", x0}, {"y", y0}, {"toX", x0 + 15 + dx}, {"toY", y0 + 15 + dy}, {"button", "middle"}});
    p.result("ui.drag", Json{{"x", x0 + 15}, {"y", y0 + 15}, {"toX", x0}, {"toY", y0}, {"button", "middle"}});
    view = p.settled([&](const Json& i) {
      const std::array<double, 2> now = page_at(i);
      return whole(now[0]) && whole(now[1]);
    });
  }
  const std::array<double, 2> placed = page_at(view);
  ASSERT_TRUE(whole(placed[0]) && whole(placed[1])) << placed[0] << "," << placed[1] << " from " << at[0] << "," << at[1] << " " << view["view"].dump();
  const int x = int(std::lround(placed[0])), y = int(std::lround(placed[1]));
  double share = 1.0;
  std::optional<images::codec::Image> canvas;
  for (int attempt = 0; attempt < 20 && share > 0.03; ++attempt) {
    canvas = shot(p, "canvas.png");
    ASSERT_TRUE(canvas);
    share = differing(*canvas, *new_page, x, y);
  }
  // Within 2 levels on 97 % of the page: the marks the canvas adds over it stay apart.
  EXPECT_LE(share, 0.03) << "the canvas does not show the page as rendered at " << x << "," << y;
  EXPECT_GT(differing(*canvas, *new_page, x + 1, y), share + 0.002)
      << "the comparison sees a page one pixel off";
  EXPECT_GT(differing(*canvas, *old_page, x, y), 0.1) << "the old size still shows";
}

TEST(InsertPagesWindow, OpensFromItsMenuEntryAtEveryWindowSizeAndOkInsertsThePages) {
  Program p;
  ASSERT_NE(p.window, 0u) << p.process.err();
  struct Size {
    int width, height;
  };
  const auto pages = [&] { return p.command("layout.documentSetup")["pages"].get<int>(); };
  int count = pages();
  for (const Size size : {Size{1280, 800}, Size{900, 600}}) {
    SCOPED_TRACE(fmt::format("{}x{}", size.width, size.height));
    ASSERT_TRUE(p.resize(size.width, size.height));
    EXPECT_EQ(p.result("ui.menu.invoke", Json{{"command", "layout.pages.insert"}}),
              (Json{{"dialog", "insertPages"}}));
    const Json r = dialog_rect(p);
    ASSERT_TRUE(r.is_array()) << p.result("ui.inspect").dump();
    EXPECT_LE(double(r[0]) + double(r[2]), size.width);
    EXPECT_LE(double(r[1]) + double(r[3]), size.height);
    // The body is drawn: the position's combo face changes when the position does.
    const auto after_page = shot(p, fmt::format("after-{}.png", size.width));
    p.result("ui.dialog.set", Json{{"field", "insert"}, {"value", "end"}});
    const auto at_end = shot(p, fmt::format("end-{}.png", size.width));
    ASSERT_TRUE(after_page && at_end);
    const Box face = changed(*after_page, *at_end);
    ASSERT_FALSE(face.empty()) << "the Insert Pages body was not drawn";
    EXPECT_GT(face.x0, double(r[0]));
    EXPECT_LT(face.y1, double(r[1]) + double(r[3]));
    p.result("ui.dialog.set", Json{{"field", "count"}, {"value", 2}});
    click_ok(p, r);
    const Json closed = p.settled([](const Json& s) { return s["dialog"].is_null(); });
    ASSERT_TRUE(closed["dialog"].is_null()) << closed["status"];
    EXPECT_EQ(pages(), count + 2);
    count = pages();
  }
}

// A page count past the range, confirmed with Return: the dialog says so itself, by the field's
// label, and leaves the status line behind its backdrop alone; the keyboard is back in the field
// with its text selected, so "1000" and Return typed next make it 1,000 pages.
TEST(DocumentSetupWindow, ARefusedPageCountIsSaidInTheDialogAndTheFieldKeepsTheKeyboard) {
  Program p;
  ASSERT_TRUE(started(p)) << p.process.err();
  const std::string status = p.result("ui.inspect")["status"];
  EXPECT_EQ(p.result("ui.menu.invoke", Json{{"command", "layout.documentSetup"}}), (Json{{"dialog", "documentSetup"}}));
  ASSERT_TRUE(dialog_rect(p).is_array());
  p.result("ui.dialog.set", Json{{"field", "pages"}, {"value", "10000"}});
  xdo(p, fmt::format("xdotool key --window {} Return", p.window));
  const Json refused = p.settled([](const Json& s) { return dialog_field(s, "_refused").is_string(); });
  EXPECT_EQ(dialog_field(refused, "_refused"), "Number of Pages: a whole number from 1 to 9999") << refused["dialog"];
  EXPECT_EQ(refused["status"], status) << "nothing said behind the dialog";
  ASSERT_TRUE(dialog_open(refused));
  // The sentence is drawn inside the dialog, over its buttons.
  const auto before = p.settled_screenshot("refused.png");
  const Json r = dialog_rect(p);
  p.result("ui.dialog.set", Json{{"field", "_refused"}, {"value", nullptr}});
  const auto after = p.settled_screenshot("unsaid.png");
  ASSERT_TRUE(before && after);
  const Box said = changed(*before, *after);
  ASSERT_FALSE(said.empty()) << "the refusal was not drawn";
  EXPECT_GE(said.x0, int(double(r[0])));
  EXPECT_LE(said.x1, int(double(r[0]) + double(r[2])));
  EXPECT_GE(said.y0, int(double(r[1])));
  EXPECT_LE(said.y1, int(double(r[1]) + double(r[3])));
  xdo(p, fmt::format("xdotool type --window {0} 1000; xdotool key --window {0} Return", p.window));
  const Json closed = p.settled([](const Json& s) { return !dialog_open(s); });
  ASSERT_FALSE(dialog_open(closed)) << closed["dialog"];
  EXPECT_EQ(p.command("layout.documentSetup")["pages"], 1000);
}

}  // namespace
}  // namespace vt::app_ui
