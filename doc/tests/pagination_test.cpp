/*
 * Checks how pages are grouped into spreads and what inserting, deleting and moving pages does to
 * sides, items, columns and story threads. A test builds a small document with page_kit, adjusts
 * some spreads by hand, runs an edit and compares page counts per spread, sides, ids and item
 * centres. Pages are 100 wide unless a test widens them, so an item whose page shifts by one place
 * moves by 100. Spreads with allow_shuffle off are kept together, and many cases turn on how the
 * pages around them are paired.
 */
#include "doc/pagination.h"

#include <gtest/gtest.h>

#include "doc/mark_records.h"
#include "doc/tests/page_kit.h"

namespace vt::doc {
namespace {

using page_kit::k_facing;
using page_kit::k_single;
using page_kit::put;
using page_kit::shape_of;
using page_kit::sides;
using page_kit::Where;
using page_kit::where;
constexpr PageSide L = PageSide::left;
constexpr PageSide R = PageSide::right;
constexpr PageSide S = PageSide::single;

struct RepaginateCase {
  const char* name;
  std::size_t pages;
  std::uint32_t start;
  PageRules rules;
  std::vector<std::size_t> shape;
  std::vector<PageSide> sides;
};

// The parity of the page number picks the side, not the page's index. Left to right, odd numbers
// go right: from 1, page 1 stands alone and 2-3 and 4-5 pair up; from 2, the pairs are 2-3 and 4-5
// and page 6 is left over. Right-to-left binding swaps the sides but not the grouping.
TEST(PaginationTest, PairsPagesByNumberParity) {
  PageRules rtl = k_facing;
  rtl.right_to_left_binding = true;
  const RepaginateCase cases[] = {
      {"facing from 1", 5, 1, k_facing, {1, 2, 2}, {R, L, R, L, R}},
      {"facing from 2", 5, 2, k_facing, {2, 2, 1}, {L, R, L, R, L}},
      {"facing, 4 from 1", 4, 1, k_facing, {1, 2, 1}, {R, L, R, L}},
      {"right-to-left from 1", 5, 1, rtl, {1, 2, 2}, {L, R, L, R, L}},
      {"single pages", 3, 1, k_single, {1, 1, 1}, {S, S, S}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Document d = page_kit::pages(c.pages, c.rules, c.start);
    EXPECT_EQ(shape_of(d), c.shape);
    EXPECT_EQ(sides(d), c.sides);
    for (const auto& s : *d.spreads) {
      // Found by side and not by index, since a right-to-left pair lists its left page second. A
      // spread with just a right page has nothing to check.
      const Page* left = nullptr;
      for (const Page& p : s->pages)
        if (p.side == L) left = &p;
      if (left != nullptr) {
        EXPECT_EQ(left->x, 0.0) << "the left page starts every spread";
      }
    }
  }
}

// The list holds reading order while x holds position. Page 2 is read first and lies at 100, page
// 3 follows it and lies at 0.
TEST(PaginationTest, RightToLeftPairsListTheRightPageFirst) {
  PageRules rtl = k_facing;
  rtl.right_to_left_binding = true;
  const Document d = page_kit::pages(3, rtl);
  const Spread& pair = *(*d.spreads)[1];
  ASSERT_EQ(pair.pages.size(), 2u);
  EXPECT_EQ(pair.pages[0].side, R);
  EXPECT_EQ(pair.pages[0].x, 100.0);
  EXPECT_EQ(pair.pages[1].x, 0.0);
}

// The kept pair holds on to its id and its left and right sides even under rules without facing
// pages; the pages around it become single.
TEST(PaginationTest, SwitchingFacingOffLeavesKeptSpreadsAlone) {
  Document d = page_kit::pages(5);
  d.spread_mut(1).allow_shuffle = false;
  const SpreadId kept = (*d.spreads)[1]->id;
  repaginate(d, k_single);
  EXPECT_EQ(shape_of(d), (std::vector<std::size_t>{1, 2, 1, 1}));
  EXPECT_EQ((*d.spreads)[1]->id, kept);
  EXPECT_EQ(sides(d), (std::vector<PageSide>{S, L, R, S, S}));
}

TEST(PaginationTest, KeptSpreadKeepsItsPlaceAndIdWhileOthersAreRebuilt) {
  Document d = page_kit::pages(2, k_single);
  // A three-page spread kept together, third in reading order.
  Spread kept;
  kept.id = SpreadId{d.alloc()};
  for (int k = 0; k < 3; ++k) kept.pages.push_back(make_page(d, k_single, std::nullopt, 1, Margins{}, 12.0));
  kept.allow_shuffle = false;
  kept.relayout();
  d.spreads.make_mut().push_back(kept);
  const PageId first_kept = kept.pages[0].id;
  const SpreadId old_first = (*d.spreads)[0]->id;

  repaginate(d, k_facing);
  // Page number 2 is a left page whose partner would be number 3, but that page belongs to the
  // kept spread, so 2 stays alone.
  EXPECT_EQ(shape_of(d), (std::vector<std::size_t>{1, 1, 3}));
  EXPECT_EQ((*d.spreads)[2]->id, kept.id);
  EXPECT_EQ(d.page(2)->id, first_kept);
  // Spreads that are not kept are built anew with fresh ids, so a SpreadId held across a
  // repagination stays good only for a kept spread.
  EXPECT_NE((*d.spreads)[0]->id, old_first);
}

/// Appends a spread of `n` new pages kept together (or not) to the document.
void append_spread(Document& d, std::size_t n, bool kept) {
  Spread s;
  s.id = SpreadId{d.alloc()};
  for (std::size_t k = 0; k < n; ++k) s.pages.push_back(make_page(d, k_single, std::nullopt, 1, Margins{}, 12.0));
  s.allow_shuffle = !kept;
  s.relayout();
  d.spreads.make_mut().push_back(s);
}

// Goes through the document-wide page index, so it also checks that `page` and `page_count` follow
// the spreads.
std::vector<PageId> page_order(const Document& d) {
  std::vector<PageId> r;
  for (std::size_t i = 0; i < d.page_count(); ++i) r.push_back(d.page(i)->id);
  return r;
}

TEST(PaginationTest, ReadingOrderSurvivesKeptSpreads) {
  // Two kept spreads ahead of an unkept page, and a left and a right page around a kept pair,
  // which would pair up across it and move it behind them.
  Document twice = page_kit::pages(0, k_single);
  append_spread(twice, 2, true);
  append_spread(twice, 2, true);
  append_spread(twice, 1, false);
  // Numbered from 2, the first page is a left one and the last, number 5, a right one, with the
  // kept pair 3-4 between them.
  Document around = page_kit::pages(1, k_single, 2);
  append_spread(around, 2, true);
  append_spread(around, 1, false);
  for (Document* d : {&twice, &around}) {
    const auto order = page_order(*d);
    repaginate(*d, k_facing);
    EXPECT_EQ(page_order(*d), order);
    // The spreads hold 2, 2, 1 pages and 1, 2, 1 pages: nothing merges across a kept spread.
    EXPECT_EQ(shape_of(*d).size(), 3u);
  }
}

// Mirroring turns a position p into the box width minus p and reverses the order, so that
// positions still rise. In a box 200 wide, 112 becomes 88 and 100 stays 100.
TEST(PaginationTest, ChangingSidesMirrorsCustomColumns) {
  Document d = page_kit::pages(2);
  // 220 wide with margins of 10: a margin box 200 wide.
  for (std::size_t s = 0; s < 2; ++s)
    for (Page& p : d.spread_mut(s).pages) p.width = 220.0;
  Page& left = d.spread_mut(1).pages[0];
  ASSERT_EQ(left.side, L);
  left.columns = Columns{2, 12.0, std::vector<double>{0, 100, 112, 200}};
  // Starting at 2 makes page 0 a left page and page 1 a right one, which joins them in one spread.
  // The page is then looked up again through `d.page(1)`, because repagination rebuilds these
  // spreads.
  d.sections[0].start_number = 2;
  repaginate(d, k_facing);
  ASSERT_EQ(shape_of(d), (std::vector<std::size_t>{2}));
  EXPECT_EQ(d.page(1)->side, R);
  EXPECT_EQ(d.page(1)->columns.positions, (std::vector<double>{0, 88, 100, 200}));
}

TEST(PaginationTest, InsertingCopiesThePageBeforeAndPairsTheNewPages) {
  Document d = page_kit::pages(1);
  Page& first = d.spread_mut(0).pages[0];
  first.width = 220.0;
  first.margins = Margins{1, 2, 3, 4};
  first.columns = Columns{2, 12.0, std::vector<double>{0, 100, 112, 200}};
  // margin box of a right page 220 - 3 - 4 wide; positions kept valid for it.
  first.columns.positions = std::vector<double>{0, 100, 112, 213};

  // Page 0 is a right page, so the first new page falls on the left and the second on the right.
  // In the box 213 wide the left one gets 213 - 112 = 101 and 213 - 100 = 113.
  const auto ids = insert_pages(d, k_facing, 0, 2, std::nullopt);
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_EQ(shape_of(d), (std::vector<std::size_t>{1, 2}));
  EXPECT_EQ(d.page(1)->id, ids[0]);
  EXPECT_EQ(d.page(1)->side, L);
  EXPECT_EQ(d.page(1)->width, 220.0);
  EXPECT_EQ(d.page(1)->margins, (Margins{1, 2, 3, 4}));
  // The left page sees the template's columns from the other side of the spine.
  EXPECT_EQ(d.page(1)->columns.positions, (std::vector<double>{0, 101, 113, 213}));
  // On the same side as the template, so the positions are copied unmirrored.
  EXPECT_EQ(d.page(2)->columns.positions, (std::vector<double>{0, 100, 112, 213}));
}

TEST(PaginationTest, InsertingWithoutAnAnchorPutsPagesFirst) {
  Document d = page_kit::pages(1);
  const PageId old = d.page(0)->id;
  const auto ids = insert_pages(d, k_facing, std::nullopt, 1, std::nullopt);
  EXPECT_EQ(d.page(0)->id, ids[0]);
  EXPECT_EQ(d.page(1)->id, old);
  // A count of zero gives no ids and adds no page.
  EXPECT_TRUE(insert_pages(d, k_facing, 0, 0, std::nullopt).empty());
  EXPECT_EQ(d.page_count(), 2u);
}

TEST(PaginationTest, InsertingInsideASpreadKeepsItemsOnTheirPages) {
  Document d = page_kit::pages(3, k_facing);
  d.spread_mut(1).allow_shuffle = false;  // keeps [2, 3] together so the insertion goes inside it
  const ItemId on_left = put(d, 1, 10, 30);
  const ItemId on_right = put(d, 1, 110, 130);
  // The new page goes between the two kept pages, so the right page moves from x 100 to 200 and
  // its item's centre from 120 to 220. The left page and its item stay put.
  insert_pages(d, k_facing, 1, 1, std::nullopt);
  EXPECT_EQ(shape_of(d), (std::vector<std::size_t>{1, 3}));
  EXPECT_EQ(where(d, on_left), (Where{1, 20.0}));
  EXPECT_EQ(where(d, on_right), (Where{1, 220.0}));
}

// The new page comes after page 0, right at the edge of the kept spread, and so goes in front of
// it, not inside. The kept spread must match in full, its id and sides included, although its
// pages now have other numbers.
TEST(PaginationTest, InsertingAtAKeptSpreadsFirstPageLeavesItWhole) {
  Document d = page_kit::pages(3, k_facing);
  d.spread_mut(1).allow_shuffle = false;
  const Spread before = *(*d.spreads)[1];
  insert_pages(d, k_facing, 0, 1, std::nullopt);
  EXPECT_EQ(shape_of(d), (std::vector<std::size_t>{1, 1, 2}));
  EXPECT_EQ(*(*d.spreads)[2], before);
}

TEST(PaginationTest, DeletingTakesThePagesItemsAndClosesTheGap) {
  Document d = page_kit::pages(3, k_single);
  // Page 1 and page 2 share a spread here so that the gap closes inside it.
  ASSERT_TRUE(page_to_spread(d, 2, 1));
  const ItemId doomed = put(d, 1, 10, 20);
  // The centre, 150, lies on the spread's second page, which starts at 100.
  const ItemId after = put(d, 1, 140, 160);
  // A story threaded through the doomed box and one that stays.
  const ItemId kept_frame = put(d, 0, 10, 20);
  // Sets only the frame's side of the link. The story's `frames` list is filled separately, and
  // both must name each other.
  auto thread = [&](ItemId frame, StoryId story) {
    for (std::size_t s = 0; s < d.spreads->size(); ++s)
      for (auto& it : d.spread_mut(s).items.all_mut())
        if (it->id == frame) it.make_mut().content.kind = TextFrame{story, {}};
  };
  const StoryId shared{d.alloc()};
  const StoryId alone{d.alloc()};
  Story s1 = Story::empty(shared);
  s1.frames = {kept_frame, doomed};
  d.stories.make_mut().emplace(shared, s1);
  thread(kept_frame, shared);
  thread(doomed, shared);
  const ItemId solo = put(d, 1, 30, 40);
  Story s2 = Story::empty(alone);
  s2.frames = {solo};
  d.stories.make_mut().emplace(alone, s2);
  thread(solo, alone);

  const std::size_t gone[] = {1};
  ASSERT_TRUE(delete_pages(d, k_single, gone));
  EXPECT_EQ(d.page_count(), 2u);
  EXPECT_FALSE(where(d, doomed));
  EXPECT_FALSE(where(d, solo));
  // With page 1 gone the next page moves from x 100 to 0, and its item goes with it from 150 to
  // 50.
  EXPECT_EQ(where(d, after), (Where{1, 50.0}));
  // A story that still has a frame only loses the deleted one from its thread; a story whose last
  // frame goes is removed from the document.
  EXPECT_EQ(d.story(shared)->frames, (std::vector<ItemId>{kept_frame}));
  EXPECT_EQ(d.story(alone), nullptr);
}

// The deletion has to follow a chain: page 1 takes the host box, the outer story loses its only
// frame and goes, its anchored frame goes with it, and that frame must then leave the inner
// story's thread.
TEST(PaginationTest, DeletingAPageTakesFramesAnchoredInItsStoriesOutOfTheirThreads) {
  // The box on page 1 is the only frame of a story that anchors a frame of a story threaded
  // through a box on page 0 as well.
  Document d = page_kit::pages(2, k_single);
  const ItemId host = put(d, 1, 10, 20);
  const ItemId kept = put(d, 0, 10, 20);
  const StoryId outer{d.alloc()};
  const StoryId inner{d.alloc()};
  const auto frame_of = [&](ItemId id, StoryId story) {
    for (std::size_t s = 0; s < d.spreads->size(); ++s)
      for (auto& it : d.spread_mut(s).items.all_mut())
        if (it->id == id) it.make_mut().content.kind = TextFrame{story, {}};
  };
  frame_of(host, outer);
  frame_of(kept, inner);
  Item inline_frame = Item::make(ItemId{d.alloc()}, LayerId{}, Shape::rectangle, {});
  inline_frame.content.kind = TextFrame{inner, {}};
  // Read here because the item is moved into the anchored object below.
  const ItemId inline_id = inline_frame.id;
  Story a = Story::with_text(outer, "host", ParaFormat{});
  a.frames = {host};
  a.insert_object(2, base::Shared<AnchoredObject>(AnchoredObject{std::move(inline_frame), {}}));
  Story b = Story::empty(inner);
  b.frames = {kept, inline_id};
  d.stories.make_mut().emplace(outer, std::move(a));
  d.stories.make_mut().emplace(inner, std::move(b));
  // Shows that the document built by hand is consistent, so a failed check at the end comes from
  // the deletion.
  ASSERT_TRUE(d.check()) << d.check().error().message();

  const std::size_t gone[] = {1};
  ASSERT_TRUE(delete_pages(d, k_single, gone));
  EXPECT_EQ(d.story(outer), nullptr);
  ASSERT_NE(d.story(inner), nullptr);
  // An id left here would name a frame that no longer exists anywhere in the document.
  EXPECT_EQ(d.story(inner)->frames, std::vector<ItemId>{kept});
  const auto checked = d.check();
  EXPECT_TRUE(checked) << checked.error().message();
}

TEST(PaginationTest, DeletingEveryPageIsRefused) {
  struct Case {
    std::size_t pages;
    std::vector<std::size_t> indices;
  };
  // A list as long as the page count is refused even if it repeats an index or names a page that
  // does not exist, as {0, 0} and {0, 7} do for two pages. The document's spreads keep their
  // shape.
  const Case cases[] = {{1, {0}}, {2, {0, 0}}, {2, {0, 7}}};
  for (const auto& c : cases) {
    Document d = page_kit::pages(c.pages);
    const Document before = d;
    const auto r = delete_pages(d, k_facing, c.indices);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), "a document needs at least one page");
    EXPECT_EQ(shape_of(d), shape_of(before));
  }
}

TEST(PaginationTest, ItemsOfASpreadWithoutPagesMoveToANeighbouringPage) {
  Document d = page_kit::pages(2, k_single);
  auto& list = d.spreads.make_mut();
  Spread bare;
  bare.id = SpreadId{d.alloc()};
  list.insert(list.begin() + 1, bare);
  // The first bare spread is already copied into the list, so the variable gets a new id for the
  // second one.
  bare.id = SpreadId{d.alloc()};
  list.push_back(bare);
  const ItemId middle = put(d, 1, 10, 20);
  const ItemId last = put(d, 3, 30, 40);

  const std::size_t none[] = {5};
  ASSERT_TRUE(delete_pages(d, k_single, none));  // out of range: nothing deleted, only repaginated
  EXPECT_EQ(shape_of(d), (std::vector<std::size_t>{1, 1}));
  // The spreads were page 0, bare, page 1, bare. Items of the middle one go to the page after it;
  // the last one has no page after it, so its items go to the page before. Both keep their offset
  // from the left edge.
  EXPECT_EQ(where(d, middle), (Where{1, 15.0}));
  EXPECT_EQ(where(d, last), (Where{1, 35.0}));
}

TEST(PaginationTest, MovingAPageRebuildsSidesAndSpreads) {
  Document d = page_kit::pages(3);
  const PageId moved = d.page(2)->id;
  // The target is the index the page has afterwards. As page number 1 the moved page becomes a
  // right page, alone in the first spread.
  ASSERT_TRUE(move_page(d, k_facing, 2, 0));
  EXPECT_EQ(d.page(0)->id, moved);
  EXPECT_EQ(shape_of(d), (std::vector<std::size_t>{1, 2}));
  EXPECT_EQ(d.page(0)->side, R);

  // With three pages the last valid target is 2; the error names the index that is out of range.
  const auto r = move_page(d, k_facing, 1, 3);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "no such page 3");
}

