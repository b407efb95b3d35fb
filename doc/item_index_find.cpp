// Lookups by id and settling: the plain path while nothing lies on top of the index, an answer
// from the index and what happened since otherwise, and a build or a renewal of the spreads that
// changed when the index can no longer answer.

#include <algorithm>
#include <atomic>

#include "doc/document.h"
#include "doc/item_index_internal.h"
#include "doc/item_index_state_internal.h"
#include "doc/item_settle.h"

namespace vt::doc {

namespace {

// The first holder of the id in search order for an untouched state, provided every holder is
// where the index says: `wrong` when one is not, and the full answer must decide.
struct FirstHolder {
  bool wrong = false;
  const detail::IndexRun* run = nullptr;
  const detail::IndexRun::Entry* entry = nullptr;
  const Item* item = nullptr;
};

// With `hints`, the entries are searched from where the id asked before was found.
FirstHolder first_holder(const Document& d, const detail::ItemIndex& x, ItemId id, std::vector<std::size_t>* hints = nullptr) {
  FirstHolder out;
  const auto take = [&](const detail::IndexRun& r, const detail::IndexRun::Entry& e) {
    if (out.wrong) return;
    const Item* at = item_on_path(d, x.place_of(e), r.path_of(e));
    if (at == nullptr || at->id != id) {
      out.wrong = true;
    } else if (out.entry == nullptr || x.entry_before(r, e, *out.run, *out.entry)) {
      out = {false, &r, &e, at};
    }
  };
  if (hints != nullptr) x.each_entry_from(id, *hints, take);
  else x.each_entry(id, take);
  return out;
}

void find_open(const ItemList& items, SpreadRef ref, detail::Path& path, const std::vector<ItemIndexState::Open>& open,
               std::vector<ItemIndexState::Open>& out) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    path.push_back(i);
    for (const auto& o : open)
      if (o.item == &items[i].get()) out.push_back({{ref, path}, detail::shape_of(*o.item), o.serial, o.item});
    find_open(items[i]->children(), ref, path, open, out);
    path.pop_back();
  }
}

// The items handed out and not given back where they now are, as a fresh index needs them: one
// no longer in the document is left alone.
std::vector<ItemIndexState::Open> found_again(const Document& d, const std::vector<ItemIndexState::Open>& open) {
  std::vector<ItemIndexState::Open> out;
  if (open.empty()) return out;
  detail::Path path;
  for (const SpreadRef& ref : d.spread_refs()) find_open(d.spread(ref)->items, ref, path, open, out);
  return out;
}

// The answer of `ItemIndexState::answer` for an untouched state, without gathering candidates.
// None in the outer optional when the full answer must decide.
std::optional<std::optional<ItemLoc>> untouched_answer(const Document& d, const detail::ItemIndex& x, ItemId id) {
  const FirstHolder first = first_holder(d, x, id);
  if (first.wrong) return std::nullopt;
  if (first.entry == nullptr) return std::optional<ItemLoc>{};
  return x.loc_of(*first.run, *first.entry);
}

}  // namespace

namespace {

// An index built from the document as it is, still watching the items handed out and not given back.
std::shared_ptr<ItemIndexState> rebuilt(const Document& d, const std::shared_ptr<const ItemIndexState>& old) {
  auto fresh = std::make_shared<ItemIndexState>();
  fresh->base = detail::ItemIndex::build(d);
  fresh->note_lists(d);
  if (old) {
    std::vector<ItemIndexState::Open> out = old->open;
    out.insert(out.end(), old->covered.begin(), old->covered.end());
    for (ItemIndexState::Open& o : found_again(d, out)) fresh->watch(std::move(o));
  }
  return fresh;
}

}  // namespace

std::optional<ItemLoc> ItemIndexWriter::find(const Document& d, ItemId id) {
  if (const auto s = d.item_index.get(); s && s->describes(d)) {
    if (s->untouched())
      if (auto answer = untouched_answer(d, *s->base, id)) return *answer;
    if (auto answer = s->answer(d, id)) return *answer;
  }
  auto fresh = rebuilt(d, d.item_index.get());
  auto answer = fresh->answer(d, id);
  d.item_index.set(std::move(fresh));
  return answer.value_or(std::nullopt);
}

namespace {

// Whether the spread, handed out whole and edited in no other way, still holds the very list it
// held when handed out, unchanged: its entries then still hold.
bool same_items(const Document& d, const ItemIndexState& s, SpreadRef ref) {
  const auto before = std::find_if(s.whole_before.begin(), s.whole_before.end(),
                                   [&](const auto& b) { return b.first == ref; });
  const Spread* now = d.spread(ref);
  return before != s.whole_before.end() && now != nullptr && before->second != 0 &&
         now->items.version() == before->second;
}

// The index with the spreads that edits and whole changes reached indexed afresh, the rest as
// they were; null when only a build answers: anything may have changed, items are still out, or
// too many spreads changed or too many dead entries pile up.
std::shared_ptr<ItemIndexState> renewed(const Document& d, const ItemIndexState& s) {
  if (!s.describes(d) || s.everything || !s.open.empty() || !s.covered.empty()) return nullptr;
  std::vector<SpreadRef> edited;
  for (const detail::IndexEdit& e : s.edits) edited.push_back(e.spread);
  std::sort(edited.begin(), edited.end(), detail::spread_before);
  edited.erase(std::unique(edited.begin(), edited.end()), edited.end());
  std::vector<SpreadRef> changed = edited;
  for (const SpreadRef& ref : s.whole)
    if (std::binary_search(edited.begin(), edited.end(), ref, detail::spread_before) || !same_items(d, s, ref))
      changed.push_back(ref);
  std::sort(changed.begin(), changed.end(), detail::spread_before);
  changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
  if (changed.size() > detail::k_max_whole_spreads) return nullptr;
  auto fresh = std::make_shared<ItemIndexState>();
  fresh->base = *s.base;
  for (const SpreadRef& ref : changed)
    if (!fresh->base->renew(d, ref)) return nullptr;
  if (fresh->base->mostly_dead()) return nullptr;
  fresh->note_lists(d);
  return fresh;
}

}  // namespace

