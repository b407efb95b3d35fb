// Page edits keep every page in reading order and every item on the page it belonged to.

#include <map>

#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include "doc/tests/page_kit.h"

namespace vt::doc {
namespace {

/// For every item of the document spreads: the page it lies on and its offset from that page's
/// left edge.
std::map<ItemId, std::pair<PageId, double>> item_places(const Document& d) {
  // Offsets are taken from the page's own left edge, so a place stays equal when its page shifts
  // within a spread or goes to another one.
  std::map<ItemId, std::pair<PageId, double>> r;
  for (const auto& s : *d.spreads)
    for (const auto& it : s->items) {
      const geom::Rect b = it->bounds();
      const double c = (b.x0 + b.x1) / 2.0;
      // The result is used without a check, so a spread with items needs a page;
      // `arbitrary_document` gives every spread at least one.
      const Page& p = s->pages[*s->page_at_x(c)];
      r[it->id] = {p.id, c - p.x};
    }
  return r;
}

std::vector<PageId> page_ids(const Document& d) {
  std::vector<PageId> r;
  for (const auto& s : *d.spreads)
    for (const Page& p : s->pages) r.push_back(p.id);
  return r;
}

/// A document of up to 12 pages in spreads of one to three pages, some kept together, with items
/// on the pages (never on the pasteboard, where "its page" is the nearest outer one).
Document arbitrary_document() {
  // Called for its layer and its section, which starts at number 1 to 4; the spreads are then
  // cleared and built afresh.
  Document d = page_kit::pages(0, page_kit::k_single, *rc::gen::inRange<std::uint32_t>(1, 5));
  d.spreads.make_mut().clear();
  const auto spread_sizes = *rc::gen::container<std::vector<std::size_t>>(rc::gen::inRange<std::size_t>(1, 4));
  for (const std::size_t n : spread_sizes) {
    if (d.page_count() + n > 12) break;
    Spread s;
    s.id = SpreadId{d.alloc()};
    for (std::size_t k = 0; k < n; ++k) s.pages.push_back(make_page(d, page_kit::k_single, std::nullopt, 1, {}, 12.0));
    // RapidCheck shrinks a bool towards false, so the negation makes failing examples shrink
    // towards spreads that are not kept together.
    s.allow_shuffle = !*rc::gen::arbitrary<bool>();
    s.relayout();
    const std::size_t items = *rc::gen::inRange<std::size_t>(0, 4);
    for (std::size_t k = 0; k < items; ++k) {
      // For two pages x is at most 189, so the box ends by 198. The centre is x + 4.5, which never
      // falls on a page edge, though the box itself may straddle two pages. These values are exact
      // in a double, so places can be compared with ==.
      const double x = *rc::gen::inRange<int>(0, static_cast<int>(n) * 100 - 10);
      s.items.emplace_back(page_kit::box(d, x, x + 9.0));
    }
    d.spreads.make_mut().emplace_back(std::move(s));
  }
  // The generated list of sizes can be empty, and the properties draw page indices from 0 to n -
  // 1, which needs at least one page.
  if (d.page_count() == 0) {
    Spread s;
    s.id = SpreadId{d.alloc()};
    s.pages.push_back(make_page(d, page_kit::k_single, std::nullopt, 1, {}, 12.0));
    d.spreads.make_mut().emplace_back(std::move(s));
  }
  return d;
}

PageRules arbitrary_rules() {
  PageRules r = page_kit::k_facing;
  r.facing_pages = *rc::gen::arbitrary<bool>();
  r.right_to_left_binding = *rc::gen::arbitrary<bool>();
  return r;
}

RC_GTEST_PROP(PaginationProperty, RepaginationKeepsPagesInOrderAndItemsOnTheirPages, ()) {
  Document d = arbitrary_document();
  const auto pages = page_ids(d);
  const auto places = item_places(d);
  repaginate(d, arbitrary_rules());
  RC_ASSERT(page_ids(d) == pages);
  RC_ASSERT(item_places(d) == places);
  for (const auto& s : *d.spreads) {
    RC_ASSERT(!s->pages.empty());
    // A spread of three pages can come out of repagination only if it was kept together.
    RC_ASSERT(s->pages.size() <= 2 || !s->allow_shuffle);
  }
}

RC_GTEST_PROP(PaginationProperty, MovingAPageKeepsEveryPageAndItem, ()) {
  Document d = arbitrary_document();
  const PageRules rules = arbitrary_rules();
  const std::size_t n = d.page_count();
  const std::size_t from = *rc::gen::inRange<std::size_t>(0, n);
  const std::size_t to = *rc::gen::inRange<std::size_t>(0, n);
  auto pages = page_ids(d);
  const auto places = item_places(d);
  RC_ASSERT(move_page(d, rules, from, to).has_value());
  auto after = page_ids(d);
  // Moving changes the reading order, so the ids are sorted to compare just which pages exist.
  std::sort(pages.begin(), pages.end());
  std::sort(after.begin(), after.end());
  RC_ASSERT(after == pages);
  RC_ASSERT(item_places(d) == places);
}

RC_GTEST_PROP(PaginationProperty, InsertingAndDeletingKeepTheOtherPagesItems, ()) {
  Document d = arbitrary_document();
  const PageRules rules = arbitrary_rules();
  const std::size_t n = d.page_count();
  const auto before = item_places(d);
  const std::size_t after_page = *rc::gen::inRange<std::size_t>(0, n);
  const auto added = insert_pages(d, rules, after_page, *rc::gen::inRange<std::size_t>(1, 3), std::nullopt);
  // The map must match in full, so new pages may neither take over items nor bring copies of them.
  RC_ASSERT(item_places(d) == before);
  RC_ASSERT(d.page_count() == n + added.size());

  // The insertion added at least one page, so two or more exist here and deleting one is never
  // refused. If the page drawn is a new one, no item may vanish.
  const std::size_t gone = *rc::gen::inRange<std::size_t>(0, d.page_count());
  const PageId gone_id = page_ids(d)[gone];
  const std::size_t indices[] = {gone};
  RC_ASSERT(delete_pages(d, rules, indices).has_value());
  auto expected = before;
  std::erase_if(expected, [&](const auto& e) { return e.second.first == gone_id; });
  RC_ASSERT(item_places(d) == expected);
}

}  // namespace
}  // namespace vt::doc