TEST(PaginationTest, MovingAroundAKeptSpreadStaysInsideTheList) {
  // Pages 0 | 1 2 3 kept | 4: three spreads for five page positions.
  Document d = page_kit::pages(2, k_single);
  Spread kept;
  kept.id = SpreadId{d.alloc()};
  for (int k = 0; k < 3; ++k) kept.pages.push_back(make_page(d, k_single, std::nullopt, 1, Margins{}, 12.0));
  kept.allow_shuffle = false;
  kept.relayout();
  auto& list = d.spreads.make_mut();
  list.insert(list.begin() + 1, kept);
  const PageId first = d.page(0)->id;
  const PageId last = d.page(4)->id;

  // Page index 4 is valid although there are just three spreads, so it must not be used as a place
  // in the spread list.
  ASSERT_TRUE(move_page(d, k_facing, 0, 4));
  EXPECT_EQ(d.page(4)->id, first);
  // The first move brought the former last page from index 4 to 3, right behind the kept spread.
  ASSERT_TRUE(move_page(d, k_facing, 3, 0));
  EXPECT_EQ(d.page(0)->id, last);
  EXPECT_EQ(d.page_count(), 5u);
}

TEST(PaginationTest, PageToSpreadTakesItsItemsAndKeepsTheTarget) {
  Document d = page_kit::pages(2, k_single);
  const ItemId on_page = put(d, 1, 10, 20);
  const ItemId off_page = put(d, 1, 130, 140);  // on the pasteboard right of the page
  ASSERT_TRUE(page_to_spread(d, 1, 0));
  EXPECT_EQ(shape_of(d), (std::vector<std::size_t>{2}));
  // The target becomes a kept spread, so a later repagination does not split the pages joined by
  // hand.
  EXPECT_FALSE((*d.spreads)[0]->allow_shuffle);
  // The page joins to the right of the first one, at x 100, which takes the centre from 15 to 115.
  EXPECT_EQ(where(d, on_page), (Where{0, 115.0}));
  EXPECT_EQ(where(d, off_page), (Where{0, 235.0})) << "an emptied spread's items leave with its page";

  struct Case {
    std::size_t page, spread;
    const char* message;
  };
  Document big = page_kit::pages(11, k_single);
  // Each moved page lands behind those already in spread 0, so page k is still the next one
  // outside it. After nine calls that spread is full and page 10 is left in a spread of its own.
  for (std::size_t k = 1; k < 10; ++k) ASSERT_TRUE(page_to_spread(big, k, 0));
  ASSERT_EQ((*big.spreads)[0]->pages.size(), 10u);
  const Case errors[] = {{11, 0, "no such page 11"}, {0, 9, "no spread 9"}, {10, 0, "a spread holds at most 10 pages"}};
  for (const auto& c : errors) {
    const auto r = page_to_spread(big, c.page, c.spread);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), c.message);
  }
}

TEST(PaginationTest, PageHasItemsLooksAtTheItemsCentre) {
  Document d = page_kit::pages(3);
  // The box starts on the left page, but its centre is past the edge at 100, so it counts for page
  // 2 alone.
  put(d, 1, 90, 120);  // centre 105: the right page of the pair
  EXPECT_FALSE(page_has_items(d, 0));
  EXPECT_FALSE(page_has_items(d, 1));
  EXPECT_TRUE(page_has_items(d, 2));
  // An index past the last page gives false, not an error.
  EXPECT_FALSE(page_has_items(d, 3));
}

}  // namespace
}  // namespace vt::doc
