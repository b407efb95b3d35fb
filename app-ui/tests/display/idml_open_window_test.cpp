// IDML packages opened in the program's own window on Xvfb: one given on the command line shows its
// first spread's page as the page renderer draws it, a rectangle on it where the package puts it,
// a story threaded over two pages as the composer lays it out, text in its character formatting,
// a picture linked beside the package in its frame, formatted paragraphs chosen with File › Open
// with their indents and alignment, a table chosen with File › Open with its cells,
// and one whose page size the document setup would refuse, chosen with File › Open (the question answered by a substitute zenity), opens with
// the Import Warnings alert naming the page.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include <fmt/format.h>

#include "app-ui/chrome/app_bar_model.h"
#include "app-ui/chrome/status_bar_model.h"
#include "app-ui/tests/display/program_kit.h"
#include "compose/entry.h"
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

/// The program started with the package's path shows its first page at 100 % exactly as the page
/// renderer draws it (every channel within one level); the render, for more checks. Without
/// `rich_black` the window shows 100 % black as the renderer does, as printed ink, not as pure black.
/// With `by_dialog` the program starts empty and the package is chosen with File › Open (the
/// question answered by a substitute zenity).
std::optional<images::codec::Image> shows_first_page(const fs::path& package, std::uint64_t pages, double width, double height,
                                                     bool rich_black = true, bool by_dialog = false) {
  shell::testing::TempDir tools;
  if (by_dialog) {
    fs::create_directories(tools.path() / "bin");
    std::ofstream(tools.path() / "bin" / "zenity") << "#!/bin/sh\nprintf '%s\\n' '" << package.string() << "'\n";
    fs::permissions(tools.path() / "bin" / "zenity", fs::perms::owner_all);
  }
  Program p({}, by_dialog ? shell::testing::Process::Env{{"PATH", (tools.path() / "bin").string() + ":/usr/bin:/bin"}}
                          : shell::testing::Process::Env{},
            by_dialog ? std::vector<std::string>{} : std::vector<std::string>{package.string()});
  EXPECT_TRUE(started(p)) << p.process.err();
  if (!p.client) return std::nullopt;
  if (by_dialog) {
    p.result("ui.menu.invoke", Json{{"command", "app.openDialog"}});
    const Json opened = p.settled([](const Json& i) { return i["activeDocument"] == 0; });
    EXPECT_EQ(opened["activeDocument"], 0) << opened.dump() << "\n" << p.process.err();
  }
  const Json inspected_doc = p.command("document.inspect");
  EXPECT_EQ(inspected_doc["pageCount"], pages) << inspected_doc.dump();
  EXPECT_EQ(p.command("window.hidePanels"), 1);
  p.command("edit.deselectAll");
  p.command("view.frameEdges", Json{{"on", false}});
  p.command("view.guides", Json{{"on", false}});
  if (!rich_black) {
    p.command("window.richBlack", Json{{"on", false}});
    p.settled([](const Json& i) { return i["ui"]["richBlack"] == false; });
  }

  // Where the first page lies on the canvas: the same package, imported here.
  engine::Session session(engine::command_registry(), engine::program_seams());
  if (!session.execute("file.open", Json{{"path", package.string()}})) {
    ADD_FAILURE() << "the package does not open here";
    return std::nullopt;
  }
  const doc::Document& d = *session.active()->doc;
  EXPECT_EQ(d.page(0)->width, width);
  const std::optional<geom::Rect> page = engine::CanvasLayout::make(d, false).page_rect(d, d.page(0)->id);
  if (!page) return std::nullopt;
  const fs::path page_path = p.tmp.path() / "page.png";
  p.result("ui.render", Json{{"page", 0}, {"scale", 1}, {"path", page_path.string()}});
  std::optional<images::codec::Image> rendered = read_png(page_path);
  if (!rendered) return std::nullopt;
  EXPECT_EQ(rendered->width, std::uint32_t(width));
  EXPECT_EQ(rendered->height, std::uint32_t(height));

  const Json rect = Json::array({15.0, 15.0 + k_top, 1416.0, 921.0 - k_top - k_bottom});
  p.result("ui.resize", Json{{"width", 1441}, {"height", 946}});
  p.settled([&](const Json& i) { return i["canvasRect"] == rect; });
  p.result("ui.set", Json{{"zoom", 1}});
  p.result("ui.set", Json{{"page", 1}});
  Json inspected = p.settled([&](const Json& i) { return i["canvasRect"] == rect && i["view"]["zoom"] == 1.0; });
  EXPECT_EQ(inspected["canvasRect"], rect) << inspected.dump();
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
  EXPECT_TRUE(whole(at[0]) && whole(at[1])) << inspected.dump();
  // A display setting changed: the picture is rendered afresh for the view as it now stands.
  p.command("view.typicalDisplay");
  p.settled([&](const Json& i) { return i["canvasRect"] == rect; });
  p.command("view.highQualityDisplay");
  p.settled([&](const Json& i) { return i["canvasRect"] == rect; });
  const int x0 = int(std::lround(at[0])), y0 = int(std::lround(at[1]));
  const fs::path shot_path = p.tmp.path() / "shot.png";
  std::optional<images::codec::Image> shot;
  std::size_t wrong = 0;
  (void)eventually([&] {
    p.result("ui.screenshot", Json{{"path", shot_path.string()}});
    shot = read_png(shot_path);
    return !shot || (wrong = differing(*shot, *rendered, x0, y0, 0, 0)) == 0;
  });
  if (!shot) return std::nullopt;
  EXPECT_EQ(wrong, 0u) << "every channel within one level";

  // The comparison sees a page two pixels off (its outermost pixels are not compared): the
  // pasteboard comes into it along a whole edge.
  EXPECT_GT(differing(*shot, *rendered, x0, y0, -2, 0), std::size_t(height) - 10);
  EXPECT_GT(differing(*shot, *rendered, x0, y0, 0, -2), std::size_t(width) - 10);
  return rendered;
}

