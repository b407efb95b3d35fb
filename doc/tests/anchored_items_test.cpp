/*
 * Builds small documents whose items are anchored in story text, also inside table cells,
 * footnotes and endnotes, and checks how listing, lookup, update, insertion, checking, repair and
 * saving treat them. The helpers assemble stories from the inside out and place them in the
 * document's map through stories.make_mut(), so a test can craft states that Document::check()
 * rejects. listing() and anchored_ids() reduce a document to ids, so one expectation pins both
 * membership and order. Copies of a document share storage until one is edited; several tests
 * therefore keep a `before` copy and use same_object to see what an edit really copied.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/json.h"
#include "doc/anchored_items.h"
#include "doc/consistency_internal.h"
#include "doc/document.h"
#include "doc/document_json.h"
#include "doc/mark_records.h"
#include "doc/table_grid.h"
#include "doc/tests/item_fixtures.h"

namespace vt::doc {
namespace {

using namespace test_items;

Item text_frame(std::uint64_t id, std::uint64_t story) {
  Item i = frame(id);
  i.content.kind = TextFrame{StoryId{story}, {}};
  return i;
}

Story with_objects(std::uint64_t id, std::vector<Item> items) {
  Story s = Story::with_text(StoryId{id}, "text", ParaFormat{});
  // Each object goes in at the current end of the text, so objects[k] is the k-th entry of
  // `items`; tests address objects by that index.
  for (auto& it : items) s.insert_object(s.len(), base::Shared<AnchoredObject>(AnchoredObject{std::move(it), {}}));
  return s;
}

// Makes an empty footnote at the end of the text and then replaces its whole story, which is how
// anchored items get inside it. A failed ASSERT_TRUE returns from this helper only; the calling
// test carries on.
void add_note(Story& s, Story text) {
  const auto id = s.insert_note(s.len(), "", ParaFormat{});
  ASSERT_TRUE(id);
  *s.note_mut(*id) = std::move(text);
}

void add_endnote(Story& s, Story text) {
  const auto id = s.insert_endnote(s.len(), "", ParaFormat{});
  ASSERT_TRUE(id);
  *s.endnote_mut(*id) = std::move(text);
}

// Key under which add_cell_table's table is found again in Story::tables. It is fixed, so a story
// can take just one such table without repeating the id.
constexpr std::uint64_t k_table = 5;

void add_cell_table(Story& s, Story text) {
  Table t = Table::make(k_table, 1, 1, 0, 0, 100.0);
  t.cell_mut(0, 0)->text = std::move(text);
  s.insert_table(s.len(), std::move(t));
}

// Spread item 1. Story 1 anchors 11 and group 12 { 13, group 14 { 15 } }, and 16 in a footnote,
// 17 in a table cell, 18 in an endnote; story 2 anchors 21.
Document sample() {
  Document d = document_of({spread_of(1, {frame(1)})});
  // objects[0] is frame 11 and objects[1] the whole group 12. The stories put into the note, cell
  // and endnote below have id 0 because they are not entries of d.stories; the listing reports
  // their items under story 1.
  Story s1 = with_objects(1, {frame(11), group_of(12, {frame(13), group_of(14, {frame(15)})})});
  add_note(s1, with_objects(0, {frame(16)}));
  add_cell_table(s1, with_objects(0, {frame(17)}));
  add_endnote(s1, with_objects(0, {frame(18)}));
  auto& stories = d.stories.make_mut();
  stories.emplace(StoryId{1}, std::move(s1));
  stories.emplace(StoryId{2}, with_objects(2, {frame(21)}));
  return d;
}

// Pairs of the top-level story's id and the item's id, in the order anchored_items yields them.
std::vector<std::pair<std::uint64_t, std::uint64_t>> listing(const Document& d) {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> out;
  for (const AnchoredItem& a : anchored_items(d)) out.emplace_back(a.story.value, a.item->id.value);
  return out;
}

std::vector<std::uint64_t> anchored_ids(const Document& d) {
  std::vector<std::uint64_t> out;
  for (const AnchoredItem& a : anchored_items(d)) out.push_back(a.item->id.value);
  return out;
}

TEST(AnchoredItems, ListsInWorkListOrder) {
  const Document d = sample();
  // The highest story first; objects from the last back, each before its members from the last
  // back; then cells, endnotes and footnotes, which went on the list after them in reverse.
  EXPECT_EQ(listing(d), (std::vector<std::pair<std::uint64_t, std::uint64_t>>{
                            {2, 21}, {1, 12}, {1, 14}, {1, 15}, {1, 13}, {1, 11}, {1, 17}, {1, 18}, {1, 16}}));

  // placed_items runs the other way: spread items first, then the stories by rising id, objects
  // front to back with a group before its members, then cells, footnotes and endnotes.
  std::vector<std::uint64_t> placed;
  for (const Item* it : d.placed_items()) placed.push_back(it->id.value);
  EXPECT_EQ(placed, (std::vector<std::uint64_t>{1, 11, 12, 13, 14, 15, 17, 16, 18, 21}));

  // Item 15 sits two groups deep (12, then 14), so the lookup has to descend into group members.
  ASSERT_NE(anchored_item(d, ItemId{15}), nullptr);
  EXPECT_EQ(anchored_item(d, ItemId{15})->id, ItemId{15});
  EXPECT_EQ(anchored_item(d, ItemId{1}), nullptr);  // a spread item is not anchored

  // A repeated id answers with the first in listing order: story 2's, though story 1 comes first
  // by id.
  Document twice = d;
  // Frame 11 of story 1 becomes a second 21. Both candidates now carry the same id, so the
  // expectation compares addresses to tell which one was returned.
  twice.story_mut(StoryId{1})->objects[0].make_mut().item.id = ItemId{21};
  EXPECT_EQ(anchored_item(twice, ItemId{21}), &twice.story(StoryId{2})->objects[0]->item);
}

TEST(AnchoredItems, UpdatesCopyOnlyWhatHoldsAMatch) {
  const Document before = sample();
  // Adding 100 keeps a renamed item recognisable in the id lists: 15 shows up as 115 in the same
  // position.
  const auto rename = [](Item& it) { it.id = ItemId{it.id.value + 100}; };

  Document after = before;
  // 15 lies in group 12, which is objects[1], and 17 in the table cell. Those two holders must be
  // copied; the spreads, story 2, objects[0], the footnote and the endnote must remain the very
  // objects `before` holds.
  EXPECT_EQ(after.update_items({ItemId{15}, ItemId{17}}, rename), 2u);
  EXPECT_EQ(anchored_ids(before), (std::vector<std::uint64_t>{21, 12, 14, 15, 13, 11, 17, 18, 16}));
  EXPECT_EQ(anchored_ids(after), (std::vector<std::uint64_t>{21, 12, 14, 115, 13, 11, 117, 18, 16}));
  EXPECT_TRUE(after.spreads.same_object(before.spreads));
  EXPECT_TRUE(after.stories->at(StoryId{2}).same_object(before.stories->at(StoryId{2})));
  const Story& was = *before.story(StoryId{1});
  const Story& now = *after.story(StoryId{1});
  EXPECT_TRUE(now.objects[0].same_object(was.objects[0]));
  // The object is the unit of sharing: a match deep inside group 12 gives the whole of objects[1]
  // a new copy.
  EXPECT_FALSE(now.objects[1].same_object(was.objects[1]));
  EXPECT_FALSE(now.tables.at(k_table).same_object(was.tables.at(k_table)));
  EXPECT_TRUE(now.notes[0].same_object(was.notes[0]));
  EXPECT_TRUE(now.endnotes[0].same_object(was.endnotes[0]));

  // A test reaches into notes as well; a table without a match stays shared.
  Document tested = before;
  // The predicate picks 18 in the endnote and 21 in story 2, so this time both stories change
  // while story 1's table and objects do not.
  EXPECT_EQ(tested.update_items_where([](const Item& it) { return it.id.value == 18 || it.id.value == 21; }, rename),
            2u);
  EXPECT_EQ(anchored_ids(tested), (std::vector<std::uint64_t>{121, 12, 14, 15, 13, 11, 17, 118, 16}));
  EXPECT_TRUE(tested.story(StoryId{1})->tables.at(k_table).same_object(was.tables.at(k_table)));
  EXPECT_TRUE(tested.story(StoryId{1})->objects[1].same_object(was.objects[1]));
  EXPECT_EQ(anchored_ids(before), (std::vector<std::uint64_t>{21, 12, 14, 15, 13, 11, 17, 18, 16}));

  // With no match the count is 0 and not even the map of stories is copied.
  Document none = before;
  EXPECT_EQ(none.update_items({ItemId{99}}, rename), 0u);
  EXPECT_TRUE(none.stories.same_object(before.stories));
}

TEST(AnchoredItems, InsertingRefusesAnAnchoredId) {
  Document d = sample();
  // Ids 30 and 31 are free, but member 16 repeats the item in the footnote, and one taken id
  // refuses the whole group. That frame 30 can be inserted afterwards shows the refused group left
  // nothing behind.
  const auto refused = d.insert_item(SpreadRef::doc_spread(0), group_of(30, {frame(31), frame(16)}));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "item i16 already exists");
  EXPECT_TRUE(d.insert_item(SpreadRef::doc_spread(0), frame(30)));
  // Stories are searched for every id up to the counter, the counter itself included.
  Document at_counter = sample();
  at_counter.next_id = 16;
  const auto repeated = at_counter.insert_item(SpreadRef::doc_spread(0), frame(16));
  ASSERT_FALSE(repeated);
  EXPECT_EQ(repeated.error().message(), "item i16 already exists");
}

// Story 1 holding footnotes nested `depth` levels deep, the innermost anchoring item 7.
Story nested_notes(std::size_t depth) {
  // Wraps from the inside out: each pass moves the story so far into a footnote of a new outer
  // story. Depth 0 leaves the anchoring story itself as the result.
  Story s = with_objects(0, {frame(7)});
  for (std::size_t k = 0; k < depth; ++k) {
    Story outer = Story::with_text(StoryId{0}, "n", ParaFormat{});
    add_note(outer, std::move(s));
    s = std::move(outer);
  }
  // Only the outermost story becomes an entry of the document's map, so only it takes the id of
  // its key.
  s.id = StoryId{1};
  return s;
}

TEST(AnchoredItems, StoriesNestedPast64LevelsAreNotSearched) {
  const ItemIdSet seven{ItemId{7}};
  // 64 is the deepest level still reached and 65 the first that is not. story_has_hit,
  // placed_items and update_items all have to agree on that boundary; otherwise one would act on
  // an item another cannot see.
  for (const auto& [depth, reached] : {std::pair{std::size_t{0}, true}, {64, true}, {65, false}}) {
    SCOPED_TRACE(depth);
    Document d = document_of({});
    d.stories.make_mut().emplace(StoryId{1}, nested_notes(depth));
    const Story& top = *d.story(StoryId{1});
    EXPECT_EQ(story_has_hit(top, 0, seven), reached);
    EXPECT_FALSE(story_has_hit(top, 0, ItemIdSet{ItemId{8}}));
    EXPECT_EQ(d.placed_items().size(), reached ? 1u : 0u);
    // The listing has no depth limit.
    EXPECT_EQ(anchored_ids(d), std::vector<std::uint64_t>{7});
    EXPECT_EQ(d.update_items(seven, [](Item& it) { it.id = ItemId{70}; }), reached ? 1u : 0u);
  }
  // The second argument is the level at which the search starts. Starting at 65 finds nothing,
  // although item 7 is anchored directly in this story.
  EXPECT_FALSE(story_has_hit(nested_notes(0), 65, ItemIdSet{ItemId{7}}));
}

std::string check_message(const Document& d) {
  auto r = d.check();
  return r ? std::string("ok") : r.error().message();
}

// Spread frames 1 (story 1) and 5 (story 2). Story 1 anchors frame 21 of story 2 (thread 5, 21)
// and, in a footnote, frame 31, the only frame of story 3.
Document hosting_frames() {
  // The counter of 100 lies above every id used here, so check() has no cause to report it.
  Document d = document_of({spread_of(1, {text_frame(1, 1), text_frame(5, 2)})}, {}, 100);
  Story s1 = with_objects(1, {text_frame(21, 2)});
  // A thread is recorded twice, in the story's `frames` and in each text frame's story id. Both
  // sides are filled in by hand and must match for check() to accept the document.
  s1.frames = {ItemId{1}};
  add_note(s1, with_objects(0, {text_frame(31, 3)}));
  Story s2 = Story::empty(StoryId{2});
  s2.frames = {ItemId{5}, ItemId{21}};
  Story s3 = Story::empty(StoryId{3});
  s3.frames = {ItemId{31}};
  auto& stories = d.stories.make_mut();
  stories.emplace(StoryId{1}, std::move(s1));
  stories.emplace(StoryId{2}, std::move(s2));
  stories.emplace(StoryId{3}, std::move(s3));
  return d;
}

TEST(AnchoredItems, FramesAnchoredInDroppedTextLeaveTheirThreads) {
  struct Case {
    std::string_view what;
    std::function<bool(Document&)> edit;
    bool host_story_left;
  };
  // Each edit drops story 1's text, and frames 21 and 31 with it. Story 2 then keeps only frame 5,
  // and story 3, left without a frame, goes as well. Story 1 itself goes only in the first case,
  // where its sole frame is removed.
  const Case cases[] = {
      {"the host's only frame removed", [](Document& d) { return d.remove_item(ItemId{1}).has_value(); }, false},
      {"the host's text replaced", [](Document& d) { return d.set_story_text(StoryId{1}, "plain").has_value(); },
       true},
      {"the host rebuilt as the endnote story",
       [](Document& d) {
         // Naming story 1 as the endnote story lets the sync rebuild its text. The returned value
         // confirms that the anchored objects went, so the case cannot succeed on an edit that did
         // nothing.
         d.endnote_story = StoryId{1};
         d.sync_endnote_story();
         return d.story(StoryId{1})->objects.empty();
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Document before = hosting_frames();
    ASSERT_EQ(check_message(before), "ok");
    Document d = before;
    ASSERT_TRUE(c.edit(d));
    EXPECT_EQ(check_message(d), "ok");
    EXPECT_EQ(d.story(StoryId{1}) != nullptr, c.host_story_left);
    ASSERT_NE(d.story(StoryId{2}), nullptr);
    EXPECT_EQ(d.story(StoryId{2})->frames, std::vector<ItemId>{ItemId{5}});
    EXPECT_EQ(d.story(StoryId{3}), nullptr);
    // The copy taken before the edit keeps its threads: the cleanup must not write through shared
    // stories.
    EXPECT_EQ(before.story(StoryId{2})->frames, (std::vector<ItemId>{ItemId{5}, ItemId{21}}));
    EXPECT_NE(before.story(StoryId{3}), nullptr);
  }
}

TEST(AnchoredItems, CheckRunsTheAnchoredRulesOnTheDocument) {
  // Gives write access to one anchored item, detaching it from any copy that shares it. In
  // sample(), object(d, 2, 0) is frame 21.
  const auto object = [](Document& d, std::uint64_t story, std::size_t index) -> Item& {
    return d.story_mut(StoryId{story})->objects[index].make_mut().item;
  };
  const auto add_story = [](Document& d, Story s) { d.stories.make_mut().emplace(s.id, std::move(s)); };
  struct Case {
    std::string_view what;
    std::function<void(Document&)> craft;
    std::string_view message;
  };
  const Case cases[] = {
      {"sound", [](Document&) {}, "ok"},
      {"an anchored id repeating a spread item", [&](Document& d) { object(d, 2, 0).id = ItemId{1}; },
       "duplicate item id i1"},
      {"an anchored id beyond the counter", [&](Document& d) { object(d, 2, 0).id = ItemId{5000}; },
       "next_id behind existing ids"},
      {"a thread through an anchored frame",
       [&](Document& d) {
         // Both directions are set: story 3 lists frame 21, and the item is replaced by a text
         // frame naming story 3. The next case leaves `frames` empty and is refused for exactly
         // that.
         Story s = Story::empty(StoryId{3});
         s.frames = {ItemId{21}};
         add_story(d, std::move(s));
         object(d, 2, 0) = text_frame(21, 3);
       },
       "ok"},
      {"an anchored frame outside its thread",
       [&](Document& d) {
         add_story(d, Story::empty(StoryId{3}));
         object(d, 2, 0) = text_frame(21, 3);
       },
       "embedded text frame i21 not in its story's thread"},
      // Story 2 anchors frame 21 of story 3, whose footnote anchors frame 31 of story 2.
      {"a cycle through a footnote",
       [&](Document& d) {
         Story s3 = with_objects(3, {});
         s3.frames = {ItemId{21}};
         add_note(s3, with_objects(0, {text_frame(31, 2)}));
         add_story(d, std::move(s3));
         object(d, 2, 0) = text_frame(21, 3);
         // Story 2 must list frame 31, or the frame would count as outside its thread and hide the
         // cycle this case is after.
         d.story_mut(StoryId{2})->frames = {ItemId{31}};
       },
       "cyclic or excessively nested anchored text frames"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case starts from a fresh sample, so crafted states do not add up.
    Document d = sample();
    c.craft(d);
    EXPECT_EQ(check_message(d), c.message);
  }
}

TEST(AnchoredItems, RepairRenumbersAnchoredRepeatsAboveAnchoredIds) {
  // Spread items 1 and frame 40 of story 3. The cell's and the footnote's objects repeat 1, the
  // endnote's repeats frame 40; story 2's object, 500, lies beyond the counter of 100.
  Document d = document_of({spread_of(1, {frame(1), text_frame(40, 3)})}, {}, 100);
  Story s1 = with_objects(1, {frame(11)});
  add_note(s1, with_objects(0, {frame(1)}));
  add_cell_table(s1, with_objects(0, {frame(1)}));
  add_endnote(s1, with_objects(0, {text_frame(40, 3)}));
  Story s3 = Story::empty(StoryId{3});
  s3.frames = {ItemId{40}};
  auto& stories = d.stories.make_mut();
  stories.emplace(StoryId{1}, std::move(s1));
  stories.emplace(StoryId{2}, with_objects(2, {frame(500)}));
  stories.emplace(StoryId{3}, std::move(s3));
  EXPECT_EQ(check_message(d), "duplicate item id i1");

  const Document before = d;
  // The highest id in use is 500, above the counter, so new ids start at 501. In story 1 the
  // cell's 1 becomes 501, the footnote's 1 becomes 502 and the endnote's 40 becomes 503. The
  // listing visits endnotes before footnotes, hence 503 ahead of 502.
  d.renumber_duplicate_items();
  // Renumbered walking each story's objects, then its cells, then its notes and endnotes.
  EXPECT_EQ(anchored_ids(d), (std::vector<std::uint64_t>{500, 11, 501, 503, 502}));
  // The counter holds the last id given out, not the next free one.
  EXPECT_EQ(d.next_id, 503u);
  // The renumbered text frame still names story 3, so its new id has to join that thread; without
  // it check() would refuse the frame.
  EXPECT_EQ(d.story(StoryId{3})->frames, (std::vector<ItemId>{ItemId{40}, ItemId{503}}));
  EXPECT_EQ(check_message(d), "ok");
  EXPECT_EQ(anchored_ids(before), (std::vector<std::uint64_t>{500, 11, 1, 40, 1}));
  EXPECT_EQ(before.story(StoryId{3})->frames, std::vector<ItemId>{ItemId{40}});

  // The stored form carries the repeats to the loader, which repairs them the same way.
  auto text = write_document(before);
  ASSERT_TRUE(text) << text.error().message();
  auto read = read_document_text(*text);
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(anchored_ids(*read), anchored_ids(d));
  EXPECT_EQ(read->next_id, 503u);
}

TEST(AnchoredItems, NewObjectPlaceholdersDoNotStopASave) {
  // Two object marks typed in get placeholder objects that share item id 0.
  Document d = document_of({spread_of(1, {frame(1)})}, {}, 10);
  Story s = Story::with_text(StoryId{1}, "ab", ParaFormat{});
  // Goes between "a" and "b"; each U+E00E character is one object mark.
  s.insert(1, MarkedText{"\uE00E\uE00E"});
  d.stories.make_mut().emplace(StoryId{1}, std::move(s));
  ASSERT_EQ(anchored_ids(d), (std::vector<std::uint64_t>{0, 0}));
  EXPECT_EQ(check_message(d), "duplicate item id i0");

  auto text = write_document(d);
  ASSERT_TRUE(text) << text.error().message();
  auto read = read_document_text(*text);
  ASSERT_TRUE(read) << read.error().message();
  // The first object keeps 0 and the second, a repeat, takes 11, one above the counter of 10. The
  // listing starts from the last object, so 11 comes first.
  EXPECT_EQ(anchored_ids(*read), (std::vector<std::uint64_t>{11, 0}));
}

}  // namespace
}  // namespace vt::doc
