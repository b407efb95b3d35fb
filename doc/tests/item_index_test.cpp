#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "doc/anchored.h"
#include "doc/document.h"
#include "doc/item_batch.h"
#include "doc/item_index_internal.h"
#include "doc/item_settle.h"
#include "doc/tests/item_fixtures.h"

namespace vt::doc {
namespace {

using namespace test_items;

std::optional<ItemLoc> walk_find(const Document& d, ItemId id) {
  for (const SpreadRef& ref : d.spread_refs()) {
    std::vector<std::size_t> path;
    if (find_in(d.spread(ref)->items, id, path)) return ItemLoc{ref, path};
  }
  return std::nullopt;
}

// `n` frames with ids 1..n on one spread, then an empty one; ids from 1,000,000 on are free.
Document frames(std::size_t n) {
  std::vector<Item> items;
  items.reserve(n);
  for (std::size_t i = 1; i <= n; ++i) items.push_back(frame(i));
  return document_of({spread_of(1, std::move(items)), spread_of(2, {})}, {}, 1'000'000);
}

struct Appended {
  std::size_t builds;
  std::size_t entries_written;
  std::size_t runs;
};

// What the grid command does per cell: a copy kept for undo, an append, a lookup of the new id and
// a change of the new item in place that keeps its ids, then a lookup of an old item.
Appended append_frames(std::size_t n, std::size_t appends) {
  Document d = frames(n);
  EXPECT_EQ(d.find(ItemId{n}), (ItemLoc{SpreadRef::doc_spread(0), {n - 1}}));
  const auto before = ItemIndexWriter::work();
  std::vector<Document> undo;
  for (std::size_t k = 0; k < appends; ++k) {
    undo.push_back(d);
    const ItemId id{2'000'000 + k};
    EXPECT_TRUE(d.insert_item(SpreadRef::doc_spread(0), frame(id.value)).has_value());
    EXPECT_TRUE(d.update_item(id, [](Item& it) { it.name = "cell"; }));
    EXPECT_EQ(d.find(id), (ItemLoc{SpreadRef::doc_spread(0), {n + k}}));
    EXPECT_EQ(d.find(ItemId{k % n + 1}), (ItemLoc{SpreadRef::doc_spread(0), {k % n}}));
  }
  // The copies still answer as they did.
  EXPECT_EQ(undo.front().find(ItemId{2'000'000}), std::nullopt);
  EXPECT_EQ(undo.back().find(ItemId{2'000'000 + appends - 2}), (ItemLoc{SpreadRef::doc_spread(0), {n + appends - 2}}));
  const auto after = ItemIndexWriter::work();
  return {after.builds - before.builds, after.entries_written - before.entries_written, ItemIndexWriter::runs(d)};
}

// Appends never rebuild the index, and what they copy depends on how many were made, not on the
// document's size: 1,024 single entries merged as a binary counter write each entry once and then
// once per doubling, 11 times in all, into one run beside the document's. Merging earlier or later
// changes both figures, and merging with the document's run makes the smaller document cost more.
TEST(ItemIndex, AppendsCostTheSameWorkWhateverTheDocumentSize) {
  for (const std::size_t n : {2'000u, 20'000u}) {
    SCOPED_TRACE(n);
    const Appended a = append_frames(n, 1'024);
    EXPECT_EQ(a.builds, 0u);
    EXPECT_EQ(a.entries_written, 11u * 1'024u);
    EXPECT_EQ(a.runs, 2u);
  }
  // One more append leaves the run of 1,024 alone.
  const Appended odd = append_frames(2'000, 1'025);
  EXPECT_EQ(odd.entries_written, 11u * 1'024u + 1u);
  EXPECT_EQ(odd.runs, 3u);
}

// An insertion is taken into the index only when it moves no place the index holds; any other
// edit waits on top of it, and an append after one waits too.
TEST(ItemIndex, OnlyInsertionsPastEveryHeldPlaceAreTakenIn) {
  const struct {
    const char* what;
    SpreadRef spread;
    std::optional<std::size_t> position;
    bool removed_first;
    bool taken_in;
  } cases[] = {
      {"an append", SpreadRef::doc_spread(0), std::nullopt, false, true},
      {"at the end's place", SpreadRef::doc_spread(0), 10, false, true},
      {"before the last item", SpreadRef::doc_spread(0), 9, false, false},
      {"at the front", SpreadRef::doc_spread(0), 0, false, false},
      {"into an empty spread", SpreadRef::doc_spread(1), 0, false, true},
      {"an append after a removal", SpreadRef::doc_spread(0), std::nullopt, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Document d = frames(10);
    ASSERT_TRUE(d.find(ItemId{1}));
    if (c.removed_first) {
      ASSERT_TRUE(d.remove_item(ItemId{10}).has_value());
    }
    ASSERT_TRUE(d.insert_item(c.spread, group_of(500, {frame(501), frame(502)}), c.position).has_value());
    EXPECT_EQ(ItemIndexWriter::runs(d), c.taken_in ? 2u : 1u);
    for (const std::uint64_t id : {1u, 9u, 10u, 500u, 502u}) {
      EXPECT_EQ(d.find(ItemId{id}), walk_find(d, ItemId{id})) << id;
    }
  }
}

// Mostly appends, as commands that make items do, mixed with every other kind of edit, repeated
// ids, copies and lookups: the index answers as the walk does throughout.
RC_GTEST_PROP(ItemIndex, AgreesWithTheWalkAcrossAppendsAndEdits, ()) {
  Document d = document_of({spread_of(1, {frame(1), group_of(2, {frame(3)})}), spread_of(4, {})},
                           {spread_of(5, {frame(6)})});
  std::uint64_t next = 10;
  std::vector<std::pair<Document, std::vector<std::optional<ItemLoc>>>> versions;
  const auto some_id = [&] { return ItemId{*rc::gen::inRange<std::uint64_t>(1, next)}; };
  (void)d.find(ItemId{1});
  const int steps = *rc::gen::inRange(1, 300);
  for (int step = 0; step < steps; ++step) {
    const auto refs = d.spread_refs();
    const SpreadRef ref = refs[*rc::gen::inRange<std::size_t>(0, refs.size())];
    const int op = *rc::gen::resize(100, rc::gen::inRange(0, 18));
    if (op < 8) {  // an append, of a frame or a group
      Item it = op % 2 == 0 ? frame(next) : group_of(next + 1, {frame(next), frame(next + 2)});
      next += 3;
      RC_ASSERT(d.insert_item(ref, std::move(it)).has_value());
    } else if (op == 8) {  // an insertion anywhere
      const std::size_t at = *rc::gen::inRange<std::size_t>(0, d.spread(ref)->items.size() + 1);
      RC_ASSERT(d.insert_item(ref, frame(next++), at).has_value());
    } else if (op == 9) {
      (void)d.remove_item(some_id());
    } else if (op == 10) {  // given another item's id, or a fresh one
      const std::uint64_t to = *rc::gen::arbitrary<bool>() ? next++ : some_id().value;
      (void)d.update_item(some_id(), [&](Item& it) { it.id = ItemId{to}; });
    } else if (op == 11) {
      if (auto it = d.item_mut(some_id())) it->id = ItemId{next++};
    } else if (op == 12) {  // behind the index, through a spread handed out whole
      if (Spread* s = d.spread_mut(ref)) s->items.emplace_back(frame(next++));
    } else if (op == 13) {
      std::vector<std::optional<ItemLoc>> locs;
      for (std::uint64_t i = 1; i < next; ++i) locs.push_back(walk_find(d, ItemId{i}));
      versions.emplace_back(d, std::move(locs));
    } else if (op == 14) {  // an undo: an earlier copy goes on being edited
      if (!versions.empty()) d = versions.back().first;
    } else if (op == 15) {  // many ids at once, rising as a selection mostly is or in any order
      std::vector<ItemId> ids = *rc::gen::container<std::vector<ItemId>>(rc::gen::map(
          rc::gen::inRange<std::uint64_t>(0, next + 2), [](std::uint64_t v) { return ItemId{v}; }));
      if (*rc::gen::arbitrary<bool>())
        std::sort(ids.begin(), ids.end(), [](ItemId a, ItemId b) { return a.value < b.value; });
      std::size_t seen = 0;
      find_placed_each(d, ids, [&](std::size_t k, const std::optional<PlacedItem>& placed) {
        RC_ASSERT(k == seen++);
        const std::optional<ItemLoc> walked = walk_find(d, ids[k]);
        RC_ASSERT(placed.has_value() == walked.has_value());
        if (!walked) return;
        RC_ASSERT(placed->item == d.item_at(*walked));
        RC_ASSERT(placed->spread == walked->spread);
        RC_ASSERT(placed->top == walked->top());
        RC_ASSERT(placed->depth == walked->path.size());
      });
      RC_ASSERT(seen == ids.size());
    } else if (op == 16) {
      // The spreads from a place on reordered, as a page move does, perhaps with a spread put in
      // (new, or one copied) or taken out, and the index perhaps settled.
      const std::size_t n = d.spreads->size();
      const std::size_t first = *rc::gen::inRange<std::size_t>(0, n + 1);
      const SpreadList* old_list = &*d.spreads;
      const std::vector<std::uint64_t> names = ItemIndexWriter::list_names(d, first);
      SpreadList& list = d.spreads.make_mut();
      SpreadList tail(list.begin() + static_cast<std::ptrdiff_t>(first), list.end());
      list.resize(first);
      const int change = *rc::gen::inRange(0, 4);
      if (change == 1) {
        const std::uint64_t spread_id = next++;
        tail.emplace_back(spread_of(spread_id, {frame(next++)}));
      }
      if (change == 2 && !tail.empty()) tail.push_back(tail[*rc::gen::inRange<std::size_t>(0, tail.size())]);
      if (change == 3 && !tail.empty()) tail.erase(tail.begin() + *rc::gen::inRange<std::ptrdiff_t>(0, std::ptrdiff_t(tail.size())));
      for (std::size_t k = tail.size(); k > 1; --k) std::swap(tail[k - 1], tail[*rc::gen::inRange<std::size_t>(0, k)]);
      list.insert(list.end(), tail.begin(), tail.end());
      ItemIndexWriter::spreads_replaced(d, old_list, n, first, names);
      if (*rc::gen::arbitrary<bool>()) settle_item_index(d);
    } else {
      const ItemId id = some_id();
      RC_ASSERT(Document(d).find(id) == walk_find(d, id));
    }
    const ItemId id = some_id();
    const std::optional<ItemLoc> walked = walk_find(d, id);
    // The item first, so that it also answers from a state edits have touched.
    RC_ASSERT(d.item(id) == (walked ? d.item_at(*walked) : nullptr));
    RC_ASSERT(d.find(id) == walked);
  }
  for (std::uint64_t i = 1; i < next; ++i) RC_ASSERT(d.find(ItemId{i}) == walk_find(d, ItemId{i}));
  for (const auto& [copy, locs] : versions)
    for (std::uint64_t i = 1; i <= locs.size(); ++i) RC_ASSERT(copy.find(ItemId{i}) == locs[i - 1]);
}

// Ids looked up together in rising order read the index from where the one before was found: the
// entries compared per id stay a few whatever the document's size, where a search of the whole
// index for each compares about twice its log2 (over 20 at these sizes). The first of a rising
// batch in the middle of the document searches forward from the start, about 2 log2 of its place.
TEST(FindPlacedEach, RisingIdsCompareAFewEntriesEachWhateverTheDocumentSize) {
  std::vector<std::size_t> probes;
  for (const std::size_t n : {2'000u, 20'000u}) {
    SCOPED_TRACE(n);
    const Document d = frames(n);
    ASSERT_TRUE(d.find(ItemId{1}));
    std::vector<ItemId> ids;
    for (std::size_t i = 0; i < 1'000; ++i) ids.push_back(ItemId{n / 2 + i});
    const auto before = ItemIndexWriter::work();
    std::size_t found = 0;
    find_placed_each(d, ids, [&](std::size_t k, const std::optional<PlacedItem>& placed) {
      ASSERT_TRUE(placed);
      EXPECT_EQ(placed->top, n / 2 + k - 1);
      ++found;
    });
    EXPECT_EQ(found, ids.size());
    probes.push_back(ItemIndexWriter::work().probes - before.probes);
    EXPECT_LE(probes.back(), 5 * ids.size());
  }
  EXPECT_LE(probes[1] - probes[0], 2 * 16u) << "only the first search grows with the document";
}

// A group `levels` deep around a frame: ids from `next` on, the outermost first.
Item nested(std::uint64_t& next, int levels) {
  if (levels == 0) return frame(next++);
  const std::uint64_t id = next++;
  std::vector<Item> members;
  members.push_back(nested(next, levels - 1));
  members.push_back(frame(next++));
  return group_of(id, std::move(members));
}

// Items handed out for change one after another far past the 64 that used to mark their spreads,
// held out many at once, renumbered and given other members while out, in nested groups, moved
// between spreads, with copies, undo and rebuilds while items are out: every lookup answers as
// the walk does, and the walk is done afresh for each.
RC_GTEST_PROP(ItemIndex, AgreesWithTheWalkWhileItemsAreOutForChange, ()) {
  std::uint64_t next = 10;
  Document d = document_of({spread_of(1, {frame(2), nested(next, 3)}), spread_of(3, {nested(next, 1)})},
                           {spread_of(4, {frame(5)})});
  std::vector<Document> undo;
  // What left the document while items in it were out, kept so that writing through them is safe.
  std::vector<base::Shared<Item>> gone;
  std::vector<ItemEdit> out;
  const auto some_id = [&] { return ItemId{*rc::gen::inRange<std::uint64_t>(1, next)}; };
  const auto some_out = [&]() -> ItemEdit& { return out[*rc::gen::inRange<std::size_t>(0, out.size())]; };
  std::string log;
  const auto agrees = [&](ItemId id) {
    const std::optional<ItemLoc> walked = walk_find(d, id);
    const bool same_item = d.item(id) == (walked ? d.item_at(*walked) : nullptr);
    if (!same_item || d.find(id) != walked) RC_FAIL(log + " id " + std::to_string(id.value) + (same_item ? " find" : " item"));
  };
  (void)d.find(ItemId{1});
  const int steps = *rc::gen::inRange(1, 120);
  for (int step = 0; step < steps; ++step) {
    const auto refs = d.spread_refs();
    const SpreadRef ref = refs[*rc::gen::inRange<std::size_t>(0, refs.size())];
    const int op = *rc::gen::resize(100, rc::gen::inRange(0, 15));
    log += " " + std::to_string(op) + "(" + std::to_string(out.size()) + ")";
    if (op == 0) {  // a command's loop: each item taken for change, then the next looked up
      const int n = *rc::gen::inRange(1, 150);
      for (int k = 0; k < n; ++k) {
        if (auto e = d.item_mut(some_id())) e->name = "moved";
        agrees(some_id());
      }
    } else if (op == 1) {  // many held out at once, some past the 64 tested one by one
      const int n = *rc::gen::inRange(1, 80);
      for (int k = 0; k < n; ++k)
        if (auto e = d.item_mut(some_id())) out.push_back(std::move(e));
    } else if (op == 2 && !out.empty()) {  // renumbered while out, to a fresh id or a held one
      some_out()->id = *rc::gen::arbitrary<bool>() ? ItemId{next++} : some_id();
    } else if (op == 3 && !out.empty()) {  // members changed while out
      ItemEdit& e = some_out();
      ItemList* members = e->children_mut();
      const int how = *rc::gen::inRange(0, 3);
      if (members != nullptr && how != 1) gone.insert(gone.end(), members->begin(), members->end());
      if (members == nullptr || members->empty() || how == 0) {
        e->content.kind = Content::Group{{base::Shared<Item>(nested(next, 2))}};
      } else if (how == 1) {
        std::rotate(members->begin_mut(), members->begin_mut() + 1, members->end_mut());
      } else {
        members->erase(members->begin());
      }
    } else if (op == 4 && !out.empty()) {  // given back, one or all
      if (*rc::gen::arbitrary<bool>()) out.clear();
      else out.erase(out.begin() + static_cast<std::ptrdiff_t>(&some_out() - out.data()));
    } else if (op == 5) {  // a nested group put anywhere
      const std::size_t at = *rc::gen::inRange<std::size_t>(0, d.spread(ref)->items.size() + 1);
      RC_ASSERT(d.insert_item(ref, nested(next, *rc::gen::inRange(0, 4)), at).has_value());
    } else if (op == 6) {  // moved to another spread, perhaps out of a group
      if (auto removed = d.remove_item(some_id()); removed.has_value()) {
        const std::size_t at = *rc::gen::inRange<std::size_t>(0, d.spread(ref)->items.size() + 1);
        (void)d.insert_item(ref, Item(**removed), at);  // refused when another item holds its id
        gone.push_back(std::move(*removed));
      }
    } else if (op == 7) {  // a copy kept; the items out change both, as they share them
      undo.push_back(d);
    } else if (op == 8 && !undo.empty()) {  // an undo, once every item is back
      out.clear();
      d = undo.back();
      undo.pop_back();
    } else if (op == 9) {  // rebuilt while items are out
      d.forget_item_index();
    } else if (op == 10) {  // renumbered in place, to an id another item holds
      (void)d.update_item(some_id(), [&](Item& it) { it.id = some_id(); });
    } else if (op == 11) {  // settled, as an installed edit leaves it: lookups then build nothing
      settle_item_index(d);
      if (out.empty()) {
        const auto before = ItemIndexWriter::work();
        agrees(some_id());
        agrees(some_id());
        RC_ASSERT(ItemIndexWriter::work().builds == before.builds);
      }
    } else if (op == 12 && out.empty()) {  // a spread's items restacked or thinned as a whole
      ItemList& items = d.spread_mut(ref)->items;
      if (!items.empty()) {
        if (*rc::gen::arbitrary<bool>()) std::rotate(items.begin_mut(), items.begin_mut() + 1, items.end_mut());
        else gone.push_back(*items.begin()), items.erase(items.begin());
      }
    } else if (op == 13) {  // a spread handed out whole, its items left alone (a guide added)
      Spread* s = d.spread_mut(ref);
      if (*rc::gen::arbitrary<bool>()) s->allow_shuffle = !s->allow_shuffle;
    } else if (op == 14) {  // items lifted out of one list and dropped elsewhere, alone or grouped
      std::vector<std::size_t> parent;
      const ItemList* list = &d.spread(ref)->items;
      while (!list->empty() && *rc::gen::inRange(0, 3) == 0) {
        const std::size_t i = *rc::gen::inRange<std::size_t>(0, list->size());
        if ((*list)[i]->content.group() == nullptr) break;
        parent.push_back(i);
        list = &(*list)[i]->children();
      }
      if (!list->empty()) {
        std::vector<std::size_t> places;
        for (std::size_t i = 0; i < list->size(); ++i)
          if (*rc::gen::inRange(0, 4) == 0) places.push_back(i);
        if (places.empty()) places.push_back(list->size() - 1);
        std::vector<base::Shared<Item>> lifted = d.lift_items(ref, parent, places);
        RC_ASSERT(lifted.size() == places.size());
        const SpreadRef to = refs[*rc::gen::inRange<std::size_t>(0, refs.size())];
        const std::size_t at[] = {*rc::gen::inRange<std::size_t>(0, d.spread(to)->items.size() + 1)};
        if (*rc::gen::arbitrary<bool>()) {
          Item g = group_of(next++, {});
          g.content.kind = Content::Group{std::move(lifted)};
          RC_ASSERT(d.drop_item(to, at, base::Shared<Item>(std::move(g))).has_value());
        } else {
          // Refused when another item holds the id meanwhile.
          for (auto& item : lifted)
            if (!d.drop_item(to, at, item).has_value()) gone.push_back(std::move(item));
        }
      }
    }
    agrees(some_id());
    if (!undo.empty()) {
      const ItemId id = some_id();
      RC_ASSERT(undo.back().find(id) == walk_find(undo.back(), id));
    }
  }
  for (std::uint64_t i = 1; i < next; ++i) agrees(ItemId{i});
  out.clear();
  for (std::uint64_t i = 1; i < next; ++i) agrees(ItemId{i});
}

// An item taken for change and given back with its id and members as they were leaves nothing
// for later lookups to search, however many there were; one whose id changed is taken in.
TEST(ItemIndex, ItemsGivenBackUnchangedLeaveNothingToSearch) {
  Document d = frames(1'000);
  ASSERT_TRUE(d.find(ItemId{1}));
  const auto before = ItemIndexWriter::work();
  for (std::uint64_t i = 1; i <= 1'000; ++i) {
    d.item_mut(ItemId{i})->name = "changed";
    ASSERT_EQ(d.find(ItemId{i % 1'000 + 1}), (ItemLoc{SpreadRef::doc_spread(0), {i % 1'000}}));
  }
  d.item_mut(ItemId{500})->id = ItemId{5'000'000};
  EXPECT_EQ(d.find(ItemId{5'000'000}), (ItemLoc{SpreadRef::doc_spread(0), {499}}));
  EXPECT_EQ(d.find(ItemId{500}), std::nullopt);
  const auto after = ItemIndexWriter::work();
  EXPECT_EQ(after.searches - before.searches, 0u);
  EXPECT_EQ(after.builds - before.builds, 0u);
}

// While items are out for change, a lookup of an item ahead of all of them checks only them; past
// 64 at once their spreads count as changed whole and the same lookup searches.
TEST(ItemIndex, PastSixtyFourItemsOutAtOnceTheirSpreadIsSearched) {
  for (const std::size_t held : {64u, 65u}) {
    SCOPED_TRACE(held);
    Document d = frames(100);
    ASSERT_TRUE(d.find(ItemId{1}));
    std::vector<ItemEdit> out;
    for (std::uint64_t i = 0; i < held; ++i) out.push_back(d.item_mut(ItemId{11 + i}));
    const auto before = ItemIndexWriter::work();
    EXPECT_EQ(d.find(ItemId{1}), (ItemLoc{SpreadRef::doc_spread(0), {0}}));
    EXPECT_EQ(ItemIndexWriter::work().searches - before.searches, held > 64 ? 1u : 0u);
    // Renumbered while out, found in either case.
    out.back()->id = ItemId{1};
    out.front()->id = ItemId{7'000'000};
    EXPECT_EQ(d.find(ItemId{7'000'000}), (ItemLoc{SpreadRef::doc_spread(0), {10}}));
    EXPECT_EQ(d.find(ItemId{11}), std::nullopt);
    out.clear();
    EXPECT_EQ(d.find(ItemId{1}), (ItemLoc{SpreadRef::doc_spread(0), {0}}));
    EXPECT_EQ(d.find(ItemId{7'000'000}), (ItemLoc{SpreadRef::doc_spread(0), {10}}));
  }
}

// A group moved to another spread takes its members with it, one of them out for change: the
// index follows it there.
TEST(ItemIndex, AnItemOutIsFollowedWhenItComesBackIn) {
  Document d = document_of({spread_of(1, {frame(1), group_of(2, {frame(3)})}), spread_of(4, {})});
  ASSERT_TRUE(d.find(ItemId{1}));
  ItemEdit e = d.item_mut(ItemId{3});
  auto removed = d.remove_item(ItemId{2});
  ASSERT_TRUE(removed.has_value());
  ASSERT_TRUE(d.insert_item(SpreadRef::doc_spread(1), Item(**removed)).has_value());
  e->id = ItemId{9'000'000};
  EXPECT_EQ(d.find(ItemId{9'000'000}), (ItemLoc{SpreadRef::doc_spread(1), {0, 0}}));
  EXPECT_EQ(d.find(ItemId{3}), std::nullopt);
}

// Items changed in place on as many spreads as the index carries edits for are replayed; one more,
// and the spreads the edits reached are indexed again on their own, never the whole document, unless
// one of them is out for change whole, which may change yet. Lookups answer as the walk does.
TEST(ItemIndex, EditsPastTheLimitIndexTheirSpreadsAgain) {
  struct Case {
    const char* name;
    std::size_t edits;
    bool spread_out;
    std::size_t renewals;
    std::size_t builds;
  };
  const Case cases[] = {
      {"as many edits as carried", 256, false, 0, 0},
      {"one more", 257, false, 1, 0},
      {"one more, a spread of them out whole", 257, true, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Spread> spreads;
    for (std::uint64_t k = 0; k < 300; ++k) spreads.push_back(spread_of(k + 1, {frame(1000 + 2 * k), frame(1001 + 2 * k)}));
    Document d = document_of(std::move(spreads), {}, 1'000'000);
    ASSERT_TRUE(d.find(ItemId{1000}));
    if (c.spread_out) (void)d.spread_mut(0);
    const auto before = ItemIndexWriter::work();
    for (std::uint64_t k = 0; k < c.edits; ++k)
      ASSERT_TRUE(d.update_item(ItemId{1000 + 2 * k}, [&](Item& it) {
        it = group_of(1000 + 2 * k, {frame(2'000'000 + k)});
      }));
    for (std::uint64_t k = 0; k < 300; ++k)
      for (const ItemId id : {ItemId{1000 + 2 * k}, ItemId{1001 + 2 * k}, ItemId{2'000'000 + k}})
        ASSERT_EQ(d.find(id), walk_find(d, id)) << id.value;
    const auto after = ItemIndexWriter::work();
    EXPECT_EQ(after.renewals - before.renewals, c.renewals);
    EXPECT_EQ(after.builds - before.builds, c.builds);
  }
}

// A page changed for itself hands none of its spread's items out: lookups search nothing, and the
// copy of the document taken before keeps its page as it was.
TEST(ItemIndex, APageChangedHandsNoItemOut) {
  std::vector<Item> items;
  for (std::uint64_t i = 1; i <= 100; ++i) items.push_back(frame(i));
  Spread first = spread_of(1, std::move(items));
  first.pages.emplace_back();
  Document d = document_of({std::move(first), spread_of(2, {})}, {}, 1'000'000);
  ASSERT_TRUE(d.find(ItemId{1}));
  const Document kept = d;
  const auto before = ItemIndexWriter::work();
  d.page_mut(0, 0).width = 123;
  EXPECT_EQ(d.spreads->at(0)->pages[0].width, 123);
  EXPECT_NE(kept.spreads->at(0)->pages[0].width, 123);
  EXPECT_EQ(d.find(ItemId{5'000'000}), std::nullopt);
  EXPECT_EQ(d.find(ItemId{100}), (ItemLoc{SpreadRef::doc_spread(0), {99}}));
  const auto after = ItemIndexWriter::work();
  EXPECT_EQ(after.searches - before.searches, 0u);
  EXPECT_EQ(after.builds - before.builds, 0u);
  (void)d.spread_mut(0);
  EXPECT_EQ(d.find(ItemId{5'000'000}), std::nullopt);
  EXPECT_EQ(ItemIndexWriter::work().searched - after.searched, 100u) << "the spread handed out whole is walked";
}

// Settling an edited document indexes again what lookups would search (a spread handed out whole)
// and builds nothing; insertions on top, which lookups replay, are kept. After it, a lookup of an
// id the document does not hold searches nothing.
TEST(ItemIndex, SettlingLeavesNothingForLookupsToSearch) {
  struct Case {
    const char* name;
    void (*edit)(Document&);
    std::size_t renewals;
  };
  const Case cases[] = {
      {"a whole spread out", [](Document& d) { (void)d.spread_mut(0); }, 1},
      {"an insertion", [](Document& d) { (void)d.insert_item(SpreadRef::doc_spread(1), frame(3'000'000)); }, 0},
      {"nothing", [](Document&) {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Document d = frames(100);
    ASSERT_TRUE(d.find(ItemId{1}));
    c.edit(d);
    const auto before = ItemIndexWriter::work();
    settle_item_index(d);
    EXPECT_EQ(ItemIndexWriter::work().renewals - before.renewals, c.renewals);
    EXPECT_EQ(d.find(ItemId{5'000'000}), std::nullopt);
    EXPECT_EQ(d.find(ItemId{100}), (ItemLoc{SpreadRef::doc_spread(0), {99}}));
    const auto after = ItemIndexWriter::work();
    EXPECT_EQ(after.searches - before.searches, 0u);
    EXPECT_EQ(after.builds - before.builds, 0u);
  }
  // Unsettled, the same lookup searches the spread handed out.
  Document d = frames(100);
  ASSERT_TRUE(d.find(ItemId{1}));
  (void)d.spread_mut(0);
  const auto before = ItemIndexWriter::work();
  EXPECT_EQ(d.find(ItemId{5'000'000}), std::nullopt);
  EXPECT_EQ(ItemIndexWriter::work().searches - before.searches, 1u);
}

// `n` frames from id 1 on the first spread, `m` from id 1,000,000 on the second.
Document two_spreads(std::size_t n, std::size_t m) {
  std::vector<Item> first, second;
  for (std::size_t i = 1; i <= n; ++i) first.push_back(frame(i));
  for (std::size_t i = 0; i < m; ++i) second.push_back(frame(1'000'000 + i));
  return document_of({spread_of(1, std::move(first)), spread_of(2, std::move(second))}, {}, 2'000'000);
}

// A spread handed out whole and restacked (an item brought to the front) is indexed again on its
// own when the edit settles: the entries written are that spread's, the same whatever the size of
// the rest of the document, and the lookups after it search nothing.
TEST(ItemIndex, SettlingIndexesAgainOnlyTheSpreadsHandedOutWhole) {
  std::vector<std::size_t> written;
  for (const std::size_t n : {2'000u, 20'000u}) {
    SCOPED_TRACE(n);
    Document d = two_spreads(n, 50);
    ASSERT_TRUE(d.find(ItemId{1}));
    const auto before = ItemIndexWriter::work();
    std::vector<Document> undo;
    for (int k = 0; k < 10; ++k) {
      undo.push_back(d);
      ItemList& items = d.spread_mut(1).items;
      std::rotate(items.begin_mut() + k, items.begin_mut() + k + 1, items.end_mut());
      settle_item_index(d);
    }
    for (std::size_t i = 0; i < 50; ++i) ASSERT_EQ(d.find(ItemId{1'000'000 + i}), walk_find(d, ItemId{1'000'000 + i}));
    EXPECT_EQ(d.find(ItemId{n}), (ItemLoc{SpreadRef::doc_spread(0), {n - 1}}));
    EXPECT_EQ(undo.front().find(ItemId{1'000'000}), (ItemLoc{SpreadRef::doc_spread(1), {0}}));
    const auto after = ItemIndexWriter::work();
    EXPECT_EQ(after.builds - before.builds, 0u);
    EXPECT_EQ(after.renewals - before.renewals, 10u);
    EXPECT_EQ(after.searches - before.searches, 0u);
    written.push_back(after.entries_written - before.entries_written);
  }
  EXPECT_EQ(written[0], written[1]);
  // Each settling writes the spread's 50 entries, and merging two renewals another 50 at most.
  EXPECT_LE(written[0], 10u * 100u);
}

// A spread handed out whole whose item list was not taken for change (a guide or a setting changed)
// is not indexed again when the edit settles; one whose list was, even to no effect, is.
TEST(ItemIndex, ASpreadHandedOutWholeWithItsItemsLeftAloneIsNotIndexedAgain) {
  for (const bool items_taken : {false, true}) {
    SCOPED_TRACE(items_taken);
    Document d = two_spreads(100, 50);
    ASSERT_TRUE(d.find(ItemId{1}));
    const Document kept = d;
    const auto before = ItemIndexWriter::work();
    Spread& s = d.spread_mut(1);
    s.allow_shuffle = false;
    if (items_taken) (void)s.items[3];
    settle_item_index(d);
    const auto after = ItemIndexWriter::work();
    EXPECT_EQ(after.builds - before.builds, 0u);
    EXPECT_EQ(after.entries_written - before.entries_written, items_taken ? 50u : 0u);
    EXPECT_EQ(after.searches - before.searches, 0u);
    for (std::size_t i = 0; i < 50; i += 7)
      EXPECT_EQ(d.find(ItemId{1'000'000 + i}), (ItemLoc{SpreadRef::doc_spread(1), {i}}));
    EXPECT_EQ(kept.find(ItemId{1'000'049}), (ItemLoc{SpreadRef::doc_spread(1), {49}}));
  }
}

// Items lifted out and dropped back (a restack, a group of two) cost the index by what moved: the
// entries written and the builds are the same whatever the spread's size, nothing is searched, and
// every id answers as the walk does, in the copy kept from before too.
TEST(ItemIndex, LiftingAndDroppingItemsCostsTheIndexByWhatMoved) {
  std::vector<std::size_t> written;
  for (const std::size_t m : {500u, 5'000u}) {
    SCOPED_TRACE(m);
    Document d = two_spreads(10, m);
    ASSERT_TRUE(d.find(ItemId{1}));
    const Document kept = d;
    const auto before = ItemIndexWriter::work();
    const SpreadRef ref = SpreadRef::doc_spread(1);
    // To the front.
    const std::size_t first[] = {0};
    auto moving = d.lift_items(ref, {}, first);
    ASSERT_EQ(moving.size(), 1u);
    const std::size_t front[] = {m - 1};
    ASSERT_TRUE(d.drop_item(ref, front, std::move(moving.front())).has_value());
    settle_item_index(d);
    // Two grouped where the first stood.
    const std::size_t two[] = {3, 5};
    auto members = d.lift_items(ref, {}, two);
    ASSERT_EQ(members.size(), 2u);
    Item g = group_of(1'500'000, {});
    g.content.kind = Content::Group{std::move(members)};
    const std::size_t at[] = {3};
    ASSERT_TRUE(d.drop_item(ref, at, base::Shared<Item>(std::move(g))).has_value());
    settle_item_index(d);
    const auto after = ItemIndexWriter::work();
    EXPECT_EQ(after.builds - before.builds, 0u);
    EXPECT_EQ(after.searches - before.searches, 0u);
    written.push_back(after.entries_written - before.entries_written);
    EXPECT_EQ(d.find(ItemId{1'000'000}), (ItemLoc{ref, {m - 2}}));
    EXPECT_EQ(d.find(ItemId{1'000'004}), (ItemLoc{ref, {3, 0}}));
    EXPECT_EQ(d.find(ItemId{1'000'006}), (ItemLoc{ref, {3, 1}}));
    EXPECT_EQ(d.find(ItemId{1'500'000}), (ItemLoc{ref, {3}}));
    for (std::size_t i = 0; i < m; i += 97) ASSERT_EQ(d.find(ItemId{1'000'000 + i}), walk_find(d, ItemId{1'000'000 + i}));
    EXPECT_EQ(kept.find(ItemId{1'000'000}), (ItemLoc{ref, {0}}));
    EXPECT_EQ(kept.find(ItemId{1'500'000}), std::nullopt);
  }
  EXPECT_EQ(written[0], written[1]);
}

// A long run of restacks, each settled: past 128 edits on top of the index settling folds them
// into the spreads they reached (here the second, of `m` items), so the whole document is never
// built again and each restack costs the index a share of that spread.
TEST(ItemIndex, PastOneHundredTwentyEightEditsSettlingIndexesTheirSpreadsAgain) {
  for (const std::size_t edits : {128u, 130u}) {
    SCOPED_TRACE(edits);
    Document d = two_spreads(1'000, 50);
    ASSERT_TRUE(d.find(ItemId{1}));
    const auto before = ItemIndexWriter::work();
    const SpreadRef ref = SpreadRef::doc_spread(1);
    for (std::size_t k = 0; k < edits / 2; ++k) {
      const std::size_t back[] = {0};
      auto moving = d.lift_items(ref, {}, back);
      const std::size_t front[] = {49};
      ASSERT_TRUE(d.drop_item(ref, front, std::move(moving.front())).has_value());
      settle_item_index(d);
    }
    const auto after = ItemIndexWriter::work();
    EXPECT_EQ(after.builds - before.builds, 0u);
    EXPECT_EQ(after.renewals - before.renewals, edits > 128 ? 1u : 0u);
    EXPECT_EQ(after.entries_written - before.entries_written, edits > 128 ? 50u : 0u);
    for (std::size_t i = 0; i < 50; ++i) ASSERT_EQ(d.find(ItemId{1'000'000 + i}), walk_find(d, ItemId{1'000'000 + i}));
  }
}

// What lifting and dropping refuse changes nothing: places out of order, repeated or past the
// list, a parent that is not a group; a drop past the list's end, under no group, or of an item
// whose id another holds.
TEST(ItemIndex, LiftingAndDroppingRefuseWhatLeadsNowhere) {
  Document d = document_of({spread_of(1, {frame(2), group_of(3, {frame(4), frame(5)})})}, {}, 100);
  const SpreadRef ref = SpreadRef::doc_spread(0);
  const Document start = d;
  struct Lift {
    std::vector<std::size_t> parent, places;
  };
  for (const Lift& c : std::vector<Lift>{{{}, {1, 0}}, {{}, {0, 0}}, {{}, {2}}, {{}, {}}, {{0}, {0}}, {{1}, {2}}, {{5}, {0}}}) {
    EXPECT_TRUE(d.lift_items(ref, c.parent, c.places).empty());
    EXPECT_EQ(d.spread(ref)->items, start.spread(ref)->items);
  }
  EXPECT_TRUE(d.lift_items(SpreadRef::doc_spread(4), {}, std::vector<std::size_t>{0}).empty());
  const std::vector<std::vector<std::size_t>> nowhere = {{}, {3}, {1, 3}, {0, 0}, {5, 0}};
  for (const auto& path : nowhere) {
    EXPECT_FALSE(d.drop_item(ref, path, base::Shared<Item>(frame(50))).has_value());
    EXPECT_EQ(d.spread(ref)->items, start.spread(ref)->items);
  }
  const auto taken = d.drop_item(ref, std::vector<std::size_t>{0}, base::Shared<Item>(frame(4)));
  ASSERT_FALSE(taken.has_value());
  EXPECT_EQ(taken.error().message(), "item i4 already exists");
  // At a group's end, which is a place.
  ASSERT_TRUE(d.drop_item(ref, std::vector<std::size_t>{1, 2}, base::Shared<Item>(frame(50))).has_value());
  EXPECT_EQ(d.find(ItemId{50}), (ItemLoc{ref, {1, 2}}));
}

// Past 64 spreads handed out whole, one build costs less than indexing them one by one.
TEST(ItemIndex, PastSixtyFourSpreadsChangedSettlingBuilds) {
  for (const std::size_t changed : {64u, 65u}) {
    SCOPED_TRACE(changed);
    std::vector<Spread> spreads;
    for (std::uint64_t i = 0; i < 70; ++i) spreads.push_back(spread_of(i + 1, {frame(100 + i)}));
    Document d = document_of(std::move(spreads), {}, 1'000);
    ASSERT_TRUE(d.find(ItemId{100}));
    // Each list taken for change, as an edit of its items does.
    for (std::size_t i = 0; i < changed; ++i) (void)d.spread_mut(i).items[0];
    const auto before = ItemIndexWriter::work();
    settle_item_index(d);
    const auto after = ItemIndexWriter::work();
    EXPECT_EQ(after.builds - before.builds, changed > 64 ? 1u : 0u);
    EXPECT_EQ(after.renewals - before.renewals, changed > 64 ? 0u : 1u);
    EXPECT_EQ(d.find(ItemId{169}), (ItemLoc{SpreadRef::doc_spread(69), {0}}));
  }
}

// A spread thinned so far that the entries its earlier indexing left dead outnumber the live ones
// is not indexed again alone: the whole index is built, dropping them.
TEST(ItemIndex, DeadEntriesOutnumberingTheLiveOnesAreDroppedByABuild) {
  for (const std::size_t kept : {90u, 89u}) {
    SCOPED_TRACE(kept);
    Document d = two_spreads(10, 100);
    ASSERT_TRUE(d.find(ItemId{1}));
    ItemList& items = d.spread_mut(1).items;
    items.erase(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(100 - kept));
    const auto before = ItemIndexWriter::work();
    settle_item_index(d);
    // 100 dead beside 10 + `kept` live.
    EXPECT_EQ(ItemIndexWriter::work().builds - before.builds, kept < 90 ? 1u : 0u);
    EXPECT_EQ(d.find(ItemId{1'000'099}), (ItemLoc{SpreadRef::doc_spread(1), {kept - 1}}));
    EXPECT_EQ(d.find(ItemId{1'000'000}), std::nullopt);
  }
}

// An item out for change while the index is rebuilt is still watched by the new index.
TEST(ItemIndex, AnItemOutDuringARebuildIsStillWatched) {
  Document d = frames(10);
  ASSERT_TRUE(d.find(ItemId{1}));
  ItemEdit e = d.item_mut(ItemId{3});
  d.forget_item_index();
  EXPECT_EQ(d.find(ItemId{9}), (ItemLoc{SpreadRef::doc_spread(0), {8}}));  // rebuilds
  e->id = ItemId{8'000'000};
  EXPECT_EQ(d.find(ItemId{8'000'000}), (ItemLoc{SpreadRef::doc_spread(0), {2}}));
  EXPECT_EQ(d.find(ItemId{3}), std::nullopt);
  e.done();
  EXPECT_EQ(d.find(ItemId{8'000'000}), (ItemLoc{SpreadRef::doc_spread(0), {2}}));
}

// Every item of every spread as (spread kind, spread index, path, id), in search order.
std::vector<std::string> layout(const Document& d) {
  std::vector<std::string> out;
  for (const SpreadRef& ref : d.spread_refs()) {
    std::string line = debug_text(ref) + ":";
    for (const auto& top : d.spread(ref)->items)
      top->walk([&](const Item& it) { line += " " + std::to_string(it.id.value); });
    out.push_back(std::move(line));
  }
  return out;
}

// The document's answers against the walk's for one id: the place, the item, the place found
// without being copied out.
void agrees(const Document& d, ItemId id) {
  const std::optional<ItemLoc> walked = walk_find(d, id);
  const std::optional<PlacedItem> placed = find_placed(d, id);
  RC_ASSERT(placed.has_value() == walked.has_value());
  if (walked) {
    RC_ASSERT(placed->item == d.item_at(*walked));
    RC_ASSERT(placed->spread == walked->spread);
    RC_ASSERT(placed->top == walked->top());
    RC_ASSERT(placed->depth == walked->path.size());
  }
  RC_ASSERT(d.item(id) == (walked ? d.item_at(*walked) : nullptr));
  RC_ASSERT(d.find(id) == walked);
}

// A story holding an anchored group (ids 7 and 8), so that a run reusing one of them is refused.
Document start() {
  Document d = document_of({spread_of(1, {frame(2), group_of(3, {frame(4), group_of(5, {frame(6)})})}), spread_of(9, {})},
                           {spread_of(10, {frame(11)})}, 20);
  Story story = Story::empty(StoryId{12});
  story.insert_object(0, base::Shared<AnchoredObject>(AnchoredObject::make(group_of(7, {frame(8)}), {})));
  d.stories.make_mut().emplace(StoryId{12}, base::Shared<Story>(std::move(story)));
  return d;
}

// A run put in at once answers as the same items put in one by one: the same refusal or the same
// lists, and the index answers every lookup as the walk does afterwards, across removals, items
// renumbered in place, earlier copies edited on (undo) and runs at the front, the middle and the
// end. Ids come fresh from above the counter or below it, or repeat ones the document holds
// (anchored ones too) or the run itself holds.
RC_GTEST_PROP(InsertItems, AnswersAsTheItemsInsertedOneByOne, ()) {
  Document d = start();
  std::uint64_t next = 100;
  std::vector<Document> versions;
  const auto some_id = [&] { return ItemId{*rc::gen::inRange<std::uint64_t>(1, next)}; };
  const auto new_id = [&]() -> std::uint64_t {
    // Mostly fresh; sometimes one already used (by the document, a story or the run).
    return *rc::gen::inRange(0, 10) == 0 ? some_id().value : next++;
  };
  if (*rc::gen::arbitrary<bool>()) (void)d.find(ItemId{2});
  const int steps = *rc::gen::inRange(1, 60);
  for (int step = 0; step < steps; ++step) {
    const auto refs = d.spread_refs();
    const SpreadRef ref = refs[*rc::gen::inRange<std::size_t>(0, refs.size())];
    const int op = *rc::gen::inRange(0, 8);
    if (op < 4) {
      const std::uint64_t counter = next;
      std::vector<base::Shared<Item>> run;
      const int n = *rc::gen::inRange(0, 6);
      for (int k = 0; k < n; ++k) {
        const int depth = *rc::gen::inRange(0, 3);
        Item it = frame(new_id());
        for (int level = 0; level < depth; ++level) {
          const std::uint64_t other = new_id();
          it = group_of(new_id(), {std::move(it), frame(other)});
        }
        run.push_back(base::Shared<Item>(std::move(it)));
      }
      std::optional<std::size_t> position;
      if (op != 0) position = *rc::gen::inRange<std::size_t>(0, d.spread(ref)->items.size() + 2);
      // Sometimes with the counter below the run's fresh ids, as copies drawn just now are put in.
      if (*rc::gen::arbitrary<bool>()) d.next_id = counter;
      Document one_by_one = d;
      std::optional<std::string> refused;
      std::size_t at = position && *position <= d.spread(ref)->items.size() ? *position : d.spread(ref)->items.size();
      for (const auto& it : run) {
        auto put = one_by_one.insert_item(ref, *it, at++);
        if (!put) {
          refused = put.error().message();
          break;
        }
      }
      const Document before = d;
      auto put = insert_items(d, ref, run, position);
      RC_ASSERT(put.has_value() == !refused.has_value());
      if (refused) {
        RC_ASSERT(put.error().message() == *refused);
        RC_ASSERT(d.spreads.same_object(before.spreads));
        RC_ASSERT(d.parents.same_object(before.parents));
      } else {
        RC_ASSERT(layout(d) == layout(one_by_one));
      }
      d.next_id = std::max<std::uint64_t>(d.next_id, next);
    } else if (op == 4) {
      (void)d.remove_item(some_id());
    } else if (op == 5) {
      const std::uint64_t to = new_id();
      (void)d.update_item(some_id(), [&](Item& it) { it.id = ItemId{to}; });
    } else if (op == 6) {
      versions.push_back(d);
    } else if (!versions.empty()) {  // undo: an earlier copy goes on being edited
      d = versions[*rc::gen::inRange<std::size_t>(0, versions.size())];
    }
    agrees(d, some_id());
  }
  for (std::uint64_t i = 1; i < next; ++i) agrees(d, ItemId{i});
}

// The index takes a run appended past every place it holds as one run of entries: each entry is
// written once (and once more merging with the document's run when that is no larger), however
// many items the run holds, where one insertion at a time rewrote entries once per doubling.
TEST(InsertItems, AnAppendedRunWritesEachEntryOnce) {
  for (const std::size_t n : {1'000u, 4'000u}) {
    SCOPED_TRACE(n);
    std::vector<Item> held;
    for (std::size_t i = 1; i <= 2 * n; ++i) held.push_back(frame(i));
    Document d = document_of({spread_of(1, std::move(held))}, {}, 1'000'000);
    ASSERT_TRUE(d.find(ItemId{1}));
    std::vector<base::Shared<Item>> run;
    for (std::size_t i = 0; i < n; ++i)
      run.push_back(base::Shared<Item>(i % 2 == 0 ? frame(2'000'000 + 3 * i) : group_of(2'000'000 + 3 * i, {frame(2'000'001 + 3 * i)})));
    const auto before = ItemIndexWriter::work();
    ASSERT_TRUE(insert_items(d, SpreadRef::doc_spread(0), std::move(run)).has_value());
    const auto after = ItemIndexWriter::work();
    EXPECT_EQ(after.builds, before.builds);
    EXPECT_EQ(after.entries_written - before.entries_written, n + n / 2);
    EXPECT_EQ(ItemIndexWriter::runs(d), 2u);
    EXPECT_EQ(d.find(ItemId{2'000'001 + 3 * (n - 1)}), (ItemLoc{SpreadRef::doc_spread(0), {3 * n - 1, 0}}));
  }
  // Into an empty document, as a paste into a new one: the run is the index, written once rather
  // than again by a merge with the empty document's run.
  for (const std::size_t n : {1'000u, 4'000u}) {
    SCOPED_TRACE(n);
    Document d = document_of({spread_of(1, {})}, {}, 1'000'000);
    ASSERT_FALSE(d.find(ItemId{1}));
    std::vector<base::Shared<Item>> run;
    for (std::size_t i = 0; i < n; ++i) run.push_back(base::Shared<Item>(frame(2'000'000 + i)));
    const auto before = ItemIndexWriter::work();
    ASSERT_TRUE(insert_items(d, SpreadRef::doc_spread(0), std::move(run)).has_value());
    EXPECT_EQ(ItemIndexWriter::work().entries_written - before.entries_written, n);
    EXPECT_EQ(ItemIndexWriter::runs(d), 1u);
    EXPECT_EQ(d.find(ItemId{2'000'000 + n - 1}), (ItemLoc{SpreadRef::doc_spread(0), {n - 1}}));
  }
}

}  // namespace
}  // namespace vt::doc