TEST(IdmlOpenWindow, APackageOnTheCommandLineShowsItsFirstSpreadAsThePageRendererDrawsIt) {
  shell::testing::TempDir files;
  const fs::path package = write_package(files.path() / "Brochure.idml", idml::kit::pages_package({{300, 400}, {500, 700}}));
  EXPECT_TRUE(shows_first_page(package, 2, 300, 400));
}

TEST(IdmlOpenWindow, APagesRectangleShowsWhereThePackagePutsIt) {
  using idml::xml::El;
  shell::testing::TempDir files;
  El array = El::make("PathPointArray");
  for (const char* p : {"50 50", "150 50", "150 100", "50 100"}) array.push(El::make("PathPointType").attr("Anchor", p));
  El rectangle = El::make("Rectangle").attr("Self", "r").attr("ItemTransform", "1 0 0 1 0 0").attr("FillColor", "Color/Black")
                     .attr("FillTint", "50")
                     .child(El::make("Properties").child(El::make("PathGeometry").child(
                         El::make("GeometryPathType").attr("PathOpen", "false").child(std::move(array)))));
  El root = El::make("Document").attr("Name", "Box.indd");
  root.push(El::make("DocumentPreference").attr("FacingPages", "false"));
  root.push(El::make("Spread").attr("Self", "s").child(
      El::make("Page").attr("Self", "p").attr("GeometricBounds", "0 0 400 300").attr("ItemTransform", "1 0 0 1 0 0")).child(
      std::move(rectangle)));
  const fs::path package = write_package(files.path() / "Box.idml", idml::kit::package(root, {}));
  const std::optional<images::codec::Image> rendered = shows_first_page(package, 1, 300, 400);
  ASSERT_TRUE(rendered);
  const auto level = [&](int x, int y) { return rendered->data[(std::size_t(y) * rendered->width + std::size_t(x)) * 4]; };
  // Half black inside the rectangle, the paper outside it.
  for (const auto& [x, y] : {std::pair{100, 75}, {52, 52}, {148, 98}}) EXPECT_LT(level(x, y), 200) << x << ", " << y;
  for (const auto& [x, y] : {std::pair{20, 20}, {160, 75}, {100, 110}, {40, 75}}) EXPECT_EQ(level(x, y), 255) << x << ", " << y;
}

