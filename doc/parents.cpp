/*
 * Creates, deletes and links parent spreads, and keeps pages in step with them. Pages, bases and
 * item overrides refer to their targets by id, and each use looks the parent up again through
 * `parent_index`, so a link to a missing parent resolves to nothing. Spreads and items are shared:
 * the code inspects them through const views and takes a mutable one only where something will
 * change. The margin functions differ only in the test and the change they hand to
 * `update_followers`, while drawing order and cycle repair both follow the chain of bases.
 */
#include "doc/parents.h"

#include <algorithm>
#include <functional>
#include <unordered_set>
#include <utility>

#include <fmt/format.h>

#include "doc/page_items_internal.h"

namespace vt::doc {

namespace {

using IdSet = std::unordered_set<ItemId>;

DocError no_parent(SpreadId id) { return DocError::plain(fmt::format("no parent {}", id_text(id))); }

// Gives nothing both for a spread without parent data and for a parent based on none, so it can be
// asked of spreads in either list.
std::optional<SpreadId> base_of(const Spread& s) { return s.parent ? s.parent->based_on : std::nullopt; }

/// The parent page a document page follows, when its parent exists and has one for its side.
const Page* parent_page_of(const Document& doc, const Page& page) {
  if (!page.parent) return nullptr;
  const auto pi = parent_index(doc, *page.parent);
  if (!pi) return nullptr;
  const Spread& parent = *(*doc.parents)[*pi];
  const auto k = parent.parent_page_for_side(page.side);
  return k ? &parent.pages[*k] : nullptr;
}

/// Applies `change` to every document page for which `wanted` holds against its parent page,
/// copying only the spreads that hold such a page.
void update_followers(Document& doc, const std::function<bool(const Page&, const Page&)>& wanted,
                      const std::function<void(Page&, const Page&)>& change) {
  for (std::size_t si = 0; si < doc.spreads->size(); ++si) {
    for (std::size_t pi = 0; pi < (*doc.spreads)[si]->pages.size(); ++pi) {
      // Fetched anew for each page, because a change to an earlier page of the spread may have put
      // a copy in its place.
      const Page& page = (*doc.spreads)[si]->pages[pi];
      const Page* pp = parent_page_of(doc, page);
      if (pp == nullptr || !wanted(page, *pp)) continue;
      // The parent page lives in another list, so taking this spread for change leaves it valid.
      change(doc.spread_mut(si).pages[pi], *pp);
    }
  }
}

// Searches the item and its children at any depth, so one call tells whether a whole branch can be
// left alone.
bool names_any(const Item& item, const IdSet& ids) {
  if (item.extras->overrides && ids.contains(*item.extras->overrides)) return true;
  return std::any_of(item.children().begin(), item.children().end(),
                     [&](const base::Shared<Item>& m) { return names_any(*m, ids); });
}

void clear_overrides(ItemList& items, const IdSet& ids) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    // The const view looks without taking the item for change. A group with a linked member passes
    // this test even when its own link stays, since the member can only be reached for change
    // through the group.
    if (!names_any(*std::as_const(items)[i], ids)) continue;
    Item& item = items[i].make_mut();
    if (item.extras->overrides && ids.contains(*item.extras->overrides)) item.extras.make_mut().overrides.reset();
    if (ItemList* members = item.children_mut()) clear_overrides(*members, ids);
  }
}

