// Link status, the verdict cache and its worker, and the link commands, on real files in a
// temporary folder and on the program's session.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "base/json.h"
#include "doc/anchored.h"
#include "doc/story_hash.h"
#include "engine/cmd/links/links.h"
#include "engine/cmd/links/verdicts.h"
#include "engine/cmd/preflight/preflight.h"
#include "engine/families.h"
#include "engine/session.h"
#include "engine/tests/engine_kit.h"
#include "engine/tests/scenario.h"
#include "images/codec.h"

namespace vt::engine::cmd::links {
namespace {

namespace fs = std::filesystem;
using Json = base::json::Value;

Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Leaves the modification time at its default; a test that needs a recorded time sets it on the
// returned link.
doc::TextFileLink text_link(const std::string& path, std::uint64_t size, std::string hash) {
  doc::TextFileLink link;
  link.path = path;
  link.size = size;
  link.hash = std::move(hash);
  return link;
}

// "red" and "tan" have the same length, so changing only the fill gives a file of equal size with
// other bytes. Several tests depend on that to make a change that size alone cannot reveal.
std::string svg(int w, int h, std::string_view fill = "red") {
  return fmt::format(R"(<svg xmlns="http://www.w3.org/2000/svg" width="{}" height="{}"><rect width="{}" height="{}" fill="{}"/></svg>)",
                     w, h, w, h, fill);
}

// Owns a temporary folder and deletes it with all its contents at the end of the test. Copying is
// disabled because two owners would each remove the same folder, the first while the second still
// uses it.
class Folder {
 public:
  Folder() {
    // `mkdtemp` replaces the X characters in place, so the pattern has to be a writable string and
    // not a literal.
    std::string pattern = "/tmp/vt-links-XXXXXX";
    path_ = fs::path(::mkdtemp(pattern.data()));
  }
  ~Folder() { fs::remove_all(path_); }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  [[nodiscard]] const fs::path& path() const { return path_; }
  fs::path write(const std::string& name, std::string_view text) const {
    const fs::path at = path_ / name;
    // Creates the folders in between, so a name such as "elsewhere/b.svg" works without
    // preparation.
    fs::create_directories(at.parent_path());
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the caller looks at the file's size or time. An existing file is cut to nothing first.
    std::ofstream(at, std::ios::binary | std::ios::trunc).write(text.data(), static_cast<std::streamsize>(text.size()));
    return at;
  }

