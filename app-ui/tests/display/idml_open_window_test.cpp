// IDML packages opened in the program's own window on Xvfb: one given on the command line shows its
// first spread's page as the page renderer draws it, and one whose page size the document setup
// would refuse, chosen with File › Open (the question answered by a substitute zenity), opens with
// the Import Warnings alert naming the page.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include <fmt/format.h>

#include "app-ui/chrome/app_bar_model.h"
#include "app-ui/chrome/status_bar_model.h"
#include "app-ui/tests/display/program_kit.h"
#include "engine/families.h"
#include "engine/session.h"
#include "idml/tests/kit/package_kit.h"
#include "tools/layout.h"

namespace vt::app_ui {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const double k_top = chrome::bar_metrics({}).panel_height() + chrome::k_tab_strip_height;
const double k_bottom = chrome::k_status_height;

fs::path write_package(const fs::path& at, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(at, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return at;
}

TEST(IdmlOpenWindow, APackageOnTheCommandLineShowsItsFirstSpreadAsThePageRendererDrawsIt) {
  shell::testing::TempDir files;
  const fs::path package = write_package(files.path() / "Brochure.idml", idml::kit::pages_package({{300, 400}, {500, 700}}));
  Program p({}, {}, {package.string()});
  ASSERT_TRUE(started(p)) << p.process.err();
  const Json inspected_doc = p.command("document.inspect");
  EXPECT_EQ(inspected_doc["pageCount"], 2) << inspected_doc.dump();
  ASSERT_EQ(p.command("window.hidePanels"), 1);
  p.command("edit.deselectAll");
  p.command("view.frameEdges", Json{{"on", false}});
  p.command("view.guides", Json{{"on", false}});

  // Where the first page lies on the canvas: the same package, imported here.
  engine::Session session(engine::command_registry(), engine::program_seams());
  ASSERT_TRUE(session.execute("file.open", Json{{"path", package.string()}}));
  const doc::Document& d = *session.active()->doc;
  ASSERT_EQ(d.page(0)->width, 300);
  const std::optional<geom::Rect> page = engine::CanvasLayout::make(d, false).page_rect(d, d.page(0)->id);
  ASSERT_TRUE(page);
  const fs::path page_path = p.tmp.path() / "page.png";
  p.result("ui.render", Json{{"page", 0}, {"scale", 1}, {"path", page_path.string()}});
  const std::optional<images::codec::Image> rendered = read_png(page_path);
  ASSERT_TRUE(rendered);
  ASSERT_EQ(rendered->width, 300u);
  ASSERT_EQ(rendered->height, 400u);

  const Json rect = Json::array({15.0, 15.0 + k_top, 1416.0, 921.0 - k_top - k_bottom});
  p.result("ui.resize", Json{{"width", 1441}, {"height", 946}});
  p.settled([&](const Json& i) { return i["canvasRect"] == rect; });
  p.result("ui.set", Json{{"zoom", 1}});
  p.result("ui.set", Json{{"page", 1}});
  Json inspected = p.settled([&](const Json& i) { return i["canvasRect"] == rect && i["view"]["zoom"] == 1.0; });
  ASSERT_EQ(inspected["canvasRect"], rect) << inspected.dump();
  const auto page_at = [&](const Json& i) {
    return std::array<double, 2>{15.0 + (page->x0 - i["view"]["origin"]["x"].get<double>()),
                                 15.0 + k_top + (page->y0 - i["view"]["origin"]["y"].get<double>())};
  };
  // A page between pixels is panned onto whole ones, on the pasteboard right of it.
  const auto whole = [](double v) { return std::abs(v - std::round(v)) < 1e-6; };
  std::array<double, 2> at = page_at(inspected);
  if (!whole(at[0]) || !whole(at[1])) {
    const double dx = std::round(at[0]) - at[0], dy = std::round(at[1]) - at[1];
    p.result("ui.drag", Json{{"x", 1060}, {"y", 700}, {"toX", 1075 + dx}, {"toY", 715 + dy}, {"button", "middle"}});
    p.result("ui.drag", Json{{"x", 1075}, {"y", 715}, {"toX", 1060}, {"toY", 700}, {"button", "middle"}});
    inspected = p.settled([&](const Json& i) {
      const std::array<double, 2> now = page_at(i);
      return whole(now[0]) && whole(now[1]);
    });
    at = page_at(inspected);
  }
  ASSERT_TRUE(whole(at[0]) && whole(at[1])) << inspected.dump();
  const int x0 = int(std::lround(at[0])), y0 = int(std::lround(at[1]));
  const fs::path shot_path = p.tmp.path() / "shot.png";
  std::optional<images::codec::Image> shot;
  std::size_t wrong = 0;
  for (int attempt = 0; attempt < 20; ++attempt) {
    p.result("ui.screenshot", Json{{"path", shot_path.string()}});
    shot = read_png(shot_path);
    ASSERT_TRUE(shot);
    wrong = differing(*shot, *rendered, x0, y0, 0, 0);
    if (wrong == 0) break;
    std::this_thread::sleep_for(250ms);
  }
  EXPECT_EQ(wrong, 0u) << "every channel within one level";
  // The comparison sees a page two pixels off (its outermost pixels are not compared): the
  // pasteboard comes into it along a whole edge.
  EXPECT_GT(differing(*shot, *rendered, x0, y0, -2, 0), 390u);
  EXPECT_GT(differing(*shot, *rendered, x0, y0, 0, -2), 290u);
}

TEST(IdmlOpenWindow, APageSizeTheSetupRefusesOpensWithTheImportWarningsAlertNamingIt) {
  shell::testing::TempDir tools;
  const fs::path package = write_package(tools.path() / "odd.idml", idml::kit::pages_package({{0, 792}}));
  fs::create_directories(tools.path() / "bin");
  std::ofstream(tools.path() / "bin" / "zenity") << "#!/bin/sh\nprintf '%s\\n' '" << package.string() << "'\n";
  fs::permissions(tools.path() / "bin" / "zenity", fs::perms::owner_all);
  Program p({}, {{"PATH", (tools.path() / "bin").string() + ":/usr/bin:/bin"}});
  ASSERT_TRUE(started(p)) << p.process.err();
  p.result("ui.menu.invoke", Json{{"command", "app.openDialog"}});
  const Json shown = p.settled([](const Json& i) { return dialog_field(i, "title") == "Import Warnings"; });
  ASSERT_EQ(dialog_field(shown, "title"), "Import Warnings") << shown.dump() << "\n" << p.process.err();
  EXPECT_EQ(dialog_field(shown, "file"), "odd.idml");
  EXPECT_EQ(dialog_field(shown, "message"),
            "page pg0: the size 0 × 792 pt is outside 0 < size ≤ 216 in; the document's page size 612 × 792 pt is used");
  const Json inspected_doc = p.command("document.inspect");
  EXPECT_EQ(inspected_doc["pageCount"], 1) << inspected_doc.dump();
  EXPECT_EQ(inspected_doc["title"], "odd") << inspected_doc.dump();
}

}  // namespace
}  // namespace vt::app_ui