/// Forgets every use of the deleted parent `gone` and of its items `ids` in one spread list.
void forget_parent(base::Shared<SpreadList>& list, SpreadId gone, const IdSet& ids) {
  for (std::size_t si = 0; si < list->size(); ++si) {
    const Spread& view = *(*list)[si];
    // Tests the same four places that are cleaned below: base, page parents, page overrides and
    // items. The two must stay matched, or a use of a kind not tested here would survive in a
    // spread that has no other use.
    const bool touched =
        base_of(view) == gone ||
        std::any_of(view.pages.begin(), view.pages.end(),
                    [&](const Page& p) {
                      return p.parent == gone ||
                             std::any_of(p.overridden.begin(), p.overridden.end(),
                                         [&](ItemId id) { return ids.contains(id); });
                    }) ||
        std::any_of(view.items.begin(), view.items.end(),
                    [&](const base::Shared<Item>& it) { return names_any(*it, ids); });
    if (!touched) continue;
    // From here on use `s`, not `view`: taking the spread for change may have replaced the one
    // `view` refers to.
    Spread& s = list.make_mut()[si].make_mut();
    // A match also proves that `s.parent` holds a value, so it can be followed directly.
    if (base_of(s) == gone) s.parent->based_on.reset();
    for (Page& p : s.pages) {
      if (p.parent == gone) p.parent.reset();
      std::erase_if(p.overridden, [&](ItemId id) { return ids.contains(id); });
    }
    clear_overrides(s.items, ids);
  }
}

}  // namespace

SpreadId add_parent(Document& doc, const PageRules& rules, std::string prefix, std::string name,
                    std::uint32_t column_count, const Margins& margins, double gutter) {
  std::vector<Page> pages;
  pages.push_back(make_page(doc, rules, std::nullopt, column_count, margins, gutter));
  if (rules.facing_pages) {
    pages.push_back(make_page(doc, rules, std::nullopt, column_count, margins, gutter));
    // Sides are set before the swap and travel with their pages, so right-to-left binding yields
    // [right, left] with each page still knowing its side.
    pages[0].side = PageSide::left;
    pages[1].side = PageSide::right;
    if (rules.right_to_left_binding) std::swap(pages[0], pages[1]);
  }
  Spread s;
  s.id = SpreadId{doc.alloc()};
  s.pages = std::move(pages);
  s.parent = ParentInfo{std::move(prefix), std::move(name), std::nullopt};
  // Laid out only once the pages stand in their final order.
  s.relayout();
  doc.parents.make_mut().emplace_back(std::move(s));
  return (*doc.parents).back()->id;
}

SpreadId add_parent(Document& doc, std::string prefix, std::string name, std::uint32_t column_count,
                    const Margins& margins, double gutter) {
  return add_parent(doc, page_rules(doc), std::move(prefix), std::move(name), column_count, margins, gutter);
}

std::expected<void, DocError> delete_parent(Document& doc, SpreadId id) {
  const auto index = parent_index(doc, id);
  if (!index) return std::unexpected(no_parent(id));

  // Collected with `walk`, so items nested in groups count too, and before the list is emptied
  // below, since the links are cleared by these ids at the end.
  IdSet ids;
  for (const auto& it : (*(*doc.parents)[*index]).items) it->walk([&](const Item& i) { ids.insert(i.id); });

  // Removed by position, not by id: an id repeated elsewhere in a damaged file must not take
  // another spread's item instead.
  const ItemList removed = std::exchange(doc.parent_mut(*index).items, {});
  for (const auto& it : removed)
    if (auto r = page_items::detach_frames(doc, *it); !r) return r;

  auto& parents = doc.parents.make_mut();
  // Later parents move down one position, so deleting index 1 turns index 2 into 1. Links hold ids
  // and need no renumbering, but `index` must not be used after this.
  parents.erase(parents.begin() + static_cast<std::ptrdiff_t>(*index));
  doc.forget_item_index();
  forget_parent(doc.spreads, id, ids);
  // Parents are searched as well as document spreads, since they can be based on the deleted one
  // and their pages and items carry the same kinds of link.
  forget_parent(doc.parents, id, ids);
  return {};
}