 private:
  fs::path path_;
};

/// Sets the file's modification time `seconds` before now (negative: after).
void age(const fs::path& path, std::int64_t seconds) {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const std::int64_t t = std::chrono::duration_cast<std::chrono::seconds>(now).count() - seconds;
  // Access and modification time are both set, to a whole second with no nanoseconds. With 3600
  // the file looks an hour old, long past the two seconds a time needs to count as settled.
  const timespec times[2] = {{t, 0}, {t, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// `held` is the copy of the bytes kept in the document and may differ from what the file contains,
// which is how tests produce a modified link. The path need not exist. The type is SVG unless a
// test changes it.
doc::Asset linked_asset(std::uint64_t id, const std::string& link, std::string_view held) {
  doc::Asset a;
  a.id = doc::AssetId{id};
  a.name = file_name(link);
  a.mime = "image/svg+xml";
  a.link = link;
  a.bytes = base::Shared<doc::Bytes>(doc::Bytes(held.begin(), held.end()));
  return a;
}

// Hashing nothing returns the algorithm's start value and not an empty string. The one-letter
// input tells FNV-1a, which combines the byte before multiplying, from FNV-1, which does it the
// other way round.
TEST(LinkHashes, FnvAgainstThePublishedVectors) {
  EXPECT_EQ(fnv_hex(bytes_of("")), "cbf29ce484222325");
  EXPECT_EQ(fnv_hex(bytes_of("a")), "af63dc4c8601ec8c");
  EXPECT_EQ(fnv_hex(bytes_of("foobar")), "85944171f73967e8");
}

TEST(LinkHashes, StoryJsonIsPythonsCompactDump) {
  Folder folder;
  // These are characters on which JSON writers tend to differ: quotes, backslashes, control
  // characters, the line separator U+2028, a character outside the basic plane, CR LF and DEL.
  const std::vector<std::string> texts{"plain", "quote \" and back\\slash\ttab\x01\x1f", "line\u2028sep \U0001F600 astral",
                                       "caf\u00e9\r\n\u007f"};
  for (const std::string& text : texts) {
    doc::Story story = doc::Story::with_text(doc::StoryId{3}, text, doc::ParaFormat{});
    const std::string ours = doc::story_json(story);
    const fs::path in = folder.write("story.json", ours);
    const fs::path out = folder.path() / "dumped.json";
    // Python reads our JSON and writes it again with no spaces and without escaping non-ASCII
    // text. Its dictionaries keep the order of the keys, so equal output shows that our spacing
    // and escapes match Python's. The test needs `python3` on the path.
    const std::string command = fmt::format(
        "python3 -c \"import json,sys; d=json.load(open(sys.argv[1],encoding='utf-8')); "
        "open(sys.argv[2],'wb').write(json.dumps(d,separators=(',',':'),ensure_ascii=False).encode('utf-8'))\" '{}' '{}'",
        in.string(), out.string());
    ASSERT_EQ(std::system(command.c_str()), 0) << text;
    std::ifstream dumped(out, std::ios::binary);
    const std::string python((std::istreambuf_iterator<char>(dumped)), std::istreambuf_iterator<char>());
    EXPECT_EQ(ours, python) << text;
    // The story's hash is taken over exactly these JSON bytes, so any change in how the JSON is
    // written changes the stored hashes too.
    EXPECT_EQ(story_hash(story), fnv_hex(bytes_of(ours)));
  }
}

TEST(LinkHashes, SettledTwoWholeSecondsAfterOrInTheFuture) {
  // A fixed time keeps the result independent of the clock. A fingerprint is a size and a time in
  // seconds: while the second is still fresh, a rewrite of equal size could leave both the same.
  // From `now - 2` on it can be relied on.
  const std::int64_t now = 1'800'000'000;
  EXPECT_FALSE(settled(doc::Fingerprint{10, now}, now));
  EXPECT_FALSE(settled(doc::Fingerprint{10, now - 1}, now));
  EXPECT_TRUE(settled(doc::Fingerprint{10, now - 2}, now));
  EXPECT_TRUE(settled(doc::Fingerprint{10, now + 1}, now)) << "a time ahead of the clock cannot be rewritten unseen";
}

TEST(LinkNames, FileNamesAndRefusals) {
  // A trailing slash or "/." is dropped before the last part is taken, while "/" and ".." stand
  // for themselves. A byte that is not valid UTF-8 becomes the replacement character, so the name
  // can always be written as text.
  const std::vector<std::pair<std::string, std::string>> names{
      {"/a/b/photo.tif", "photo.tif"}, {"photo.tif", "photo.tif"}, {"/a/b/", "b"},   {"/a/b/.", "b"},
      {"..", ".."},                    {"/", "/"},                 {"", ""},         {"a/\xff.png", "\xef\xbf\xbd.png"}};
  for (const auto& [link, want] : names) EXPECT_EQ(file_name(link), want) << link;
  // The answer is a reason for refusing or nothing at all. A relative link needs a saved document
  // whose folder it starts from; an absolute one does not.
  EXPECT_EQ(refused("rel/a.png", std::nullopt), "the path is not valid") << "never saved";
  EXPECT_EQ(refused("rel/a.png", fs::path("/tmp/doc.vellumtrove")), std::nullopt);
  EXPECT_EQ(refused("http://example.org/a.png", std::nullopt), "the link is not a file path");
  EXPECT_EQ(refused("/abs/a.png", std::nullopt), std::nullopt);
}

TEST(LinkNames, ResolutionsAreKeptUpToTheirLimitAndAnswerAsResolvingDoes) {
  Caches caches;
  const DocPath document = fs::path("/work/job.vellumtrove");
  // Fills the cache to exactly its limit with different links. Reaching the limit drops nothing
  // yet.
  for (std::size_t i = 0; i < k_max_resolutions; ++i) (void)resolved_in(caches, fmt::format("art/{}.png", i), document);
  EXPECT_EQ(caches.resolutions.size(), k_max_resolutions);
  EXPECT_EQ(resolved_in(caches, "art/7.png", document), resolved("art/7.png", document)) << "kept";
  EXPECT_EQ(caches.resolutions.size(), k_max_resolutions);
  // A new link arriving at a full cache empties it before being stored, so one entry is left and
  // not the limit plus one.
  EXPECT_EQ(resolved_in(caches, "art/new.png", document), resolved("art/new.png", document));
  EXPECT_EQ(caches.resolutions.size(), 1U) << "past the limit the kept ones go";
  // The same link against another document, or none, is another entry.
  EXPECT_EQ(resolved_in(caches, "art/new.png", std::nullopt), resolved("art/new.png", std::nullopt));
  // A relative link without a document resolves to nothing, and that answer is kept as well: the
  // count is 2, one for each document given with the same link.
  EXPECT_FALSE(resolved_in(caches, "art/new.png", std::nullopt));
  EXPECT_EQ(caches.resolutions.size(), 2U);
}

TEST(LinkStatus, AssetsAgainstRealFiles) {
  Folder f;
  const std::string held = svg(30, 20);
  const std::string other = svg(30, 20, "tan");
  // Guards the test itself: with different sizes, "rewritten.svg" would be found by its length and
  // its bytes would never be compared.
  ASSERT_EQ(held.size(), other.size());
  const fs::path same = f.write("same.svg", held);
  const fs::path touched = f.write("touched.svg", held);
  // Same bytes with an older time: a different time alone must not make a file count as modified.
  age(touched, 3600);
  const fs::path rewritten = f.write("rewritten.svg", other);
  const fs::path longer = f.write("longer.svg", held + " ");
  const fs::path gone = f.write("gone.svg", held);
  fs::remove(gone);
  // A FIFO with no writer blocks a plain open for reading, so the status has to be settled from
  // the kind of file before it is opened.
  ASSERT_EQ(::mkfifo((f.path() / "fifo.svg").c_str(), 0600), 0);
  fs::create_symlink(same, f.path() / "link.svg");
  fs::create_symlink(f.path() / "nowhere.svg", f.path() / "dangling.svg");
  // Only the path is needed, to give relative links a folder to start from; no such document is
  // written.
  const DocPath document = f.path() / "job.vellumtrove";
  struct Case {
    std::string link;
    std::string_view want;
  };
  // Links are followed to their target, so "link.svg" is fine and "dangling.svg" is missing. A
  // FIFO and an address that is no file path also count as missing.
  const std::vector<Case> cases{
      {same.string(), k_ok},        {"same.svg", k_ok} /* relative to the document's folder */,
      {touched.string(), k_ok},     {rewritten.string(), k_modified},
      {longer.string(), k_modified}, {gone.string(), k_missing},
      {"fifo.svg", k_missing},      {"link.svg", k_ok},
      {"dangling.svg", k_missing},  {"ftp://host/a.svg", k_missing},
  };
  for (const Case& c : cases) {
    const doc::Asset asset = linked_asset(1, c.link, held);
    // A FIFO must be refused at once, never waited on.
    auto answer = std::async(std::launch::async, [&] { return status(asset, document); });
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(20)), std::future_status::ready) << c.link;
    EXPECT_EQ(answer.get(), c.want) << c.link;
  }
  doc::Asset embedded = linked_asset(2, same.string(), held);
  embedded.link.reset();
  EXPECT_EQ(status(embedded, document), k_embedded) << "even though a file of that name exists";
  // Holding no bytes decides before the file does: the file is there and complete, yet the asset
  // counts as missing.
  doc::Asset empty = linked_asset(3, same.string(), "");
  EXPECT_EQ(status(empty, document), k_missing) << "no bytes held";
  EXPECT_EQ(status(linked_asset(4, "same.svg", held), std::nullopt), k_missing) << "relative, never saved";
  // This check only asks whether a file can be found, so it is cheaper than `status`: the
  // rewritten file passes, and an asset without a link is never missing.
  EXPECT_TRUE(link_missing(linked_asset(5, "dangling.svg", held), document));
  EXPECT_TRUE(link_missing(linked_asset(5, "ftp://host/a.svg", held), document));
  EXPECT_FALSE(link_missing(linked_asset(5, "rewritten.svg", held), document)) << "contents are not looked at";
  EXPECT_FALSE(link_missing(embedded, document));
}

TEST(LinkStatus, TextFilesBySizeTimeHashAndTheLimit) {
  Folder f;
  Caches caches;
  const fs::path file = f.write("story.txt", "hello world");
  age(file, 3600);
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  doc::TextFileLink link = text_link(file.string(), 11, fnv_hex(bytes_of("hello world")));
  link.mtime = st.st_mtime;
  // The counter keeps running, so tests compare differences and not absolute values.
  const std::uint64_t reads = file_reads();
  EXPECT_EQ(text_status(link, std::nullopt, &caches), k_ok);
  EXPECT_EQ(file_reads(), reads) << "the recorded time decides without a read";
  // A recorded time of 0 no longer matches the file's, so the size, which still matches, is not
  // enough and the hash has to be computed. That costs one read.
  link.mtime = 0;
  EXPECT_EQ(text_status(link, std::nullopt, &caches), k_ok);
  EXPECT_EQ(file_reads(), reads + 1);
  EXPECT_EQ(text_status(link, std::nullopt, &caches), k_ok);
  EXPECT_EQ(file_reads(), reads + 1) << "a settled hash is kept";
  // The view may answer from a kept hash but never reads by itself.
  EXPECT_EQ(text_status(link, std::nullopt, &caches, Reading::view), k_ok);
  // Both texts have 11 bytes, so the size gives nothing away. The new time differs from the old
  // one and no longer matches the kept hash.
  f.write("story.txt", "hello WORLD");
  age(file, 3000);
  EXPECT_EQ(text_status(link, std::nullopt, &caches, Reading::view), k_checking) << "a new time needs a read";
  EXPECT_EQ(text_status(link, std::nullopt, &caches), k_modified);
  // Now 12 bytes against the 11 recorded, which settles it without a hash.
  f.write("story.txt", "hello world!");
  EXPECT_EQ(text_status(link, std::nullopt, &caches), k_modified) << "by size, unread";
  fs::remove(file);
  EXPECT_EQ(text_status(link, std::nullopt, &caches), k_missing);
  // Sparse: 257 MiB of nothing costs no disk.
  const fs::path big = f.write("big.txt", "");
  // One MiB over the limit of 256. Growing an empty file writes no data.
  fs::resize_file(big, 257ull << 20);
  doc::TextFileLink large = text_link(big.string(), 257ull << 20, "0000000000000000");
  // The size matches, so only the contents could decide, and the file is too large to read. With a
  // size that is off by one, as below, the answer is modified without needing the contents.
  EXPECT_EQ(text_status(large, std::nullopt, &caches), k_too_large);
  large.size += 1;
  EXPECT_EQ(text_status(large, std::nullopt, &caches), k_modified);
  // The limit itself is still read.
  const fs::path edge = f.write("edge.txt", "");
  fs::resize_file(edge, k_max_linked_bytes);
  doc::TextFileLink at_limit = text_link(edge.string(), k_max_linked_bytes, "0000000000000000");
  // Getting a verdict on the contents shows that a file of exactly the limit is read. No cache is
  // passed, which must work too.
  EXPECT_EQ(text_status(at_limit, std::nullopt, nullptr), k_modified);
}

TEST(LinkVerdicts, AnUnsettledRewriteIsComparedAgain) {
  Folder f;
  Caches caches;
  const std::string held = svg(30, 20);
  const fs::path file = f.write("a.svg", held);
  const doc::Asset asset = linked_asset(1, file.string(), held);
  EXPECT_EQ(status(asset, std::nullopt, &caches), k_ok);
  // The file's time is this very second, so the verdict is given but not stored. Keeping it would
  // hide the rewrite that follows.
  EXPECT_TRUE(caches.verdicts.empty()) << "written this second: not kept";
  // Same size, same second.
  struct stat before {};
  ASSERT_EQ(::stat(file.c_str(), &before), 0);
  f.write("a.svg", svg(30, 20, "tan"));
  // Puts back the earlier time including its nanoseconds. Size and time are now the same as before
  // the rewrite, so a kept verdict would still seem to fit.
  const timespec times[2] = {before.st_mtim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  EXPECT_EQ(status(asset, std::nullopt, &caches), k_modified);
  // Ten seconds back is past the limit for settling, so this verdict is stored.
  age(file, 10);
  EXPECT_EQ(status(asset, std::nullopt, &caches), k_modified);
  EXPECT_EQ(caches.verdicts.size(), 1U) << "settled: kept";
}

// Gives each test 200 linked files that match what the document holds, with times an hour old so
// that verdicts can be kept. The tests share the pattern of asking for all of them through one
// cache and counting the reads.
class ManyLinks : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < k_count; ++i) {
      // Heights run from 20 to 26 and start over. File 17 gets 20 + 3 = 23, and the tests repeat
      // that expression when they rewrite it, to keep its length unchanged.
      const std::string held = svg(30, 20 + i % 7);
      const fs::path at = f.write(fmt::format("g{}.svg", i), held);
      age(at, 3600);
      // Ids start at 1, so the asset at position 17 has id 18. Results are looked up by position.
      assets.push_back(linked_asset(std::uint64_t(i + 1), at.string(), held));
    }
  }
  std::vector<std::string_view> all(Reading reading) {
    std::vector<std::string_view> out;
    for (const doc::Asset& a : assets) out.push_back(status(a, std::nullopt, &caches, reading));
    return out;
  }
  static constexpr int k_count = 200;
  Folder f;
  Caches caches;
  std::vector<doc::Asset> assets;
};

TEST_F(ManyLinks, AWarmCallReadsNothingAndATouchedFileOnce) {
  const std::vector<std::string_view> oks(k_count, k_ok);
  EXPECT_EQ(all(Reading::exact), oks);
  // The first pass has compared the files and filled the cache, so from here each further read
  // points to a verdict that was not reused.
  const std::uint64_t warm = file_reads();
  EXPECT_EQ(all(Reading::exact), oks);
  EXPECT_EQ(file_reads(), warm);
  // Rewritten with other bytes of the same length, at another settled time.
  f.write("g17.svg", svg(30, 20 + 17 % 7, "tan"));
  // Half an hour is settled as well but differs from the hour set before. That difference in time
  // is what makes the stored verdict for this file invalid.
  age(f.path() / "g17.svg", 1800);
  std::vector<std::string_view> want = oks;
  want[17] = k_modified;
  EXPECT_EQ(all(Reading::exact), want);
  EXPECT_EQ(file_reads(), warm + 1);
}

TEST_F(ManyLinks, WithoutTheFingerprintCheckTheTouchedFileWouldStayOk) {
  (void)all(Reading::exact);
  f.write("g17.svg", svg(30, 20 + 17 % 7, "tan"));
  age(f.path() / "g17.svg", 1800);
  // A switch that lets stored verdicts be used without comparing size and time. It is shared
  // state, so it is turned back on the line after the call, before the checks and any other test.
  testing::ignore_fingerprints = true;
  const std::vector<std::string_view> stale = all(Reading::exact);
  testing::ignore_fingerprints = false;
  EXPECT_EQ(stale[17], k_ok) << "the fault the check above catches";
  // With the check back on, the same cache gives the right answer, so the outdated verdict did no
  // lasting harm.
  EXPECT_EQ(all(Reading::exact)[17], k_modified);
}

TEST_F(ManyLinks, TheViewSaysCheckingUntilTheWorkerHasCompared) {
  const std::uint64_t before = file_reads();
  EXPECT_EQ(all(Reading::view), std::vector<std::string_view>(k_count, k_checking));
  EXPECT_EQ(file_reads(), before) << "the view never reads";
  doc::Document d = kit::document("Links");
  // The assets are stored under the ids they already have, so the results can be compared with
  // those of `all`, which uses the test's own copies.
  for (const doc::Asset& a : assets) d.assets.make_mut().insert_or_assign(a.id, base::Shared<doc::Asset>(a));
  // Unused assets are not verified: place them all on the page.
  for (const doc::Asset& a : assets) {
    doc::Item it = doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::rectangle, {});
    doc::Graphic g;
    g.asset = a.id;
    g.size = {30, 20};
    it.content.kind = g;
    d.spread_mut(0).items.emplace_back(std::move(it));
  }
  // The items were put straight into the spread, so the document is told to drop its item index
  // before the snapshot is taken.
  d.forget_item_index();
  // Atomic because the callback may be called from the worker's thread while the test's own thread
  // goes on.
  std::atomic<int> told{0};
  ASSERT_TRUE(request_verify(caches, Snapshot{base::Shared<doc::Document>(std::move(d)), std::nullopt}, [&] { ++told; }));
  // Waits until the worker has nothing left to do. Without it the counts below could be taken
  // halfway through.
  wait_idle(caches);
  // One notice for the whole request and not one for each of the 200 files.
  EXPECT_EQ(told.load(), 1);
  EXPECT_EQ(file_reads(), before + k_count);
  EXPECT_EQ(all(Reading::view), std::vector<std::string_view>(k_count, k_ok));
}

