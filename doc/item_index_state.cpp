// What lies on top of the index in one document copy: the edits since it was built, the spreads
// handed out whole and the items handed out for change, and how an answer is made of the index
// and of them.

#include <algorithm>

#include "doc/item_index_state_internal.h"

namespace vt::doc {

namespace detail {

// A lookup is answered in layers: the index's places are carried through the recorded edits in
// order, places from the edits' own id lists join them, and the results are checked against the
// document. Parts handed out for change, spreads in whole and items in open, are searched when
// they could hold the answer. An open item that is removed, or whose spread becomes whole, waits
// in covered until came_in meets the same object again. The id lists have to be sorted by id
// because candidates bisects them.
void sort_by_id(std::vector<std::pair<std::uint64_t, Path>>& ids) {
  std::stable_sort(ids.begin(), ids.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
}

// rel must hold the path of item below the starting one. For an item 9 with members 4 and 6 and an
// empty rel, out gets (9, {}), (4, {0}), (6, {1}).
void add_ids(const Item& item, Path& rel, std::vector<std::pair<std::uint64_t, Path>>& out) {
  out.emplace_back(item.id.value, rel);
  const auto& members = item.children();
  for (std::size_t i = 0; i < members.size(); ++i) {
    rel.push_back(i);
    add_ids(*members[i], rel, out);
    rel.pop_back();
  }
}

namespace {

void add_shape(const Item& item, std::vector<std::uint64_t>& out) {
  const auto& members = item.children();
  out.push_back(item.id.value);
  // The member count tells nestings apart: 1 holding 2 holding 3 gives 1 1 2 1 3 0, while 1
  // holding both 2 and 3 gives 1 2 2 0 3 0.
  out.push_back(members.size());
  for (const auto& m : members) add_shape(*m, out);
}

}  // namespace

std::vector<std::uint64_t> shape_of(const Item& item) {
  std::vector<std::uint64_t> out;
  add_shape(item, out);
  return out;
}

// Carries loc through this edit; false means the edit took the place away. With at = {2, 1}, an
// insertion turns {2, 1, 0} into {2, 2, 0}; a removal drops {2, 1, 0} and turns {2, 3} into {2,
// 2}. For these two kinds at must not be empty.
bool IndexEdit::apply(ItemLoc& loc) const {
  if (loc.spread != spread) return true;
  if (kind == Kind::replaced) return !is_prefix(at, loc.path);
  const std::size_t k = at.size() - 1;
  if (loc.path.size() <= k || !std::equal(at.begin(), at.begin() + static_cast<std::ptrdiff_t>(k), loc.path.begin()))
    return true;
  std::size_t& i = loc.path[k];
  if (kind == Kind::inserted) {
    if (i >= at[k]) ++i;
    return true;
  }
  if (i == at[k]) return false;
  if (i > at[k]) --i;
  return true;
}

}  // namespace detail

void ItemIndexState::note_lists(const Document& d) {
  doc_list = &*d.spreads;
  parent_list = &*d.parents;
  doc_count = d.spreads->size();
  parent_count = d.parents->size();
}

// Lengths are compared too, since a list changed in place keeps its address.
bool ItemIndexState::describes(const Document& d) const {
  return base && doc_list == &*d.spreads && parent_list == &*d.parents && doc_count == d.spreads->size() &&
         parent_count == d.parents->size();
}

bool ItemIndexState::in_whole(SpreadRef ref) const {
  return std::binary_search(whole.begin(), whole.end(), ref, detail::spread_before);
}

bool ItemIndexState::changed(const ItemLoc& loc) const {
  if (everything || in_whole(loc.spread)) return true;
  return std::any_of(open.begin(), open.end(),
                     [&](const Open& o) { return o.loc.spread == loc.spread && detail::is_prefix(o.loc.path, loc.path); });
}

std::vector<ItemLoc> ItemIndexState::candidates(ItemId id) const {
  std::vector<ItemLoc> out;
  const auto replay = [&](ItemLoc loc, std::size_t from) {
    for (std::size_t k = from; k < edits.size(); ++k)
      if (!edits[k].apply(loc)) return;
    out.push_back(std::move(loc));
  };
  for (ItemLoc& loc : base->holders(id)) replay(std::move(loc), 0);
  // Places in an edit's id list already take that edit into account, so only the later edits are
  // replayed on them.
  for (std::size_t k = 0; k < edits.size(); ++k) {
    const auto& ids = edits[k].ids;
    auto it = std::lower_bound(ids.begin(), ids.end(), id.value, [](const auto& e, std::uint64_t v) { return e.first < v; });
    for (; it != ids.end() && it->first == id.value; ++it) {
      ItemLoc loc{edits[k].spread, edits[k].at};
      loc.path.insert(loc.path.end(), it->second.begin(), it->second.end());
      replay(std::move(loc), k + 1);
    }
  }
  return out;
}

std::vector<ItemLoc> ItemIndexState::search_changed(const Document& d, ItemId id) const {
  detail::g_searches.fetch_add(1, std::memory_order_relaxed);
  std::vector<ItemLoc> out;
  std::size_t walked = open.size();
  for (const SpreadRef& ref : whole) {
    detail::Path path;
    const Spread* s = d.spread(ref);
    if (s != nullptr) walked += s->items.size();
    if (s != nullptr && find_in(s->items, id, path)) out.push_back({ref, path});
  }
  detail::g_searched.fetch_add(walked, std::memory_order_relaxed);
  for (const Open& o : open) {
    const Item* at = d.item_at(o.loc);
    if (at == nullptr) continue;  // moved inside a spread searched whole
    detail::Path path = o.loc.path;
    if (at->id == id || find_in(at->children(), id, path)) out.push_back({o.loc.spread, path});
  }
  return out;
}

// Counts top-level items of whole spreads; open needs no test here because watch bounds its size.
bool ItemIndexState::search_is_small(const Document& d) const {
  std::size_t n = 0;
  for (const SpreadRef& ref : whole)
    if (const Spread* s = d.spread(ref)) n += s->items.size();
  return n <= detail::k_max_searched_items;
}

// An empty outer result means no answer can be given from here; an empty inner one means no item
// has the id.
std::optional<std::optional<ItemLoc>> ItemIndexState::answer(const Document& d, ItemId id) const {
  std::vector<ItemLoc> found;
  bool lost = false;
  for (ItemLoc& loc : candidates(id)) {
    const Item* at = d.item_at(loc);
    if (at != nullptr && at->id == id) {
      found.push_back(std::move(loc));
    } else if (changed(loc)) {
      lost = true;  // moved or renumbered inside what was changed
    } else {
      return std::nullopt;  // wrong where nothing was changed through the accessors
    }
  }
  // Ids that appeared or moved can only be in the changed parts, and an id given there to another
  // item repeats one held elsewhere: a changed part ahead of the best holder may hold the first.
  const auto best = std::min_element(found.begin(), found.end(), detail::before);
  if (everything || lost || changed_ahead(found.empty() ? nullptr : &*best)) {
    if (everything || !search_is_small(d)) return std::nullopt;
    for (ItemLoc& loc : search_changed(d, id)) found.push_back(std::move(loc));
  }
  if (found.empty()) return std::optional<ItemLoc>{};
  // Looked for again because the push_back calls above may have invalidated best.
  return *std::min_element(found.begin(), found.end(), detail::before);
}

// With a match at {5}, an open item at {3} or {5} of the same spread counts and one at {7} does
// not. The match's own spread counts when it is whole, as an earlier item there may have taken the
// id.
bool ItemIndexState::changed_ahead(const ItemLoc* loc) const {
  if (loc == nullptr) return !whole.empty() || !open.empty();
  for (const SpreadRef& ref : whole)
    if (ref == loc->spread || detail::spread_before(ref, loc->spread)) return true;
  for (const Open& o : open)
    if (o.loc.spread == loc->spread ? !detail::before(*loc, o.loc) : detail::spread_before(o.loc.spread, loc->spread)) return true;
  return false;
}

void ItemIndexState::mark_whole(SpreadRef ref) {
  const auto at = std::lower_bound(whole.begin(), whole.end(), ref, detail::spread_before);
  if (at == whole.end() || *at != ref) whole.insert(at, ref);
  for (Open& o : open)
    if (o.loc.spread == ref) covered.push_back(std::move(o));
  std::erase_if(open, [&](const Open& o) { return o.loc.spread == ref; });
}

// An item is recognised by its address and watched again at its new place under its old serial,
// with its shape taken afresh.
void ItemIndexState::came_in(const Item& item, const ItemLoc& loc) {
  const auto back = std::find_if(covered.begin(), covered.end(), [&](const Open& o) { return o.item == &item; });
  if (back != covered.end()) {
    Open o = std::move(*back);
    // Erased before the call, because watch may put the item straight back into covered.
    covered.erase(back);
    watch({loc, detail::shape_of(item), o.serial, &item});
  }
  ItemLoc at = loc;
  const auto& members = item.children();
  for (std::size_t i = 0; i < members.size() && !covered.empty(); ++i) {
    at.path.push_back(i);
    came_in(*members[i], at);
    at.path.pop_back();
  }
}

void ItemIndexState::watch(Open o) {
  if (in_whole(o.loc.spread)) {
    covered.push_back(std::move(o));
    return;
  }
  open.push_back(std::move(o));
  if (open.size() <= detail::k_max_open) return;
  // The refs are copied out first, since mark_whole removes elements from open.
  std::vector<SpreadRef> spreads;
  for (const Open& e : open) spreads.push_back(e.loc.spread);
  for (const SpreadRef ref : spreads) mark_whole(ref);
}

// Keeps the places of open items in step with the document: insertions and removals shift them,
// and removed ones go to covered. A replacement gives no new place for open items below it, so
// their spread is marked whole; an item open exactly at the replaced place stays open.
void ItemIndexState::add_edit(detail::IndexEdit e) {
  if (e.kind != detail::IndexEdit::Kind::replaced) {
    std::vector<Open> still;
    for (Open& o : open) (e.apply(o.loc) ? still : covered).push_back(std::move(o));
    open = std::move(still);
  } else {
    std::vector<SpreadRef> lost;
    for (const Open& o : open)
      if (o.loc.spread == e.spread && o.loc.path.size() > e.at.size() && detail::is_prefix(e.at, o.loc.path))
        lost.push_back(o.loc.spread);
    for (const SpreadRef ref : lost) mark_whole(ref);
  }
  edits.push_back(std::move(e));
}

}  // namespace vt::doc
