#include "doc/pagination.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <utility>

#include <fmt/format.h>

#include "doc/item_index_internal.h"
#include "doc/page_items_internal.h"
#include "doc/parents.h"

namespace vt::doc {

using page_items::centre_x;
using page_items::shift;

namespace {

/// Moves every item of the spread whose centre lies at `from_x` or right of it by `dx`.
void shift_items_from(Spread& s, double from_x, double dx) {
  for (std::size_t i = 0; i < s.items.size(); ++i)
    if (centre_x(*std::as_const(s.items)[i]) >= from_x) shift(s.items[i], dx);
}

Spread new_spread(Document& doc, std::vector<Page> pages) {
  Spread s;
  s.id = SpreadId{doc.alloc()};
  s.pages = std::move(pages);
  s.relayout();
  return s;
}

bool is_kept(const Spread& s) { return !s.allow_shuffle && s.pages.size() >= 2; }

/// Page `from` taken out of reading order and put back at `to`, both on spreads that a repagination
/// may lay out afresh.
struct PageMove {
  std::size_t from = 0;
  std::size_t to = 0;
};

void repaginate(Document& doc, const PageRules& rules, const std::optional<PageMove>& move);

/// Runs `edit` on the document spread list and tells the id index that the spreads from `first` on
/// may have changed or moved; those in front of it must stay as they were.
template <class Edit>
void edit_spread_list(Document& doc, std::size_t first, Edit&& edit) {
  const SpreadList* old_list = &*doc.spreads;
  const std::size_t old_count = old_list->size();
  const std::vector<std::uint64_t> names = ItemIndexWriter::list_names(doc, first);
  edit(doc.spreads.make_mut());
  ItemIndexWriter::spreads_replaced(doc, old_list, old_count, first, names);
}

}  // namespace

Page make_page(Document& doc, const PageRules& rules, std::optional<SpreadId> parent, std::uint32_t column_count,
               const Margins& margins, double gutter) {
  Page p;
  p.id = PageId{doc.alloc()};
  p.width = rules.page_width;
  p.height = rules.page_height;
  p.margins = margins;
  p.columns.count = std::max<std::uint32_t>(column_count, 1);
  p.columns.gutter = gutter;
  p.parent = parent;
  return p;
}

std::vector<PageId> insert_pages(Document& doc, const PageRules& rules, std::optional<std::size_t> after,
                                 std::size_t count, std::optional<SpreadId> parent) {
  if (count == 0) return {};
  const std::size_t n = doc.page_count();
  const std::size_t i = after ? std::min(n, *after == std::numeric_limits<std::size_t>::max() ? n : *after + 1) : 0;

  std::optional<Page> tmpl;
  if (n > 0) tmpl = *doc.page(std::min(n - 1, i > 0 ? i - 1 : 0));
  const Margins margins = tmpl ? tmpl->margins : Margins::uniform(36.0);
  const std::uint32_t columns = tmpl ? tmpl->columns.count : 1;
  const double gutter = tmpl ? tmpl->columns.gutter : 12.0;

  std::vector<Page> pages;
  std::vector<PageId> ids;
  double inserted_width = 0.0;
  for (std::size_t k = 0; k < count; ++k) {
    Page p = make_page(doc, rules, parent, columns, margins, gutter);
    if (tmpl) {
      p.width = tmpl->width;
      p.height = tmpl->height;
      p.columns = p.columns_from(*tmpl);
    }
    inserted_width += p.width;
    ids.push_back(p.id);
    pages.push_back(std::move(p));
  }

  const auto loc = doc.page_loc(i);
  if (!loc) {
    Spread added = new_spread(doc, std::move(pages));
    edit_spread_list(doc, doc.spreads->size(), [&](SpreadList& list) { list.emplace_back(std::move(added)); });
  } else if (loc->page == 0 && !(*doc.spreads)[loc->spread]->allow_shuffle) {
    Spread added = new_spread(doc, std::move(pages));
    edit_spread_list(doc, loc->spread, [&](SpreadList& list) {
      list.insert(list.begin() + static_cast<std::ptrdiff_t>(loc->spread), std::move(added));
    });
  } else {
    Spread& s = doc.spread_mut(loc->spread);
    shift_items_from(s, s.pages[loc->page].x, inserted_width);
    s.pages.insert(s.pages.begin() + static_cast<std::ptrdiff_t>(loc->page), std::make_move_iterator(pages.begin()),
                   std::make_move_iterator(pages.end()));
    s.relayout();
  }
  repaginate(doc, rules);
  return ids;
}

std::expected<void, DocError> delete_pages(Document& doc, const PageRules& rules,
                                           std::span<const std::size_t> indices) {
  if (indices.size() >= doc.page_count()) return std::unexpected(DocError::plain("a document needs at least one page"));

  std::vector<PageLoc> places;
  for (const std::size_t index : indices)
    if (auto loc = doc.page_loc(index)) places.push_back(*loc);
  std::sort(places.begin(), places.end(),
            [](const PageLoc& a, const PageLoc& b) { return std::pair{a.spread, a.page} < std::pair{b.spread, b.page}; });
  places.erase(std::unique(places.begin(), places.end()), places.end());

  // 1. The items of the deleted pages go, each taken out of its thread.
  ItemList removed;
  for (std::size_t k = 0; k < places.size();) {
    const std::size_t si = places[k].spread;
    std::vector<bool> doomed((*doc.spreads)[si]->pages.size(), false);
    for (; k < places.size() && places[k].spread == si; ++k) doomed[places[k].page] = true;
    const Spread& view = *(*doc.spreads)[si];
    const bool any = std::any_of(view.items.begin(), view.items.end(), [&](const base::Shared<Item>& it) {
      return doomed[*view.page_at_x(centre_x(*it))];
    });
    if (!any) continue;
    Spread& s = doc.spread_mut(si);
    ItemList kept;
    for (auto& it : s.items) (doomed[*s.page_at_x(centre_x(*it))] ? removed : kept).push_back(std::move(it));
    s.items = std::move(kept);
  }
  for (const auto& it : removed) (void)page_items::detach_frames(doc, *it);

  // 2. The pages go, last first, and the items right of each close up behind it.
  for (auto p = places.rbegin(); p != places.rend(); ++p) {
    Spread& s = doc.spread_mut(p->spread);
    const double w = s.pages[p->page].width;
    const double x = s.pages[p->page].x;
    s.pages.erase(s.pages.begin() + static_cast<std::ptrdiff_t>(p->page));
    shift_items_from(s, x + w, -w);
    s.relayout();
  }

  // 3. Emptied spreads go; a spread that still holds items without pages is left for
  //    repagination to hand its items to a neighbouring page rather than losing them.
  const auto emptied = [](const base::Shared<Spread>& s) { return s->pages.empty() && s->items.empty(); };
  if (const auto gone = std::find_if(doc.spreads->begin(), doc.spreads->end(), emptied); gone != doc.spreads->end())
    edit_spread_list(doc, static_cast<std::size_t>(gone - doc.spreads->begin()),
                     [&](SpreadList& list) { std::erase_if(list, emptied); });
  repaginate(doc, rules);
  return {};
}

std::expected<void, DocError> move_page(Document& doc, const PageRules& rules, std::size_t from, std::size_t to) {
  const std::size_t n = doc.page_count();
  if (from >= n || to >= n) return std::unexpected(DocError::no_such_page(std::max(from, to)));
  if (from == to) return {};

  // Over spreads of pages that all pair afresh, moving the page is repaginating the pages in their
  // new order: each item then moves once, by what its page moved, and not at all when its page keeps
  // its place.
  {
    const std::size_t a = doc.page_loc(from)->spread;
    const std::size_t b = doc.page_loc(to)->spread;
    // Items of a spread without pages go to the page after it, which the move may change: the
    // way below sees to them.
    const auto pageless = [](const base::Shared<Spread>& s) { return s->pages.empty(); };
    const auto shuffled = [](const base::Shared<Spread>& s) { return s->allow_shuffle; };
    if (std::none_of(doc.spreads->begin(), doc.spreads->end(), pageless) &&
        std::all_of(doc.spreads->begin() + static_cast<std::ptrdiff_t>(std::min(a, b)),
                    doc.spreads->begin() + static_cast<std::ptrdiff_t>(std::max(a, b) + 1), shuffled)) {
      repaginate(doc, rules, PageMove{from, to});
      return {};
    }
  }

  PageRules single = rules;
  single.facing_pages = false;
  // Only the spreads from the one holding page `from` to the one holding page `to` are split into
  // pages of their own: the move shifts none outside them, and the spreads there that keep their
  // pages and sides stay as they are through the repagination after it, items untouched.
  {
    const std::size_t a = doc.page_loc(from)->spread;
    const std::size_t b = doc.page_loc(to)->spread;
    const std::size_t lo = std::min(a, b);
    const std::size_t hi = std::max(a, b) + 1;
    Document part = doc;
    part.spreads = SpreadList(doc.spreads->begin() + static_cast<std::ptrdiff_t>(lo),
                              doc.spreads->begin() + static_cast<std::ptrdiff_t>(hi));
    part.forget_item_index();
    repaginate(part, single);
    doc.next_id = std::max(doc.next_id, part.next_id);
    edit_spread_list(doc, lo, [&](SpreadList& list) {
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(lo), list.begin() + static_cast<std::ptrdiff_t>(hi));
      list.insert(list.begin() + static_cast<std::ptrdiff_t>(lo), part.spreads->begin(), part.spreads->end());
    });
  }
  // With a kept spread, page and spread positions differ; naming spreads by the pages they hold
  // keeps both positions inside the list.
  const std::size_t from_spread = doc.page_loc(from)->spread;
  const std::size_t to_spread = doc.page_loc(to)->spread;
  edit_spread_list(doc, std::min(from_spread, to_spread), [&](SpreadList& list) {
    auto moved = list[from_spread];
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(from_spread));
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(std::min(to_spread, list.size())), std::move(moved));
  });
  repaginate(doc, rules);
  return {};
}

