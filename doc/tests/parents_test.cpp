/*
 * Drives parent spreads through their life in a document: creating them, basing one on another,
 * applying them to pages, syncing margins and guides, ordering their pages and deleting them. The
 * tests build a small document, add and link parents, call the function under test and read the
 * document back. A parent is named by its position in `d.parents` for parent_mut and parent_chain
 * but by SpreadId for apply_parent and `based_on`, so the order of the `add` calls fixes the
 * indices used later.
 */
#include "doc/parents.h"

#include <gtest/gtest.h>

#include "doc/document_json.h"
#include "doc/tests/page_kit.h"

namespace vt::doc {
namespace {

using page_kit::k_facing;
using page_kit::k_single;
constexpr PageSide L = PageSide::left;
constexpr PageSide R = PageSide::right;

// The label of each parent made here is the prefix plus "-Parent". Prefixes may repeat, and a test
// that watches margins passes its own so that the parent's can be told from the page's.
SpreadId add(Document& d, std::string prefix, const PageRules& rules = k_facing, double margin = 36.0) {
  return add_parent(d, rules, std::move(prefix), "Parent", 1, Margins::uniform(margin), 12.0);
}

// Takes the derived parent by index and the base by id. It writes the field directly, with no
// check of the id or for a loop, which is how later tests set up cycles and missing bases.
void base_on(Document& d, std::size_t parent, SpreadId base) { d.parent_mut(parent).parent->based_on = base; }

TEST(ParentsTest, AddParentLaysOutItsPagesByBinding) {
  Document d;
  const SpreadId a = add(d, "A");
  const Spread& facing = *(*d.parents)[0];
  EXPECT_EQ(facing.id, a);
  // The two pages take ids 1 and 2 first, which leaves 3 for the spread.
  EXPECT_EQ(a.value, 3u) << "the spread's id follows its pages'";
  ASSERT_EQ(facing.pages.size(), 2u);
  EXPECT_EQ(facing.pages[0].side, L);
  EXPECT_EQ(facing.pages[0].x, 0.0);
  EXPECT_EQ(facing.pages[1].side, R);
  EXPECT_EQ(facing.pages[1].x, 100.0);
  EXPECT_EQ(facing.parent->label(), "A-Parent");
  EXPECT_TRUE(facing.allow_shuffle);

  PageRules rtl = k_facing;
  rtl.right_to_left_binding = true;
  add(d, "B", rtl);
  const Spread& mirrored = *(*d.parents)[1];
  // Right-to-left binding lists the right page first, but x still follows the physical side, so
  // the left page is second in the list and sits at 0.
  EXPECT_EQ(mirrored.pages[0].side, R);
  EXPECT_EQ(mirrored.pages[1].side, L);
  EXPECT_EQ(mirrored.pages[1].x, 0.0);

  add(d, "C", k_single);
  EXPECT_EQ((*d.parents)[2]->pages.size(), 1u);
}

TEST(ParentsTest, NextPrefixTakesTheFirstFreeLetter) {
  struct Case {
    std::vector<std::string> used;
    const char* next;
  };
  std::vector<std::string> all;
  for (char c = 'A'; c <= 'Z'; ++c) all.emplace_back(1, c);
  // A gap is filled before later letters, so B alone gives A. Whole prefixes are compared, so AB
  // does not take A. With all 26 letters in use the result is P and a number, here 27.
  const Case cases[] = {{{}, "A"}, {{"A"}, "B"}, {{"B"}, "A"}, {{"AB"}, "A"}, {all, "P27"}};
  for (const auto& c : cases) {
    Document d;
    for (const auto& p : c.used) add(d, p);
    EXPECT_EQ(next_parent_prefix(d), c.next);
  }
}

TEST(ParentsTest, DeletingAParentForgetsEveryUseOfIt) {
  Document d = page_kit::pages(2);
  const SpreadId a = add(d, "A");
  const SpreadId b = add(d, "B");
  base_on(d, 1, a);
  Item parent_item = page_kit::box(d, 0, 10);
  const ItemId parent_item_id = parent_item.id;
  d.parent_mut(0).items.emplace_back(std::move(parent_item));
  ASSERT_TRUE(apply_parent(d, std::vector<std::size_t>{0, 1}, a));
  // One override names an item on the parent to be deleted and the other a foreign id, so the test
  // can see that just the first is dropped.
  d.spread_mut(0).pages[0].overridden = {parent_item_id, ItemId{999}};
  Item copy = page_kit::box(d, 0, 10);
  copy.extras.make_mut().overrides = parent_item_id;
  const ItemId copy_id = copy.id;
  d.spread_mut(0).items.emplace_back(std::move(copy));

  const auto missing = delete_parent(d, SpreadId{999});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "no parent sp999");

