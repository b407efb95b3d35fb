// The Book panel in the program on Xvfb: a person makes a new book, adds two chapters through the
// file questions (answered in turn by a substitute zenity on the PATH), and sees each chapter's
// name and page range; the book file the clicks wrote opens again through Open…. Synchronize,
// Update Numbering and Export PDF… reach every chapter of a two-chapter book.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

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

}  // namespace
}  // namespace vt::app_ui