TEST(IdmlOpenWindow, AThreadedStoryShowsItsTextOnBothPagesAsComposed) {
  shell::testing::TempDir files;
  const std::vector<std::uint8_t> bytes = idml::kit::threaded_package(40);
  const fs::path package = write_package(files.path() / "Threaded.idml", bytes);
  // The composer puts the story's first lines in the first page's frame and goes on in the second's.
  engine::Session session(engine::command_registry(), engine::program_seams());
  ASSERT_TRUE(session.execute("file.open", Json{{"path", package.string()}}));
  const doc::Document& d = *session.active()->doc;
  ASSERT_EQ(d.stories->size(), 1u);
  const doc::Story& story = *d.stories->begin()->second;
  ASSERT_EQ(story.frames.size(), 2u);
  const compose::ComposedStory composed = compose::compose_story(d, story.id, {});
  ASSERT_EQ(composed.frames.size(), 2u);
  EXPECT_FALSE(composed.frames[0].lines.empty());
  EXPECT_FALSE(composed.frames[1].lines.empty()) << "the text flows on into the second page's frame";
  // The window shows the first page as the page renderer draws it: text inside the frame, paper
  // around it.
  const std::optional<images::codec::Image> rendered = shows_first_page(package, 2, 300, 400, false);
  ASSERT_TRUE(rendered);
  std::size_t inked_inside = 0, inked_outside = 0;
  for (std::uint32_t y = 0; y < rendered->height; ++y)
    for (std::uint32_t x = 0; x < rendered->width; ++x) {
      const bool inked = rendered->data[(std::size_t(y) * rendered->width + x) * 4] < 128;
      const bool inside = x >= 36 && x < 264 && y >= 36 && y < 364;
      (inside ? inked_inside : inked_outside) += inked ? 1 : 0;
    }
  EXPECT_GT(inked_inside, 2000u);
  EXPECT_EQ(inked_outside, 0u);
}

/// The leftmost and rightmost inked columns of the rows [y0, y1) inside the frame from (36, 36) to
/// (264, 364).
std::array<std::uint32_t, 2> ink_columns(const images::codec::Image& page, std::uint32_t y0, std::uint32_t y1) {
  std::array<std::uint32_t, 2> out{page.width, 0};
  for (std::uint32_t y = y0; y < y1; ++y)
    for (std::uint32_t x = 36; x < 264; ++x)
      if (page.data[(std::size_t(y) * page.width + x) * 4] < 128) {
        out[0] = std::min(out[0], x);
        out[1] = std::max(out[1], x);
      }
  return out;
}