  ASSERT_TRUE(delete_parent(d, a));
  ASSERT_EQ(d.parents->size(), 1u);
  EXPECT_EQ((*d.parents)[0]->id, b);
  EXPECT_FALSE((*d.parents)[0]->parent->based_on);
  EXPECT_FALSE(d.page(0)->parent);
  EXPECT_FALSE(d.page(1)->parent);
  EXPECT_EQ(d.page(0)->overridden, (std::vector<ItemId>{ItemId{999}}));
  // The overriding copy stays on the page; just its link to the deleted parent's item is cleared.
  EXPECT_EQ((*d.spreads)[0]->items[0]->id, copy_id);
  EXPECT_FALSE((*d.spreads)[0]->items[0]->extras->overrides);
}

TEST(ParentsTest, ApplyingStopsAtTheFirstMissingPage) {
  Document d = page_kit::pages(3);
  const SpreadId a = add(d, "A", k_facing, 20.0);
  // Pages are handled in the order given and nothing is rolled back: page 0 has its new parent
  // when 5 fails.
  const auto r = apply_parent(d, std::vector<std::size_t>{0, 5}, a);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "no such page 5");
  EXPECT_EQ(d.page(0)->parent, a);

  const auto unknown = apply_parent(d, std::vector<std::size_t>{1}, SpreadId{77});
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().message(), "no parent sp77");
  EXPECT_FALSE(d.page(1)->parent);

  ASSERT_TRUE(apply_parent(d, std::vector<std::size_t>{1}, a));
  EXPECT_EQ(d.page(1)->margins, Margins::uniform(20.0)) << "a page follows its new parent's margins";
  // Taking the parent away does not restore earlier margins; the 20 stays.
  ASSERT_TRUE(apply_parent(d, std::vector<std::size_t>{1}, std::nullopt));
  EXPECT_FALSE(d.page(1)->parent);
  EXPECT_EQ(d.page(1)->margins, Margins::uniform(20.0));
}

