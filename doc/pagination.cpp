#include "doc/pagination.h"

#include <algorithm>
#include <limits>
#include <utility>

#include <fmt/format.h>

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
    doc.spreads.make_mut().push_back(new_spread(doc, std::move(pages)));
  } else if (loc->page == 0 && !(*doc.spreads)[loc->spread]->allow_shuffle) {
    auto& list = doc.spreads.make_mut();
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(loc->spread), new_spread(doc, std::move(pages)));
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
  std::erase_if(doc.spreads.make_mut(),
                [](const base::Shared<Spread>& s) { return s->pages.empty() && s->items.empty(); });
  repaginate(doc, rules);
  return {};
}

std::expected<void, DocError> move_page(Document& doc, const PageRules& rules, std::size_t from, std::size_t to) {
  const std::size_t n = doc.page_count();
  if (from >= n || to >= n) return std::unexpected(DocError::no_such_page(std::max(from, to)));
  if (from == to) return {};

  PageRules single = rules;
  single.facing_pages = false;
  repaginate(doc, single);
  // With a kept spread, page and spread positions differ; naming spreads by the pages they hold
  // keeps both positions inside the list.
  const std::size_t from_spread = doc.page_loc(from)->spread;
  const std::size_t to_spread = doc.page_loc(to)->spread;
  auto& list = doc.spreads.make_mut();
  auto moved = list[from_spread];
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(from_spread));
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(std::min(to_spread, list.size())), std::move(moved));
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
  Page page;
  /// Its page index before repagination.
  std::size_t index = 0;
  bool was_left = false;
  bool odd = false;
  /// Held relative to the page's left edge while the page has no spread.
  ItemList items;
};

struct KeptSpread {
  base::Shared<Spread> spread;
  std::size_t first_page = 0;
};

}  // namespace

void repaginate(Document& doc, const PageRules& rules) {
  const std::size_t total = doc.page_count();
  std::vector<bool> odd(total);
  const std::vector<std::uint32_t> numbers = doc.page_numbers(total);
  for (std::size_t q = 0; q < total; ++q) odd[q] = numbers[q] % 2 == 1;

  std::vector<KeptSpread> kept;
  std::vector<PoolPage> pool;
  // Items of spreads without pages, waiting for the next page to hold them.
  ItemList orphans;
  std::size_t q = 0;
  for (const auto& shared : *doc.spreads) {
    const Spread& s = *shared;
    if (is_kept(s)) {
      kept.push_back({shared, q});
      q += s.pages.size();
      continue;
    }
    if (s.pages.empty()) {
      orphans.insert(orphans.end(), s.items.begin(), s.items.end());
      continue;
    }
    const std::size_t first = pool.size();
    for (const Page& p : s.pages) {
      pool.push_back({p, q, p.side == PageSide::left, q < total ? odd[q] : q % 2 == 0, {}});
      ++q;
    }
    pool[first].items = std::move(orphans);
    orphans.clear();
    for (base::Shared<Item> it : s.items) {
      const std::size_t k = *s.page_at_x(centre_x(*it));
      shift(it, -s.pages[k].x);
      pool[first + k].items.push_back(std::move(it));
    }
  }

  const bool facing = rules.facing_pages;
  const bool rtl = facing && rules.right_to_left_binding;
  const PageSide opening = rtl ? PageSide::right : PageSide::left;

  SpreadList rebuilt;
  std::vector<std::size_t> group;
  std::vector<PageSide> sides(pool.size(), PageSide::single);
  auto close = [&] {
    std::vector<Page> pages;
    for (std::size_t k = 0; k < group.size(); ++k) {
      Page p = pool[group[k]].page;
      if (!facing) {
        p.side = PageSide::single;
      } else if (group.size() == 1) {
        p.side = sides[group[k]];
      } else {
        p.side = (k == 0) != rtl ? PageSide::left : PageSide::right;
      }
      pages.push_back(std::move(p));
    }
    Spread s = new_spread(doc, std::move(pages));
    for (std::size_t k = 0; k < group.size(); ++k) {
      Page& p = s.pages[k];
      if (p.columns.positions && pool[group[k]].was_left != (p.side == PageSide::left))
        p.columns = p.columns.mirrored(p.margin_rect().width());
      for (auto& it : pool[group[k]].items.all_mut()) {
        shift(it, p.x);
        s.items.push_back(std::move(it));
      }
    }
    rebuilt.emplace_back(std::move(s));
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
    std::size_t before = 0;
    while (pos < rebuilt.size() && before < k.first_page) before += rebuilt[pos++]->pages.size();
    rebuilt.insert(rebuilt.begin() + static_cast<std::ptrdiff_t>(pos), std::move(k.spread));
  }
  doc.spreads = std::move(rebuilt);
  doc.forget_item_index();
  sync_parent_margins(doc);
}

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
