// Page-structure commands cost by the spreads they change: a spread whose pages keep their order
// and sides stays the same object with its id, and the id index is not rebuilt for it.

#include "base/json.h"

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include "doc/flex_arrange.h"
#include "doc/item_index_internal.h"
#include "doc/item_settle.h"
#include "doc/pagination.h"
#include "engine/session.h"
#include "engine/tests/layout_kit.h"

namespace vt::engine {
namespace {

using base::json::Value;
using layout_kit::Stage;

/// 21 facing pages (11 spreads) with `per_page` boxes on every page.
doc::Document with_items(std::size_t per_page) {
  doc::Document d = layout_kit::pages(21, true);
  for (std::size_t si = 0; si < d.spreads->size(); ++si) {
    const std::vector<doc::Page> pages = d.spreads->at(si)->pages;
    for (const doc::Page& p : pages)
      for (std::size_t k = 0; k < per_page; ++k) (void)doc::page_kit::put(d, si, p.x + 10, p.x + 20);
  }
  return d;
}

/// How many spreads of `after` are the very objects of `before` (same place or not).
std::size_t kept_spreads(const doc::Document& before, const doc::Document& after) {
  std::size_t n = 0;
  for (const auto& a : *after.spreads)
    for (const auto& b : *before.spreads)
      if (a.same_object(b)) ++n;
  return n;
}

struct Edit {
  const char* name;
  const char* script;
  std::size_t kept;    // of the 11 spreads
  std::size_t spreads; // after the edit
};

TEST(PageEditCost, UnchangedSpreadsStayAndTheIndexIsNotRebuilt) {
  const Edit edits[] = {
      // Page 7 numbered from 3 keeps every page on its side.
      {"a section keeping sides", R"(layout.section {"page": 7, "startNumber": 3})", 11, 11},
      // Page 8 numbered from 3 turns page 8 and every page after it.
      {"a section turning sides", R"(layout.section {"page": 8, "startNumber": 3})", 4, 12},
      {"a page at the end", R"(layout.pages.insert {})", 11, 12},
      // Two pages after page 3 (index 2): only the spread of pages 4 and 5 is rebuilt, into two.
      {"two pages in the middle", R"(layout.pages.insert {"after": 2, "count": 2})", 10, 12},
      {"one page in the middle", R"(layout.pages.insert {"after": 2})", 2, 12},
      {"the last page deleted", R"(layout.pages.delete {"pages": [20]})", 10, 11},
      // Pages 2 and 3 change places: only their spread is laid out again.
      {"a page moved within its spread", R"(layout.pages.move {"from": 1, "to": 2})", 10, 11},
      // Page 2 to the place of page 7: the three spreads of pages 2 to 7 are laid out again, the
      // eight before and after them stay.
      {"a page moved over three spreads", R"(layout.pages.move {"from": 1, "to": 6})", 8, 11},
  };
  for (const Edit& e : edits) {
    SCOPED_TRACE(e.name);
    Stage stage(with_items(100));
    const doc::Document& d = stage.doc();
    // Look one item up so that the index is built, then remember the counters.
    const doc::ItemId first_item = d.spreads->front()->items.front()->id;
    ASSERT_NE(d.item(first_item), nullptr);
    const doc::Document before = stage.doc();
    ASSERT_TRUE(stage(e.script));
    const doc::Document& after = stage.doc();
    EXPECT_EQ(after.spreads->size(), e.spreads);
    EXPECT_EQ(kept_spreads(before, after), e.kept);
    // Every item is found where it is; items on kept spreads without a rebuild of the index.
    const auto builds = doc::ItemIndexWriter::work().builds;
    ASSERT_NE(after.item(first_item), nullptr);
    EXPECT_EQ(doc::ItemIndexWriter::work().builds, builds) << "the first spread's item rebuilt the index";
    for (const auto& s : *after.spreads)
      for (const auto& it : s->items) ASSERT_EQ(after.item(it->id), &*it);
  }
}

/// The document's index finds every item where an index built afresh finds it.
void expect_fresh_answers(const doc::Document& d) {
  doc::Document fresh = d;
  fresh.forget_item_index();
  for (const auto& s : *d.spreads)
    for (const auto& it : s->items) ASSERT_EQ(d.find(it->id), fresh.find(it->id));
}

// A page moved within its spread costs the id index by that spread's items: with 20 boxes on each
// of the two pages that change places, the same entries are written whether the other pages hold
// 20 boxes each or 200, and nothing is built or searched.
TEST(PageEditCost, AMovedPageWritesTheSameIndexEntriesWhateverTheOtherPagesHold) {
  std::vector<std::size_t> written;
  for (const std::size_t others : {20u, 200u}) {
    SCOPED_TRACE(others);
    doc::Document d = layout_kit::pages(21, true);
    for (std::size_t si = 0; si < d.spreads->size(); ++si) {
      const std::vector<doc::Page> pages = d.spreads->at(si)->pages;
      for (const doc::Page& p : pages)
        for (std::size_t k = 0; k < (si == 1 ? 20 : others); ++k) (void)doc::page_kit::put(d, si, p.x + 10, p.x + 20);
    }
    Stage stage(std::move(d));
    const doc::ItemId first_item = stage.doc().spreads->front()->items.front()->id;
    ASSERT_NE(stage.doc().item(first_item), nullptr);  // builds the index
    const auto before = doc::ItemIndexWriter::work();
    ASSERT_TRUE(stage(R"(layout.pages.move {"from": 1, "to": 2})"));
    ASSERT_NE(stage.doc().item(first_item), nullptr);
    doc::settle_item_index(stage.doc());
    const auto after = doc::ItemIndexWriter::work();
    EXPECT_EQ(after.builds - before.builds, 0u);
    EXPECT_EQ(after.searches - before.searches, 0u);
    written.push_back(after.entries_written - before.entries_written);
    expect_fresh_answers(stage.doc());
  }
  EXPECT_GT(written[0], 0u);
  EXPECT_EQ(written[0], written[1]);
}

// On single pages a moved page's spread is the very spread it was, in another place: the id index
// keeps its entries and those of every spread moved along, writing none, whatever the pages hold.
TEST(PageEditCost, AMovedSinglePageKeepsTheIndexEntriesOfEverySpreadItPasses) {
  for (const char* move : {R"(layout.pages.move {"from": 1, "to": 2})", R"(layout.pages.move {"from": 18, "to": 3})"}) {
    std::vector<std::uint64_t> looked;
    for (const std::size_t per_page : {20u, 200u}) {
      SCOPED_TRACE(std::string(move) + ", " + std::to_string(per_page));
      doc::Document d = layout_kit::pages(21, false);
      for (std::size_t si = 0; si < d.spreads->size(); ++si)
        for (std::size_t k = 0; k < per_page; ++k) (void)doc::page_kit::put(d, si, 10, 20);
      Stage stage(std::move(d));
      const doc::ItemId first_item = stage.doc().spreads->front()->items.front()->id;
      ASSERT_NE(stage.doc().item(first_item), nullptr);  // builds the index
      const doc::Document before = stage.doc();
      const auto work = doc::ItemIndexWriter::work();
      const std::uint64_t flex_before = doc::flex::looked_into();
      ASSERT_TRUE(stage(move));
      looked.push_back(doc::flex::looked_into() - flex_before);
      EXPECT_EQ(kept_spreads(before, stage.doc()), 21u);
      ASSERT_NE(stage.doc().item(first_item), nullptr);
      doc::settle_item_index(stage.doc());
      const auto now = doc::ItemIndexWriter::work();
      EXPECT_EQ(now.builds - work.builds, 0u);
      EXPECT_EQ(now.searches - work.searches, 0u);
      EXPECT_EQ(now.entries_written - work.entries_written, 0u);
      expect_fresh_answers(stage.doc());
      // And again on top of the first move, and after an undo.
      ASSERT_TRUE(stage(R"(layout.pages.move {"from": 4, "to": 0})"));
      expect_fresh_answers(stage.doc());
      ASSERT_TRUE(stage("edit.undo {}"));
      expect_fresh_answers(stage.doc());
    }
    // The container synchronisation passes over the spreads moved along, as the index does.
    EXPECT_EQ(looked[0], looked[1]);
  }
}

// Page 2 moved behind page 4 (the move over two spreads pairs pages 3 and 4, then 2 and 5): pages
// 2 and 5 keep their places on the spread, so their items are the very objects they were, and only
// those of pages 3 and 4, which change sides, are copied and shifted. The index writes the same
// entries whether the other pages hold 20 boxes each or 200, and builds nothing.
TEST(PageEditCost, AMovedPageCopiesOnlyTheItemsOfPagesThatChangePlace) {
  std::vector<std::size_t> written;
  for (const std::size_t others : {20u, 200u}) {
    SCOPED_TRACE(others);
    doc::Document d = layout_kit::pages(21, true);
    std::vector<std::vector<doc::ItemId>> on_page(21);
    for (std::size_t si = 0; si < d.spreads->size(); ++si) {
      const std::vector<doc::Page> pages = d.spreads->at(si)->pages;
      for (std::size_t k = 0; k < pages.size(); ++k) {
        const std::size_t index = d.first_page_of_spread(si) + k;
        for (std::size_t n = 0; n < (index >= 1 && index <= 4 ? 20 : others); ++n)
          on_page[index].push_back(doc::page_kit::put(d, si, pages[k].x + 10, pages[k].x + 20));
      }
    }
    Stage stage(std::move(d));
    const doc::ItemId first_item = stage.doc().spreads->front()->items.front()->id;
    ASSERT_NE(stage.doc().item(first_item), nullptr);  // builds the index
    const doc::Document before = stage.doc();
    const auto work = doc::ItemIndexWriter::work();
    ASSERT_TRUE(stage(R"(layout.pages.move {"from": 1, "to": 3})"));
    const doc::Document& after = stage.doc();
    ASSERT_NE(after.item(first_item), nullptr);
    doc::settle_item_index(after);
    const auto now = doc::ItemIndexWriter::work();
    EXPECT_EQ(now.builds - work.builds, 0u);
    EXPECT_EQ(now.searches - work.searches, 0u);
    written.push_back(now.entries_written - work.entries_written);
    // Pages 3, 4, 2, 5 now stand where pages 2 to 5 stood.
    const std::vector<std::size_t> order = {0, 2, 3, 1, 4};
    for (std::size_t k = 1; k < order.size(); ++k)
      ASSERT_EQ(after.page(k)->id, before.page(order[k])->id) << k;
    for (const std::size_t page : {1u, 4u})
      for (const doc::ItemId id : on_page[page]) EXPECT_EQ(after.item(id), before.item(id)) << "page " << page + 1;
    for (const std::size_t page : {2u, 3u})
      for (const doc::ItemId id : on_page[page]) {
        ASSERT_NE(after.item(id), before.item(id)) << "page " << page + 1;
        EXPECT_EQ(after.item(id)->bounds().x0, before.item(id)->bounds().x0 + (page == 2 ? -100.0 : 100.0));
      }
    expect_fresh_answers(after);
  }
  EXPECT_GT(written[0], 0u);
  EXPECT_EQ(written[0], written[1]);
}

// The lone last page of 20 gains a page beside it: its spread is rebuilt, and its items, on a page
// that stays where it was, are the very objects they were (none copied, none measured).
TEST(PageEditCost, APageBesideTheLoneLastPageKeepsItsItems) {
  doc::Document d = layout_kit::pages(20, true);
  ASSERT_EQ(d.spreads->back()->pages.size(), 1u);
  for (std::size_t k = 0; k < 30; ++k) {
    const double x = d.spreads->back()->pages.front().x;
    (void)doc::page_kit::put(d, d.spreads->size() - 1, x + 10 + k, x + 20 + k);
  }
  Stage stage(std::move(d));
  const doc::Document before = stage.doc();
  ASSERT_TRUE(stage(R"(layout.pages.insert {})"));
  const doc::Document& after = stage.doc();
  ASSERT_EQ(after.spreads->size(), before.spreads->size());
  const doc::Spread& was = *before.spreads->back();
  const doc::Spread& now = *after.spreads->back();
  ASSERT_EQ(now.pages.size(), 2u);
  ASSERT_EQ(now.pages.front().x, was.pages.front().x) << "the page stays where it was";
  ASSERT_EQ(now.items.size(), was.items.size());
  for (std::size_t k = 0; k < now.items.size(); ++k) EXPECT_TRUE(now.items[k].same_object(was.items[k])) << k;
  EXPECT_EQ(kept_spreads(before, after), before.spreads->size() - 1);
}

/// The document's spreads laid out afresh: the same edit on a copy whose pages all claim another
/// side, so that no spread can be kept. Columns at custom positions are left out of the fixture, as
/// the claimed side would mirror them.
struct Layout {
  std::vector<std::vector<std::pair<std::uint64_t, doc::PageSide>>> pages;
  std::vector<std::vector<double>> page_x;
  std::vector<std::vector<doc::Item>> items;
  friend bool operator==(const Layout&, const Layout&) = default;
};

Layout layout_of(const doc::Document& d) {
  Layout l;
  for (const auto& s : *d.spreads) {
    auto& pages = l.pages.emplace_back();
    auto& xs = l.page_x.emplace_back();
    for (const doc::Page& p : s->pages) {
      pages.emplace_back(p.id.value, p.side);
      xs.push_back(p.x);
    }
    auto& items = l.items.emplace_back();
    for (const auto& it : s->items) items.push_back(*it);
  }
  return l;
}

void claim_other_sides(doc::Document& d) {
  for (std::size_t si = 0; si < d.spreads->size(); ++si)
    for (doc::Page& p : d.spread_mut(si).pages)
      p.side = p.side == doc::PageSide::left ? doc::PageSide::right : doc::PageSide::left;
}

// Keeping spreads is an incremental path: it must lay out what laying out afresh does, and the
// index carried over must answer as a fresh one.
RC_GTEST_PROP(PageEditCost, KeptSpreadsMatchALayoutAfresh, ()) {
  doc::Document d = layout_kit::pages(*rc::gen::inRange<std::size_t>(1, 12), true);
  for (std::size_t si = 0; si < d.spreads->size(); ++si) {
    const std::vector<doc::Page> pages = d.spreads->at(si)->pages;
    for (const doc::Page& p : pages)
      if (*rc::gen::arbitrary<bool>()) (void)doc::page_kit::put(d, si, p.x + 5, p.x + 15);
  }
  const int steps = *rc::gen::inRange(1, 8);
  for (int k = 0; k < steps; ++k) {
    const std::size_t n = d.page_count();
    const std::size_t page = *rc::gen::inRange<std::size_t>(0, n);
    const std::size_t count = *rc::gen::inRange<std::size_t>(1, 3);
    const std::size_t to = *rc::gen::inRange<std::size_t>(0, n);
    const std::uint32_t number = *rc::gen::inRange<std::uint32_t>(1, 6);
    const int kind = *rc::gen::inRange(0, 4);
    doc::Document fresh = d;
    claim_other_sides(fresh);
    if (!d.spreads->front()->items.empty()) (void)d.item(d.spreads->front()->items.front()->id);  // builds the index
    const auto edit = [&](doc::Document& x) {
      switch (kind) {
        case 0: (void)doc::insert_pages(x, page, count, std::nullopt); break;
        case 1:
          if (n > 1) (void)doc::delete_pages(x, std::vector<std::size_t>{page});
          break;
        case 2: (void)doc::move_page(x, page, to); break;
        default: {
          doc::Section s;
          s.start = page;
          s.start_number = number;
          std::erase_if(x.sections, [&](const doc::Section& o) { return o.start == page; });
          x.sections.push_back(s);
          doc::repaginate(x);
        }
      }
    };
    edit(d);
    edit(fresh);
    // An edit that was refused leaves the claimed sides for a repagination to lay out.
    doc::repaginate(fresh);
    RC_ASSERT(layout_of(d) == layout_of(fresh));
    doc::Document rebuilt = d;
    rebuilt.forget_item_index();
    for (const auto& s : *d.spreads)
      for (const auto& it : s->items) RC_ASSERT(d.find(it->id) == rebuilt.find(it->id));
    RC_ASSERT(d.check().has_value());
  }
}

// A page move splits into pages of their own only the spreads it moves pages over: the layout is
// the one splitting every spread first lays out, kept spreads and parent pages included.
RC_GTEST_PROP(PageEditCost, AMovedPageLaysOutAsSplittingEverySpreadFirst, ()) {
  doc::Document d = layout_kit::pages(*rc::gen::inRange<std::size_t>(2, 14), *rc::gen::arbitrary<bool>());
  for (std::size_t si = 0; si < d.spreads->size(); ++si) {
    const std::vector<doc::Page> pages = d.spreads->at(si)->pages;
    for (const doc::Page& p : pages)
      if (*rc::gen::arbitrary<bool>()) (void)doc::page_kit::put(d, si, p.x + 5, p.x + 15);
  }
  // Now and then a spread kept together, a page moved onto it first.
  if (*rc::gen::arbitrary<bool>() && d.spreads->size() > 2)
    (void)doc::page_to_spread(d, d.page_count() - 1, *rc::gen::inRange<std::size_t>(0, d.spreads->size() - 1));
  // Now and then a right-to-left binding, or a section numbered from an even page, so that two
  // pages in a row take one side; neither is laid out before the first move.
  d.settings.right_to_left_binding = *rc::gen::arbitrary<bool>();
  if (*rc::gen::arbitrary<bool>()) {
    doc::Section section;
    section.start = *rc::gen::inRange<std::size_t>(1, d.page_count());
    section.start_number = 2;
    d.sections.push_back(section);
  }
  const int steps = *rc::gen::inRange(1, 6);
  for (int k = 0; k < steps; ++k) {
    const std::size_t n = d.page_count();
    const std::size_t from = *rc::gen::inRange<std::size_t>(0, n);
    const std::size_t to = *rc::gen::inRange<std::size_t>(0, n);
    doc::Document whole = d;
    if (from != to) {
      doc::PageRules single = doc::page_rules(whole);
      single.facing_pages = false;
      doc::repaginate(whole, single);
      const std::size_t a = whole.page_loc(from)->spread;
      const std::size_t b = whole.page_loc(to)->spread;
      auto& list = whole.spreads.make_mut();
      auto moved = list[a];
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(a));
      list.insert(list.begin() + static_cast<std::ptrdiff_t>(std::min(b, list.size())), std::move(moved));
      whole.forget_item_index();
      doc::repaginate(whole);
    }
    if (!d.spreads->front()->items.empty()) (void)d.item(d.spreads->front()->items.front()->id);  // builds the index
    RC_ASSERT(doc::move_page(d, from, to).has_value());
    RC_ASSERT(layout_of(d) == layout_of(whole));
    for (std::size_t si = 0; si < d.spreads->size(); ++si)
      RC_ASSERT(d.spreads->at(si)->allow_shuffle == whole.spreads->at(si)->allow_shuffle);
    doc::Document rebuilt = d;
    rebuilt.forget_item_index();
    for (const auto& s : *d.spreads)
      for (const auto& it : s->items) RC_ASSERT(d.find(it->id) == rebuilt.find(it->id));
    RC_ASSERT(d.check().has_value());
  }
}

// Page moves keep the index entries of the spreads that come back where they stood: through page
// edits, restacks on the spreads they touch, undo and redo, the index answers as one built afresh.
RC_GTEST_PROP(PageEditCost, TheIndexThroughPageEditsAndUndoAnswersAsAFreshOne, ()) {
  doc::Document d = layout_kit::pages(*rc::gen::inRange<std::size_t>(2, 12), *rc::gen::arbitrary<bool>());
  for (std::size_t si = 0; si < d.spreads->size(); ++si) {
    const std::vector<doc::Page> pages = d.spreads->at(si)->pages;
    for (const doc::Page& p : pages)
      for (int k = *rc::gen::inRange(0, 3); k > 0; --k) (void)doc::page_kit::put(d, si, p.x + 5, p.x + 15);
  }
  Stage stage(std::move(d));
  const int steps = *rc::gen::inRange(1, 10);
  for (int k = 0; k < steps; ++k) {
    const std::size_t n = stage.doc().page_count();
    const auto page = [&] { return std::to_string(*rc::gen::inRange<std::size_t>(0, n)); };
    const std::vector<doc::ItemId> all = stage.doc().all_items();
    std::string script;
    switch (*rc::gen::inRange(0, 6)) {
      case 0: script = "layout.pages.move {\"from\": " + page() + ", \"to\": " + page() + "}"; break;
      case 1: script = "layout.pages.insert {\"after\": " + page() + "}"; break;
      case 2: script = "layout.pages.delete {\"pages\": [" + page() + "]}"; break;
      case 3:
        if (all.empty()) continue;
        script = "object.arrange {\"ids\": [" + std::to_string((*rc::gen::elementOf(all)).value) +
                 "], \"to\": \"back\"}";
        break;
      case 4: script = "edit.undo {}"; break;
      default: script = "edit.redo {}"; break;
    }
    RC_TAG(script.substr(0, script.find(' ')));
    (void)stage(script);
    const doc::Document& now = stage.doc();
    doc::Document fresh = now;
    fresh.forget_item_index();
    for (const doc::ItemId id : fresh.all_items()) RC_ASSERT(now.find(id) == fresh.find(id));
    RC_ASSERT(now.check().has_value());
  }
}

}  // namespace
}  // namespace vt::engine