TEST(ParentsTest, PagesFollowTheirParentPageUnlessMarginsAreLocal) {
  Document d = page_kit::pages(3);
  const SpreadId a = add(d, "A");
  ASSERT_TRUE(apply_parent(d, std::vector<std::size_t>{0, 1, 2}, a));
  d.spread_mut(1).pages[0].local_margins = true;
  // Each side of the parent gets margins and columns of its own; each page follows its side.
  Page& parent_left = d.parent_mut(0).pages[0];
  parent_left.margins = Margins{1, 2, 3, 4};
  parent_left.columns = Columns{2, 6.0, std::nullopt};
  Page& parent_right = d.parent_mut(0).pages[1];
  parent_right.margins = Margins{5, 6, 7, 8};
  parent_right.columns.positions = std::vector<double>{0, 10, 20, 93};
  parent_right.columns.count = 2;
  sync_parent_margins(d);
  EXPECT_EQ(d.page(0)->margins, (Margins{5, 6, 7, 8}));
  EXPECT_EQ(d.page(0)->columns, parent_right.columns);
  EXPECT_EQ(d.page(1)->margins, Margins::uniform(36.0)) << "local margins stay";
  EXPECT_EQ(d.page(2)->margins, (Margins{5, 6, 7, 8}));

  // Loading marks the pages that differ as local, so that nothing moves; setup lets matching
  // local pages follow again.
  Document loaded = d;
  loaded.spread_mut(0).pages[0].margins.top = 99.0;
  loaded.spread_mut(1).pages[0].margins = Margins{1, 2, 3, 4};
  loaded.spread_mut(1).pages[0].columns = Columns{2, 6.0, std::nullopt};
  // Page 0 differs from its parent page in the top margin, 99 against 5, so it becomes local. Page
  // 2 still matches and goes on following.
  mark_differing_margins_local(loaded);
  EXPECT_TRUE(loaded.page(0)->local_margins);
  EXPECT_FALSE(loaded.page(2)->local_margins);
  // Page 1 has been local since before the copy but now holds the left parent page's margins and
  // columns, so it is released. Page 0 still differs and stays local.
  unmark_matching_local_margins(loaded);
  EXPECT_TRUE(loaded.page(0)->local_margins);
  EXPECT_FALSE(loaded.page(1)->local_margins);

  Document again = d;
  sync_parent_margins(again);
  EXPECT_TRUE(again.spreads.same_object(d.spreads)) << "nothing to follow copies nothing";
}

TEST(ParentsTest, ReadingADocumentKeepsEveryPagesMargins) {
  Document d = page_kit::pages(2);
  ASSERT_TRUE(apply_parent(d, std::vector<std::size_t>{0, 1}, add(d, "A")));
  d.spread_mut(1).pages[0].margins.top = 5.0;  // as an older writer might have left it
  const auto text = write_document(d);
  ASSERT_TRUE(text) << text.error().message();
  // Reading has to mark page 1 as local, since otherwise the next sync would put the parent's 36
  // back over the 5.
  const auto back = read_document_text(*text);
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_EQ(back->page(1)->margins.top, 5.0);
  EXPECT_TRUE(back->page(1)->local_margins);
  EXPECT_FALSE(back->page(0)->local_margins);
}

TEST(ParentsTest, ChainsFollowBasesMostBasicFirst) {
  Document d = page_kit::pages(1);
  const SpreadId a = add(d, "A");
  const SpreadId b = add(d, "B");
  const SpreadId c = add(d, "C");
  base_on(d, 1, a);
  base_on(d, 2, b);
  EXPECT_EQ(parent_chain(d, 2), (std::vector<std::size_t>{0, 1, 2}));
  EXPECT_TRUE(parent_chain(d, 3).empty());
  EXPECT_EQ(parent_index(d, c), 2u);

  // Each pair is a parent index and a page index. For a parent spread the list stops before the
  // spread itself; for a document page it includes the applied parent as the last entry.
  EXPECT_EQ(shown_parent_pages(d, SpreadRef::parent_spread(2), 1), (std::vector<ParentPage>{{0, 1}, {1, 1}}));
  ASSERT_TRUE(apply_parent(d, std::vector<std::size_t>{0}, c));
  EXPECT_EQ(shown_parent_pages(d, SpreadRef::doc_spread(0), 0), (std::vector<ParentPage>{{0, 1}, {1, 1}, {2, 1}}));
  EXPECT_TRUE(shown_parent_pages(d, SpreadRef::doc_spread(0), 5).empty());
  EXPECT_EQ(parent_page_for(d, 0), (ParentPage{2, 1}));
  EXPECT_FALSE(parent_page_for(d, 1));

  EXPECT_TRUE(parent_base_cycles(d, 0, a));
  EXPECT_TRUE(parent_base_cycles(d, 0, c)) << "C reaches A through B";
  // The answer is also true for an id that no parent has, so a true result does not prove a real
  // loop.
  EXPECT_TRUE(parent_base_cycles(d, 0, SpreadId{500}));
  EXPECT_FALSE(parent_base_cycles(d, 2, a));
}