TEST(IdmlOpenWindow, FormattedParagraphsChosenWithFileOpenShowTheirIndentsAndAlignment) {
  shell::testing::TempDir files;
  const fs::path formatted =
      write_package(files.path() / "Formatted.idml", idml::kit::formatted_package(idml::kit::formatted_paragraphs(true)));
  const fs::path plain =
      write_package(files.path() / "Plain.idml", idml::kit::formatted_package(idml::kit::formatted_paragraphs(false)));
  // The first paragraph's lines, as the composer places them in the frame.
  engine::Session session(engine::command_registry(), engine::program_seams());
  ASSERT_TRUE(session.execute("file.open", Json{{"path", formatted.string()}}));
  const doc::Document& d = *session.active()->doc;
  const doc::Story& story = *d.stories->begin()->second;
  const compose::ComposedStory composed = compose::compose_story(d, story.id, {});
  ASSERT_EQ(composed.frames.size(), 1u);
  ASSERT_GE(composed.frames[0].lines.size(), 3u);
  // Lines are placed in page coordinates.
  double bottom = 0;
  for (const compose::Line& line : composed.frames[0].lines)
    if (line.para == 0) bottom = line.baseline + line.descent;
  ASSERT_GT(bottom, 60.0) << "the first paragraph takes more than one line";
  const auto rows_end = std::uint32_t(bottom);

  const std::optional<images::codec::Image> shown = shows_first_page(formatted, 1, 300, 400, false, true);
  ASSERT_TRUE(shown);
  const std::optional<images::codec::Image> unformatted = shows_first_page(plain, 1, 300, 400, false);
  ASSERT_TRUE(unformatted);
  // Right-aligned between a left indent of 24 pt (12 pt on the first line) and a right indent of
  // 18 pt; the same text unformatted starts at the frame's edge and runs nearer its right side.
  const std::array<std::uint32_t, 2> ours = ink_columns(*shown, 36, rows_end);
  const std::array<std::uint32_t, 2> theirs = ink_columns(*unformatted, 36, rows_end);
  EXPECT_GE(ours[0], 48u);
  EXPECT_LE(ours[1], 246u);
  EXPECT_GE(ours[1], 240u) << "the lines end at the right indent";
  EXPECT_LE(theirs[0], 38u);
  EXPECT_GT(theirs[1], 246u);
}

TEST(IdmlOpenWindow, ATableChosenWithFileOpenShowsItsCellsAsComposed) {
  shell::testing::TempDir files;
  const fs::path package = write_package(files.path() / "Table.idml", idml::kit::formatted_package(idml::kit::table_paragraphs()));
  engine::Session session(engine::command_registry(), engine::program_seams());
  ASSERT_TRUE(session.execute("file.open", Json{{"path", package.string()}}));
  const doc::Document& d = *session.active()->doc;
  const doc::Story& story = *d.stories->begin()->second;
  ASSERT_EQ(story.tables.size(), 1u);
  const doc::Table& table = *story.tables.begin()->second;
  ASSERT_EQ(table.nrows(), 2u);
  ASSERT_EQ(table.ncols(), 3u);
  EXPECT_EQ(table.cell(1, 0)->col_span, 2u);

  const std::optional<images::codec::Image> shown = shows_first_page(package, 1, 300, 400, false, true);
  ASSERT_TRUE(shown);
  const auto level = [&](std::uint32_t x, std::uint32_t y) { return shown->data[(std::size_t(y) * shown->width + x) * 4]; };
  // The header row's three cells are grey where no text or rule is, each across its own column;
  // every cell's text is dark ink inside the columns it spans.
  struct Box {
    std::uint32_t x0, x1;
    bool header;
  };
  for (const Box& box : {Box{37, 107, true}, Box{109, 179, true}, Box{181, 251, true}, Box{37, 179, false}, Box{181, 251, false}}) {
    std::size_t grey = 0, dark = 0;
    for (std::uint32_t y = 36; y < 364; ++y)
      for (std::uint32_t x = box.x0; x < box.x1; ++x) {
        const auto v = level(x, y);
        grey += v > 150 && v < 225 ? 1 : 0;
        dark += v < 100 ? 1 : 0;
      }
    SCOPED_TRACE(fmt::format("{} … {}, {}", box.x0, box.x1, box.header ? "header" : "body"));
    if (box.header) {
      EXPECT_GT(grey, 70u * 15u) << "a filled cell at least 15 pt high";
    }
    EXPECT_GT(dark, 20u) << "the cell's text";
  }
  // Nothing is drawn right of the table's three columns.
  for (std::uint32_t y = 36; y < 364; ++y)
    for (std::uint32_t x = 256; x < 264; ++x) ASSERT_GT(level(x, y), 230) << x << ", " << y;
}