std::expected<void, DocError> page_to_spread(Document& doc, std::size_t page, std::size_t spread) {
  const auto loc = doc.page_loc(page);
  if (!loc) return std::unexpected(DocError::no_such_page(page));
  if (spread >= doc.spreads->size()) return std::unexpected(DocError::plain(fmt::format("no spread {}", spread)));
  if (loc->spread == spread) return {};
  if ((*doc.spreads)[spread]->pages.size() >= k_max_spread_pages)
    return std::unexpected(DocError::plain("a spread holds at most 10 pages"));

  Spread& source = doc.spread_mut(loc->spread);
  Page moved = source.pages[loc->page];
  source.pages.erase(source.pages.begin() + static_cast<std::ptrdiff_t>(loc->page));
  // The last page takes everything left on its spread, which is about to be removed.
  const bool emptied = source.pages.empty();
  ItemList leaving;
  ItemList staying;
  for (auto& it : source.items) {
    const double c = centre_x(*it);
    const bool on_page = moved.x <= c && c < moved.x + moved.width;
    (emptied || on_page ? leaving : staying).push_back(std::move(it));
  }
  source.items = std::move(staying);
  source.relayout();

  Spread& target = doc.spread_mut(spread);
  const double right = target.pages.empty() ? 0.0 : target.pages.back().x + target.pages.back().width;
  const double dx = right - moved.x;
  target.pages.push_back(std::move(moved));
  target.relayout();
  target.allow_shuffle = false;
  for (auto& it : leaving.all_mut()) {
    shift(it, dx);
    target.items.push_back(std::move(it));
  }
  if (emptied) {
    auto& list = doc.spreads.make_mut();
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(loc->spread));
    doc.forget_item_index();
  }
  return {};
}

