// The library file, the library commands on real temporary files, and the content conveyor.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "base/json.h"
#include "doc/document.h"
#include "engine/cmd/library/library.h"
#include "engine/cmd/library/library_file.h"
#include "engine/families.h"
#include "engine/session.h"
#include "engine/tests/engine_kit.h"
#include "engine/tests/families/file_kit.h"

namespace vt::engine::cmd::library {
namespace {

namespace fs = std::filesystem;
using Json = base::json::Value;

// Opens in binary mode so that the exact text comparisons below see the bytes on disk without
// newline translation. A file that cannot be opened gives an empty string, so a wrong path shows
// up in the caller's comparison.
std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Gives a success a fixed text, so comparing against an expected error fails readably instead of
// asking a successful result for its error.
std::string error_of(const CmdResult& r) { return r ? std::string("(succeeded)") : r.error().text(); }

/// A session on the program's registry with one document holding a rectangle, an ellipse and a
/// rectangle named "Logo".
struct Desk {
  Session session{command_registry(), program_seams()};
  std::uint64_t rect = 0, ellipse = 0, logo = 0;

  Desk() {
    // The document has to be added before anything else: `select`, `top_items` and `ids`
    // dereference `session.active()`, and the commands below need a document to draw in.
    session.add_document(DocState(kit::document("Library")));
    // The left edge at 10 is relied on by the placing test, which expects a copy placed without
    // x/y to start there.
    rect = make(R"({"rect": [10, 20, 60, 70]})");
    ellipse = make(R"({"rect": [100, 100, 150, 130], "shape": "ellipse"})");
    logo = make(R"({"rect": [200, 40, 240, 80]})");
    EXPECT_TRUE(run("object.rename", fmt::format(R"({{"id": {}, "name": "Logo"}})", logo)));
  }
  // Uses EXPECT and returns 0 on failure because ASSERT cannot be used in a function that returns
  // a value. The id is read from the command's own result, so no test depends on how ids are
  // numbered.
  std::uint64_t make(std::string_view params) {
    const CmdResult r = run("frame.create", params);
    EXPECT_TRUE(r) << error_of(r);
    return r ? (*r)["id"].get<std::uint64_t>() : 0;
  }
  CmdResult run(std::string_view id, std::string_view params) { return session.execute(id, kit::json_of(params)); }
  // Replaces the whole selection directly in the session, with no command in between.
  // `library.add` works on what is selected, so tests call this just before it.
  void select(std::vector<std::uint64_t> ids) {
    std::vector<doc::ItemId> items;
    for (const std::uint64_t id : ids) items.push_back(doc::ItemId{id});
    session.active()->selection = doc::Selection::of_items(std::move(items));
  }
  // Counts the first spread's top level only; objects nested in others or on later spreads are not
  // included.
  [[nodiscard]] std::size_t top_items() const { return session.active()->doc->spreads->front()->items.size(); }
  /// Every item id in the document, nested ones too; a repeat fails the test.
  [[nodiscard]] std::set<std::uint64_t> ids() const {
    std::set<std::uint64_t> out;
    for (const auto& spread : *session.active()->doc->spreads)
      for (const auto& item : spread->items)
        item->walk([&](const doc::Item& i) { EXPECT_TRUE(out.insert(i.id.value).second) << "repeated id " << i.id.value; });
    return out;
  }
};

TEST(LibraryFile, WritesItsKeysInOrderAndReadsBackWhatItWrote) {
  // An empty list stays as `[]` on one line even in the indented form. The same text is expected
  // in the file that `library.new` creates.
  EXPECT_EQ(library_text({}, true), "{\n  \"items\": []\n}");
  // The second item has empty fields and a non-ASCII name: the empty ones must still be written,
  // and é must stay plain UTF-8 and not become an escape.
  const std::vector<LibraryItem> two{{"Logo", "the mark", "AAEC"}, {"z\u00e9", "", ""}};
  const std::string pretty = library_text(two, true);
  EXPECT_EQ(pretty,
            "{\n  \"items\": [\n    {\n      \"name\": \"Logo\",\n      \"description\": \"the mark\",\n"
            "      \"snippet\": \"AAEC\"\n    },\n    {\n      \"name\": \"z\u00e9\",\n      \"description\": \"\",\n"
            "      \"snippet\": \"\"\n    }\n  ]\n}");
  EXPECT_EQ(library_text(two, false),
            R"({"items":[{"name":"Logo","description":"the mark","snippet":"AAEC"},{"name":"zé","description":"","snippet":""}]})");
  // Both layouts must read back to equal items, so indentation carries no meaning for the reader.
  EXPECT_EQ(parse_library(pretty), two);
  EXPECT_EQ(parse_library(library_text(two, false)), two);
  // Keys in another order and unknown keys read; the writer drops the unknown ones.
  const auto shuffled = parse_library(R"({"x": 1, "items": [{"snippet": "AA==", "extra": [1], "description": "d", "name": "n"}]})");
  ASSERT_TRUE(shuffled) << shuffled.error();
  EXPECT_EQ(library_text(*shuffled, false), R"({"items":[{"name":"n","description":"d","snippet":"AA=="}]})");
}

// The texts cover a repeated key at the top and inside an item, a missing field, a missing list,
// an array as root, an object in place of the list, a number as name, an item that is no object,
// empty text, and a byte that cannot occur in UTF-8.
TEST(LibraryFile, RefusesWhatIsNotALibrary) {
  for (const char* text : {R"({"items": [], "items": []})", R"({"items": [{"name": "a", "name": "b", "description": "", "snippet": ""}]})",
                           R"({"items": [{"name": "a", "description": ""}]})", R"({})", R"([])",
                           R"({"items": {}})", R"({"items": [{"name": 1, "description": "", "snippet": ""}]})",
                           R"({"items": [7]})", "", "{\"items\": [{\"name\": \"\xff\", \"description\": \"\", \"snippet\": \"\"}]}"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(parse_library(text));
  }
  // The wording is pinned because `library.open` passes it on after its own "not a library: "
  // prefix.
  EXPECT_EQ(parse_library(R"({"items": [{"name": "a", "description": ""}]})").error(), "missing field `snippet`");
}

TEST(LibraryCommands, NewAddRemoveKeepTheFileUpToDate) {
  const file_kit::TempDir folder("vt-library");
  Desk d;
  const fs::path at = folder.path() / "shapes.vtlib";
  ASSERT_TRUE(d.run("library.new", fmt::format(R"({{"path": "{}"}})", at.string())));
  // The file exists as soon as the library is created, before the first item is added.
  EXPECT_EQ(read(at), "{\n  \"items\": []\n}");
  struct Case {
    std::vector<std::uint64_t> selected;
    std::string params, name;
  };
  // The default name depends on the selection: several objects give a count, one unnamed object
  // gives its shape, and a renamed one gives its own name. An explicit empty name is kept as
  // given, so the last case is listed as "" and not as "ellipse".
  for (const Case& c : {Case{{d.rect, d.ellipse, d.logo}, "{}", "3 objects"}, Case{{d.rect}, "{}", "rectangle"},
                        Case{{d.logo}, "{}", "Logo"}, Case{{d.ellipse}, R"({"name": "", "description": "round"})", ""}}) {
    d.select(c.selected);
    const CmdResult added = d.run("library.add", c.params);
    ASSERT_TRUE(added) << error_of(added);
    const CmdResult listed = d.run("library.list", "{}");
    ASSERT_TRUE(listed);
    // New items go to the end, and the result tells where: after the third add the list has 3
    // entries and the index is 2.
    EXPECT_EQ((*added)["index"], listed->size() - 1);
    EXPECT_EQ(listed->back()["name"], c.name);
  }
  EXPECT_EQ(d.run("library.list", "{}")->at(3)["description"], "round");
  // The file holds exactly what the session does, and opening it again is byte-stable.
  const std::string written = read(at);
  const auto file = parse_library(written);
  ASSERT_TRUE(file);
  EXPECT_EQ(*file, d.session.library->items);
  // Opening replaces the items in memory with those from disk, so the next check compares what was
  // really read. `library.json` gives the compact form, although the file itself is indented.
  ASSERT_TRUE(d.run("library.open", fmt::format(R"({{"path": "{}"}})", at.string())));
  EXPECT_EQ((*d.run("library.json", "{}"))["json"], library_text(*file, false));
  d.select({d.rect});
  ASSERT_TRUE(d.run("library.add", "{}"));
  // The four cases took indexes 0 to 3, so the item just added is number 4. Removing it must bring
  // the file back byte for byte.
  ASSERT_TRUE(d.run("library.remove", R"({"index": 4})"));
  EXPECT_EQ(read(at), written);
  // Later items move down by one: with "3 objects" gone from index 0, "rectangle" becomes the
  // first.
  ASSERT_TRUE(d.run("library.remove", R"({"index": 0})"));
  EXPECT_EQ(parse_library(read(at))->front().name, "rectangle");
  // With no library open the two commands refuse differently: listing is unavailable as a command,
  // while adding runs and reports a parameter error. The rectangle is still selected, so an empty
  // selection is not the cause.
  ASSERT_TRUE(d.run("library.close", "{}"));
  EXPECT_EQ(error_of(d.run("library.list", "{}")),
            "command `library.list` is not available right now: no library open");
  EXPECT_EQ(error_of(d.run("library.add", "{}")), "invalid parameters for `library.add`: no library open");
}

TEST(LibraryCommands, AFailedWriteKeepsTheLibraryAndItsFile) {
  const file_kit::TempDir folder("vt-library");
  Desk d;
  const fs::path at = folder.path() / "kept.vtlib";
  ASSERT_TRUE(d.run("library.new", fmt::format(R"({{"path": "{}"}})", at.string())));
  d.select({d.rect});
  ASSERT_TRUE(d.run("library.add", "{}"));
  const std::string before = read(at);
  // A folder where the file was: the atomic writer cannot put the new file in its place.
  d.session.library->path = (folder.path() / "kept.vtlib" / "inside").string();
  // `kept.vtlib` is a plain file, so a path leading through it as if it were a folder cannot be
  // written. The add must then fail as a whole.
  const CmdResult r = d.run("library.add", "{}");
  ASSERT_FALSE(r);
  // Only the path prefix is compared, as the rest of the message is the reason for the failed
  // write.
  EXPECT_TRUE(r.error().text().starts_with((folder.path() / "kept.vtlib" / "inside").string() + ": ")) << r.error().text();
  // The item must not stay in memory after the failed save, or the session would list two items
  // while the file holds one.
  EXPECT_EQ(d.run("library.list", "{}")->size(), 1u);
  EXPECT_EQ(read(at), before);
}

TEST(LibraryCommands, OpenReadsPathOrTextAndRefusesBadInput) {
  const file_kit::TempDir folder("vt-library");
  Desk d;
  const fs::path ignored = folder.path() / "ignored.vtlib";
  // When both parameters are given, the text wins and the path is not taken as the place to save
  // to.
  ASSERT_TRUE(d.run("library.open", fmt::format(R"({{"json": "{{\"items\": []}}", "path": "{}"}})", ignored.string())));
  d.select({d.rect});
  ASSERT_TRUE(d.run("library.add", "{}"));
  EXPECT_FALSE(fs::exists(ignored)) << "a library opened from text is never written";
  EXPECT_EQ(d.run("library.list", "{}")->size(), 1u);
  const auto missing = folder.path() / "missing.vtlib";
  struct Case {
    std::string params, error;
  };
  const fs::path no_snippet = folder.write("a.vtlib", R"({"items": [{"name": "a", "description": ""}]})");
  const fs::path twice = folder.write("b.vtlib", R"({"items": [], "items": []})");
  // A `json` value that is not a string counts as not given, so 3 yields the same message as no
  // parameters. A missing file is reported with its path and the system's reason, without the
  // prefix for invalid parameters.
  for (const Case& c : {Case{"{}", "invalid parameters for `library.open`: `path` or `json` required"},
                        Case{R"({"json": 3})", "invalid parameters for `library.open`: `path` or `json` required"},
                        Case{fmt::format(R"({{"path": "{}"}})", missing.string()),
                             missing.string() + ": No such file or directory"},
                        Case{fmt::format(R"({{"path": "{}"}})", no_snippet.string()),
                             "invalid parameters for `library.open`: not a library: missing field `snippet`"}}) {
    SCOPED_TRACE(c.params);
    EXPECT_EQ(error_of(d.run("library.open", c.params)), c.error);
  }
  const std::string dup = error_of(d.run("library.open", fmt::format(R"({{"path": "{}"}})", twice.string())));
  EXPECT_TRUE(dup.starts_with("invalid parameters for `library.open`: not a library: ")) << dup;
  EXPECT_EQ(d.run("library.list", "{}")->size(), 1u) << "a refused file leaves the open library";
}

TEST(LibraryCommands, ReadsAFileUpToItsCapAndNoFurther) {
  const file_kit::TempDir folder("vt-library");
  Desk d;
  // A valid library padded with white space to exactly the cap, then one byte past it.
  const std::string head = R"({"items": []})";
  // The head is 13 bytes, so the padding is the cap less 13. White space after a JSON value is
  // allowed, which keeps the text valid at any length.
  std::string text = head + std::string(k_max_library_bytes - head.size(), ' ');
  const fs::path at_cap = folder.write("cap.vtlib", text);
  const CmdResult read_cap = d.run("library.open", fmt::format(R"({{"path": "{}"}})", at_cap.string()));
  EXPECT_TRUE(read_cap) << error_of(read_cap);
  text.push_back(' ');
  const fs::path over = folder.write("over.vtlib", text);
  // Releases the large string and the first large file before the second is read. `clear` alone
  // would keep the string's capacity.
  text.clear();
  text.shrink_to_fit();
  fs::remove(at_cap);
  // The text is still valid JSON, so only its size can be the reason for the refusal.
  EXPECT_EQ(error_of(d.run("library.open", fmt::format(R"({{"path": "{}"}})", over.string()))),
            over.string() + ": the file is too large to open");
}

TEST(LibraryCommands, PlacingGivesFreshIdsWhereAsked) {
  Desk d;
  ASSERT_TRUE(d.run("library.new", "{}"));
  // Two selected objects become one library item, which is why placing index 0 below returns two
  // ids.
  d.select({d.rect, d.logo});
  ASSERT_TRUE(d.run("library.add", "{}"));
  const std::set<std::uint64_t> before = d.ids();
  // Placing must add one undo step for the whole item, not one for each object.
  const std::size_t undo = d.session.active()->history.undo.size();
  const CmdResult placed = d.run("library.place", R"({"index": 0, "x": 300, "y": 400})");
  ASSERT_TRUE(placed) << error_of(placed);
  ASSERT_EQ((*placed)["ids"].size(), 2u);
  EXPECT_EQ(d.session.active()->history.undo.size(), undo + 1);
  const std::set<std::uint64_t> after = d.ids();
  EXPECT_EQ(after.size(), before.size() + 2);
  // The smallest left and top over both copies give the corner of the group, which is what x and y
  // set. The originals' corner is (10, 20), so reaching (300, 400) means a shift of 290 across and
  // 380 down.
  double left = 1e9, top = 1e9;
  for (const Json& id : (*placed)["ids"]) {
    EXPECT_FALSE(before.contains(id.get<std::uint64_t>()));
    const geom::Rect b = d.session.active()->doc->item(doc::ItemId{id.get<std::uint64_t>()})->bounds();
    left = std::min(left, b.x0);
    top = std::min(top, b.y0);
  }
  EXPECT_DOUBLE_EQ(left, 300.0);
  EXPECT_DOUBLE_EQ(top, 400.0);
  // Without x/y the copies land where the originals were.
  const CmdResult again = d.run("library.place", R"({"index": 0})");
  ASSERT_TRUE(again);
  const doc::Item* copy = d.session.active()->doc->item(doc::ItemId{(*again)["ids"][0].get<std::uint64_t>()});
  EXPECT_DOUBLE_EQ(copy->bounds().x0, 10.0);
  EXPECT_EQ(d.ids().size(), before.size() + 4);
  // A fraction such as 1.0, a negative number, a string and an absent value all count as no index.
  // The integer 1 is accepted as an index but is past the single item held. Placing and removing
  // share these rules.
  for (const auto& [params, error] : std::vector<std::pair<std::string, std::string>>{
           {R"({"index": 1.0})", "`index` required"}, {R"({"index": -1})", "`index` required"},
           {R"({})", "`index` required"}, {R"({"index": "0"})", "`index` required"}, {R"({"index": 1})", "no item 1"}}) {
    EXPECT_EQ(error_of(d.run("library.place", params)), "invalid parameters for `library.place`: " + error) << params;
    EXPECT_EQ(error_of(d.run("library.remove", params)), "invalid parameters for `library.remove`: " + error) << params;
  }
}

TEST(Conveyor, CollectsEachObjectAndPlacesInOrder) {
  Desk d;
  d.select({d.logo});
  // Each object becomes its own entry, in the order of the ids given, unlike `library.add`, which
  // makes one item of several objects.
  const CmdResult collected = d.run("conveyor.collect", fmt::format(R"({{"ids": [{}, {}]}})", d.ellipse, d.rect));
  ASSERT_TRUE(collected) << error_of(collected);
  EXPECT_EQ((*collected)["count"], 2);
  EXPECT_EQ(d.session.active()->selection.items, std::vector<doc::ItemId>{doc::ItemId{d.logo}}) << "the selection comes back";
  ASSERT_TRUE(d.run("conveyor.collect", "{}"));
  // Without ids the selection is collected, here the object named "Logo". It is listed as
  // "rectangle", so entries show the shape and not the name.
  EXPECT_EQ(*d.run("conveyor.list", "{}"), kit::json_of(R"(["ellipse", "rectangle", "rectangle"])"));
  // The conveyor outlives the document it was filled from.
  d.session.add_document(DocState(kit::document("Other")));
  const std::size_t before = d.top_items();
  // With `keep` the entry stays, so the list still has three. Without it, placing takes the entry
  // out, as the next step does with the ellipse at index 0.
  const CmdResult kept = d.run("conveyor.place", R"({"index": 1, "keep": true, "x": 5, "y": 5})");
  ASSERT_TRUE(kept) << error_of(kept);
  EXPECT_EQ(d.run("conveyor.list", "{}")->size(), 3u);
  ASSERT_TRUE(d.run("conveyor.place", R"({"index": "x"})")) << "an index that is not one means 0";
  EXPECT_EQ(*d.run("conveyor.list", "{}"), kit::json_of(R"(["rectangle", "rectangle"])"));
  EXPECT_EQ(d.top_items(), before + 2);
  EXPECT_EQ(d.session.active()->doc->item(doc::ItemId{(*kept)["ids"][0].get<std::uint64_t>()})->bounds().x0, 5.0);
  // Two entries remain, at 0 and 1; an index past the end gets the same message as a conveyor with
  // nothing in it.
  EXPECT_EQ(error_of(d.run("conveyor.place", R"({"index": 2})")),
            "invalid parameters for `conveyor.place`: the conveyor is empty");
  ASSERT_TRUE(d.run("conveyor.clear", "{}"));
  EXPECT_EQ(*d.run("conveyor.list", "{}"), Json::array());
  EXPECT_EQ(error_of(d.run("conveyor.place", "{}")), "invalid parameters for `conveyor.place`: the conveyor is empty");
}

}  // namespace
}  // namespace vt::engine::cmd::library
