// The Book panel in the program on Xvfb: a person makes a new book, adds two chapters through the
// file questions (answered in turn by a substitute zenity on the PATH), and sees each chapter's
// name and page range; the book file the clicks wrote opens again through Open….

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app-ui/tests/display/program_kit.h"
#include "doc/tests/page_kit.h"
#include "engine/cmd/book/book_file.h"
#include "engine/cmd/file/bytes.h"

namespace vt::app_ui {
namespace {

namespace fs = std::filesystem;

fs::path write_chapter(const fs::path& at, std::size_t pages) {
  doc::Document d = doc::page_kit::pages(pages, doc::page_kit::k_single);
  auto bytes = engine::cmd::file::bytes::to_bytes(d);
  EXPECT_TRUE(bytes.has_value());
  std::ofstream(at, std::ios::binary).write(reinterpret_cast<const char*>(bytes->data()), std::streamsize(bytes->size()));
  return at;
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

}  // namespace
}  // namespace vt::app_ui