void ItemIndexWriter::settle(const Document& d) {
  // Insertions and removals on top are replayed cheaply and taken in without a build (a paste's
  // run of copies); parts handed out for change are searched by lookups that reach them, so their
  // spreads are indexed again.
  const auto s = d.item_index.get();
  // Edits past half of what the index carries are folded into their spreads' entries: a long run of
  // restacks then indexes the spreads it reached again now and then, rather than the whole document
  // each time the edits reach the limit.
  if (!s || (s->describes(d) && !s->everything && s->whole.empty() && s->open.empty() &&
             s->edits.size() <= detail::k_settled_edits))
    return;
  if (auto fresh = renewed(d, *s)) {
    detail::g_renewals.fetch_add(1, std::memory_order_relaxed);
    d.item_index.set(std::move(fresh));
    return;
  }
  d.item_index.set(rebuilt(d, s));
}

const Item* ItemIndexWriter::find_item(const Document& d, ItemId id) {
  // Most lookups only want the item: no place is copied out and the path is walked once.
  if (const auto s = d.item_index.get(); s && s->describes(d) && s->untouched()) {
    const FirstHolder first = first_holder(d, *s->base, id);
    if (!first.wrong) return first.item;
  }
  const std::optional<ItemLoc> loc = find(d, id);
  return loc ? d.item_at(*loc) : nullptr;
}

std::optional<PlacedItem> ItemIndexWriter::find_placed(const Document& d, ItemId id) {
  if (const auto s = d.item_index.get(); s && s->describes(d) && s->untouched()) {
    const FirstHolder first = first_holder(d, *s->base, id);
    if (!first.wrong) {
      if (first.entry == nullptr) return std::nullopt;
      const auto path = first.run->path_of(*first.entry);
      return PlacedItem{first.item, s->base->place_of(*first.entry), path.front(), path.size()};
    }
  }
  const std::optional<ItemLoc> loc = find(d, id);
  if (!loc) return std::nullopt;
  return PlacedItem{d.item_at(*loc), loc->spread, loc->top(), loc->path.size()};
}

void ItemIndexWriter::find_placed_each(const Document& d, std::span<const ItemId> ids, const PlacedVisitor& visit) {
  // As `first_found`: an id the untouched index cannot answer goes the long way, which may build
  // the index afresh, and the ids after it are answered by that one.
  std::shared_ptr<const ItemIndexState> s;
  std::vector<std::size_t> hints;
  for (std::size_t k = 0; k < ids.size(); ++k) {
    const ItemId id = ids[k];
    if (!s) {
      s = d.item_index.get();
      if (s && !(s->describes(d) && s->untouched())) s.reset();
      hints.clear();
    }
    if (s) {
      const FirstHolder first = first_holder(d, *s->base, id, &hints);
      if (!first.wrong) {
        if (first.entry == nullptr) {
          visit(k, std::nullopt);
        } else {
          const auto path = first.run->path_of(*first.entry);
          visit(k, PlacedItem{first.item, s->base->place_of(*first.entry), path.front(), path.size()});
        }
        continue;
      }
    }
    visit(k, find_placed(d, id));
    s.reset();
  }
}

std::optional<std::size_t> ItemIndexWriter::first_found(const Document& d, std::span<const ItemId> ids) {
  // While the index is untouched, each answer is `find_item`'s. An id it cannot answer goes the long
  // way, which may build the index afresh, and the ids after it are answered by that one.
  for (std::size_t k = 0; k < ids.size(); ++k) {
    if (const auto s = d.item_index.get(); s && s->describes(d) && s->untouched()) {
      for (; k < ids.size(); ++k) {
        const FirstHolder first = first_holder(d, *s->base, ids[k]);
        if (first.wrong) break;
        if (first.item != nullptr) return k;
      }
      if (k == ids.size()) break;
    }
    if (find_item(d, ids[k]) != nullptr) return k;
  }
  return std::nullopt;
}

std::optional<PlacedItem> find_placed(const Document& d, ItemId id) { return ItemIndexWriter::find_placed(d, id); }

void find_placed_each(const Document& d, std::span<const ItemId> ids, const PlacedVisitor& visit) {
  ItemIndexWriter::find_placed_each(d, ids, visit);
}

ItemIndexWriter::Work ItemIndexWriter::work() {
  return {detail::g_builds.load(std::memory_order_relaxed), detail::g_entries_written.load(std::memory_order_relaxed),
          detail::g_searches.load(std::memory_order_relaxed), detail::g_probes, detail::g_renewals.load(std::memory_order_relaxed),
          detail::g_searched.load(std::memory_order_relaxed)};
}

std::size_t ItemIndexWriter::runs(const Document& d) {
  const auto s = d.item_index.get();
  return s && s->describes(d) ? s->base->run_count() : 0;
}

std::optional<ItemLoc> Document::find(ItemId id) const { return ItemIndexWriter::find(*this, id); }

void settle_item_index(const Document& d) { ItemIndexWriter::settle(d); }

}  // namespace vt::doc