// [SECTION] The commands on the program's session

class LinkCommands : public ::testing::Test {
 protected:
  LinkCommands() {
    // The document's path lies in the temporary folder without being written there. It counts as
    // saved, so relative links have a folder to start from.
    session.add_document(DocState(kit::document("Links", 2), f.path() / "job.vellumtrove"));
  }
  CmdResult run(std::string_view id, const Json& params) { return session.execute(id, params); }
  /// Places the file as a new graphic; its asset id.
  std::uint64_t place(const fs::path& path, double x = 10) {
    // Tests placing two graphics pass a different `x` to keep them apart. The streamed error text
    // is evaluated only when the check fails, so it is never asked of a success.
    const CmdResult placed = run("file.place", Json{{"path", path.string()}, {"x", x}, {"y", 10}, {"width", 60}});
    EXPECT_TRUE(placed) << placed.error().text();
    return placed ? (*placed)["asset"].get<std::uint64_t>() : 0;
  }
  Json listed() {
    CmdResult got = run("links.list", Json::object());
    EXPECT_TRUE(got) << got.error().text();
    return got ? *got : Json::array();
  }
  Session session{command_registry(), program_seams()};
  Folder f;
};

TEST_F(LinkCommands, TheListsRowsForAPlacedGraphic) {
  const fs::path at = f.write("photo.svg", svg(300, 200));
  age(at, 3600);
  const std::uint64_t asset = place(at);
  Json rows = listed();
  ASSERT_EQ(rows.size(), 1U) << rows.dump();
  EXPECT_EQ(rows[0]["asset"], asset);
  EXPECT_EQ(rows[0]["name"], "photo.svg");
  EXPECT_EQ(rows[0]["status"], "ok");
  // Null means that the path itself is acceptable. It says nothing about whether the file is
  // there, which is what the status tells.
  EXPECT_EQ(rows[0]["refused"], Json(nullptr));
  EXPECT_EQ(rows[0]["uses"].size(), 1U);
  EXPECT_EQ(rows[0]["uses"][0]["page"], "1");
  EXPECT_EQ(rows[0]["uses"][0]["ppi"], Json(nullptr)) << "an SVG has no resolution";
  // "200" and "201" are equally long, so the new file has the same size as the old one and the
  // change is found by comparing the bytes.
  f.write("photo.svg", svg(300, 201));
  EXPECT_EQ(listed()[0]["status"], "modified");
  fs::remove(at);
  EXPECT_EQ(listed()[0]["status"], "missing");
}