std::expected<void, DocError> apply_parent(Document& doc, std::span<const std::size_t> indices,
                                           std::optional<SpreadId> id) {
  // An empty `id` skips the check and detaches the pages.
  if (id && !parent_index(doc, *id)) return std::unexpected(no_parent(*id));
  for (const std::size_t index : indices) {
    const auto loc = doc.page_loc(index);
    if (!loc) return std::unexpected(DocError::no_such_page(index));
    doc.spread_mut(loc->spread).pages[loc->page].parent = id;
  }
  // Covers the whole document, not just `indices`. Pages that were detached have no parent page to
  // follow and keep the margins they had.
  sync_parent_margins(doc);
  return {};
}

void sync_parent_margins(Document& doc) {
  // Pages that already match are left out, which spares their spreads a needless copy.
  update_followers(
      doc, [](const Page& p, const Page& pp) { return !p.local_margins && !pp.same_margins(p); },
      [](Page& p, const Page& pp) {
        p.margins = pp.margins;
        p.columns = p.columns_from(pp);
      });
}

void mark_differing_margins_local(Document& doc) {
  // Selects exactly the pages that `sync_parent_margins` would alter. Run before a sync, it leaves
  // that sync nothing to change.
  update_followers(
      doc, [](const Page& p, const Page& pp) { return !p.local_margins && !pp.same_margins(p); },
      [](Page& p, const Page&) { p.local_margins = true; });
}

void unmark_matching_local_margins(Document& doc) {
  // Only the flag changes: the margins are already equal, so the page looks the same until its
  // parent's margins are next edited.
  update_followers(
      doc, [](const Page& p, const Page& pp) { return p.local_margins && pp.same_margins(p); },
      [](Page& p, const Page&) { p.local_margins = false; });
}

std::optional<std::size_t> parent_index(const Document& doc, SpreadId id) {
  for (std::size_t i = 0; i < doc.parents->size(); ++i)
    if ((*doc.parents)[i]->id == id) return i;
  return std::nullopt;
}

std::vector<std::size_t> parent_chain(const Document& doc, std::size_t index) {
  std::vector<std::size_t> chain;
  if (index >= doc.parents->size()) return chain;
  for (std::size_t a = index;;) {
    // With parent 0 based on 1 and 1 based on 0, a walk from 0 collects 0 and 1, meets 0 again and
    // stops, giving [1, 0] after the reversal. When the length limit cuts a chain, the bases
    // nearest to `index` are the ones kept.
    if (std::find(chain.begin(), chain.end(), a) != chain.end() || chain.size() == k_max_parent_chain) break;
    chain.push_back(a);
    const auto base = base_of(*(*doc.parents)[a]);
    const auto next = base ? parent_index(doc, *base) : std::nullopt;
    if (!next) break;
    a = *next;
  }
  std::reverse(chain.begin(), chain.end());
  return chain;
}

// Walks up from the proposed base and looks for `index`. If 0 is already based on 1, asking
// whether 1 may be based on 0 starts at 0, steps to 1 and answers true.
bool parent_base_cycles(const Document& doc, std::size_t index, SpreadId base) {
  auto cur = parent_index(doc, base);
  if (!cur || *cur == index) return true;
  std::vector<bool> seen(doc.parents->size(), false);
  while (cur) {
    if (*cur == index) return true;
    // A loop that does not pass through `index` is not this link's doing, so the answer is false.
    // With 3 and 4 based on each other, basing 0 on 3 is accepted here; `seen` is what ends the
    // walk.
    if (seen[*cur]) return false;
    seen[*cur] = true;
    const auto next = base_of(*(*doc.parents)[*cur]);
    cur = next ? parent_index(doc, *next) : std::nullopt;
  }
  return false;
}