TEST(IdmlOpenWindow, StyledTextShowsItsCharacterFormatting) {
  shell::testing::TempDir files;
  const fs::path package = write_package(files.path() / "Styled.idml", idml::kit::styled_package());
  // The first paragraph is black text; "Grey" below it is 36 pt at a 50 % tint: taller than any
  // line above, and nowhere as dark as the black text.
  const std::optional<images::codec::Image> rendered = shows_first_page(package, 1, 300, 400, false);
  ASSERT_TRUE(rendered);
  const auto level = [&](std::uint32_t x, std::uint32_t y) { return rendered->data[(std::size_t(y) * rendered->width + x) * 4]; };
  const auto row_ink = [&](std::uint32_t y) {
    std::uint8_t darkest = 255;
    for (std::uint32_t x = 0; x < rendered->width; ++x) darkest = std::min(darkest, level(x, y));
    return darkest;
  };
  std::uint32_t bottom = rendered->height;
  while (bottom > 0 && row_ink(bottom - 1) > 230) --bottom;
  std::uint32_t top = bottom;
  while (top > 0 && row_ink(top - 1) <= 230) --top;
  ASSERT_GT(bottom, top);
  EXPECT_GT(bottom - top, 20u) << "36 pt capitals stand taller than 20 px at 100 %";
  std::uint8_t grey_darkest = 255, black_darkest = 255;
  for (std::uint32_t y = top; y < bottom; ++y) grey_darkest = std::min(grey_darkest, row_ink(y));
  for (std::uint32_t y = 0; y < top; ++y) black_darkest = std::min(black_darkest, row_ink(y));
  EXPECT_GT(grey_darkest, 90) << "the tinted word";
  EXPECT_LT(grey_darkest, 200);
  EXPECT_LT(black_darkest, 60) << "the black paragraph above it";
  // Every line above the word is shorter than it: the paragraph is set at 18 pt.
  std::uint32_t tallest = 0, run = 0;
  for (std::uint32_t y = 0; y < top; ++y) {
    run = row_ink(y) <= 230 ? run + 1 : 0;
    tallest = std::max(tallest, run);
  }
  EXPECT_GT(tallest, 8u);
  EXPECT_LT(tallest, bottom - top);
}

TEST(IdmlOpenWindow, APictureLinkedBesideThePackageShowsInItsFrame) {
  shell::testing::TempDir files;
  fs::create_directories(files.path() / "Links");
  const fs::path photo = files.path() / "Links" / "quad.png";
  // Four colours, 40 × 30 pixels at 72 ppi, placed five times as large in a frame at (50, 60).
  const std::string make = fmt::format(
      "convert -size 20x15 xc:red xc:blue +append '(' -size 20x15 xc:lime xc:yellow +append ')' -append "
      "-units PixelsPerInch -density 72 '{}' 2>&1",
      photo.string());
  ASSERT_EQ(std::system(make.c_str()), 0);
  const fs::path package = write_package(
      files.path() / "Pictures.idml",
      idml::kit::picture_package({{.box = {50, 60, 250, 210}, .size = {40, 30}, .uri = "file://" + photo.string(), .embedded = {}, .scale = 5}},
                                 {300, 400}));
  const std::optional<images::codec::Image> rendered = shows_first_page(package, 1, 300, 400);
  ASSERT_TRUE(rendered);
  const auto rgb = [&](int x, int y) {
    const std::size_t at = (std::size_t(y) * rendered->width + std::size_t(x)) * 4;
    return std::array<int, 3>{rendered->data[at], rendered->data[at + 1], rendered->data[at + 2]};
  };
  // Each quadrant of the picture where the package put it, the paper around it.
  EXPECT_EQ(rgb(100, 97), (std::array<int, 3>{255, 0, 0}));
  EXPECT_EQ(rgb(200, 97), (std::array<int, 3>{0, 0, 255}));
  EXPECT_EQ(rgb(100, 172), (std::array<int, 3>{0, 255, 0}));
  EXPECT_EQ(rgb(200, 172), (std::array<int, 3>{255, 255, 0}));
  for (const auto& [x, y] : {std::pair{45, 100}, {255, 100}, {100, 55}, {100, 215}})
    EXPECT_EQ(rgb(x, y), (std::array<int, 3>{255, 255, 255})) << x << ", " << y;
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