TEST_F(LinkCommands, AnAnchoredGraphicIsShownWhereItsStoryComposedIt) {
  const fs::path text = f.write("words.txt", "Some words to anchor a picture in.");
  // Placed without a link, so the text file adds no row of its own and the list holds the graphic
  // alone.
  const CmdResult placed = run("file.place", Json{{"path", text.string()}, {"rect", {20, 20, 300, 300}}, {"link", false}});
  ASSERT_TRUE(placed) << placed.error().text();
  const doc::StoryId story{(*placed)["story"].get<std::uint64_t>()};
  std::uint64_t anchored_id = 0, used = 0;
  // Edits the document directly, because the linked files do not exist and could not be placed by
  // a command.
  auto added = session.edit([&](doc::Document& d, doc::Selection&) -> std::expected<int, EngineError> {
    doc::Asset a = linked_asset(d.alloc(), "/nowhere/photo.png", "x");
    a.mime = "image/png";
    a.pixels = std::array<std::uint32_t, 2>{300, 300};
    // This id and the item's are noted now, since both objects are moved into the document further
    // down.
    used = a.id.value;
    doc::Asset unused = linked_asset(d.alloc(), "/nowhere/unused.png", "y");
    doc::Item it = doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::rectangle, {});
    anchored_id = it.id.value;
    doc::Graphic g;
    g.asset = a.id;
    g.size = {72, 72};
    it.content.kind = g;
    d.assets.make_mut().insert_or_assign(a.id, base::Shared<doc::Asset>(std::move(a)));
    d.assets.make_mut().insert_or_assign(unused.id, base::Shared<doc::Asset>(std::move(unused)));
    // Offset 4 is right after "Some". The object has no place of its own on a page, so its page
    // must come from where the story's text was laid out.
    d.story_mut(story)->insert_object(4, base::Shared<doc::AnchoredObject>(doc::AnchoredObject{std::move(it), {}}));
    return 0;
  });
  ASSERT_TRUE(added) << added.error().text();
  const Json rows = listed();
  ASSERT_EQ(rows.size(), 1U) << "the unused asset is left out: " << rows.dump();
  EXPECT_EQ(rows[0]["asset"], used);
  EXPECT_EQ(rows[0]["status"], "missing");
  ASSERT_EQ(rows[0]["uses"].size(), 1U);
  EXPECT_EQ(rows[0]["uses"][0]["id"], anchored_id);
  EXPECT_EQ(rows[0]["uses"][0]["page"], "1") << "found in the composed frame";
  // The graphic is 72 points wide, which is one inch, so 300 pixels across give 300 per inch.
  EXPECT_EQ(rows[0]["uses"][0]["ppi"], 300.0);
  EXPECT_EQ(run("links.goTo", Json{{"asset", used}}).error().text(),
            "invalid parameters for `links.goTo`: the graphic isn't placed")
      << "anchored objects are not searched";
}

