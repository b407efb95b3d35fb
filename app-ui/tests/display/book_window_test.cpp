// The Book panel in the program on Xvfb: a person makes a new book, adds two chapters through the
// file questions (answered in turn by a substitute zenity on the PATH), and sees each chapter's
// name and page range; the book file the clicks wrote opens again through Open…. Synchronize,
// Update Numbering and Export PDF… reach every chapter of a two-chapter book. An open book's panel
// shows its chapters and buttons inside windows of several sizes, mirrored in Arabic.

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app-ui/tests/display/program_kit.h"
#include "base/tests/tool_run.h"
#include "doc/tests/page_kit.h"
#include "engine/cmd/book/book_file.h"
#include "engine/cmd/file/bytes.h"

namespace vt::app_ui {
namespace {

namespace fs = std::filesystem;

fs::path write_document(const fs::path& at, const doc::Document& d) {
  auto bytes = engine::cmd::file::bytes::to_bytes(d);
  EXPECT_TRUE(bytes.has_value());
  std::ofstream(at, std::ios::binary).write(reinterpret_cast<const char*>(bytes->data()), std::streamsize(bytes->size()));
  return at;
}

fs::path write_chapter(const fs::path& at, std::size_t pages) {
  return write_document(at, doc::page_kit::pages(pages, doc::page_kit::k_single));
}

std::optional<doc::Document> read_chapter(const fs::path& at) {
  std::ifstream in(at, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  auto d = engine::cmd::file::bytes::from_bytes(
      std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  if (!d) return std::nullopt;
  return std::move(*d);
}

std::vector<std::string> chapter_rows(const Json& inspected) {
  std::vector<std::string> out;
  for (const Json& r : inspected["panelRows"])
    if (r["id"].get<std::string>().starts_with("chapter:")) out.push_back(r["id"].get<std::string>());
  return out;
}

/// Clicks the panel's button `id` ("book:open:0" …) once it has settled.
void click_button(Program& p, const std::string& id, int w, int h) {
  const auto at = stable_field(p, id, w, h);
  ASSERT_TRUE(at) << p.result("ui.inspect")["panelFields"].dump();
  click_centre(p, *at);
}

TEST(BookWindow, ANewBookGrowsByTheChaptersAddedAndOpensAgain) {
  constexpr int w = 1400, h = 1000;
  shell::testing::TempDir tools;
  const fs::path folder = tools.path() / "work";
  fs::create_directories(folder);
  const fs::path one = write_chapter(folder / "One.vellumtrove", 3);
  const fs::path two = write_chapter(folder / "Two.vellumtrove", 2);
  const fs::path book = folder / "Guide.vtbook";
  Program p({}, answering_in_turn(tools.path(), {book, one, two, book}));
  ASSERT_TRUE(started(p)) << p.process.err();
  ASSERT_TRUE(p.resize(w, h));
  p.command("window.panel", Json{{"panel", "book"}});

  click_button(p, "book:open:0", w, h);  // New Book…
  const Json made = p.settled([&](const Json&) { return fs::exists(book); });
  ASSERT_TRUE(fs::exists(book)) << made["status"] << "\n" << p.process.err();
  click_button(p, "book:actions:0", w, h);  // Add Document…
  p.settled([&](const Json& s) { return chapter_rows(s).size() == 1; });
  click_button(p, "book:actions:0", w, h);
  const std::vector<std::string> want = {"chapter:0:One 1\u20133", "chapter:1:Two 4\u20135"};
  const Json shown = p.settled([&](const Json& s) { return chapter_rows(s) == want; });
  EXPECT_EQ(chapter_rows(shown), want) << shown["status"] << "\n" << shown["panelRows"].dump();

  // The file holds the chapters beside it by their names.
  std::ifstream in(book);
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  EXPECT_EQ(engine::cmd::book::parse_book(text),
            (engine::cmd::book::BookFile{{"One.vellumtrove", "Two.vellumtrove"}, 0}));

  p.command("book.close");
  const Json closed = p.settled([&](const Json& s) { return chapter_rows(s).empty(); });
  EXPECT_TRUE(chapter_rows(closed).empty());
  click_button(p, "book:open:1", w, h);  // Open…
  const Json reopened = p.settled([&](const Json& s) { return chapter_rows(s) == want; });
  EXPECT_EQ(chapter_rows(reopened), want) << reopened["status"] << "\n" << p.process.err();
}

TEST(BookWindow, SynchronizeUpdateNumberingAndExportReachBothChapters) {
  constexpr int w = 1400, h = 1000;
  shell::testing::TempDir tools;
  const fs::path folder = tools.path() / "work";
  fs::create_directories(folder);
  // The style source has a paragraph style the other chapter lacks; the chapters' pages differ in
  // width, so the exported file shows whose page is where.
  doc::Document source = doc::page_kit::pages(3, doc::page_kit::k_single);
  source.styles_mut().paragraph.push_back(doc::ParagraphStyle{.name = "Body", .based_on = std::nullopt,
                                                              .next_style = "Body", .para = {}, .chars = {},
                                                              .shortcut = ""});
  doc::PageRules wide = doc::page_kit::k_single;
  wide.page_width = 150;
  const fs::path one = write_document(folder / "One.vellumtrove", source);
  const fs::path two = write_document(folder / "Two.vellumtrove", doc::page_kit::pages(2, wide));
  const fs::path book = folder / "Guide.vtbook";
  std::ofstream(book) << "{\"documents\": [\"One.vellumtrove\", \"Two.vellumtrove\"]}";
  const fs::path pdf = folder / "Guide.pdf";
  Program p({}, answering_in_turn(tools.path(), {book, pdf}));
  ASSERT_TRUE(started(p)) << p.process.err();
  ASSERT_TRUE(p.resize(w, h));
  p.command("window.panel", Json{{"panel", "book"}});
  click_button(p, "book:open:1", w, h);  // Open…
  const std::vector<std::string> want = {"chapter:0:One 1\u20133", "chapter:1:Two 4\u20135"};
  const Json opened = p.settled([&](const Json& s) { return chapter_rows(s) == want; });
  ASSERT_EQ(chapter_rows(opened), want) << opened["status"] << "\n" << p.process.err();

  click_button(p, "book:actions:2", w, h);  // Synchronize
  const auto synced = [&] {
    const auto d = read_chapter(two);
    return d && d->styles->para("Body") != nullptr;
  };
  const Json after_sync = p.settled([&](const Json&) { return synced(); });
  EXPECT_TRUE(synced()) << after_sync["status"];

  click_button(p, "book:actions:1", w, h);  // Update Numbering
  const auto numbered = [&] {
    const auto d = read_chapter(two);
    return d && !d->sections.empty() && d->sections.front().start_number == 4U && d->settings.chapter_number == 2U;
  };
  const Json after_numbering = p.settled([&](const Json&) { return numbered(); });
  EXPECT_TRUE(numbered()) << after_numbering["status"];

  click_button(p, "book:actions:3", w, h);  // Export PDF…
  const Json exported = p.settled([&](const Json&) { return fs::exists(pdf); });
  ASSERT_TRUE(fs::exists(pdf)) << exported["status"] << "\n" << p.process.err();
  const std::string file = "'" + pdf.string() + "'";
  EXPECT_EQ(test_tools::run_command("qpdf --show-npages " + file).out, "5\n");
  EXPECT_EQ(test_tools::run_command("qpdf --check " + file + " >/dev/null 2>&1").status, 0);
  // pdfinfo pads its columns; one space between words is what is compared.
  const std::string info = test_tools::run_command("pdfinfo -f 1 -l 5 " + file + " | tr -s ' '").out;
  for (int page = 1; page <= 5; ++page)
    EXPECT_NE(info.find(fmt::format("Page {} size: {} x 200 pts", page, page <= 3 ? 100 : 150)), std::string::npos)
        << info;
}

/// Whether the pixels of `r` ([x, y, w, h]) hold a mark: some differ from the first by more than a
/// faint tint.
bool row_inked(const images::codec::Image& shot, const std::array<double, 4>& r) {
  const int x0 = int(r[0]), y0 = int(r[1]), w = int(r[2]), h = int(r[3]);
  if (x0 < 0 || y0 < 0 || w <= 0 || h <= 0 || x0 + w > int(shot.width) || y0 + h > int(shot.height)) return false;
  const auto at = [&](int x, int y) { return (std::size_t(y) * shot.width + std::size_t(x)) * 4; };
  const std::size_t first = at(x0, y0);
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x)
      for (int c = 0; c < 3; ++c)
        if (std::abs(int(shot.data[at(x, y) + c]) - int(shot.data[first + c])) > 60) return true;
  return false;
}

std::optional<std::array<double, 4>> panel_row(const Json& inspected, std::string_view id) {
  for (const Json& r : inspected["panelRows"])
    if (r["id"] == id) return std::array<double, 4>{r["rect"][0], r["rect"][1], r["rect"][2], r["rect"][3]};
  return std::nullopt;
}

/// How far a chapter's name may stand from the buttons' edge: the style-source mark and a gap.
constexpr double k_row_inset = 30.0;

TEST(BookWindow, AnOpenBooksChaptersAndButtonsShowAtEveryWindowSizeMirroredInArabic) {
  shell::testing::TempDir tools;
  const fs::path folder = tools.path() / "work";
  fs::create_directories(folder);
  write_chapter(folder / "One.vellumtrove", 3);
  write_chapter(folder / "Two.vellumtrove", 2);
  const fs::path book = folder / "Guide.vtbook";
  std::ofstream(book) << "{\"documents\": [\"One.vellumtrove\", \"Two.vellumtrove\"]}";
  const std::vector<std::string> want = {"chapter:0:One 1\u20133", "chapter:1:Two 4\u20135"};
  constexpr std::array<std::array<int, 2>, 3> k_sizes{{{1024, 700}, {1400, 1000}, {1920, 1080}}};
  for (const bool arabic : {false, true}) {
    Program p(arabic ? R"({"language": "ar"})" : R"({"language": ""})");
    ASSERT_TRUE(started(p)) << p.process.err();
    const Json opened = p.command("book.open", Json{{"path", book.string()}});
    ASSERT_TRUE(opened.is_object()) << opened.dump();
    p.command("window.panel", Json{{"panel", "book"}});
    for (const auto& [w, h] : k_sizes) {
      SCOPED_TRACE(fmt::format("{} {}×{}", arabic ? "ar" : "en", w, h));
      ASSERT_TRUE(p.resize(w, h));
      const Json shown = p.settled([&](const Json& s) { return chapter_rows(s) == want; });
      ASSERT_EQ(chapter_rows(shown), want) << shown["panelRows"].dump();
      // New Book… and Open… stand side by side inside the window, in reading order.
      const auto make = stable_field(p, "book:open:0", w, h), open = stable_field(p, "book:open:1", w, h);
      ASSERT_TRUE(make && open) << p.result("ui.inspect")["panelFields"].dump();
      for (const auto* r : {&*make, &*open}) {
        EXPECT_GE((*r)[0], 0);
        EXPECT_LE((*r)[0] + (*r)[2], w);
        EXPECT_LE((*r)[1] + (*r)[3], h);
      }
      if (arabic)
        EXPECT_GT((*make)[0], (*open)[0]);
      else
        EXPECT_LT((*make)[0], (*open)[0]);
      // Each chapter's row is drawn, and reads from the side the buttons start at: beside New Book…'s
      // left edge in English, its right edge in Arabic.
      const Json settled = p.result("ui.inspect");
      const std::optional<images::codec::Image> shot =
          read_png(p.screenshot(fmt::format("book-{}-{}.png", arabic ? "ar" : "en", w)));
      ASSERT_TRUE(shot);
      for (const std::string& id : want) {
        const auto r = panel_row(settled, id);
        ASSERT_TRUE(r) << id;
        EXPECT_TRUE(row_inked(*shot, *r)) << id;
        if (arabic)
          EXPECT_NEAR((*r)[0] + (*r)[2], (*make)[0] + (*make)[2], k_row_inset) << id;
        else
          EXPECT_NEAR((*r)[0], (*make)[0], k_row_inset) << id;
      }
    }
  }
}

}  // namespace
}  // namespace vt::app_ui
