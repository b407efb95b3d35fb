// The book file, the book commands and the staged chapter rewrites on real temporary folders.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "base/base64.h"
#include "base/json.h"
#include "engine/cmd/book/book.h"
#include "engine/cmd/book/book_file.h"
#include "engine/cmd/file/bytes.h"
#include "engine/cmd/layout/sections.h"
#include "engine/families.h"
#include "engine/io.h"
#include "engine/session.h"
#include "engine/tests/engine_kit.h"

namespace vt::engine::cmd::book {
namespace {

namespace fs = std::filesystem;
using Json = base::json::Value;

// Owns one temporary folder for the length of a test: the constructor creates it and the
// destructor deletes it with everything inside. Copying is deleted because two owners would remove
// the same folder, the first while the second still uses it.
class Folder {
 public:
  Folder() {
    std::string pattern = "/tmp/vt-book-XXXXXX";
    // mkdtemp writes the unique name over the six X characters in place, so it needs the mutable
    // buffer of a local string. The path copies the result before that string goes away.
    path_ = fs::path(::mkdtemp(pattern.data()));
  }
  ~Folder() {
    std::error_code ec;
    // Owner rights are added back first, as a folder without them can't be listed or emptied. Both
    // calls take an error code, so a failed cleanup doesn't throw out of the destructor.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  [[nodiscard]] const fs::path& path() const { return path_; }
  // Writes the text as raw bytes, replacing any file of that name, and returns its full path.
  // Missing parent folders are made, so a name such as "parts/a.vellumtrove" works.
  fs::path write(const std::string& name, std::string_view text) const {
    const fs::path at = path_ / name;
    fs::create_directories(at.parent_path());
    // The stream is a temporary that closes at the end of this statement, so the bytes have left
    // its buffer before a command opens the path.
    std::ofstream(at, std::ios::binary | std::ios::trunc).write(text.data(), static_cast<std::streamsize>(text.size()));
    return at;
  }
  /// A native document of `pages` pages.
  fs::path chapter(const std::string& name, std::size_t pages) const {
    // Serialised with the engine's own writer, so the commands under test get a real chapter file.
    // The check below is EXPECT because the ASSERT macros return without a value and can't be used
    // in a function that returns one.
    auto bytes = file::bytes::to_bytes(kit::document(name, pages));
    EXPECT_TRUE(bytes.has_value());
    return write(name, std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  }

 private:
  fs::path path_;
};

// Returns the whole file as bytes, so two reads can be compared to show that a command left a file
// untouched. A file that can't be opened reads as an empty string.
std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The error text of a result, or a fixed marker on success, so a command that succeeds
// unexpectedly fails the comparison with a readable message instead of having its absent error
// read.
std::string error_of(const CmdResult& r) { return r ? std::string("(succeeded)") : r.error().text(); }

// Pins the written form exactly (key order, two-space indent, no final newline) and then what the
// parser accepts and refuses.
TEST(BookFile, ReadsObjectsAndArraysAndRefusesWhatItCannotHold) {
  const std::string empty = book_text(BookFile{});
  EXPECT_EQ(empty, "{\n  \"documents\": [],\n  \"styleSource\": 0\n}");
  const std::string two = book_text(BookFile{{"a.vellumtrove", "b/c.idml"}, 1});
  EXPECT_EQ(two, "{\n  \"documents\": [\n    \"a.vellumtrove\",\n    \"b/c.idml\"\n  ],\n  \"styleSource\": 1\n}");
  EXPECT_EQ(parse_book(two), (BookFile{{"a.vellumtrove", "b/c.idml"}, 1}));

  // `read` without a value means the text must be refused, and `error` is then a part of the
  // message to find. An empty `error` is found in every message, so the unclosed "{" row asks only
  // for a refusal.
  struct Case {
    std::string_view text;
    std::optional<BookFile> read;
    std::string_view error;
  };
  // Both shapes are read: an object, where missing fields take their defaults and unknown ones are
  // ignored, and an array holding the documents and then the style source. A short array is filled
  // with defaults, while a third element is refused. A styleSource of 7 with no documents parses,
  // so the parser doesn't check the index against the list.
  const std::vector<Case> cases = {
      {"{}", BookFile{}, ""},
      {R"({"styleSource": 7, "other": [1]})", BookFile{{}, 7}, ""},
      {R"([["x.vellumtrove"], 2])", BookFile{{"x.vellumtrove"}, 2}, ""},
      {R"([["x.vellumtrove"]])", BookFile{{"x.vellumtrove"}, 0}, ""},
      {"[]", BookFile{}, ""},
      {R"([[], 0, 1])", std::nullopt, "invalid length 3"},
      {R"({"documents": ["a"], "documents": ["b"]})", std::nullopt, "duplicate field `documents`"},
      {R"({"styleSource": 1, "styleSource": 2})", std::nullopt, "duplicate field `styleSource`"},
      {R"({"documents": "a"})", std::nullopt, "expected a sequence"},
      {R"({"documents": [1]})", std::nullopt, "expected a string"},
      {R"({"styleSource": -1})", std::nullopt, "expected u64"},
      {R"({"styleSource": 1.5})", std::nullopt, "expected u64"},
      {R"("a book")", std::nullopt, "expected struct Book"},
      {"{", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto got = parse_book(c.text);
    ASSERT_EQ(got.has_value(), c.read.has_value()) << (got ? "" : got.error());
    if (got) {
      EXPECT_EQ(*got, *c.read);
    } else {
      EXPECT_NE(got.error().find(c.error), std::string::npos) << got.error();
    }
  }
}

// Only a chapter beneath the book's folder becomes relative. "/books/../other/a.vellumtrove"
// begins with "/books" as text, but its dots are resolved before the comparison, so it is stored
// as "/other/a.vellumtrove". A path that is already relative stays as it is.
TEST(BookFile, StoresChaptersBeneathTheBookRelativeToIt) {
  EXPECT_EQ(stored_path("/books/ch/a.vellumtrove", "/books"), "ch/a.vellumtrove");
  EXPECT_EQ(stored_path("/other/a.vellumtrove", "/books"), "/other/a.vellumtrove");
  EXPECT_EQ(stored_path("/books/../other/a.vellumtrove", "/books"), "/other/a.vellumtrove");
  EXPECT_EQ(stored_path("rel/a.vellumtrove", "/books"), "rel/a.vellumtrove");
}

// Gives each test its own session and folder; GoogleTest builds a new fixture per test, so no open
// book carries over. The loads() counter is not part of the fixture, which is why the tests
// compare it with a value they took earlier.
class BookCommands : public ::testing::Test {
 protected:
  Session session{command_registry(), program_seams()};
  Folder dir;

  CmdResult run(std::string_view id, const Json& params = Json::object()) { return session.execute(id, params); }
  fs::path book_path() const { return dir.path() / "Annual.vtbook"; }
  // The open book as `book.list` reports it. A failure is recorded here, and a null value is
  // returned so that the caller still gets a result.
  Json listed() {
    auto l = run("book.list");
    EXPECT_TRUE(l.has_value()) << error_of(l);
    return l ? *l : Json();
  }
  std::vector<std::string> paths() {
    std::vector<std::string> out;
    // Held in a local so that the array walked by the loop stays alive until the loop ends.
    const Json l = listed();
    for (const Json& d : l["documents"]) out.push_back(d["path"].get<std::string>());
    return out;
  }
};

// Covers the life of the open book: `book.new` replaces a file whatever it held, `book.close`
// leaves nothing to list, and `book.open` replaces the open book only when the file parses.
TEST_F(BookCommands, NewWritesTheEmptyBookOverAnyFileAndOpenReadsIt) {
  dir.write("Annual.vtbook", "not a book at all\n");
  ASSERT_TRUE(run("book.new", Json{{"path", book_path().native()}}));
  EXPECT_EQ(read(book_path()), "{\n  \"documents\": [],\n  \"styleSource\": 0\n}");
  EXPECT_EQ(listed(), (Json{{"path", book_path().native()}, {"styleSource", 0}, {"documents", Json::array()}}));

  ASSERT_TRUE(run("book.close"));
  EXPECT_NE(error_of(run("book.list")).find("no book open"), std::string::npos);

  // A style source past the end of the list is kept as read: this book has no documents, yet the
  // list still reports 5. The refused open further down uses that 5 to show that the earlier book
  // is still there.
  dir.write("beyond.vtbook", R"({"styleSource": 5})");
  auto opened = run("book.open", Json{{"path", (dir.path() / "beyond.vtbook").native()}});
  ASSERT_TRUE(opened) << error_of(opened);
  EXPECT_EQ(*opened, (Json{{"documents", 0}}));
  EXPECT_EQ(listed()["styleSource"], 5);

  dir.write("twice.vtbook", R"({"documents": [], "documents": ["/x.vellumtrove"]})");
  auto twice = run("book.open", Json{{"path", (dir.path() / "twice.vtbook").native()}});
  EXPECT_EQ(error_of(twice), "invalid parameters for `book.open`: not a book: duplicate field `documents`");
  // The refused file left the open book as it was.
  EXPECT_EQ(listed()["styleSource"], 5);
  EXPECT_NE(error_of(run("book.new", Json::object())).find("`path` required"), std::string::npos);
}

// A chapter goes in at a usable index and otherwise at the end, and a file that doesn't read as a
// document changes neither the book file nor the session's list.
TEST_F(BookCommands, AddInsertsWhereAskedAndRefusesWhatIsNoDocument) {
  const fs::path a = dir.chapter("a.vellumtrove", 1);
  const fs::path b = dir.chapter("b.vellumtrove", 1);
  const fs::path c = dir.chapter("c.vellumtrove", 1);
  ASSERT_TRUE(run("book.new", Json{{"path", book_path().native()}}));
  ASSERT_TRUE(run("book.add", Json{{"path", a.native()}}));
  ASSERT_TRUE(run("book.add", Json{{"path", b.native()}}));
  struct Case {
    Json at;
    std::size_t lands;
  };
  // The book starts as a, b. Adding c at 0 makes three entries, so 99 is past the end and c lands
  // at 3. The values -1, "1" and 1.5 are no whole index from 0 up, and c is expected in the last
  // place each time: 4, 5, then 6. The same chapter may be listed more than once, which gives
  // seven entries.
  for (const Case& c2 : std::vector<Case>{{0, 0}, {99, 3}, {-1, 4}, {"1", 5}, {1.5, 6}}) {
    SCOPED_TRACE(c2.at.dump());
    ASSERT_TRUE(run("book.add", Json{{"path", c.native()}, {"at", c2.at}}));
    EXPECT_EQ(paths().at(c2.lands), c.native());
  }
  EXPECT_EQ(paths().size(), 7U);

  const std::string before = read(book_path());
  const fs::path junk = dir.write("junk.vellumtrove", "not a document");
  const std::string refused = error_of(run("book.add", Json{{"path", junk.native()}}));
  // Searching backwards from position 0 can match only at the start, so this is a prefix test. The
  // message must name the file first; the reason after it is left open.
  EXPECT_EQ(refused.rfind(junk.native() + ": ", 0), 0U) << refused;
  EXPECT_EQ(read(book_path()), before);
  EXPECT_EQ(paths().size(), 7U);
}

// The style source is a position and doesn't follow its chapter. With a, b, c and source 1 (b),
// removing a leaves b, c and the source still at 1, which is now c. Removing c leaves one chapter,
// so 1 would be past the end and the source becomes 0.
TEST_F(BookCommands, RemoveAndStyleSourceKeepTheIndexInsideTheBook) {
  ASSERT_TRUE(run("book.new", Json{{"path", book_path().native()}}));
  // Without an `index` the command takes 0, which an empty book doesn't have.
  EXPECT_EQ(error_of(run("book.styleSource")), "invalid parameters for `book.styleSource`: no document 0");
  for (const char* name : {"a.vellumtrove", "b.vellumtrove", "c.vellumtrove"})
    ASSERT_TRUE(run("book.add", Json{{"path", dir.chapter(name, 1).native()}}));
  ASSERT_TRUE(run("book.styleSource", Json{{"index", 1}}));
  ASSERT_TRUE(run("book.remove", Json{{"index", 0}}));
  EXPECT_EQ(listed()["styleSource"], 1);  // now the former third chapter
  EXPECT_EQ(fs::path(paths().at(1)).filename(), "c.vellumtrove");
  ASSERT_TRUE(run("book.remove", Json{{"index", 1}}));
  EXPECT_EQ(listed()["styleSource"], 0);
  EXPECT_EQ(error_of(run("book.remove", Json{{"index", 1}})), "invalid parameters for `book.remove`: no document 1");
  // A negative number isn't taken as an index at all, so the message says that one is required
  // rather than that the document is missing.
  EXPECT_EQ(error_of(run("book.remove", Json{{"index", -1}})), "invalid parameters for `book.remove`: `index` required");
  ASSERT_TRUE(run("book.styleSource", Json{{"index", 0}}));
  // The file holds what the session holds.
  EXPECT_EQ(parse_book(read(book_path())), (BookFile{{"b.vellumtrove"}, 0}));
}

// A relative path given to `book.add` is resolved against the working folder at that moment and
// then stored relative to the book. Added as "a.vellumtrove" from inside "parts", the chapter is
// stored as "parts/a.vellumtrove" and still resolves when the book is opened from another folder.
TEST_F(BookCommands, RelativeChaptersFollowTheBookNotTheWorkingFolder) {
  const fs::path a = dir.chapter("parts/a.vellumtrove", 2);
  const fs::path cwd = fs::current_path();
  fs::current_path(dir.path() / "parts");
  ASSERT_TRUE(run("book.new", Json{{"path", book_path().native()}}));
  const CmdResult added = run("book.add", Json{{"path", "a.vellumtrove"}});
  // The working folder belongs to the whole process. It is moved before the result is checked, so
  // a failed add can't end the test with the process inside a folder about to be deleted.
  fs::current_path("/");
  ASSERT_TRUE(added) << error_of(added);
  EXPECT_EQ(parse_book(read(book_path())), (BookFile{{"parts/a.vellumtrove"}, 0}));
  ASSERT_TRUE(run("book.open", Json{{"path", book_path().native()}}));
  fs::current_path(cwd);
  EXPECT_EQ(paths(), std::vector<std::string>{a.native()});
  EXPECT_EQ(listed()["documents"][0]["pages"], 2);
}

// A missing chapter keeps its place with 0 pages and doesn't fail the list. Chapter a holds pages
// 1 to 3, so b starts at 4; b adds nothing, so c starts at 4 as well.
TEST_F(BookCommands, ListCountsPagesAndSkipsAMissingChapter) {
  const fs::path a = dir.chapter("a.vellumtrove", 3);
  const fs::path b = dir.chapter("b.vellumtrove", 1);
  const fs::path c = dir.chapter("c.vellumtrove", 2);
  ASSERT_TRUE(run("book.new", Json{{"path", book_path().native()}}));
  for (const fs::path& p : {a, b, c}) ASSERT_TRUE(run("book.add", Json{{"path", p.native()}}));
  fs::remove(b);
  const Json docs = listed()["documents"];
  ASSERT_EQ(docs.size(), 3U);
  EXPECT_EQ(docs[0], (Json{{"path", a.native()}, {"pages", 3}, {"firstPage", 1}}));
  EXPECT_EQ(docs[1], (Json{{"path", b.native()}, {"pages", 0}, {"firstPage", 4}}));
  EXPECT_EQ(docs[2], (Json{{"path", c.native()}, {"pages", 2}, {"firstPage", 4}}));
}

// The list remembers what it read from each chapter and reads a file again only when its
// fingerprint differs. The first listing fills that memory, and the counter must then stand still
// through 300 more.
TEST_F(BookCommands, ListRereadsOnlyTheChapterThatChanged) {
  std::vector<fs::path> chapters;
  for (int i = 0; i < 4; ++i) chapters.push_back(dir.chapter(fmt::format("c{}.vellumtrove", i), 1));
  ASSERT_TRUE(run("book.new", Json{{"path", book_path().native()}}));
  for (const fs::path& p : chapters) ASSERT_TRUE(run("book.add", Json{{"path", p.native()}}));
  (void)listed();
  const std::uint64_t warm = loads();
  for (int i = 0; i < 300; ++i) ASSERT_TRUE(run("book.list"));
  EXPECT_EQ(loads(), warm);

  dir.chapter("c2.vellumtrove", 5);  // a different size: its fingerprint changed
  EXPECT_EQ(listed()["documents"][2]["pages"], 5);
  EXPECT_EQ(loads(), warm + 1);
  // The chapters before the last now have 1, 1 and 5 pages, so it starts at 1 + 7 = 8. Its start
  // moved without its file being read again.
  EXPECT_EQ(listed()["documents"][3]["firstPage"], 8);
  EXPECT_EQ(loads(), warm + 1);
}

// The section commands learn of the open book through `open_book`, which gives no value until
// there is one and then full chapter paths. The report shows the book's file name without its
// extension.
TEST_F(BookCommands, TheChapterReportNamesTheOpenBook) {
  const fs::path a = dir.chapter("a.vellumtrove", 1);
  EXPECT_EQ(layout::sections::open_book(session), std::nullopt);
  ASSERT_TRUE(run("book.new", Json{{"path", book_path().native()}}));
  ASSERT_TRUE(run("book.add", Json{{"path", a.native()}}));
  const auto open = layout::sections::open_book(session);
  ASSERT_TRUE(open.has_value());
  EXPECT_EQ(open->path, book_path());
  EXPECT_EQ(open->documents, std::vector<fs::path>{a});
  ASSERT_TRUE(run("file.open", Json{{"path", a.native()}}));
  auto report = run("layout.chapterNumbering");
  ASSERT_TRUE(report) << error_of(report);
  EXPECT_EQ((*report)["book"], "Annual");
}

// Calls `writable_chapter` directly with paths that each fail a different check. The command's id
// is passed in because it becomes part of the messages.
TEST_F(BookCommands, ChapterChecksRefuseInTheirOrder) {
  const fs::path a = dir.chapter("a.vellumtrove", 1);
  fs::create_directories(dir.path() / "folder.vellumtrove");
  struct Case {
    fs::path path;
    std::string error;
  };
  ASSERT_TRUE(run("file.open", Json{{"path", a.native()}}));
  const std::string id = "book.paginate";
  // The order shows in the first row: "missing.IDML" doesn't exist, yet it is refused as an
  // imported chapter, so the extension is judged first and without regard to case. The row for the
  // missing native file pins only the path at the start of its message, as the rest comes from the
  // system.
  const std::vector<Case> cases = {
      {dir.path() / "missing.IDML",
       fmt::format("invalid parameters for `book.paginate`: cannot change imported IDML chapter {}; convert it to a "
                   "native Pellam Layout document first",
                   (dir.path() / "missing.IDML").native())},
      {dir.path() / "missing.vellumtrove", (dir.path() / "missing.vellumtrove").native() + ": "},
      {a, fmt::format("invalid parameters for `book.paginate`: chapter {} is open; close it before updating the book",
                      a.native())},
      {dir.path() / "folder.vellumtrove",
       fmt::format("invalid parameters for `book.paginate`: chapter {} is not a regular file",
                   (dir.path() / "folder.vellumtrove").native())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.native());
    auto r = writable_chapter(session, c.path.native(), id);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().text().rfind(c.error, 0), 0U) << r.error().text();
  }
  const fs::path b = dir.chapter("b.vellumtrove", 1);
  EXPECT_TRUE(writable_chapter(session, b.native(), id).has_value());
  // The probe file it made is gone again.
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++entries;
  // The three entries are a, b and the folder made above. No book file was created in this test,
  // so a leftover probe file would make four.
  EXPECT_EQ(entries, 3U);
}

// A batch writes the new chapters into a private folder and then replaces the targets one at a
// time. A failure stops it there: chapters already replaced stay replaced and are named in the
// error, and the later ones are left alone.
TEST(ChapterBatch, StagesPrivatelyAndCommitsInOrderUpToAFailure) {
  Folder dir;
  std::vector<fs::path> chapters;
  std::vector<std::string> before;
  for (int i = 0; i < 3; ++i) {
    chapters.push_back(dir.chapter(fmt::format("c{}.vellumtrove", i), 1));
    before.push_back(read(chapters.back()));
  }
  auto batch = ChapterBatch::create(3, "book.paginate");
  ASSERT_TRUE(batch.has_value());
  const fs::path folder = batch->folder();
  EXPECT_EQ(folder.filename().native().rfind(".vellumtrove-book-", 0), 0U);
  EXPECT_EQ(folder.filename().native().size(), std::string_view(".vellumtrove-book-").size() + 6);
  struct stat st {};
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  // The mask drops the file type bits and keeps the permissions with the set-id and sticky bits.
  // The folder must be open to its owner only, and the staged files below must be readable and
  // writable by the owner only.
  EXPECT_EQ(st.st_mode & 07777, 0700U);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(batch->stage(chapters[i].native(), kit::document("new", 4)));
  for (const auto& [target, file] : batch->staged()) {
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600U);
    EXPECT_EQ(file.parent_path(), folder);
  }
  // Taken before the commit, which leaves no staging folder to read from. It is compared with the
  // first chapter afterwards.
  const std::string staged = read(batch->staged()[0].second);
  int calls = 0;
  // The replacing step is passed in so that the test can fail it at will. The first call really
  // replaces chapter 0 and the second reports a full disk, so chapters 1 and 2 must keep their old
  // bytes.
  auto done = batch->commit_with([&](const fs::path& d, const fs::path& s) -> std::expected<void, format::IoError> {
    if (++calls == 2) return std::unexpected(format::io_error(ENOSPC));
    return io::replace_with(d, s);
  });
  ASSERT_FALSE(done.has_value());
  EXPECT_EQ(done.error().text(),
            fmt::format("book.paginate: failed to save chapter {}: {}; completed chapter paths: [\"{}\"]",
                        chapters[1].native(), format::io_error(ENOSPC).message, chapters[0].native()));
  EXPECT_EQ(read(chapters[0]), staged);
  EXPECT_NE(read(chapters[0]), before[0]);
  EXPECT_EQ(read(chapters[1]), before[1]);
  EXPECT_EQ(read(chapters[2]), before[2]);
  // The staging folder goes away after a failed commit too.
  EXPECT_FALSE(fs::exists(folder));
}

// The limit itself is allowed and one more is refused. Creating the batch makes its folder before
// anything is staged.
TEST(ChapterBatch, HoldsAtMostItsChapterCount) {
  auto most = ChapterBatch::create(k_max_batch_chapters, "book.syncStyles");
  ASSERT_TRUE(most.has_value());
  const fs::path folder = most->folder();
  EXPECT_TRUE(fs::is_directory(folder));
  auto over = ChapterBatch::create(k_max_batch_chapters + 1, "book.syncStyles");
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error().text(), "invalid parameters for `book.syncStyles`: a book update supports at most 4096 chapters");
  { auto gone = std::move(*most); }
  // The batch was moved into a local that has just gone out of scope, so its destructor removed
  // the folder without any commit.
  EXPECT_FALSE(fs::exists(folder));
}

}  // namespace
}  // namespace vt::engine::cmd::book