TEST_F(LinkCommands, PreflightSeesALinkedFileGoneAndBackWithoutReadingIt) {
  const fs::path at = f.write("a.svg", svg(30, 20));
  age(at, 3600);
  (void)place(at);
  const auto missing = [&] {
    std::vector<std::string> out;
    for (const preflight::Issue& i : preflight::check(session, 150))
      if (i.kind == "missingLink") out.push_back(i.message);
    return out;
  };
  // Taken before anything has compared the file, so the total at the end includes the read made by
  // the exact list.
  const std::uint64_t reads = file_reads();
  (void)list_rows(session, Reading::exact);
  EXPECT_TRUE(missing().empty());
  // Same document value, same verdicts: only the file changed, and the kept list must not hide it.
  fs::remove(at);
  // Asked twice in a row: the second call meets an unchanged document and unchanged verdicts, and
  // must still report the file as gone.
  EXPECT_EQ(missing(), std::vector<std::string>{"Missing link: " + at.string()});
  EXPECT_EQ(missing(), std::vector<std::string>{"Missing link: " + at.string()});
  f.write("a.svg", svg(30, 20));
  EXPECT_TRUE(missing().empty());
  (void)list_rows(session, Reading::view);
  EXPECT_TRUE(missing().empty());
  // The preflight checks and the view made no read, although the file was deleted and written
  // again in between.
  EXPECT_EQ(file_reads(), reads + 1) << "only the exact list compared the file, once";
}