std::vector<std::string> fix_parent_bases(Document& doc) {
  std::vector<std::string> warnings;
  // Each repair is visible to the parents after it, so a cycle loses one link only. With 0 and 1
  // based on each other, 0 is cleared, and 1 then passes because its chain ends at 0.
  for (std::size_t i = 0; i < doc.parents->size(); ++i) {
    const Spread& view = *(*doc.parents)[i];
    const auto base = base_of(view);
    if (!base) continue;
    // The missing parent is tested first because `parent_base_cycles` answers true for that case
    // too and would give the wrong reason.
    const char* reason = !parent_index(doc, *base)              ? "names a missing parent"
                         : parent_base_cycles(doc, i, *base) ? "makes a cycle"
                                                              : nullptr;
    if (reason == nullptr) continue;
    // The text is built before the parent is taken for change, while `view` still refers to the
    // stored spread.
    warnings.push_back(fmt::format("parent {}: Based on Parent {}; it was set to [None]", view.parent->label(), reason));
    doc.parent_mut(i).parent->based_on.reset();
  }
  return warnings;
}

std::string next_parent_prefix(const Document& doc) {
  for (char c = 'A'; c <= 'Z'; ++c) {
    const std::string letter(1, c);
    const bool used = std::any_of(doc.parents->begin(), doc.parents->end(), [&](const base::Shared<Spread>& s) {
      // Compares the whole prefix, so a parent called "AB" does not use up "A".
      return s->parent && s->parent->prefix == letter;
    });
    if (!used) return letter;
  }
  return fmt::format("P{}", doc.parents->size() + 1);
}

void order_parent_pages(Document& doc, bool right_to_left_binding) {
  const PageSide opening = right_to_left_binding ? PageSide::right : PageSide::left;
  for (std::size_t i = 0; i < doc.parents->size(); ++i) {
    const auto& pages = (*doc.parents)[i]->pages;
    if (pages.size() != 2 || pages[0].side == opening || pages[0].side == pages[1].side) continue;
    // With the line above, this leaves only pairs of one left and one right page in the wrong
    // order, so swapping is enough and a second call changes nothing.
    if (pages[0].side == PageSide::single || pages[1].side == PageSide::single) continue;
    auto& own = doc.parent_mut(i).pages;
    std::swap(own[0], own[1]);
  }
}

void order_parent_pages(Document& doc) { order_parent_pages(doc, doc.settings.right_to_left_binding); }

std::optional<ParentPage> parent_page_for(const Document& doc, std::size_t index) {
  const Page* page = doc.page(index);
  if (page == nullptr || !page->parent) return std::nullopt;
  const auto pi = parent_index(doc, *page->parent);
  if (!pi) return std::nullopt;
  const auto k = (*doc.parents)[*pi]->parent_page_for_side(page->side);
  if (!k) return std::nullopt;
  // The same steps as `parent_page_of`, but giving positions, which stay meaningful where a
  // pointer into a spread might not.
  return ParentPage{*pi, *k};
}

std::vector<ParentPage> shown_parent_pages(const Document& doc, SpreadRef ref, std::size_t page) {
  const Spread* spread = doc.spread(ref);
  if (spread == nullptr || page >= spread->pages.size()) return {};
  const Page& p = spread->pages[page];
  std::vector<std::size_t> chain;
  if (ref.is_parent()) {
    chain = parent_chain(doc, static_cast<std::size_t>(ref.index));
    // The chain ends with the spread itself, which is not drawn under its own page. The spread was
    // found above, so the chain has at least that one entry to remove.
    chain.pop_back();
  } else if (p.parent) {
    // Here the chain stays whole, since the parent the page names is drawn too, on top of its
    // bases.
    if (const auto pi = parent_index(doc, *p.parent)) chain = parent_chain(doc, *pi);
  }
  std::vector<ParentPage> shown;
  for (const std::size_t i : chain)
    if (const auto k = (*doc.parents)[i]->parent_page_for_side(p.side)) shown.push_back({i, *k});
  return shown;
}

ParentGuides parent_guides(const Document& doc, const Page& page) {
  const Page* pp = parent_page_of(doc, page);
  if (pp == nullptr) return {};
  // A page at 900 whose parent page sits at 600 gets an offset of 300. The guides are a copy,
  // still at the parent page's positions.
  return {pp->guides, page.x - pp->x};
}

}  // namespace vt::doc