namespace vt::engine::cmd::book {
namespace {

// Checks the two rules that `book.paginate` builds on, at the edges of their number ranges.
TEST(BookNumbering, PageNumbersFitIn32BitsAndChapterNumbersFollowTheirSource) {
  EXPECT_EQ(next_first_page(1, 3), std::optional<std::uint32_t>(4));
  EXPECT_EQ(next_first_page(UINT32_MAX - 3, 3), std::optional<std::uint32_t>(UINT32_MAX));
  EXPECT_EQ(next_first_page(UINT32_MAX - 3, 4), std::nullopt);
  // The page count is 64 bits wide. Cut to 32 bits, 2^32 pages would count as 0 and the next
  // chapter would start at 1; instead there is no value.
  EXPECT_EQ(next_first_page(1, std::uint64_t{UINT32_MAX} + 1), std::nullopt);
  using S = doc::ChapterSource;
  struct Case {
    std::uint32_t previous;
    S source;
    std::uint32_t own;
    std::uint32_t want;
  };
  // An automatic chapter takes the previous number plus one and stops at the largest value instead
  // of wrapping to 0. A user-defined one takes its own number, and one marked same-as-previous
  // repeats the number before it. The results never fall below 1: an own number of 0 gives 1, and
  // so does repeating when the previous number is 0, as for a first chapter.
  for (const Case& c : std::vector<Case>{{0, S::automatic, 9, 1},
                                         {4, S::automatic, 9, 5},
                                         {UINT32_MAX, S::automatic, 9, UINT32_MAX},
                                         {4, S::user_defined, 9, 9},
                                         {4, S::user_defined, 0, 1},
                                         {4, S::same_as_previous, 9, 4},
                                         {0, S::same_as_previous, 9, 1}}) {
    SCOPED_TRACE(fmt::format("{} {} {}", c.previous, static_cast<int>(c.source), c.own));
    EXPECT_EQ(chapter_number(c.previous, c.source, c.own), c.want);
  }
}

/// The opening section's start number and the chapter number, as an outside reader finds them in
/// the file's document.json.
std::string numbering_in(const fs::path& file) {
  // The search goes depth first and returns the first value under a key, so the script needn't
  // know how the document is nested. A section without a `start` counts as starting at 0, which
  // makes it the opening one. The output is the two numbers and a line break, for example "4 2".
  const std::string program = fmt::format(
      "import json, zipfile\n"
      "d = json.loads(zipfile.ZipFile('{}').read('document.json'))\n"
      "def find(v, k):\n"
      "    if isinstance(v, dict):\n"
      "        if k in v: return v[k]\n"
      "        v = list(v.values())\n"
      "    if isinstance(v, list):\n"
      "        for e in v:\n"
      "            r = find(e, k)\n"
      "            if r is not None: return r\n"
      "    return None\n"
      "s = [x.get('startNumber') for x in find(d, 'sections') or [] if x.get('start', 0) == 0]\n"
      "print(s[0] if s else None, find(d, 'chapterNumber'))\n",
      file.native());
  // The quoted heredoc mark keeps the shell from expanding anything in the program, and the double
  // quotes around the substitution pass it to Python as one argument.
  return kit::command_output("/usr/bin/python3 -c \"$(cat <<'PY'\n" + program + "PY\n)\"");
}

// Four chapters of 3, 2, 4 and 1 pages start at 1, 4, 6 and 10. The first two are numbered 1 and
// 2, the third repeats 2, and the fourth sets 7 itself. The result of the command and the numbers
// written into the files are both checked.
TEST_F(BookCommands, PaginateNumbersPagesOnAndChaptersBySource) {
  const fs::path a = dir.chapter("a.vellumtrove", 3);
  const fs::path b = dir.chapter("b.vellumtrove", 2);
  doc::Document same = kit::document("c", 4);
  same.settings.chapter_source = doc::ChapterSource::same_as_previous;
  doc::Document own = kit::document("d", 1);
  own.settings.chapter_source = doc::ChapterSource::user_defined;
  own.settings.chapter_number = 7;
  std::vector<fs::path> files = {a, b};
  for (const auto& [name, d] : {std::pair{"c.vellumtrove", &same}, std::pair{"d.vellumtrove", &own}}) {
    auto bytes = file::bytes::to_bytes(*d);
    ASSERT_TRUE(bytes);
    files.push_back(dir.write(name, std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size())));
  }
  ASSERT_TRUE(run("book.new", Json{{"path", book_path().native()}}));
  // An empty book is no error here; it has no pages and no chapters.
  EXPECT_EQ(*run("book.paginate"), (Json{{"pages", 0}, {"chapters", Json::array()}}));
  for (const fs::path& f : files) ASSERT_TRUE(run("book.add", Json{{"path", f.native()}}));
  (void)listed();
  // Taken after a listing, so the chapters are already remembered. Pagination still reads each of
  // the four files once, and the listing afterwards must not, even though the files were rewritten
  // in between.
  const std::uint64_t before = loads();
  auto done = run("book.paginate");
  ASSERT_TRUE(done) << error_of(done);
  EXPECT_EQ(*done, (Json{{"pages", 10}, {"chapters", {"1", "2", "2", "7"}}}));
  const std::vector<std::string> want = {"1 1\n", "4 2\n", "6 2\n", "10 7\n"};
  for (std::size_t i = 0; i < files.size(); ++i) EXPECT_EQ(numbering_in(files[i]), want[i]) << files[i];
  // Numbering read every chapter once; the list after it reads none again.
  EXPECT_EQ(loads(), before + files.size());
  EXPECT_EQ(listed()["documents"][3]["firstPage"], 10);
  EXPECT_EQ(loads(), before + files.size());
}

// Chapter a could be written, but b is open in the session. The refusal must come before anything
// is replaced, so a keeps its bytes although it stands first.
TEST_F(BookCommands, PaginateChangesNoChapterWhenOneIsRefused) {
  const fs::path a = dir.chapter("a.vellumtrove", 3);
  const fs::path b = dir.chapter("b.vellumtrove", 2);
  ASSERT_TRUE(run("book.new", Json{{"path", book_path().native()}}));
  for (const fs::path& f : {a, b}) ASSERT_TRUE(run("book.add", Json{{"path", f.native()}}));
  const std::string kept = read(a);
  ASSERT_TRUE(run("file.open", Json{{"path", b.native()}}));
  EXPECT_EQ(error_of(run("book.paginate")),
            fmt::format("invalid parameters for `book.paginate`: chapter {} is open; close it before updating the book",
                        b.native()));
  EXPECT_EQ(read(a), kept);
}

}  // namespace
}  // namespace vt::engine::cmd::book