TEST_F(LinkCommands, ACutShortImageIsNoRelinkTargetAndPreflightNamesOneLinkedAlready) {
  images::RgbaImage image{64, 48, std::vector<std::uint8_t>(64 * 48 * 4)};
  // Varied pixel values keep the PNG from shrinking to almost nothing, so that cutting the file in
  // half removes image data while its header stays intact.
  for (std::size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = static_cast<std::uint8_t>(i * 2654435761U >> 13);
  const std::vector<std::uint8_t> png = images::codec::encode_png(image).value();
  const auto text_of = [](std::span<const std::uint8_t> b) { return std::string(b.begin(), b.end()); };
  const fs::path whole = f.write("whole.png", text_of(png));
  const fs::path cut = f.write("cut.png", text_of(std::span(png).first(png.size() / 2)));
  const std::uint64_t asset = place(whole);
  EXPECT_EQ(run("links.relink", Json{{"asset", asset}, {"path", cut.string()}}).error().text(),
            fmt::format("invalid parameters for `links`: {}: unsupported or corrupt image", cut.string()));
  // A refused relink leaves the asset as it was, still pointing to the whole file.
  EXPECT_EQ(listed()[0]["path"], whole.string());
  const auto unreadable = [&] {
    std::vector<std::string> out;
    for (const preflight::Issue& i : preflight::check(session, 150))
      if (i.kind == "unreadableLink") out.push_back(i.message);
    return out;
  };
  EXPECT_TRUE(unreadable().empty());
  // The file cut short under a document that already holds its bytes (a copy made mid-write).
  auto held = session.edit([&](doc::Document& d, doc::Selection&) -> std::expected<int, EngineError> {
    doc::Asset a = *d.assets->at(doc::AssetId{asset});
    a.link = cut.string();
    a.bytes = base::Shared<doc::Bytes>(doc::Bytes(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(png.size() / 2)));
    d.assets.make_mut().insert_or_assign(a.id, base::Shared<doc::Asset>(std::move(a)));
    return 0;
  });
  ASSERT_TRUE(held) << held.error().text();
  EXPECT_EQ(unreadable(),
            std::vector<std::string>{fmt::format("Unreadable link: {} (the file is cut short or corrupt)", cut.string())});
}

TEST_F(LinkCommands, ResolutionOfAUse) {
  doc::Asset a = linked_asset(9, "/nowhere/p.png", "x");
  a.mime = "image/png";
  a.pixels = std::array<std::uint32_t, 2>{3000, 2000};
  doc::Item it = doc::Item::make(doc::ItemId{77}, doc::LayerId{1}, doc::Shape::rectangle, {});
  doc::Graphic g;
  g.asset = a.id;
  g.size = {720, 480};
  it.content.kind = g;
  // 720 points are 10 inches, and 3000 pixels over 10 inches give 300. The height agrees: 2000
  // pixels over 480 points, or 6.67 inches, also give 300.
  EXPECT_EQ(ppi(a, it, {}), 300.0);
  // A quarter turn measures across the height: 3000 px over 480 pt.
  it.xf = geom::Affine{0, 1, -1, 0, 0, 0};
  // 480 points are 6.67 inches, so 3000 pixels come to 450 per inch.
  EXPECT_EQ(ppi(a, it, {}), 450.0);
  a.mime = "application/pdf";
  // The pixel size is still set, so it is the type that decides: a PDF has no resolution to
  // report.
  EXPECT_EQ(ppi(a, it, {}), std::nullopt);
}

TEST_F(LinkCommands, RelinkByARelativePathFromAnotherWorkingFolder) {
  const fs::path first = f.write("a.svg", svg(30, 20));
  const std::uint64_t asset = place(first);
  f.write("elsewhere/b.svg", svg(40, 20));
  const fs::path was = fs::current_path();
  // The working folder belongs to the whole process. It is changed so that "b.svg" is found from
  // there and not from the document's folder.
  fs::current_path(f.path() / "elsewhere");
  // Each step carries its expected result or error under `$expect`, inside its parameters. Braces
  // are doubled because the text goes through the formatter, which puts the asset's id into the
  // first two steps.
  const std::string script = fmt::format(R"~([
    {{"command": "links.relink", "params": {{"asset": {}, "path": "b.svg", "$expect": {{"result": {{"name": "b.svg"}}}}}}}},
    {{"command": "links.relink", "params": {{"asset": {}, "$expect": {{"error": "invalid parameters for `links.relink`: missing path"}}}}}},
    {{"command": "links.relink", "params": {{"asset": 999, "path": "b.svg", "$expect": {{"error": "invalid parameters for `links.relink`: no such graphic"}}}}}}
  ])~", asset, asset);
  const auto ran = scenario::run(session, script);
  // Restored before the first ASSERT, which could leave the test early and keep the process in a
  // folder that is about to be deleted.
  fs::current_path(was);
  ASSERT_TRUE(ran) << ran.error();
  const Json rows = listed();
  EXPECT_EQ(rows[0]["path"], (f.path() / "elsewhere/b.svg").string()) << "stored as the file that was read";
  EXPECT_EQ(rows[0]["status"], "ok");
  // An SVG's size is its natural size in points: 40 × 20 CSS pixels are 30 × 15.
  EXPECT_EQ(rows[0]["pixels"], Json::array({30, 15})) << "measured from the new file";
}

