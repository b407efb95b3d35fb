// Linked stories placed, edited, updated and unlinked through the family's commands on the
// program's registry.

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "base/json.h"
#include "doc/anchored_items.h"
#include "doc/document.h"
#include "doc/story.h"
#include "doc/mark_records.h"
#include "doc/xref.h"
#include "engine/families.h"
#include "engine/session.h"
#include "engine/tests/engine_kit.h"

namespace vt::engine::cmd::linked {
namespace {

using Json = base::json::Value;

// One string comparison covers both outcomes: an unexpected success shows as the marker text and
// not as access to an absent error.
std::string error_of(const CmdResult& r) { return r ? std::string("(succeeded)") : r.error().text(); }

// Holds one text frame and its story, the parent of the links made in the tests. The constructor
// creates both through `frame.create`, `place` makes a linked child, `type` edits either side, and
// `links` shows how the session sees the link.
struct Desk {
  Session session{command_registry(), program_seams()};
  doc::ItemId parent_frame;
  doc::StoryId parent;

  Desk() {
    session.add_document(DocState(kit::document("Linked")));
    // The result carries both the frame's id and the story's. Tests need the two separately:
    // deleting goes by frame, linking by story. Offsets used below count in this text, where 6
    // lies just before "world".
    const CmdResult made = run("frame.create", R"({"rect": [10, 10, 200, 100], "content": "text", "text": "Hello world"})");
    EXPECT_TRUE(made) << error_of(made);
    parent_frame = doc::ItemId{(*made)["id"].get<std::uint64_t>()};
    parent = doc::StoryId{(*made)["story"].get<std::uint64_t>()};
  }
  CmdResult run(std::string_view id, std::string_view params) { return session.execute(id, kit::json_of(params)); }
  [[nodiscard]] const doc::Document& d() const { return *session.active()->doc; }
  // The story must exist, since the lookup gives a null pointer for an id that is gone.
  [[nodiscard]] std::string text(doc::StoryId id) const { return d().story(id)->text(); }
  /// Types at the end of the story.
  void type(doc::StoryId id, std::string_view what) {
    // Leaves the caret in that story as the new selection. The text is put into the JSON as it
    // stands, so it must hold no quotes or backslashes.
    session.active()->selection = doc::Selection::of_text(doc::TextSel::caret(id, d().story(id)->len()));
    const CmdResult r = run("text.insert", fmt::format(R"({{"text": "{}"}})", what));
    EXPECT_TRUE(r) << error_of(r);
  }
  // The default rectangle lies below the parent's frame, which ends at 100, so the two do not
  // overlap.
  doc::StoryId place(std::string_view rect = "[10, 200, 200, 300]") {
    const CmdResult r = run("story.placeAndLink", fmt::format(R"({{"story": {}, "rect": {}}})", parent.value, rect));
    EXPECT_TRUE(r) << error_of(r);
    if (!r) return {};
    // The frame takes its id first and the new story the next one, so a frame with id 12 has story
    // 13. The new frame also ends up as the sole selection.
    EXPECT_EQ((*r)["story"], (*r)["id"].get<std::uint64_t>() + 1);
    EXPECT_EQ(session.active()->selection.items, std::vector<doc::ItemId>{doc::ItemId{(*r)["id"].get<std::uint64_t>()}});
    return doc::StoryId{(*r)["story"].get<std::uint64_t>()};
  }
  [[nodiscard]] Json links() { return *run("story.links", "{}"); }
  /// Every item id, top-level, nested and anchored; a repeat fails the test.
  void ids_unique() const {
    std::set<std::uint64_t> seen;
    const auto note = [&](const doc::Item& i) { EXPECT_TRUE(seen.insert(i.id.value).second) << "repeated id " << i.id.value; };
    for (const auto& spread : *d().spreads)
      for (const auto& item : spread->items) item->walk(note);
    // Anchored objects belong to stories and not to a spread's item list, so the loop above cannot
    // reach them. Both walks fill the same set, which also catches an id shared between the page
    // and a story.
    for (const doc::AnchoredItem& a : doc::anchored_items(d())) a.item->walk(note);
    // The document's own consistency check runs as well, since unique ids alone do not show that
    // its parts still fit together.
    const auto checked = d().check();
    EXPECT_TRUE(checked) << (checked ? "" : checked.error().message());
  }
};

TEST(LinkedStories, PlaceEditUpdateKeepsTheChildsFramesAndFileLink) {
  Desk k;
  const doc::StoryId child = k.place();
  EXPECT_EQ(k.text(child), "Hello world");
  EXPECT_EQ(k.links(), kit::json_of(fmt::format(R"([{{"story": {}, "parent": {}, "outOfDate": false}}])", child.value, k.parent.value)));
  // A copy taken before the update, so the later comparison shows that replacing the text left the
  // child's frames alone.
  const auto frames = k.d().story(child)->frames;
  doc::TextFileLink file;
  file.path = "notes.txt";
  // Set directly in the document, so no `notes.txt` has to exist on disk.
  k.session.active()->doc.make_mut().story_mut(child)->file_link = file;
  // Both sides change: the child reads "Hello world (child edit)" and the parent "Hello world!".
  // The update copies one way, so only the parent's edit survives.
  k.type(child, " (child edit)");
  k.type(k.parent, "!");
  EXPECT_EQ(k.links()[0]["outOfDate"], true);
  const std::uint64_t rev = k.d().story(child)->rev;
  EXPECT_EQ(*k.run("story.updateLink", "{}"), kit::json_of(R"({"updated": 1})"));
  EXPECT_EQ(k.text(child), "Hello world!") << "the child's own edit is replaced";
  EXPECT_EQ(k.d().story(child)->frames, frames);
  EXPECT_TRUE(k.d().story(child)->file_link) << "the text file link stays";
  // One update raises the child's revision by exactly one. The named update further down copies
  // even with nothing new, which makes it two.
  EXPECT_EQ(k.d().story(child)->rev, rev + 1);
  EXPECT_EQ(k.links()[0]["outOfDate"], false);
  // Named, an up-to-date child copies again; an unlinked or missing story is no update.
  EXPECT_EQ(*k.run("story.updateLink", fmt::format(R"({{"story": {}}})", child.value)), kit::json_of(R"({"updated": 1})"));
  EXPECT_EQ(k.d().story(child)->rev, rev + 2);
  // The parent exists but is no child, and 999 does not exist at all. Both answer with a count of
  // 0 and not with an error.
  for (const std::uint64_t other : {k.parent.value, std::uint64_t{999}})
    EXPECT_EQ(*k.run("story.updateLink", fmt::format(R"({{"story": {}}})", other)), kit::json_of(R"({"updated": 0})"));
  // Unlinked, the child keeps its text and its file link.
  ASSERT_TRUE(k.run("story.unlink", fmt::format(R"({{"story": {}}})", child.value)));
  EXPECT_EQ(k.links(), Json::array());
  EXPECT_TRUE(k.d().story(child)->file_link);
  EXPECT_EQ(k.text(child), "Hello world!");
  ASSERT_TRUE(k.run("story.unlink", fmt::format(R"({{"story": {}}})", child.value))) << "unlinking twice changes nothing";
}

TEST(LinkedStories, ADeletedParentIsSkippedUnlessNamed) {
  Desk k;
  const doc::StoryId child = k.place();
  // Deleting works on the selection, so the parent's frame is selected first; its story is removed
  // with it.
  k.session.active()->selection = doc::Selection::of_items({k.parent_frame});
  ASSERT_TRUE(k.run("edit.clear", "{}"));
  ASSERT_EQ(k.d().story(k.parent), nullptr) << "the parent's story went with its frame";
  // A link whose parent is gone counts as out of date, yet updating everything passes over it.
  // Only naming the child turns the missing parent into an error, and that error names the
  // parent's id.
  EXPECT_EQ(k.links()[0]["outOfDate"], true);
  EXPECT_EQ(*k.run("story.updateLink", "{}"), kit::json_of(R"({"updated": 0})"));
  EXPECT_EQ(error_of(k.run("story.updateLink", fmt::format(R"({{"story": {}}})", child.value))),
            fmt::format("invalid parameters for `story.link`: no story {}", k.parent.value));
}

TEST(LinkedStories, RefusalsChangeNothing) {
  Desk k;
  // Compared once after the loop: if any of the six refused commands had altered the document's
  // state, the number would differ.
  const std::uint64_t revision = k.session.active()->revision;
  // A story id of 1.5 is treated as missing and not rounded, while 999 is a proper id that matches
  // no story. The two get different messages.
  for (const auto& [id, params, error] : std::vector<std::tuple<std::string, std::string, std::string>>{
           {"story.placeAndLink", R"({"rect": [0, 0, 10, 10]})", "invalid parameters for `story.placeAndLink`: missing story"},
           {"story.placeAndLink", R"({"story": 1.5, "rect": [0, 0, 10, 10]})", "invalid parameters for `story.placeAndLink`: missing story"},
           {"story.placeAndLink", R"({"story": 1})", "invalid parameters for `story.placeAndLink`: missing rect"},
           {"story.placeAndLink", R"({"story": 999, "rect": [0, 0, 10, 10]})", "invalid parameters for `story.placeAndLink`: no story 999"},
           {"story.unlink", "{}", "invalid parameters for `story.unlink`: missing story"},
           {"story.unlink", R"({"story": 999})", "invalid parameters for `story.unlink`: no such story"}}) {
    EXPECT_EQ(error_of(k.run(id, params)), error) << id << " " << params;
  }
  EXPECT_EQ(k.session.active()->revision, revision);
}

// The child keeps the parent's text anchors by name, and a reference to one still finds the parent's.
TEST(LinkedStories, TextAnchorsStayAndFindTheParent) {
  Desk k;
  k.session.active()->selection = doc::Selection::of_text(doc::TextSel::caret(k.parent, 6));
  ASSERT_TRUE(k.run("anchor.create", R"({"name": "world"})"));
  // The parent's anchor id is noted before the child exists, so the lookup below asks for the
  // original and not for whatever the copy received.
  const std::uint64_t id = k.d().story(k.parent)->anchors.at(0)->id;
  const doc::StoryId child = k.place();
  ASSERT_EQ(k.d().story(child)->anchors.size(), 1u);
  EXPECT_EQ(k.d().story(child)->anchors[0]->name, "world");
  // Both stories now hold an anchor called "world". Looking up the parent's id must lead to the
  // parent, or existing references would jump to the child.
  const auto found = k.d().find_anchor(id);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->story, k.parent);
  k.ids_unique();
}

// A copied anchored object keeps no id of the parent's, however often the child updates.
TEST(LinkedStories, AnchoredObjectsGetFreshIdsOnEveryCopy) {
  Desk k;
  const CmdResult rect = k.run("frame.create", R"({"rect": [300, 10, 320, 30]})");
  const CmdResult box = k.run("frame.create", R"({"rect": [300, 40, 340, 60], "shape": "ellipse"})");
  ASSERT_TRUE(rect && box);
  // Goes over pointers to the two results, so `**r` is first the result and then its JSON. Both
  // objects are anchored at offset 5, right after "Hello".
  for (const CmdResult* r : {&rect, &box}) {
    const CmdResult anchored = k.run("anchored.insert", fmt::format(R"({{"ids": [{}], "story": {}, "pos": 5}})",
                                                                    (**r)["id"].get<std::uint64_t>(), k.parent.value));
    ASSERT_TRUE(anchored) << error_of(anchored);
  }
  ASSERT_EQ(k.d().story(k.parent)->objects.size(), 2u);
  const doc::StoryId child = k.place();
  k.ids_unique();
  // The first round replaces the objects copied when the child was placed, the second those copied
  // by an update. The parent is edited each time because an update without a named story skips
  // children that are up to date.
  for (int i = 0; i < 2; ++i) {
    k.type(k.parent, "+");
    ASSERT_EQ(*k.run("story.updateLink", "{}"), kit::json_of(R"({"updated": 1})"));
    k.ids_unique();
  }
  // An update replaces the child's objects. If it added to them, two rounds would leave six.
  EXPECT_EQ(k.d().story(child)->objects.size(), 2u);
  EXPECT_EQ(k.text(child), k.text(k.parent));
}

}  // namespace
}  // namespace vt::engine::cmd::linked
