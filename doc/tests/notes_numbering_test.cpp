/*
 * Checks where note labels and numbers start in a document with several stories. Stories are
 * ordered by the page of their first frame, then by id, with stories on no page last; footnote,
 * endnote and continued list counts all add up what earlier stories in that order hold. The
 * NoteNumbering fixture creates such stories with story_on, and the tests compare each story's
 * start with the sum worked out by hand. The label tests need no document and work on the option
 * types alone.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "base/json.h"
#include "doc/document.h"
#include "doc/story_marks.h"
#include "doc/tests/item_fixtures.h"
#include "doc/tests/page_kit.h"

namespace vt::doc {
namespace {

// Frames on chosen pages of a facing-pages document (page 0 alone on the first spread, then
// pairs), each flowing a story of its own that holds some footnote and endnote references.
class NoteNumbering : public ::testing::Test {
 protected:
  // The six pages lie on spreads of 1, 2, 2 and 1 pages.
  Document d_ = page_kit::pages(6);

  // Without a page the story gets no frame. Stories made later get larger ids, so the order of
  // calls settles ties between stories on the same page.
  StoryId story_on(std::optional<std::size_t> page, std::size_t footnotes, std::size_t endnotes = 0) {
    StoryId id;
    if (page) {
      const PageLoc loc = *d_.page_loc(*page);
      // Pages of one spread share its coordinates. Adding the page's x puts the frame's midpoint
      // at x + 20, on the chosen page and not on its neighbour.
      const double x = d_.page(*page)->x;
      id = d_.add_text_frame(SpreadRef::doc_spread(loc.spread), {x + 10, 10}, {x + 30, 30}, d_.default_layer(),
                             "text", ParaFormat{})
               ->second;
    } else {
      id = StoryId{d_.alloc()};
      d_.stories.make_mut().emplace(id, Story::with_text(id, "unplaced", ParaFormat{}));
    }
    Story* s = d_.story_mut(id);
    for (std::size_t i = 0; i < footnotes; ++i) s->insert(s->len(), MarkedText{mark_bytes(MarkKind::footnote)});
    for (std::size_t i = 0; i < endnotes; ++i) s->insert(s->len(), MarkedText{mark_bytes(MarkKind::endnote)});
    return id;
  }

  FootnoteOptions& footnotes() { return d_.footnote_options.make_mut(); }
};

TEST(NoteLabels, PutPrefixAndSuffixWhereTheOptionsSay) {
  FootnoteOptions o;
  // The second argument is false for the reference in the running text and true for the number at
  // the note itself.
  EXPECT_EQ(o.label(3, false), "3");
  EXPECT_EQ(o.label(3, true), "3");
  o.prefix = "(";
  o.suffix = ")";
  const struct {
    AffixIn in;
    std::string reference, note;
  } cases[] = {{AffixIn::none, "3", "3"},
               {AffixIn::reference, "(3)", "3"},
               {AffixIn::text, "3", "(3)"},
               {AffixIn::both, "(3)", "(3)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reference + c.note);
    o.affix_in = c.in;
    EXPECT_EQ(o.label(3, false), c.reference);
    EXPECT_EQ(o.label(3, true), c.note);
  }
  // The last case left affix_in at both, so the parentheses still apply.
  o.style = NumberStyle::lower_roman;
  EXPECT_EQ(o.label(4, true), "(iv)");

  EndnoteOptions e;
  EXPECT_EQ(e.label(7), "7");
  e.prefix = "[";
  e.suffix = "]";
  EXPECT_EQ(e.label(7), "[7]");
  e.style = NumberStyle::upper_letters;
  EXPECT_EQ(e.label(2), "[B]");
}

TEST_F(NoteNumbering, PageOfItemTakesTheMidpointOfItsBoundsOnItsSpread) {
  // Spread 1 holds pages 1 (x 0 to 100) and 2 (x 100 to 200).
  ASSERT_EQ(page_kit::shape_of(d_).at(1), 2u);
  const struct {
    double x0, x1;
    std::uint64_t page;
  } cases[] = {{150, 160, 2}, {10, 20, 1}, {-80, -50, 1}, {90, 130, 2}, {500, 520, 2}};
  // The midpoints are 155, 15, -65, 110 and 510. An item that starts on page 1 belongs to page 2
  // when its middle lies there, and one beside the spread takes the nearest page.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x0);
    const ItemId id = page_kit::put(d_, 1, c.x0, c.x1);
    EXPECT_EQ(d_.page_of_item(id), c.page);
  }
  EXPECT_EQ(d_.page_of_item(page_kit::put(d_, 0, 10, 20)), 0u);
  EXPECT_EQ(d_.page_of_item(ItemId{99999}), std::nullopt);

  // A member of a group moved onto the right page lies there, wherever its own path sits.
  Item member = page_kit::box(d_, 10, 20);
  const ItemId member_id = member.id;
  // The shift takes the member from 10-20 to 130-140, with its midpoint at 135.
  Item group = test_items::group_of(d_.alloc(), {std::move(member)}, geom::Affine::translate({120, 0}));
  d_.spread_mut(1).items.emplace_back(std::move(group));
  EXPECT_EQ(d_.page_of_item(member_id), 2u);

  // Parent spreads are on no page; a spread without pages puts its items on its first page index.
  Spread parent;
  parent.id = SpreadId{d_.alloc()};
  const ItemId on_parent{d_.alloc()};
  parent.items.emplace_back(test_items::frame(on_parent.value));
  d_.parents.make_mut().emplace_back(std::move(parent));
  EXPECT_EQ(d_.page_of_item(on_parent), std::nullopt);
  Spread bare;
  bare.id = SpreadId{d_.alloc()};
  d_.spreads.make_mut().emplace_back(std::move(bare));
  const std::size_t last = d_.spreads->size() - 1;
  // The bare spread adds no page, so its first page index is 6, one past the last real page.
  EXPECT_EQ(d_.page_of_item(page_kit::put(d_, last, 10, 20)), d_.page_count());
}

TEST_F(NoteNumbering, FootnotesCountOnAcrossStoriesInStoryOrder) {
  const StoryId a = story_on(2, 2);
  const StoryId b = story_on(0, 1);
  const StoryId c = story_on(std::nullopt, 1);
  const StoryId none = story_on(1, 0);
  // The order is b on page 0, none on page 1, a on page 2, then c without a page. So b starts at
  // 1, none and a at 1 + 1, and c at 1 + 1 + 2; a story without footnotes still gets a number by
  // its place.
  EXPECT_EQ(d_.footnote_start(a), 2u);
  EXPECT_EQ(d_.footnote_start(b), 1u);
  EXPECT_EQ(d_.footnote_start(c), 4u);
  EXPECT_EQ(d_.footnote_start(none), 2u);
  EXPECT_EQ(d_.footnote_start(StoryId{424242}), 1u);

  // On one page the story id decides: the later story counts the earlier one's notes.
  const StoryId a2 = story_on(2, 1);
  // Behind b's one note and a's two, a2 starts at 1 + 1 + 2, and its own note moves c on to 5.
  EXPECT_EQ(d_.footnote_start(a2), 4u);
  EXPECT_EQ(d_.footnote_start(c), 5u);

  footnotes().start_at = 10;
  EXPECT_EQ(d_.footnote_start(b), 10u);
  EXPECT_EQ(d_.footnote_start(a), 11u);

  for (NoteRestart r : {NoteRestart::page, NoteRestart::spread, NoteRestart::section}) {
    footnotes().restart = r;
    // Under these restarts the notes of earlier stories no longer count.
    for (StoryId s : {a, b, c, a2}) EXPECT_EQ(d_.footnote_start(s), 10u);
  }

  footnotes().restart = NoteRestart::never;
  // Four notes come before c, and adding them to this start would overflow 32 bits, so the result
  // stays at the maximum.
  footnotes().start_at = std::numeric_limits<std::uint32_t>::max();
  EXPECT_EQ(d_.footnote_start(c), std::numeric_limits<std::uint32_t>::max());
}

TEST_F(NoteNumbering, StoriesWithoutAPageComeLast) {
  const StoryId unplaced = story_on(std::nullopt, 1);
  const StoryId placed = story_on(5, 3);
  // A story whose first frame lies on a parent spread has no page either.
  const StoryId parked = story_on(std::nullopt, 2);
  const ItemId frame{d_.alloc()};
  d_.parents.make_mut().emplace_back(test_items::spread_of(d_.alloc(), {test_items::frame(frame.value)}));
  d_.story_mut(parked)->frames = {frame};
  // The maximum stands for no page and sorts behind the real indexes. Between unplaced and parked
  // the smaller id goes first, so parked starts after unplaced's one note.
  EXPECT_EQ(d_.story_order_key(parked).page, std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(d_.story_order_key(placed).page, 5u);
  EXPECT_EQ(d_.footnote_start(placed), 1u);
  EXPECT_EQ(d_.footnote_start(unplaced), 4u);
  EXPECT_EQ(d_.footnote_start(parked), 5u);
}

TEST_F(NoteNumbering, EndnotesFollowTheStoryOrder) {
  const StoryId a = story_on(3, 0, 2);
  const StoryId b = story_on(1, 0, 1);
  const StoryId c = story_on(0, 0, 0);
  const std::vector<const Story*> order = d_.endnote_order();
  // Although c lies on page 0, it has no endnotes and is left out of the order.
  ASSERT_EQ(order.size(), 2u);
  EXPECT_EQ(order[0]->id, b);
  EXPECT_EQ(order[1]->id, a);
  EXPECT_EQ(d_.endnote_start(b), 1u);
  EXPECT_EQ(d_.endnote_start(a), 2u);
  // A story outside the order gets the number after all endnotes, 1 + 1 + 2, whatever its page.
  EXPECT_EQ(d_.endnote_start(c), 4u);
  // From one below the maximum, b's single note brings a exactly to the maximum; c would go past
  // it and is held there.
  d_.endnote_options.make_mut().start_at = std::numeric_limits<std::uint32_t>::max() - 1;
  EXPECT_EQ(d_.endnote_start(a), std::numeric_limits<std::uint32_t>::max());
  EXPECT_EQ(d_.endnote_start(c), std::numeric_limits<std::uint32_t>::max());
}

TEST_F(NoteNumbering, ContinuedListsCarryTheirCountIntoLaterStories) {
  ParaFormat numbered;
  ASSERT_TRUE(numbered.para.set_json("listType", base::json::Value("numbers")));
  ASSERT_TRUE(numbered.para.set_json("listName", base::json::Value("steps")));
  const StoryId earlier = story_on(0, 0);
  const StoryId later = story_on(2, 0);
  const StoryId unplaced = story_on(std::nullopt, 0);
  // Three numbered paragraphs of the list, one of them empty, and one plain paragraph.
  Story& e = *d_.story_mut(earlier);
  // The leading newline ends the existing paragraph, which stays plain at index 0; the added ones
  // are 1 to 3.
  e.insert(e.len(), "\none\n\ntwo");
  for (std::size_t i = 1; i < 4; ++i) e.set_para_format(i, numbered);
  ASSERT_EQ(e.para_count(), 4u);
  Story& u = *d_.story_mut(unplaced);
  u.set_para_format(0, numbered);

  // Without the continuing flag every story starts afresh.
  d_.settings.lists.push_back(NumberedList{"steps", false});
  EXPECT_EQ(d_.list_start(later, "steps"), ListCounter{});
  d_.settings.lists.back().continue_across_stories = true;
  const ListCounter at_later = d_.list_start(later, "steps");
  // The empty paragraph takes no number, so three numbered paragraphs count as 2.
  EXPECT_EQ(at_later.numbers[0], 2u);
  EXPECT_EQ(d_.list_start(earlier, "steps"), ListCounter{});
  // The story called later holds no paragraph of this list and adds nothing.
  EXPECT_EQ(d_.list_start(unplaced, "steps").numbers[0], 2u);
  EXPECT_EQ(d_.list_start(later, "other"), ListCounter{});
  EXPECT_EQ(d_.list_start(StoryId{424242}, "steps"), ListCounter{});

  // Among stories without a page the id decides.
  const StoryId last_unplaced = story_on(std::nullopt, 0);
  // Two from earlier plus one from unplaced, whose id is smaller.
  EXPECT_EQ(d_.list_start(last_unplaced, "steps").numbers[0], 3u);
}

}  // namespace
}  // namespace vt::doc