TEST_F(LinkCommands, RelinkToAFolderFindsOnlyTheMissingByDefault) {
  const fs::path a = f.write("old/a.svg", svg(30, 20));
  const fs::path b = f.write("old/b.svg", svg(30, 20));
  const std::uint64_t ida = place(a, 10), idb = place(b, 80);
  (void)idb;
  // Only the first file is gone. The new folder has files for both names, so nothing but the
  // default of relinking missing links keeps the second where it is.
  fs::remove(a);
  f.write("new/a.svg", svg(30, 20));
  f.write("new/b.svg", svg(30, 20));
  // In the second step the leading dots of "..tif" are dropped and both graphics are considered,
  // but the folder has neither "a.tif" nor "b.tif", so nothing changes. The last two steps are
  // refused for a separator in the extension and for giving neither parameter.
  const std::string script = fmt::format(R"~([
    {{"command": "links.relinkFolder", "params": {{"dir": "{}", "$expect": {{"result": {{"relinked": 1, "notFound": []}}}}}}}},
    {{"command": "links.relinkFolder", "params": {{"dir": "{}", "extension": "..tif", "missingOnly": false, "$expect": {{"result": {{"relinked": 0, "notFound": ["a.tif", "b.tif"]}}}}}}}},
    {{"command": "links.relinkFolder", "params": {{"extension": "a/b", "$expect": {{"error": "invalid parameters for `links.relinkFolder`: extension must not contain path separators or NUL"}}}}}},
    {{"command": "links.relinkFolder", "params": {{"$expect": {{"error": "invalid parameters for `links.relinkFolder`: give `dir` and/or `extension`"}}}}}}
  ])~", (f.path() / "new").string(), (f.path() / "new").string());
  const auto ran = scenario::run(session, script);
  ASSERT_TRUE(ran) << ran.error();
  const Json rows = listed();
  for (const Json& row : rows) {
    // Rows are matched by asset id, so the test does not depend on the order of the list.
    const bool relinked = row["asset"] == ida;
    EXPECT_EQ(row["path"], (f.path() / (relinked ? "new/a.svg" : "old/b.svg")).string());
    EXPECT_EQ(row["status"], "ok");
  }
}

TEST_F(LinkCommands, UpdateAnEditedTextLinkWarnsFirst) {
  const fs::path text = f.write("story.txt", "First version");
  age(text, 3600);
  const CmdResult placed = run("file.place", Json{{"path", text.string()}, {"rect", {20, 20, 300, 300}}, {"link", true}});
  ASSERT_TRUE(placed) << placed.error().text();
  const std::uint64_t story = (*placed)["story"].get<std::uint64_t>();
  Json rows = listed();
  ASSERT_EQ(rows.size(), 1U) << rows.dump();
  EXPECT_EQ(rows[0]["story"], story);
  EXPECT_EQ(rows[0]["status"], "ok");
  EXPECT_EQ(rows[0]["edited"], false);
  // File and story still agree, so there is nothing to update, and that is a result of 0 and not
  // an error.
  EXPECT_EQ(run("links.update", Json::object()).value(), Json({{"updated", 0}}));
  // An edit in the layout, then a new file.
  doc::TextSel caret;
  caret.story = doc::StoryId{story};
  // The caret is set by hand in the linked story so that the typed text goes there. This makes the
  // story differ from what was imported.
  session.active()->selection.text = caret;
  ASSERT_TRUE(run("text.insert", Json{{"text", "Edited. "}}));
  // 15 bytes against the 13 imported, so the change shows by size even though the file was written
  // just now.
  f.write("story.txt", "Second version!");
  rows = listed();
  EXPECT_EQ(rows[0]["status"], "modified");
  // The two fields are independent: the status follows the file, `edited` follows changes made in
  // the layout. Here both have happened, which is what leads to the warning.
  EXPECT_EQ(rows[0]["edited"], true);
  // `at` checks single places in the result by their paths: the number of updates and the first
  // warning. The story's id is filled in twice, as parameter and in the warning.
  const std::string script = fmt::format(R"~([
    {{"command": "links.update", "params": {{"story": {}, "$expect": {{"at": {{"/updated": 1, "/warnings/0": "story.txt: edits made to story {} in the layout were replaced by the file's text"}}}}}}}}
  ])~", story, story);
  const auto ran = scenario::run(session, script);
  ASSERT_TRUE(ran) << ran.error();
  // The file's text takes the place of the whole story, so the typed "Edited. " is gone and
  // `edited` starts again from the new text.
  EXPECT_EQ(session.active()->doc->story(doc::StoryId{story})->text(), "Second version!");
  rows = listed();
  EXPECT_EQ(rows[0]["status"], "ok");
  EXPECT_EQ(rows[0]["edited"], false);
}