namespace {

struct PoolPage {
  /// Where the page stands before repagination: its spread, its place there and its page index.
  std::size_t spread = 0;
  std::size_t place = 0;
  std::size_t index = 0;
  bool was_left = false;
  bool odd = false;
  /// Held while the page has no spread, each with the x it is placed from: the left edge of the page
  /// it stood on, 0 for one held relative to the page's left edge (from a spread without pages). An
  /// item is moved once, by what its page moved, and not at all when the page stays where it was.
  std::vector<std::pair<base::Shared<Item>, double>> items;
};

struct KeptSpread {
  base::Shared<Spread> spread;
  std::size_t first_page = 0;
};

/// Pages that will share a spread, with the sides they take.
struct Group {
  std::vector<std::size_t> pool;
  std::vector<PageSide> sides;
};

/// The group is its source spread as it stands: the same pages in the same order on the same sides
/// at the same places, and no orphaned items coming to it. Such a spread is kept as it is.
bool unchanged(const Group& g, const std::vector<PoolPage>& pool, const SpreadList& spreads,
               const std::vector<bool>& receives_orphans) {
  const std::size_t si = pool[g.pool.front()].spread;
  const Spread& s = *spreads[si];
  if (receives_orphans[si] || s.pages.size() != g.pool.size()) return false;
  for (std::size_t k = 0; k < g.pool.size(); ++k) {
    const PoolPage& p = pool[g.pool[k]];
    if (p.spread != si || p.place != k || s.pages[k].side != g.sides[k]) return false;
  }
  // The places the pages would take when laid out afresh.
  Spread probe;
  probe.pages = s.pages;
  probe.relayout();
  for (std::size_t k = 0; k < g.pool.size(); ++k)
    if (probe.pages[k].x != s.pages[k].x) return false;
  return true;
}

}  // namespace