TEST(ParentsTest, LongChainsAreCutNearTheStart) {
  Document d;
  for (int k = 0; k < 70; ++k) {
    add(d, "P");
    if (k > 0) base_on(d, static_cast<std::size_t>(k), (*d.parents)[static_cast<std::size_t>(k) - 1]->id);
  }
  // Parent 69 ends a line of 70, which is cut to indices 6 to 69, 64 entries. The six most basic
  // parents drop out and the starting parent stays last.
  const auto chain = parent_chain(d, 69);
  ASSERT_EQ(chain.size(), k_max_parent_chain);
  EXPECT_EQ(chain.front(), 6u);
  EXPECT_EQ(chain.back(), 69u);
}

TEST(ParentsTest, FixingBasesBreaksCyclesAndMissingBases) {
  Document d;
  const SpreadId a = add(d, "A");
  const SpreadId b = add(d, "B");
  add(d, "C");
  base_on(d, 0, b);
  base_on(d, 1, a);
  base_on(d, 2, SpreadId{404});
  EXPECT_EQ(parent_chain(d, 0), (std::vector<std::size_t>{1, 0})) << "a cycle ends before the repeat";
  // Parents are fixed in order. Clearing A's base already breaks the loop between A and B, so B
  // keeps A as its base.
  const auto warnings = fix_parent_bases(d);
  EXPECT_EQ(warnings, (std::vector<std::string>{
                          "parent A-Parent: Based on Parent makes a cycle; it was set to [None]",
                          "parent C-Parent: Based on Parent names a missing parent; it was set to [None]",
                      }));
  EXPECT_FALSE((*d.parents)[0]->parent->based_on);
  EXPECT_EQ((*d.parents)[1]->parent->based_on, a);
  EXPECT_FALSE((*d.parents)[2]->parent->based_on);
}

TEST(ParentsTest, OrderingPutsTheOpeningSideFirst) {
  Document d;
  PageRules rtl = k_facing;
  rtl.right_to_left_binding = true;
  add(d, "A", rtl);  // [right, left]
  add(d, "B", rtl);
  d.parent_mut(1).pages[0].side = PageSide::single;  // [single, left]
  const PageId right = (*d.parents)[0]->pages[0].id;
  order_parent_pages(d, false);
  EXPECT_EQ((*d.parents)[0]->pages[1].id, right);
  EXPECT_EQ((*d.parents)[0]->pages[1].x, 100.0) << "x travels with the page";
  EXPECT_EQ((*d.parents)[1]->pages[0].side, PageSide::single);
  order_parent_pages(d, true);
  EXPECT_EQ((*d.parents)[0]->pages[0].id, right);
}

TEST(ParentsTest, ParentGuidesMoveOntoThePage) {
  Document d = page_kit::pages(3);
  const SpreadId a = add(d, "A");
  Guide guide;
  guide.orientation = Orientation::vertical;
  guide.position = 150.0;
  d.parent_mut(0).pages[1].guides.push_back(guide);
  ASSERT_TRUE(apply_parent(d, std::vector<std::size_t>{1, 2}, a));
  const ParentGuides on_right = parent_guides(d, *d.page(2));
  ASSERT_EQ(on_right.guides.size(), 1u);
  EXPECT_EQ(on_right.offset, 0.0);
  const Page* first = d.page(0);
  EXPECT_TRUE(parent_guides(d, *first).guides.empty());
  Page shifted = *d.page(2);
  shifted.x = 300.0;
  // The offset is the page's x minus the parent page's x, 300 - 100 = 200. In its own spread the
  // page stands at 100 as well, which gives the 0 above.
  EXPECT_EQ(parent_guides(d, shifted).offset, 200.0);
}

}  // namespace
}  // namespace vt::doc