TEST_F(LinkCommands, EmbedAndGoTo) {
  const fs::path at = f.write("a.svg", svg(30, 20));
  const std::uint64_t asset = place(at);
  const std::uint64_t item = listed()[0]["uses"][0]["id"].get<std::uint64_t>();
  // Embedding a second time succeeds and changes nothing. An unknown asset is "not placed" when
  // going to it but "no such graphic" when embedding it.
  const std::string script = fmt::format(R"~([
    {{"command": "links.goTo", "params": {{"asset": {}, "$expect": {{"result": {{"ids": [{}]}}}}}}}},
    {{"command": "links.goTo", "params": {{"asset": 999, "$expect": {{"error": "invalid parameters for `links.goTo`: the graphic isn't placed"}}}}}},
    {{"command": "links.embed", "params": {{"asset": {}, "$expect": {{"result": null}}}}}},
    {{"command": "links.embed", "params": {{"asset": {}, "$expect": {{"result": null}}}}}},
    {{"command": "links.embed", "params": {{"asset": 999, "$expect": {{"error": "invalid parameters for `links.embed`: no such graphic"}}}}}},
    {{"command": "links.embed", "params": {{"story": 999, "$expect": {{"error": "invalid parameters for `links.embed`: no such story"}}}}}}
  ])~", asset, item, asset, asset);
  const auto ran = scenario::run(session, script);
  ASSERT_TRUE(ran) << ran.error();
  // Going to the graphic selects the item that uses it, and the later embedding leaves that
  // selection in place.
  EXPECT_EQ(session.active()->selection.items, std::vector<doc::ItemId>{doc::ItemId{item}});
  const Json row = listed()[0];
  EXPECT_EQ(row["status"], "embedded");
  EXPECT_EQ(row["path"], Json(nullptr));
}

TEST_F(LinkCommands, ReloadRefusesDevicesLargeAndUnmeasurableFiles) {
  // `/dev/zero` never ends, so reading it until the end would not return. The time limit turns
  // that into a failure of this check.
  auto device = std::async(std::launch::async, [] { return reload("/dev/zero"); });
  ASSERT_EQ(device.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  const auto refused_device = device.get();
  ASSERT_FALSE(refused_device);
  EXPECT_EQ(refused_device.error().text(), "/dev/zero: the path names a device, not a file");
  const fs::path big = f.write("big.svg", "");
  // One byte over the limit. The file is grown without writing data, so making it is quick.
  fs::resize_file(big, k_max_linked_bytes + 1);
  const auto too_big = reload(big);
  ASSERT_FALSE(too_big);
  EXPECT_EQ(too_big.error().text(),
            fmt::format("invalid parameters for `links`: {}: the linked file is larger than 256 MB", big.string()));
  // The limit itself is read: it fails as an image, not by its size.
  fs::resize_file(big, k_max_linked_bytes);
  // Filled with zero bytes it is no image, so this error shows that the size check was passed and
  // the contents were looked at.
  EXPECT_EQ(reload(big).error().text(),
            fmt::format("invalid parameters for `links`: {}: unsupported or corrupt image", big.string()));
  const auto at_limit = read_text(big);
  ASSERT_TRUE(at_limit) << at_limit.error().text();
  // Text has no format to fail on, so the same file reads completely, and the fingerprint's size
  // agrees with the bytes returned.
  EXPECT_EQ(at_limit->bytes.size(), k_max_linked_bytes);
  EXPECT_EQ(at_limit->fingerprint.size, k_max_linked_bytes);
  fs::resize_file(big, k_max_linked_bytes + 1);
  // Reading text has its own wording for the limit, without the prefix for invalid parameters that
  // `reload` uses.
  EXPECT_EQ(read_text(big).error().text(), fmt::format("{}: larger than 256 MiB", big.string()));
  const fs::path junk = f.write("junk.svg", "not an image");
  EXPECT_EQ(reload(junk).error().text(),
            fmt::format("invalid parameters for `links`: {}: unsupported or corrupt image", junk.string()));
  // A small proper image loads, so the refusals above come from the files and not from the way the
  // function is called.
  EXPECT_TRUE(reload(f.write("ok.svg", svg(30, 20))));
  // Passes the folder itself: something that exists but is no regular file is refused by kind and
  // not reported as missing.
  const auto text = read_text(f.path());
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error().text(), fmt::format("{}: not a file", f.path().string()));
}

}  // namespace
}  // namespace vt::engine::cmd::links
