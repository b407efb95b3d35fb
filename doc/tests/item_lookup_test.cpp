#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "base/json.h"
#include "doc/document.h"
#include "doc/tests/item_fixtures.h"
#include "doc/tests/json_helpers.h"

namespace vt::doc {
namespace {

using namespace test_items;

const geom::Affine k_outer = geom::Affine::translate({100, 50});
const geom::Affine k_inner = geom::Affine::scale(2.0);

// Doc(0): 1, group 2 { group 3 { 4 }, 5 };  Doc(1): 6;  Parent(0): 6 again (a damaged file), 7.
Document sample() {
  return document_of({spread_of(10, {frame(1), group_of(2, {group_of(3, {frame(4)}, k_inner), frame(5)}, k_outer)}),
                      spread_of(11, {frame(6)})},
                     {spread_of(12, {frame(6), frame(7)})});
}

std::optional<ItemLoc> walk_find(const Document& d, ItemId id) {
  for (const SpreadRef& ref : d.spread_refs()) {
    std::vector<std::size_t> path;
    if (find_in(d.spread(ref)->items, id, path)) return ItemLoc{ref, path};
  }
  return std::nullopt;
}

TEST(ItemLookup, FindsInSearchOrder) {
  const Document d = sample();
  struct Case {
    std::uint64_t id;
    std::optional<ItemLoc> loc;
    std::uint64_t top;
  };
  const Case cases[] = {
      {1, ItemLoc{SpreadRef::doc_spread(0), {0}}, 1},
      {2, ItemLoc{SpreadRef::doc_spread(0), {1}}, 2},
      {4, ItemLoc{SpreadRef::doc_spread(0), {1, 0, 0}}, 2},
      {5, ItemLoc{SpreadRef::doc_spread(0), {1, 1}}, 2},
      {6, ItemLoc{SpreadRef::doc_spread(1), {0}}, 6},  // the document spread wins over the parent
      {7, ItemLoc{SpreadRef::parent_spread(0), {1}}, 7},
      {99, std::nullopt, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(d.find(ItemId{c.id}), c.loc);
    EXPECT_EQ(walk_find(d, ItemId{c.id}), c.loc);
    if (c.loc) {
      ASSERT_NE(d.item(ItemId{c.id}), nullptr);
      EXPECT_EQ(d.item(ItemId{c.id})->id, ItemId{c.id});
      EXPECT_EQ(d.top_level_of(ItemId{c.id}), ItemId{c.top});
    } else {
      EXPECT_EQ(d.item(ItemId{c.id}), nullptr);
      EXPECT_EQ(d.top_level_of(ItemId{c.id}), std::nullopt);
    }
  }
  EXPECT_EQ(d.item_at({SpreadRef::doc_spread(0), {0, 0}}), nullptr);  // through a non-group
  EXPECT_EQ(d.item_at({SpreadRef::doc_spread(0), {2}}), nullptr);
  EXPECT_EQ(d.item_at({SpreadRef::parent_spread(1), {0}}), nullptr);
}

// An edit that gives an item an id held further on makes it the first holder, cached index or not.
TEST(ItemLookup, AnIdGivenByAnEditIsFoundAtItsFirstHolder) {
  const struct {
    const char* what;
    std::uint64_t renamed;  // given parent item 7's id
  } cases[] = {{"a document-spread item", 6}, {"a group member", 4}, {"an item of the first spread", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Document d = sample();
    ASSERT_TRUE(d.find(ItemId{7}));  // the index is built and current
    d.item_mut(ItemId{c.renamed})->id = ItemId{7};
    EXPECT_EQ(d.find(ItemId{7}), walk_find(d, ItemId{7}));
    EXPECT_FALSE(d.find(ItemId{7})->spread.is_parent());
    EXPECT_EQ(d.find(ItemId{c.renamed}), walk_find(d, ItemId{c.renamed}));
  }
  // Renamed behind an item that comes first, the earlier holder still wins.
  Document d = sample();
  ASSERT_TRUE(d.find(ItemId{1}));
  d.item_mut(ItemId{6})->id = ItemId{1};
  EXPECT_EQ(d.find(ItemId{1}), walk_find(d, ItemId{1}));
  EXPECT_EQ(d.find(ItemId{1})->path, (std::vector<std::size_t>{0}));
}

TEST(ItemLookup, TransformsAndListings) {
  const Document d = sample();
  EXPECT_EQ(d.parent_xf(*d.find(ItemId{1})), geom::Affine{});
  EXPECT_EQ(d.parent_xf(*d.find(ItemId{5})), k_outer);
  EXPECT_EQ(d.parent_xf(*d.find(ItemId{4})), k_outer * k_inner);
  EXPECT_EQ(d.parent_xf({SpreadRef::doc_spread(5), {0, 0}}), geom::Affine{});

  const std::vector<ItemId> all = d.all_items();
  EXPECT_EQ(all, (std::vector<ItemId>{ItemId{1}, ItemId{2}, ItemId{3}, ItemId{4}, ItemId{5}, ItemId{6}}));
  std::vector<ItemId> placed;
  for (const Item* it : d.placed_items()) placed.push_back(it->id);
  EXPECT_EQ(placed, (std::vector<ItemId>{ItemId{1}, ItemId{2}, ItemId{3}, ItemId{4}, ItemId{5}, ItemId{6}, ItemId{6},
                                         ItemId{7}}));

  EXPECT_EQ(d.non_finite_item(), std::nullopt);
  Document bad = d;
  bad.parent_mut(0).items[1].make_mut().xf.e = std::nan("");
  EXPECT_EQ(bad.non_finite_item(), ItemId{7});
}

TEST(ItemLookup, TextTransformsTurnOnlyVerticalStories) {
  Item tf = frame(1, {0, 0, 100, 50});
  tf.xf = geom::Affine::translate({5, 5});
  tf.content.kind = TextFrame{};
  tf.text_frame_mut()->story = StoryId{2};
  Document d = document_of({spread_of(10, {tf})});
  d.stories.make_mut().insert_or_assign(StoryId{2}, Story::empty(StoryId{2}));
  EXPECT_EQ(d.text_local(tf), geom::Affine{});
  EXPECT_EQ(d.text_xf(tf), tf.xf);
  d.story_mut(StoryId{2})->vertical = true;
  const geom::Affine turn = vertical_text_xf(tf.text_area());
  EXPECT_EQ(d.text_local(tf), turn);
  EXPECT_EQ(d.text_xf(tf), tf.xf * turn);
  tf.text_frame_mut()->options.path = PathType{};
  EXPECT_EQ(d.text_local(tf), geom::Affine{});
}

TEST(ItemLookup, ChangeCopiesOnlyThePathAndLeavesTheEarlierVersion) {
  const Document before = sample();
  Document after = before;
  auto member = after.item_mut(ItemId{4});
  ASSERT_TRUE(member);
  member->name = "changed";

  EXPECT_EQ(before.item(ItemId{4})->name, "");
  EXPECT_EQ(after.item(ItemId{4})->name, "changed");
  const Spread& b0 = *(*before.spreads)[0];
  const Spread& a0 = *(*after.spreads)[0];
  EXPECT_FALSE(b0.items[1].same_object(a0.items[1]));                                      // the outer group
  EXPECT_TRUE(b0.items[0].same_object(a0.items[0]));                                       // its sibling
  EXPECT_TRUE(b0.items[1]->children()[1].same_object(a0.items[1]->children()[1]));         // a sibling member
  EXPECT_TRUE((*before.spreads)[1].same_object((*after.spreads)[1]));                      // another spread
  EXPECT_TRUE((*before.parents)[0].same_object((*after.parents)[0]));
  EXPECT_FALSE(after.item_mut(ItemId{99}));
}

TEST(ItemLookup, TargetedUpdatesChangeOnlyWhatMatches) {
  const Document before = sample();
  Document after = before;
  const auto rename = [](Item& it) { it.name = "hit"; };
  EXPECT_EQ(after.update_items({ItemId{4}, ItemId{7}, ItemId{6}}, rename), 4u);  // both items with id 6 count
  EXPECT_EQ(after.item(ItemId{4})->name, "hit");
  EXPECT_EQ(after.item(ItemId{5})->name, "");
  EXPECT_EQ((*after.parents)[0]->items[0]->name, "hit");
  EXPECT_EQ(before.item(ItemId{4})->name, "");
  EXPECT_TRUE((*before.spreads)[0]->items[0].same_object((*after.spreads)[0]->items[0]));

  Document by_test = before;
  EXPECT_EQ(by_test.update_items_where([](const Item& it) { return it.id.value % 2 == 1; }, rename), 4u);  // 1, 3, 5, 7
  EXPECT_EQ(by_test.item(ItemId{3})->name, "hit");
  EXPECT_EQ(by_test.item(ItemId{2})->name, "");
  EXPECT_TRUE((*before.spreads)[1].same_object((*by_test.spreads)[1]));
}

// An id some item holds, so that an edit by id is seldom a no-op; 1 when there is none.
ItemId held_id(const Document& d) {
  std::vector<ItemId> ids;
  for (const SpreadRef& ref : d.spread_refs())
    for (const auto& top : d.spread(ref)->items) top->walk([&](const Item& it) { ids.push_back(it.id); });
  return ids.empty() ? ItemId{1} : ids[*rc::gen::inRange<std::size_t>(0, ids.size())];
}

// The index must answer as the walk does after any sequence of edits, in the edited copy and in the
// copies taken along the way.
RC_GTEST_PROP(ItemLookup, IndexAgreesWithTheWalkAcrossEdits, ()) {
  Document d = sample();
  std::vector<std::pair<Document, std::vector<std::optional<ItemLoc>>>> versions;
  std::uint64_t next = 100;
  const auto steps = *rc::gen::inRange(1, 30);
  for (int step = 0; step < steps; ++step) {
    (void)d.find(ItemId{*rc::gen::inRange<std::uint64_t>(1, next)});
    // Every kind of edit from the first run on, whatever size rapidcheck has reached.
    const int op = *rc::gen::resize(100, rc::gen::inRange(0, 11));
    const std::size_t si = *rc::gen::inRange<std::size_t>(0, d.spreads->size());
    if (op == 5) {  // insert through the document, into either kind of spread
      const auto refs = d.spread_refs();
      const SpreadRef ref = refs[*rc::gen::inRange<std::size_t>(0, refs.size())];
      const std::size_t at = *rc::gen::inRange<std::size_t>(0, d.spread(ref)->items.size() + 2);
      Item it = *rc::gen::arbitrary<bool>() ? frame(next) : group_of(next + 1, {frame(next), frame(next + 2)});
      next += 3;
      RC_ASSERT(d.insert_item(ref, std::move(it), at).has_value());
    } else if (op == 6) {  // remove through the document, members included
      (void)d.remove_item(ItemId{*rc::gen::inRange<std::uint64_t>(1, next)});
    } else if (op == 7) {  // renumber an item handed out for change
      if (auto it = d.item_mut(ItemId{*rc::gen::inRange<std::uint64_t>(1, next)})) it->id = ItemId{next++};
    } else if (op == 8) {  // renumber in place, to a fresh id or to one another item holds
      const std::uint64_t to = *rc::gen::arbitrary<bool>() ? next : *rc::gen::inRange<std::uint64_t>(1, next);
      (void)d.update_item(held_id(d), [&](Item& it) { it.id = ItemId{to}; });
      next = std::max(next, to + 1);
    } else if (op == 9) {  // change a group's members in place: rotated, one dropped, one added, renumbered
      const int how = *rc::gen::inRange(0, 4);
      (void)d.update_item(held_id(d), [&](Item& it) {
        ItemList* members = it.children_mut();
        if (how == 2) {
          it.content.kind = Content::Group{{base::Shared<Item>(frame(next++))}};
        } else if (members == nullptr || members->empty()) {
          it.name = "unchanged ids";
        } else if (how == 0) {
          std::rotate(members->begin_mut(), members->begin_mut() + 1, members->end_mut());
        } else if (how == 1) {
          members->erase(members->begin());
        } else {
          members->front().make_mut().id = ItemId{next++};
        }
      });
    } else if (op == 10) {  // change an item in place without touching any id
      (void)d.update_item(held_id(d), [](Item& it) { it.locked = !it.locked; });
    } else if (op == 0) {  // insert a frame or a small group anywhere
      auto& items = d.spread_mut(si).items;
      const std::size_t at = *rc::gen::inRange<std::size_t>(0, items.size() + 1);
      Item it = *rc::gen::arbitrary<bool>() ? frame(next) : group_of(next + 1, {frame(next)});
      next += 2;
      items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), base::Shared<Item>(std::move(it)));
    } else if (op == 1 && !(*d.spreads)[si]->items.empty()) {  // remove a top-level item
      auto& items = d.spread_mut(si).items;
      items.erase(items.begin() + static_cast<std::ptrdiff_t>(*rc::gen::inRange<std::size_t>(0, items.size())));
    } else if (op == 2) {  // move a group's members around through item_mut
      const ItemId id{*rc::gen::inRange<std::uint64_t>(1, next)};
      if (auto it = d.item_mut(id); it && it->children_mut() && !it->children_mut()->empty())
        {
        ItemList& members = *it->children_mut();
        std::rotate(members.begin_mut(), members.begin_mut() + 1, members.end_mut());
      }
    } else if (op == 3) {  // keep a copy and go on editing the other one
      std::vector<std::optional<ItemLoc>> locs;
      for (std::uint64_t i = 1; i < next; ++i) locs.push_back(walk_find(d, ItemId{i}));
      versions.emplace_back(d, std::move(locs));
    } else {  // replace a spread list wholesale
      SpreadList list = *d.spreads;
      std::reverse(list.begin(), list.end());
      d.spreads = base::Shared<SpreadList>(std::move(list));
    }
    // Each id on its own copy first: a lookup that finds the index wrong and rebuilds it must not
    // mend it for the lookups after it.
    for (std::uint64_t i = 1; i < next; ++i) {
      const Document probe = d;
      RC_ASSERT(probe.find(ItemId{i}) == walk_find(d, ItemId{i}));
    }
    Document fresh = d;
    fresh.forget_item_index();
    for (std::uint64_t i = 1; i < next; ++i) {
      RC_ASSERT(d.find(ItemId{i}) == walk_find(d, ItemId{i}));
      RC_ASSERT(fresh.find(ItemId{i}) == d.find(ItemId{i}));
    }
  }
  for (const auto& [copy, locs] : versions)
    for (std::uint64_t i = 1; i <= locs.size(); ++i) RC_ASSERT(copy.find(ItemId{i}) == locs[i - 1]);
}

TEST(SpreadRefJson, StoredFormAndRefusals) {
  EXPECT_EQ(test_json::compact(SpreadRef::doc_spread(2)), R"({"kind":"doc","index":2})");
  EXPECT_EQ(debug_text(SpreadRef::doc_spread(3)), "Doc(3)");
  EXPECT_EQ(debug_text(SpreadRef::parent_spread(0)), "Parent(0)");
  for (std::string_view text : {R"({"index":1,"kind":"parent","x":0})", R"(["parent",1])"}) {
    auto r = test_json::read<SpreadRef>(text);
    ASSERT_TRUE(r) << r.error().message;
    EXPECT_EQ(*r, SpreadRef::parent_spread(1));
  }
  struct Bad {
    std::string_view text;
    std::string_view message;
  };
  const Bad bad[] = {
      {R"({"index":1})", "missing field `kind`"},
      {R"({"kind":"doc"})", "missing field `index`"},
      {R"({"kind":"page","index":1})", "unknown variant `page`, expected `doc` or `parent`"},
      {R"({"kind":"doc","index":-1})", "invalid value: integer `-1`, expected u64"},
  };
  for (const Bad& b : bad) {
    auto r = test_json::read<SpreadRef>(b.text);
    ASSERT_FALSE(r) << b.text;
    EXPECT_EQ(r.error().message, b.message);
  }
}

}  // namespace
}  // namespace vt::doc