namespace vt::engine::cmd::book {
namespace {

/// A chapter with one text frame a page, each starting with `words` and the page's number.
doc::Document worded(const std::string& words, std::size_t pages) {
  // A new document's: its styles and swatches, which the text draws with.
  Session maker{command_registry(), program_seams()};
  const auto made = maker.execute(
      "file.new", Json{{"width", 300}, {"height", 400}, {"pages", pages}, {"facingPages", false}, {"units", "points"}});
  EXPECT_TRUE(made) << error_of(made);
  // Copied out of the session, which ends with this function.
  doc::Document d = *maker.active()->doc;
  // Without facing pages each spread holds one page, so the spread's index plus one is the page
  // number placed in the text, and the first page of the spread is the one to fill. The frame sits
  // 10 points inside the page edges.
  for (std::size_t i = 0; i < d.spreads->size(); ++i) {
    doc::ParaFormat format;
    format.style = d.styles->default_paragraph;
    const geom::Rect page = d.spreads->at(i)->pages.front().bounds();
    auto added = d.add_text_frame(doc::SpreadRef::doc_spread(i), {page.x0 + 10, page.y0 + 10},
                                  {page.x1 - 10, page.y1 - 10}, d.default_layer(),
                                  fmt::format("{} {}", words, i + 1), format);
    EXPECT_TRUE(added.has_value());
  }
  return d;
}

fs::path put(const Folder& dir, const std::string& name, const doc::Document& d) {
  auto bytes = file::bytes::to_bytes(d);
  EXPECT_TRUE(bytes.has_value());
  return dir.write(name, std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

// Loads a chapter through the engine's reader to inspect what a command saved. An unreadable file
// is recorded as a failure and gives an empty document, so the caller's other checks still run.
doc::Document read_back(const fs::path& path) {
  const std::string text = read(path);
  auto d = file::bytes::from_bytes(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  EXPECT_TRUE(d.has_value()) << path;
  return d ? std::move(*d) : doc::Document{};
}

doc::ParagraphStyle para(std::string name, std::optional<std::string> based_on, std::optional<std::string> next,
                         std::string mark) {
  doc::ParagraphStyle s;
  s.name = std::move(name);
  s.based_on = std::move(based_on);
  s.next_style = std::move(next);
  s.shortcut = std::move(mark);  // tells copies apart
  return s;
}

// The names in list order, so that a comparison also pins where each entry ended up.
template <class List>
std::vector<std::string> names(const List& list) {
  std::vector<std::string> out;
  for (const auto& s : list) out.push_back(s.name);
  return out;
}

// Styles and swatches merge differently. A copied style removes the chapter's style of that name
// and goes to the end, while a swatch is replaced where it stands, or added at the end when new. A
// locked swatch in the chapter keeps its colour. Styles and swatches that the source lacks remain.
TEST_F(BookCommands, SyncStylesCopiesTheSourcesStylesToTheEndAndItsSwatchesInPlaceUnlessLocked) {
  const color::Color red = color::Color::rgb(1, 0, 0), green = color::Color::rgb(0, 1, 0),
                     blue = color::Color::rgb(0, 0, 1);
  doc::Document source = kit::document("source", 1);
  {
    doc::Styles& s = source.styles_mut();
    s.paragraph.push_back(para("[Basic Paragraph]", std::nullopt, std::nullopt, "12"));
    // Two of one name: the later one is what a chapter ends up with.
    s.paragraph.push_back(para("Body", "[Basic Paragraph]", "Body", "9"));
    s.paragraph.push_back(para("Head", "Body", "Body", "20"));
    s.paragraph.push_back(para("Body", "[Basic Paragraph]", "Body", "10"));
    s.character.push_back(doc::CharacterStyle{.name = "Em", .based_on = std::nullopt, .chars = {}, .shortcut = "x"});
    auto& w = source.swatches_mut();
    w.clear();
    w.push_back(color::Swatch::color("Ink", red));
    w.push_back(color::Swatch::color("Guard", red));
    w.push_back(color::Swatch::color("New", blue));
  }
  doc::Document chapter = kit::document("chapter", 2);
  {
    doc::Styles& s = chapter.styles_mut();
    s.paragraph.push_back(para("Body", std::nullopt, std::nullopt, "30"));
    s.paragraph.push_back(para("[Basic Paragraph]", std::nullopt, std::nullopt, "11"));
    s.paragraph.push_back(para("Own", "Body", std::nullopt, "8"));
    s.character.push_back(doc::CharacterStyle{.name = "Em", .based_on = std::nullopt, .chars = {}, .shortcut = ""});
    doc::ObjectStyle kept;
    kept.name = "Kept";
    s.object.push_back(kept);
    auto& w = chapter.swatches_mut();
    w.clear();
    w.push_back(color::Swatch::color("First", green));
    w.push_back(color::Swatch::color("Ink", green));
    color::Swatch locked = color::Swatch::color("Guard", green);
    locked.locked = true;
    w.push_back(locked);
  }
  const fs::path a = put(dir, "a.vellumtrove", chapter);
  const fs::path src = put(dir, "src.vellumtrove", source);
  const fs::path c = put(dir, "c.vellumtrove", chapter);
  ASSERT_TRUE(run("book.new", Json{{"path", book_path().native()}}));
  EXPECT_EQ(error_of(run("book.syncStyles")), "invalid parameters for `book.syncStyles`: the book is empty");
  ASSERT_TRUE(run("book.add", Json{{"path", src.native()}}));
  // The source itself is not counted or rewritten, so a book holding nothing else syncs 0
  // chapters.
  EXPECT_EQ(*run("book.syncStyles"), (Json{{"synced", 0}}));
  ASSERT_TRUE(run("book.add", Json{{"path", a.native()}, {"at", 0}}));
  ASSERT_TRUE(run("book.add", Json{{"path", c.native()}}));
  // Chapter a went in at 0, so the order is a, src, c and the source stands at 1. That puts one
  // chapter before it and one after, and both must be synced.
  ASSERT_TRUE(run("book.styleSource", Json{{"index", 1}}));
  const std::string source_bytes = read(src), book_bytes = read(book_path());

  auto synced = run("book.syncStyles");
  ASSERT_TRUE(synced) << error_of(synced);
  EXPECT_EQ(*synced, (Json{{"synced", 2}}));
  EXPECT_EQ(read(src), source_bytes);
  EXPECT_EQ(read(book_path()), book_bytes);
  for (const fs::path& f : {a, c}) {
    SCOPED_TRACE(f);
    const doc::Document got = read_back(f);
    // The chapter starts as Body, [Basic Paragraph], Own. Copying [Basic Paragraph] gives Body,
    // Own, [Basic Paragraph]; the first Body then moves to the end, Head follows it, and the
    // second Body removes the first and goes last. That leaves Own, [Basic Paragraph], Head, Body,
    // with the mark "10" on Body.
    EXPECT_EQ(names(got.styles->paragraph), (std::vector<std::string>{"Own", "[Basic Paragraph]", "Head", "Body"}));
    // The copies keep their based-on and next-style names; every name they point at came along.
    EXPECT_EQ(*got.styles->para("Body"), para("Body", "[Basic Paragraph]", "Body", "10"));
    EXPECT_EQ(*got.styles->para("Head"), *source.styles->para("Head"));
    EXPECT_EQ(got.styles->para("[Basic Paragraph]")->shortcut, "12");
    // The chapter's own style refers to its parent by name, so it now builds on the copied Body.
    EXPECT_EQ(got.styles->para("Own")->based_on, "Body");
    EXPECT_EQ(got.styles->char_style("Em")->shortcut, "x");
    EXPECT_EQ(names(got.styles->object), (std::vector<std::string>{"Kept"}));
    EXPECT_EQ(names(*got.swatches), (std::vector<std::string>{"First", "Ink", "Guard", "New"}));
    EXPECT_EQ(*got.swatch("First"), color::Swatch::color("First", green));
    EXPECT_EQ(*got.swatch("Ink"), color::Swatch::color("Ink", red));
    // Guard was red in the source but locked in the chapter, so it stays green and locked.
    EXPECT_TRUE(got.swatch("Guard")->locked);
    EXPECT_EQ(got.resolve_color("Guard"), green);
    EXPECT_EQ(got.resolve_color("New"), blue);
    EXPECT_EQ(got.page_count(), 2U);
  }
  // The rewritten chapters were remembered: the list reads none of them again.
  const std::uint64_t before = loads();
  // Chapter a has 2 pages and the source has 1, so the third starts at 4.
  EXPECT_EQ(listed()["documents"][2]["firstPage"], 4);
  EXPECT_EQ(loads(), before);
}

// The style source is the first chapter here, and a comes before the open chapter b. Refusing b
// must leave a unwritten, as in pagination.
TEST_F(BookCommands, SyncStylesChangesNoChapterWhenOneIsRefused) {
  doc::Document source = kit::document("source", 1);
  source.styles_mut().paragraph.push_back(para("Body", std::nullopt, std::nullopt, "10"));
  const fs::path src = put(dir, "src.vellumtrove", source);
  const fs::path a = dir.chapter("a.vellumtrove", 1);
  const fs::path b = dir.chapter("b.vellumtrove", 1);
  ASSERT_TRUE(run("book.new", Json{{"path", book_path().native()}}));
  for (const fs::path& f : {src, a, b}) ASSERT_TRUE(run("book.add", Json{{"path", f.native()}}));
  const std::string kept = read(a);
  ASSERT_TRUE(run("file.open", Json{{"path", b.native()}}));
  EXPECT_EQ(error_of(run("book.syncStyles")),
            fmt::format("invalid parameters for `book.syncStyles`: chapter {} is open; close it before updating the "
                        "book",
                        b.native()));
  EXPECT_EQ(read(a), kept);
}

// Runs an outside PDF tool and returns its output. A non-zero exit is recorded with the command
// and what it printed, but the test goes on.
std::string pdf_tool(const std::string& command) {
  const auto r = test_tools::run_command(command);
  EXPECT_EQ(r.status, 0) << command << "\n" << r.out;
  return r.out;
}

// The joined file is checked with outside tools for its page count, structure, page order and
// fonts. The chapters themselves must not change, and an open one is no obstacle because exporting
// only reads.
TEST_F(BookCommands, ExportPdfJoinsTheChaptersAsSavedInBookOrder) {
  const fs::path a = put(dir, "a.vellumtrove", worded("Alpha chapter", 2));
  const fs::path b = put(dir, "b.vellumtrove", worded("Beta chapter", 3));
  // An IDML chapter is read through the import and exported like the others. (Its page is only
  // counted: the IDML writer leaves this story's text out today.)
  auto idml = session.seams().export_idml_with(worded("Gamma chapter", 1), IdmlExportOptions{});
  ASSERT_TRUE(idml) << idml.error();
  const fs::path g = dir.write("g.idml", std::string_view(reinterpret_cast<const char*>(idml->data()), idml->size()));
  ASSERT_TRUE(run("book.new", Json{{"path", book_path().native()}}));
  // The merge's answer for nothing to join.
  EXPECT_EQ(error_of(run("book.exportPdf")), "nothing to export (no pages selected)");
  for (const fs::path& f : {a, b, g}) ASSERT_TRUE(run("book.add", Json{{"path", f.native()}}));
  // Reading only: an open chapter is exported as its file holds it.
  ASSERT_TRUE(run("file.open", Json{{"path", b.native()}}));
  const std::string a_bytes = read(a), b_bytes = read(b);

  const fs::path out = dir.path() / "book.pdf";
  auto done = run("book.exportPdf", Json{{"path", out.native()}});
  ASSERT_TRUE(done) << error_of(done);
  // Two, three and one pages make 6. The reported byte count must match the file on disk.
  EXPECT_EQ(*done, (Json{{"bytes", fs::file_size(out)}, {"pages", 6}, {"path", out.native()}}));
  EXPECT_EQ(read(a), a_bytes);
  EXPECT_EQ(read(b), b_bytes);
  const std::string file = "'" + out.native() + "'";
  EXPECT_EQ(pdf_tool("qpdf --show-npages " + file), "6\n");
  EXPECT_NE(pdf_tool("qpdf --check " + file + " 2>&1").find("No syntax or stream encoding errors"), std::string::npos);
  const std::vector<std::string> starts = {"Alpha chapter 1", "Alpha chapter 2", "Beta chapter 1", "Beta chapter 2",
                                           "Beta chapter 3"};
  // Covers the five pages of the two native chapters. pdftotext counts pages from 1, hence i + 1
  // for both the first and the last page to extract.
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const std::string text = pdf_tool(fmt::format("pdftotext -q -f {0} -l {0} {1} -", i + 1, file));
    const std::size_t at = text.find_first_not_of(" \n\f");
    // A page with only white space gives no position, and comparing from there would throw. The
    // end of the text is used instead, so the comparison simply fails and prints the page.
    EXPECT_EQ(text.compare(at == std::string::npos ? text.size() : at, starts[i].size(), starts[i]), 0)
        << "page " << i + 1 << ": " << text;
  }
  // Every font the merged pages draw with travelled with them.
  std::istringstream rows(pdf_tool("pdffonts " + file));
  std::string row;
  std::size_t fonts = 0;
  for (int n = 0; std::getline(rows, row); ++n) {
    // pdffonts prints a heading and a line of dashes before its rows. The count after the loop
    // guards against an empty listing, for which no row would have been checked.
    if (n < 2) continue;
    ++fonts;
    EXPECT_NE(row.find(" yes "), std::string::npos) << row;
  }
  EXPECT_GT(fonts, 0U);

  // Without a path the PDF comes back in the result as base64, and `bytes` is the size of the
  // decoded data rather than of the text.
  auto inline_copy = run("book.exportPdf");
  ASSERT_TRUE(inline_copy) << error_of(inline_copy);
  auto decoded = base::base64::decode((*inline_copy)["base64"].get<std::string>());
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->size(), (*inline_copy)["bytes"].get<std::size_t>());
  EXPECT_EQ((*inline_copy)["pages"], 6);
  EXPECT_FALSE(inline_copy->contains("path"));

  // A missing target folder is not created; the export is refused with the target path at the
  // start of the message.
  const fs::path nowhere = dir.path() / "missing" / "book.pdf";
  const std::string refused = error_of(run("book.exportPdf", Json{{"path", nowhere.native()}}));
  EXPECT_EQ(refused.rfind(nowhere.native() + ": ", 0), 0U) << refused;
}

// Chapter b has to be a real document when it is added, because `book.add` refuses anything else,
// so it is spoiled only afterwards. Although a can be read, no output file may appear.
TEST_F(BookCommands, ExportPdfStopsAtAChapterItCannotRead) {
  const fs::path a = put(dir, "a.vellumtrove", worded("Alpha", 1));
  const fs::path b = dir.chapter("b.vellumtrove", 1);
  ASSERT_TRUE(run("book.new", Json{{"path", book_path().native()}}));
  for (const fs::path& f : {a, b}) ASSERT_TRUE(run("book.add", Json{{"path", f.native()}}));
  dir.write("b.vellumtrove", "no longer a document");
  const fs::path out = dir.path() / "book.pdf";
  const std::string refused = error_of(run("book.exportPdf", Json{{"path", out.native()}}));
  EXPECT_EQ(refused.rfind(b.native() + ": ", 0), 0U) << refused;
  EXPECT_FALSE(fs::exists(out));
}

}  // namespace
}  // namespace vt::engine::cmd::book

namespace vt::engine::cmd::book {
namespace {

// The two sizes fall on either side of the limit and are told apart by their messages. A file of
// exactly the limit is read and refused for its content, while one byte more is refused for its
// size.
TEST_F(BookCommands, OpenReadsABookFileUpToItsCap) {
  const fs::path at = dir.path() / "big.vtbook";
  struct Case {
    std::uint64_t size;
    std::string starts;
  };
  for (const Case& c : {Case{k_max_book_bytes, "invalid parameters for `book.open`: not a book: "},
                        Case{k_max_book_bytes + 1, at.native() + ": the file is too large to open"}}) {
    SCOPED_TRACE(c.size);
    { std::ofstream(at, std::ios::binary | std::ios::trunc); }
    // resize_file works on an existing file, so the line above creates it empty and closes it
    // first. Truncating there also clears what the previous round left.
    fs::resize_file(at, c.size);  // sparse: zero bytes, never a book
    const std::string e = error_of(run("book.open", Json{{"path", at.native()}}));
    EXPECT_EQ(e.rfind(c.starts, 0), 0U) << e;
  }
}

}  // namespace
}  // namespace vt::engine::cmd::book
