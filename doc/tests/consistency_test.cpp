/*
 * Builds small documents by hand, damages them on purpose and pins down which fault the
 * consistency check names, what the duplicate-id repair changes, and how reading and saving
 * combine the two. All tests but the nesting one start from sample(), which the check accepts,
 * edit it in place and compare the text from check_message, where "ok" stands for a pass. Messages
 * are compared whole, so rewording one or reordering the checks breaks these tests. The repair
 * tests also compare item ids in walk order and the frame lists of stories, because the two must
 * stay in step.
 */
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/json.h"
#include "doc/consistency_internal.h"
#include "doc/document_json.h"
#include "doc/mark_records.h"
#include "geom/shapes.h"

namespace vt::doc {
namespace {

Item rect(std::uint64_t id) { return Item::make(ItemId{id}, LayerId{1}, Shape::rectangle, geom::shapes::rectangle({0, 0, 10, 10})); }

// Sets only the frame's side of the link. The story's thread must list the same id, which callers
// arrange through story(); leaving that out is how several cases make a frame that is missing from
// its thread.
Item frame(std::uint64_t id, std::uint64_t story) {
  Item i = rect(id);
  i.content.kind = TextFrame{StoryId{story}, {}};
  return i;
}

// Takes the members by value and moves them in, so a nested item exists only inside the group and
// is reached through children_mut().
Item group(std::uint64_t id, std::vector<Item> members) {
  Item g = Item::make(ItemId{id}, LayerId{1}, Shape::group, {});
  Content::Group c;
  for (auto& m : members) c.items.emplace_back(std::move(m));
  g.content.kind = std::move(c);
  return g;
}

// The frame ids are stored in thread order and are not looked up, so a test can list items that do
// not exist.
Story story(std::uint64_t id, std::vector<std::uint64_t> frames) {
  Story s = Story::empty(StoryId{id});
  for (auto f : frames) s.frames.push_back(ItemId{f});
  return s;
}

// Two spreads and a parent spread: a threaded pair of frames for story 1, a loose rectangle and a
// group, ids 1 to 20 in use and the counter at 20.
Document sample() {
  Document d;
  // rect() and group() put their items on layer 1, so this single layer covers the whole sample.
  d.layers = {Layer{LayerId{1}, "Layer 1", {0, 0, 255}}};
  Spread a, b, p;
  a.id = SpreadId{2};
  b.id = SpreadId{3};
  p.id = SpreadId{4};
  a.items = {frame(10, 1), rect(11)};
  b.items = {group(12, {rect(13), frame(14, 1)})};
  p.items = {rect(15)};
  // The order here fixes the walk the tests rely on: 10, 11, then group 12 before its members 13
  // and 14, then 15 on the parent spread.
  d.spreads.make_mut() = {a, b};
  d.parents.make_mut() = {p};
  // The thread must match the two frames made with story 1 above: 10 at the top level and 14
  // inside the group.
  d.stories.make_mut().emplace(StoryId{1}, story(1, {10, 14}));
  CompositeFontEntry shifted;
  shifted.baseline_shift = -2.0;  // a negative shift is fine
  d.styles_mut().composite_fonts = {CompositeFont{"Mixed", {shifted}}};
  // The counter holds the last number handed out, not the next free one, so the first fresh id
  // after this is 21.
  d.next_id = 20;
  return d;
}

// Indexes the top level only; members of a group need children_mut() on the result. A wrong index
// throws from at() rather than editing some other item.
Item& top_item(Document& d, std::size_t spread, std::size_t index) { return d.spread_mut(spread).items.at(index).make_mut(); }

// Folds the result into one string so that a pass and a fault compare the same way. Frames
// anchored in text are not on a spread, so a test hands them over separately.
std::string check_message(const Document& d, std::span<const consistency::Anchored> anchored = {}) {
  auto r = consistency::check(d, anchored);
  return r ? std::string("ok") : r.error().message();
}

TEST(ConsistencyCheck, ReportsTheFirstFaultOfCraftedDocuments) {
  struct Case {
    std::string_view what;
    std::function<void(Document&)> craft;
    std::string_view message;
  };
  const double nan = std::nan("");
  // Cases with two faults fix the order of the checks. The last two fix the counter's upper bound:
  // 2^53 = 9007199254740992 passes and one more is refused, that being the point past which a
  // double no longer holds every integer.
  const Case cases[] = {
      {"sound", [](Document&) {}, "ok"},
      {"composite font scale 0",
       [](Document& d) { d.styles_mut().composite_fonts[0].entries[0].horizontal_scale = 0.0; },
       "invalid composite font metrics: Mixed"},
      {"infinite baseline shift",
       [](Document& d) {
         d.styles_mut().composite_fonts[0].entries[0].baseline_shift = std::numeric_limits<double>::infinity();
       },
       "invalid composite font metrics: Mixed"},
      {"mojikumi spacing",
       [nan](Document& d) {
         MojikumiAki aki;
         aki.desired = nan;
         d.styles_mut().mojikumi_tables = {MojikumiTable{"Tight", "", {aki}}};
       },
       "non-finite mojikumi spacing: Tight"},
      {"style faults come before repeated ids",
       [](Document& d) {
         // Both faults are present at once, and the style message is expected, so styles have to
         // be checked before item ids.
         d.styles_mut().composite_fonts[0].entries[0].vertical_scale = -1.0;
         top_item(d, 0, 1).id = ItemId{15};
       },
       "invalid composite font metrics: Mixed"},
      {"same id on a parent spread", [](Document& d) { top_item(d, 0, 1).id = ItemId{15}; }, "duplicate item id i15"},
      {"the last repeat of the walk is named",
       [](Document& d) {
         // The group now repeats frame 10 and its first member repeats rectangle 11. The walk
         // reaches the group before the member, so i11 is the later repeat and the one reported.
         Item& g = top_item(d, 1, 0);
         g.children_mut()->at(0).make_mut().id = ItemId{11};
         g.id = ItemId{10};
       },
       "duplicate item id i11"},
      {"a story failing its own check",
       [](Document& d) { d.story_mut(StoryId{1})->objects.emplace_back(AnchoredObject{}); },
       "story 1: 0 object marks for 1 anchored objects"},
      {"story under another key", [](Document& d) { d.stories.make_mut().emplace(StoryId{3}, story(4, {})); },
       "story key s3 != id s4"},
      {"thread lists a missing item", [](Document& d) { d.story_mut(StoryId{1})->frames.push_back(ItemId{19}); },
       "no such item i19"},
      {"thread lists a rectangle", [](Document& d) { d.story_mut(StoryId{1})->frames.push_back(ItemId{13}); },
       "frame i13 in story s1 points at None"},
      {"thread lists another story's frame",
       [](Document& d) {
         // Story 9 exists but lists no frames, so frame 11 is also missing from its own thread.
         // The expected message is the one about story 1's thread, which means threads are checked
         // before the frames' own links.
         d.stories.make_mut().emplace(StoryId{9}, story(9, {}));
         top_item(d, 0, 1) = frame(11, 9);
         d.story_mut(StoryId{1})->frames.push_back(ItemId{11});
       },
       "frame i11 in story s1 points at Some(StoryId(9))"},
      {"frame missing from its thread", [](Document& d) { d.story_mut(StoryId{1})->frames = {ItemId{10}}; },
       "text frame i14 not in its story's thread"},
      {"frame of a missing story", [](Document& d) { top_item(d, 0, 1) = frame(11, 8); },
       "text frame i11 not in its story's thread"},
      {"item beyond the counter", [](Document& d) { top_item(d, 0, 1).id = ItemId{21}; }, "next_id behind existing ids"},
      {"story beyond the counter", [](Document& d) { d.stories.make_mut().emplace(StoryId{25}, story(25, {})); },
       "next_id behind existing ids"},
      {"counter out of range", [](Document& d) { d.next_id = (std::uint64_t{1} << 53) + 1; },
       "next_id 9007199254740993 out of range"},
      {"counter at the top of its range", [](Document& d) { d.next_id = std::uint64_t{1} << 53; }, "ok"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case edits its own sample, so no damage carries over to the next one.
    Document d = sample();
    c.craft(d);
    EXPECT_EQ(check_message(d), c.message);
    // The public check has to agree with the internal one on every case here.
    EXPECT_EQ(d.check().has_value(), c.message == "ok");
  }
}

TEST(ConsistencyCheck, AnchoredTextFrames) {
  // Story 2 flows through frame 20, anchored in story 1; story 3 through frame 30, anchored in 2.
  Document d = sample();
  auto& stories = d.stories.make_mut();
  stories.emplace(StoryId{2}, story(2, {20}));
  stories.emplace(StoryId{3}, story(3, {30}));
  // Raised above every id used below, up to 32, so that the counter is never the fault reported.
  d.next_id = 40;
  Item f20 = frame(20, 2), f30 = frame(30, 3), loose = frame(31, 3), dup = rect(11);
  using A = consistency::Anchored;
  // The entries point at the local items, which must outlive the check. Stories 2 and 3 have no
  // frame on a spread, so their threads 20 and 30 are found only through this list.
  const std::vector<A> chain{{StoryId{1}, &f20}, {StoryId{2}, &f30}};
  EXPECT_EQ(check_message(d, chain), "ok");
  EXPECT_EQ(check_message(d, std::vector<A>{{StoryId{1}, &f20}, {StoryId{2}, &f30}, {StoryId{2}, &loose}}),
            "embedded text frame i31 not in its story's thread");
  EXPECT_EQ(check_message(d, std::vector<A>{{StoryId{1}, &f20}, {StoryId{2}, &f30}, {StoryId{3}, &dup}}),
            "duplicate item id i11");
  // Story 3 anchoring a frame of story 1 closes a cycle.
  Item back = frame(32, 1);
  // Frame 32 has to be in story 1's thread, so that the cycle 1 to 2 to 3 and back to 1 is the
  // fault left to report.
  d.story_mut(StoryId{1})->frames.push_back(ItemId{32});
  EXPECT_EQ(check_message(d, std::vector<A>{{StoryId{1}, &f20}, {StoryId{2}, &f30}, {StoryId{3}, &back}}),
            "cyclic or excessively nested anchored text frames");
}

TEST(ConsistencyCheck, AnchoredNestingIsLimitedTo64Stories) {
  // Story k flows through frame 1000 + k, which is anchored in story k - 1; story 1's frame is on
  // a spread.
  const auto nested = [](std::uint64_t depth) {
    Document d;
    Spread s;
    s.items = {frame(1001, 1)};
    d.spreads.make_mut() = {s};
    std::vector<Item> frames;
    for (std::uint64_t k = 1; k <= depth; ++k) {
      d.stories.make_mut().emplace(StoryId{k}, story(k, {1000 + k}));
      // Story 1's frame is already on the spread, so a depth of 64 gives 63 anchored frames, 1002
      // to 1064.
      if (k > 1) frames.push_back(frame(1000 + k, k));
    }
    d.next_id = 5000;
    std::vector<consistency::Anchored> anchored;
    // Frame 1002 carries story 2 and is anchored in story 1, hence id minus 1001. The pointers are
    // taken in a second loop because push_back on the vector above could move the items.
    for (const Item& f : frames) anchored.push_back({StoryId{f.id.value - 1001}, &f});
    return check_message(d, anchored);
  };
  EXPECT_EQ(nested(64), "ok");
  EXPECT_EQ(nested(65), "cyclic or excessively nested anchored text frames");
}

// [SECTION] Repair

std::vector<std::uint64_t> ids_in_walk_order(const Document& d) {
  std::vector<std::uint64_t> out;
  for (const auto* list : {&d.spreads.get(), &d.parents.get()}) {
    for (const auto& s : *list) {
      for (const auto& top : s->items) top->walk([&out](const Item& i) { out.push_back(i.id.value); });
    }
  }
  return out;
}

std::vector<std::uint64_t> thread(const Document& d, std::uint64_t story) {
  std::vector<std::uint64_t> out;
  for (ItemId f : d.story(StoryId{story})->frames) out.push_back(f.value);
  return out;
}

TEST(DuplicateIdRepair, LaterHoldersTakeFreshIdsAboveEveryId) {
  // The walk meets the first spread's rectangle before the group member on the second spread, so
  // the rectangle keeps the id and the member takes a fresh one.
  const auto repeat_member = [](Document& d, std::uint64_t id) {
    // The rectangle 11 and the member 13 both get the id, which puts the repeat at the second and
    // fourth places of the walk.
    top_item(d, 0, 1).id = ItemId{id};
    top_item(d, 1, 0).children_mut()->at(0).make_mut().id = ItemId{id};
  };
  struct Case {
    std::string_view what;
    std::function<void(Document&)> craft;
    std::string_view before;
    std::vector<std::uint64_t> ids;
    std::uint64_t next_id;
  };
  const Case cases[] = {
      {"a repeat across spreads", [&](Document& d) { repeat_member(d, 11); }, "duplicate item id i11",
       {10, 11, 12, 21, 14, 15}, 21},
      {"a repeat beyond the counter", [&](Document& d) { repeat_member(d, 30); }, "duplicate item id i30",
       {10, 30, 12, 31, 14, 15}, 31},
      // Ids of other kinds beyond the counter must not be handed to items either.
      {"a story beyond the counter",
       [&](Document& d) {
         d.stories.make_mut().emplace(StoryId{21}, story(21, {}));
         repeat_member(d, 11);
       },
       "duplicate item id i11", {10, 11, 12, 22, 14, 15}, 22},
      {"a page beyond the counter",
       [&](Document& d) {
         // Only the page has id 40, yet the fresh item id must be 41: the repair looks past the
         // stored counter of 20 at ids of other kinds.
         d.spread_mut(0).pages.push_back(Page{});
         d.spread_mut(0).pages.back().id = PageId{40};
         repeat_member(d, 11);
       },
       "duplicate item id i11", {10, 11, 12, 41, 14, 15}, 41},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Document d = sample();
    c.craft(d);
    // In some cases the counter is behind as well, but the repeat is what gets reported, so the
    // check looks for repeats before it looks at the counter.
    EXPECT_EQ(check_message(d), c.before);
    d.renumber_duplicate_items();
    EXPECT_EQ(ids_in_walk_order(d), c.ids);
    EXPECT_EQ(d.next_id, c.next_id);
    EXPECT_EQ(check_message(d), "ok");
  }
}

TEST(DuplicateIdRepair, MendsThreadsOfRenumberedFrames) {
  // Frames 10 and 14 both carry id 10; the thread listed 10 twice, and story 2's thread listed
  // its one frame 16 that now repeats.
  Document d = sample();
  // The walk now reads 10, 11, 16, 12, 13, 10, 15, 16. The second 10 becomes 21 and the second 16
  // becomes 22.
  top_item(d, 1, 0).children_mut()->at(1).make_mut().id = ItemId{10};
  d.story_mut(StoryId{1})->frames = {ItemId{10}, ItemId{10}};
  d.stories.make_mut().emplace(StoryId{2}, story(2, {16}));
  d.spread_mut(0).items.emplace_back(frame(16, 2));
  d.parent_mut(0).items.emplace_back(frame(16, 2));
  EXPECT_EQ(check_message(d), "duplicate item id i10");
  ASSERT_NE(d.item(ItemId{13}), nullptr);  // the lookup index is built before the repair

  d.renumber_duplicate_items();
  // Id 21 did not exist when the index was built, so finding it shows that lookups after the
  // repair do not use stale entries.
  ASSERT_NE(d.item(ItemId{21}), nullptr);
  // The path leads to top-level item 0, the group, and then to its child 1, the former frame 14.
  EXPECT_EQ(d.find(ItemId{21})->path, (std::vector<std::size_t>{0, 1}));
  EXPECT_EQ(ids_in_walk_order(d), (std::vector<std::uint64_t>{10, 11, 16, 12, 13, 21, 15, 22}));
  // The second mention of 10 is replaced by 21 in its place. Story 2 listed 16 only once, so 22 is
  // added after it.
  EXPECT_EQ(thread(d, 1), (std::vector<std::uint64_t>{10, 21}));
  EXPECT_EQ(thread(d, 2), (std::vector<std::uint64_t>{16, 22}));
  EXPECT_EQ(check_message(d), "ok");
}

TEST(DuplicateIdRepair, LeavesSoundDocumentsAndAnExhaustedCounterAlone) {
  const Document before = sample();
  // The copy shares its storage with the original, so same_object still holding afterwards shows
  // that the repair made no needless copy of a sound document.
  Document d = before;
  d.renumber_duplicate_items();
  EXPECT_TRUE(d.spreads.same_object(before.spreads));
  EXPECT_TRUE(d.parents.same_object(before.parents));
  EXPECT_TRUE(d.stories.same_object(before.stories));

  // An id beyond the counter without repeats is not the repair's business: the check refuses it.
  top_item(d, 0, 1).id = ItemId{25};
  d.renumber_duplicate_items();
  EXPECT_EQ(d.next_id, 20u);
  EXPECT_EQ(check_message(d), "next_id behind existing ids");

  Document full = sample();
  // One more than this would wrap round to 0, so there is no fresh id to give. The repair leaves
  // the repeat in place and the check goes on refusing it.
  full.next_id = std::numeric_limits<std::uint64_t>::max();
  top_item(full, 0, 1).id = ItemId{15};
  full.renumber_duplicate_items();
  EXPECT_EQ(ids_in_walk_order(full), (std::vector<std::uint64_t>{10, 15, 12, 13, 14, 15}));
  EXPECT_EQ(check_message(full), "duplicate item id i15");
}

TEST(DuplicateIdRepair, ReadingRepairsThenChecks) {
  Document d = sample();
  top_item(d, 1, 0).children_mut()->at(0).make_mut().id = ItemId{11};
  // Written as it is: the reader repairs it the same way.
  auto text = write_document(d);
  ASSERT_TRUE(text) << text.error().message();
  auto read = read_document_text(*text);
  ASSERT_TRUE(read) << read.error().message();
  // The member that was 13 took id 11, met it second in the walk and comes back as 21, with the
  // counter moved along.
  EXPECT_EQ(ids_in_walk_order(*read), (std::vector<std::uint64_t>{10, 11, 12, 21, 14, 15}));
  EXPECT_EQ(read->next_id, 21u);
  EXPECT_TRUE(write_document(*read));

  d = sample();
  // Frame 10 still names story 1 but is no longer in its thread. There is no repeated id here, so
  // the repair has nothing to do and the reader has to refuse.
  d.story_mut(StoryId{1})->frames = {ItemId{14}};
  auto refused = read_document(*document_value(d));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "text frame i10 not in its story's thread");
  // A fault the repair does not mend still stops a save, even beside a repeat it would mend.
  top_item(d, 1, 0).children_mut()->at(0).make_mut().id = ItemId{11};
  EXPECT_EQ(write_document(d).error().message(), "text frame i10 not in its story's thread");
}

// Only the last listed of sections sharing a start numbers the pages, so a repeat means an edit
// lost the settings of the other: the check refuses it, and reading keeps the one that counted.
TEST(SectionStarts, TheCheckRefusesASharedStartAndReadingKeepsTheLastListed) {
  const auto section = [](std::uint64_t start, std::uint32_t number) {
    Section s;
    s.start = start;
    s.start_number = number;
    return s;
  };
  Document d = sample();
  d.sections = {section(0, 1), section(1, 5)};
  EXPECT_EQ(check_message(d), "ok");
  // Index 1 is used twice, with start numbers 5 and 9. Reading drops the entry with 5, which
  // leaves starts 0, 1 and 2 in that order.
  d.sections = {section(1, 5), section(0, 1), section(1, 9), section(2, 3)};
  EXPECT_EQ(check_message(d), "two sections start at page index 1");

  // The save goes through although the check refuses this document, because reading mends a shared
  // start.
  auto text = write_document(d);
  ASSERT_TRUE(text) << text.error().message();
  auto read = read_document_text(*text);
  ASSERT_TRUE(read) << read.error().message();
  ASSERT_EQ(read->sections.size(), 3u);
  EXPECT_EQ(read->sections[0].start, 0u);
  EXPECT_EQ(read->sections[1].start_number, 9u);
  EXPECT_EQ(read->sections[2].start, 2u);
  // Dropping the entry that did not count must leave the page numbering as it was.
  EXPECT_EQ(read->page_number(1), d.page_number(1));
}

}  // namespace
}  // namespace vt::doc