void repaginate(Document& doc, const PageRules& rules) { repaginate(doc, rules, std::nullopt); }

namespace {

void repaginate(Document& doc, const PageRules& rules, const std::optional<PageMove>& move) {
  const std::size_t total = doc.page_count();
  std::vector<bool> odd(total);
  const std::vector<std::uint32_t> numbers = doc.page_numbers(total);
  for (std::size_t q = 0; q < total; ++q) odd[q] = numbers[q] % 2 == 1;

  const SpreadList& before = *doc.spreads;
  std::vector<KeptSpread> kept;
  std::vector<PoolPage> pool;
  // Spreads whose first page takes the items of pageless spreads before it.
  std::vector<bool> receives_orphans(before.size(), false);
  bool orphans_waiting = false;
  std::size_t q = 0;
  for (std::size_t si = 0; si < before.size(); ++si) {
    const Spread& s = *before[si];
    if (is_kept(s)) {
      kept.push_back({before[si], q});
      q += s.pages.size();
      continue;
    }
    if (s.pages.empty()) {
      orphans_waiting = orphans_waiting || !s.items.empty();
      continue;
    }
    receives_orphans[si] = orphans_waiting;
    orphans_waiting = false;
    for (std::size_t k = 0; k < s.pages.size(); ++k) {
      pool.push_back({si, k, q, s.pages[k].side == PageSide::left, q < total ? odd[q] : q % 2 == 0, {}});
      ++q;
    }
  }

  // With a page moved, the pool holds the pages in their new order, each place keeping the index
  // and number it stands at; `at` finds a page's place from where it stood.
  std::vector<std::size_t> at(pool.size());
  std::iota(at.begin(), at.end(), std::size_t{0});
  std::size_t moved_lo = 0;
  std::size_t moved_hi = 0;
  if (move) {
    const auto place_of = [&](std::size_t index) {
      return static_cast<std::size_t>(
          std::find_if(pool.begin(), pool.end(), [&](const PoolPage& p) { return p.index == index; }) - pool.begin());
    };
    const std::size_t pf = place_of(move->from);
    const std::size_t pt = place_of(move->to);
    moved_lo = std::min(doc.page_loc(move->from)->spread, doc.page_loc(move->to)->spread);
    moved_hi = std::max(doc.page_loc(move->from)->spread, doc.page_loc(move->to)->spread) + 1;
    std::vector<std::size_t> order(pool.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    order.erase(order.begin() + static_cast<std::ptrdiff_t>(pf));
    order.insert(order.begin() + static_cast<std::ptrdiff_t>(pt), pf);
    std::vector<PoolPage> moved;
    moved.reserve(pool.size());
    for (std::size_t j = 0; j < order.size(); ++j) {
      PoolPage p = pool[order[j]];
      p.index = pool[j].index;
      p.odd = pool[j].odd;
      moved.push_back(std::move(p));
      at[order[j]] = j;
    }
    pool = std::move(moved);
  }

  const bool facing = rules.facing_pages;
  const bool rtl = facing && rules.right_to_left_binding;
  const PageSide opening = rtl ? PageSide::right : PageSide::left;

  // 1. Which pages pair up, on which sides.
  std::vector<Group> groups;
  {
    std::vector<std::size_t> group;
    std::vector<PageSide> sides(pool.size(), PageSide::single);
    auto close = [&] {
      Group g;
      g.pool = group;
      for (std::size_t k = 0; k < group.size(); ++k) {
        if (!facing) {
          g.sides.push_back(PageSide::single);
        } else if (group.size() == 1) {
          g.sides.push_back(sides[group[k]]);
        } else {
          g.sides.push_back((k == 0) != rtl ? PageSide::left : PageSide::right);
        }
      }
      groups.push_back(std::move(g));
      group.clear();
    };
    for (std::size_t k = 0; k < pool.size(); ++k) {
      if (facing) {
        sides[k] = pool[k].odd != rtl ? PageSide::right : PageSide::left;
        // Pages on either side of a kept spread never pair up: the kept spread would then follow
        // both, and the reading order would change.
        const bool across_kept = !group.empty() && pool[k].index != pool[group.back()].index + 1;
        if (!group.empty() && (sides[k] == opening || sides[group.back()] != opening || across_kept)) close();
      }
      group.push_back(k);
      if (!facing || group.size() == 2 || k + 1 == pool.size()) close();
    }
  }

  // 2. Spreads that stay as they are keep their items where they are; only the others' items move
  // through the pool, so the work follows the spreads that change.
  std::vector<bool> stays(before.size(), false);
  // Pages moved over facing spreads pair anew: none of those spreads stays.
  const auto moved_over = [&](std::size_t si) { return move && facing && moved_lo <= si && si < moved_hi; };
  for (const Group& g : groups)
    if (!moved_over(pool[g.pool.front()].spread) && unchanged(g, pool, before, receives_orphans))
      stays[pool[g.pool.front()].spread] = true;
  ItemList orphans;
  for (std::size_t si = 0, first = 0; si < before.size(); ++si) {
    const Spread& s = *before[si];
    if (is_kept(s)) continue;
    if (s.pages.empty()) {
      orphans.insert(orphans.end(), s.items.begin(), s.items.end());
      continue;
    }
    if (!stays[si]) {
      for (const base::Shared<Item>& it : orphans) pool[first].items.emplace_back(it, 0.0);
      orphans.clear();
      // A spread of one page holds its items on it, wherever they stand: no bounds to measure.
      const bool one_page = s.pages.size() == 1;
      for (const base::Shared<Item>& it : s.items) {
        const std::size_t k = one_page ? 0 : *s.page_at_x(centre_x(*it));
        pool[at[first + k]].items.emplace_back(it, s.pages[k].x);
      }
    }
    first += s.pages.size();
  }

  SpreadList rebuilt;
  for (const Group& g : groups) {
    const std::size_t source = pool[g.pool.front()].spread;
    if (stays[source]) {
      rebuilt.push_back(before[source]);
      continue;
    }
    std::vector<Page> pages;
    for (std::size_t k = 0; k < g.pool.size(); ++k) {
      const PoolPage& pp = pool[g.pool[k]];
      Page p = before[pp.spread]->pages[pp.place];
      p.side = g.sides[k];
      pages.push_back(std::move(p));
    }
    Spread s = new_spread(doc, std::move(pages));
    for (std::size_t k = 0; k < g.pool.size(); ++k) {
      Page& p = s.pages[k];
      PoolPage& pp = pool[g.pool[k]];
      if (p.columns.positions && pp.was_left != (p.side == PageSide::left))
        p.columns = p.columns.mirrored(p.margin_rect().width());
      for (auto& [it, from] : pp.items) {
        shift(it, p.x - from);
        s.items.push_back(std::move(it));
      }
    }
    rebuilt.emplace_back(std::move(s));
  }

  // Items of a pageless spread with no page after it stay with the last page before it.
  if (!orphans.empty()) {
    if (!rebuilt.empty()) {
      Spread& last = rebuilt.back().make_mut();
      for (auto& it : orphans.all_mut()) {
        shift(it, last.pages.back().x);
        last.items.push_back(std::move(it));
      }
    } else if (!kept.empty()) {
      Spread& last = kept.back().spread.make_mut();
      last.items.insert(last.items.end(), orphans.begin(), orphans.end());
    } else {
      Spread holder;
      holder.id = SpreadId{doc.alloc()};
      holder.items = std::move(orphans);
      rebuilt.emplace_back(std::move(holder));
    }
  }

  // First to last, so that the pages counted before a kept spread include the kept spreads in
  // front of it; taken the other way round, two kept spreads ahead of a rebuilt one would land
  // behind it.
  for (KeptSpread& k : kept) {
    std::size_t pos = 0;
    std::size_t before_pages = 0;
    while (pos < rebuilt.size() && before_pages < k.first_page) before_pages += rebuilt[pos++]->pages.size();
    rebuilt.insert(rebuilt.begin() + static_cast<std::ptrdiff_t>(pos), std::move(k.spread));
  }

  // The spreads in front of the first one replaced are the same objects at the same places, so
  // the id index only has the rest to look at again.
  std::size_t first_changed = 0;
  while (first_changed < rebuilt.size() && first_changed < before.size() &&
         rebuilt[first_changed].same_object(before[first_changed]))
    ++first_changed;
  if (first_changed < rebuilt.size() || first_changed < before.size()) {
    const SpreadList* old_list = &before;
    const std::size_t old_count = before.size();
    const std::vector<std::uint64_t> names = ItemIndexWriter::list_names(doc, first_changed);
    doc.spreads = std::move(rebuilt);
    ItemIndexWriter::spreads_replaced(doc, old_list, old_count, first_changed, names);
  }
  sync_parent_margins(doc);
}

}  // namespace

PageRules page_rules(const Document& doc) {
  const DocSettings& s = doc.settings;
  return {s.facing_pages, s.right_to_left_binding, s.page_width, s.page_height};
}

Page make_page(Document& doc, std::optional<SpreadId> parent, std::uint32_t column_count, const Margins& margins,
               double gutter) {
  return make_page(doc, page_rules(doc), parent, column_count, margins, gutter);
}

std::vector<PageId> insert_pages(Document& doc, std::optional<std::size_t> after, std::size_t count,
                                 std::optional<SpreadId> parent) {
  return insert_pages(doc, page_rules(doc), after, count, parent);
}

std::expected<void, DocError> delete_pages(Document& doc, std::span<const std::size_t> indices) {
  return delete_pages(doc, page_rules(doc), indices);
}

std::expected<void, DocError> move_page(Document& doc, std::size_t from, std::size_t to) {
  return move_page(doc, page_rules(doc), from, to);
}

void repaginate(Document& doc) { repaginate(doc, page_rules(doc)); }

bool page_has_items(const Document& doc, std::size_t index) {
  const auto loc = doc.page_loc(index);
  if (!loc) return false;
  const Spread& s = *(*doc.spreads)[loc->spread];
  return std::any_of(s.items.begin(), s.items.end(),
                     [&](const base::Shared<Item>& it) { return s.page_at_x(centre_x(*it)) == loc->page; });
}

}  // namespace vt::doc
