// The id index behind `Document::find` (see item_lookup.h for what it promises): the handle each
// document carries, and what the accessors report to the index of their changes.

#include <algorithm>
#include <atomic>
#include <iterator>

#include "doc/document.h"
#include "doc/item_index_internal.h"
#include "doc/item_index_state_internal.h"

namespace vt::doc {

// [SECTION] The handle each document carries

ItemIndexCache::ItemIndexCache() = default;
ItemIndexCache::~ItemIndexCache() = default;

ItemIndexCache::ItemIndexCache(const ItemIndexCache& other) {
  const std::lock_guard lock(other.mutex_);
  state_ = other.state_;
}

ItemIndexCache& ItemIndexCache::operator=(const ItemIndexCache& other) {
  if (this == &other) return *this;
  std::shared_ptr<ItemIndexState> s;
  {
    const std::lock_guard lock(other.mutex_);
    s = other.state_;
  }
  set(std::move(s));
  return *this;
}

std::shared_ptr<const ItemIndexState> ItemIndexCache::get() const {
  const std::lock_guard lock(mutex_);
  return state_;
}

void ItemIndexCache::set(std::shared_ptr<ItemIndexState> state) const {
  const std::lock_guard lock(mutex_);
  state_ = std::move(state);
}

void ItemIndexCache::change(const std::function<bool(ItemIndexState&)>& f) const {
  const std::lock_guard lock(mutex_);
  if (!state_) return;
  if (state_.use_count() != 1) state_ = std::make_shared<ItemIndexState>(*state_);
  if (f(*state_)) return;
  // The items still out outlive the index: the next build finds them again.
  std::vector<ItemIndexState::Open> out = std::move(state_->covered);
  std::move(state_->open.begin(), state_->open.end(), std::back_inserter(out));
  state_.reset();
  if (out.empty()) return;
  state_ = std::make_shared<ItemIndexState>();
  state_->covered = std::move(out);
}

void ItemIndexCache::mark_stale() const {
  change([](ItemIndexState& s) {
    s.everything = true;
    return true;
  });
}

// [SECTION] What the accessors report

Spread& ItemIndexWriter::unshare(Document& d, SpreadRef ref) {
  // A list replaced behind the accessors' back is noticed before this copy takes it for change.
  if (auto s = d.item_index.get(); s && s->base && !s->describes(d)) {
    s.reset();
    d.item_index.change([](ItemIndexState&) { return false; });
  }
  // The count of first pages holds the spread list: let go, the list is changed in place when
  // nothing else holds it.
  if (!ref.is_parent()) d.first_pages_memo.forget();
  auto& list = ref.is_parent() ? d.parents : d.spreads;
  Spread& spread = list.make_mut()[ref.index].make_mut();
  d.item_index.change([&](ItemIndexState& s) {
    s.note_lists(d);
    return true;
  });
  return spread;
}

namespace {

bool on_or_after(SpreadRef ref, std::size_t first) { return !ref.is_parent() && ref.index >= first; }

// A spread list replaced by one holding, from `first` on, spreads whose item lists are the very
// lists some place held before (`names`): each such spread keeps its entries at its new place, and
// only the spreads new to the list count as changed as a whole. Not when anything happened on top
// of the index at those places, whose places the edits and items out would then name wrongly.
// Nothing happened on top of the index at the document spreads from `first` on: no edit to replay,
// no spread handed out whole, no item out for change.
bool nothing_on_top_from(const ItemIndexState& s, std::size_t first) {
  if (s.everything) return false;
  if (std::any_of(s.edits.begin(), s.edits.end(), [&](const detail::IndexEdit& e) { return on_or_after(e.spread, first); }) ||
      std::any_of(s.whole.begin(), s.whole.end(), [&](const SpreadRef& r) { return on_or_after(r, first); }))
    return false;
  for (const auto* out : {&s.open, &s.covered})
    for (const ItemIndexState::Open& o : *out)
      if (on_or_after(o.loc.spread, first)) return false;
  return true;
}

bool reordered(const Document& d, ItemIndexState& s, std::size_t before_count, std::size_t first,
               const std::vector<std::uint64_t>& names) {
  if (names.size() != before_count - first || !nothing_on_top_from(s, first)) return false;
  std::vector<std::pair<std::uint64_t, std::size_t>> was;  // the names before, with their places
  for (std::size_t j = first; j < before_count; ++j)
    if (names[j - first] != 0) was.emplace_back(names[j - first], j);
  std::sort(was.begin(), was.end());
  const std::size_t now_count = d.spreads->size();
  std::vector<std::optional<std::size_t>> from(now_count - std::min(first, now_count));
  std::vector<SpreadRef> fresh;
  std::vector<bool> taken(was.size(), false);
  for (std::size_t k = first; k < now_count; ++k) {
    const std::uint64_t name = (*d.spreads)[k]->items.version();
    auto at = std::lower_bound(was.begin(), was.end(), std::pair{name, std::size_t{0}});
    // Each place's entries go to one spread: a list met twice (a spread copied) is new the second time.
    while (at != was.end() && at->first == name && taken[static_cast<std::size_t>(at - was.begin())]) ++at;
    if (name != 0 && at != was.end() && at->first == name) {
      from[k - first] = at->second;
      taken[static_cast<std::size_t>(at - was.begin())] = true;
    } else {
      fresh.push_back(SpreadRef::doc_spread(k));
    }
  }
  if (fresh.size() > detail::k_max_whole_spreads) return false;
  s.base->reorder(first, before_count, now_count, from);
  // The list is reported once it is written: the spreads new to it are indexed as they are now, so
  // that lookups need not search them for the rest of the edit.
  // A spread renewed too often to be again leaves the next lookup to build the index.
  for (const SpreadRef& ref : fresh)
    if (!s.base->renew(d, ref)) s.everything = true;
  s.note_lists(d);
  return true;
}

}  // namespace

void ItemIndexWriter::spreads_replaced(const Document& d, const SpreadList* before, std::size_t before_count,
                                       std::size_t first, const std::vector<std::uint64_t>& names) {
  d.item_index.change([&](ItemIndexState& s) {
    if (!s.base) return true;
    // An index of another list than the one replaced knows nothing of what changed.
    if (s.doc_list != before || s.doc_count != before_count) return false;
    const std::size_t end = std::max(before_count, d.spreads->size());
    if (reordered(d, s, before_count, first, names)) return true;
    if (end - first > detail::k_max_whole_spreads) return false;
    const bool fresh = nothing_on_top_from(s, first);
    s.base->resized(first, before_count, d.spreads->size());
    // The list is reported once it is written, so its spreads are indexed as they are now, unless
    // edits or items out wait on top of the index there: lookups then need not search them for the
    // rest of the edit, which may hand out few of them or none.
    if (fresh) {
      for (std::size_t k = first; k < end; ++k)
        if (!s.base->renew(d, SpreadRef::doc_spread(k))) return false;
      s.note_lists(d);
      return true;
    }
    for (std::size_t k = first; k < end; ++k) {
      const SpreadRef ref = SpreadRef::doc_spread(k);
      // As for a spread handed out whole: the list the index knows at this place, unless it was
      // handed out already (its list then is the one noted first).
      if (k - first < names.size() && !s.in_whole(ref)) s.whole_before.emplace_back(ref, names[k - first]);
      s.mark_whole(ref);
    }
    s.note_lists(d);
    return true;
  });
}

std::vector<std::uint64_t> ItemIndexWriter::list_names(const Document& d, std::size_t first) {
  std::vector<std::uint64_t> out;
  for (std::size_t k = first; k < d.spreads->size(); ++k) out.push_back((*d.spreads)[k]->items.version());
  return out;
}

void ItemIndexWriter::touched(const Document& d, SpreadRef ref) {
  d.item_index.change([&](ItemIndexState& s) {
    if (!s.base) return true;
    // Handed out whole for the first time since the index last settled: the list as the index knows
    // it, edits on top aside (a spread with edits is indexed again anyway).
    if (!s.in_whole(ref))
      if (const Spread* spread = d.spread(ref)) s.whole_before.emplace_back(ref, spread->items.version());
    s.mark_whole(ref);
    return true;
  });
}

std::uint64_t ItemIndexWriter::handed_out(const Document& d, const ItemLoc& loc, const Item& item) {
  static std::atomic<std::uint64_t> serials{0};
  const std::uint64_t serial = serials.fetch_add(1, std::memory_order_relaxed) + 1;
  d.item_index.change([&](ItemIndexState& s) {
    s.watch({loc, detail::shape_of(item), serial, &item});
    return true;
  });
  return serial;
}

namespace {

// Past the edits an index carries, the spreads they reached are indexed afresh from the document as
// it is now, which holds every one of them, rather than the whole document again: a merge's fills,
// one edit on each of thousands of spreads, then cost by the spreads they reach. Not when a part
// handed out for change lies in one of them, which may change yet; false leaves it to a build.
bool fold_edits(const Document& d, ItemIndexState& s) {
  if (s.edits.size() <= detail::k_max_edits) return true;
  if (s.everything || !s.describes(d)) return false;
  std::vector<SpreadRef> reached;
  for (const detail::IndexEdit& e : s.edits) reached.push_back(e.spread);
  std::sort(reached.begin(), reached.end(), detail::spread_before);
  reached.erase(std::unique(reached.begin(), reached.end()), reached.end());
  for (const SpreadRef& ref : reached) {
    if (s.in_whole(ref)) return false;
    for (const auto* out : {&s.open, &s.covered})
      for (const ItemIndexState::Open& o : *out)
        if (o.loc.spread == ref) return false;
  }
  for (const SpreadRef& ref : reached)
    if (!s.base->renew(d, ref)) return false;
  if (s.base->mostly_dead()) return false;
  s.edits.clear();
  detail::g_renewals.fetch_add(1, std::memory_order_relaxed);
  return true;
}

}  // namespace

void ItemIndexWriter::given_back(const Document& d, std::uint64_t serial) {
  d.item_index.change([&](ItemIndexState& s) {
    const auto is_it = [&](const auto& e) { return e.serial == serial; };
    // Its spread counts as changed whole: written through while out, it may have changed under a
    // list that kept its name.
    if (std::erase_if(s.covered, is_it) != 0) {
      s.whole_before.clear();
      return true;
    }
    const auto o = std::find_if(s.open.begin(), s.open.end(), is_it);
    if (o == s.open.end()) return true;  // taken out of the document
    ItemIndexState::Open done = std::move(*o);
    s.open.erase(o);
    if (!s.base) return true;  // the next build reads it as it is
    const Item* item = d.item_at(done.loc);
    if (item != done.item || !s.describes(d)) return false;  // the accessors were bypassed
    if (detail::shape_of(*item) == done.shape) return true;
    detail::IndexEdit e{done.loc.spread, done.loc.path, detail::IndexEdit::Kind::replaced, ids_below(*item)};
    detail::sort_by_id(e.ids);
    s.add_edit(std::move(e));
    if (!s.covered.empty()) s.came_in(*item, done.loc);
    return fold_edits(d, s);
  });
}

void ItemIndexWriter::inserted(const Document& d, SpreadRef ref, std::vector<std::size_t> at, const Item& item) {
  d.item_index.change([&](ItemIndexState& s) {
    if (!s.base) return true;
    detail::IndexEdit e{ref, std::move(at), detail::IndexEdit::Kind::inserted, ids_below(item)};
    detail::sort_by_id(e.ids);
    // Moving no place the index holds, the edit's replay would change no answer of the index:
    // its ids go into the index instead of piling up.
    const ItemLoc loc{ref, e.at};
    if (s.edits.empty() && e.at.size() == 1 && e.at[0] >= s.base->end_of(ref)) {
      for (auto& o : s.open) (void)e.apply(o.loc);
      s.base->add(ref, e.at[0], e.ids);
    } else {
      s.add_edit(std::move(e));
    }
    if (!s.covered.empty()) s.came_in(item, loc);
    return fold_edits(d, s);
  });
}

void ItemIndexWriter::inserted_run(const Document& d, SpreadRef ref, std::size_t at, std::size_t count,
                                   const RunIds& walked) {
  const ItemList& items = d.spread(ref)->items;
  bool one_by_one = false;
  d.item_index.change([&](ItemIndexState& s) {
    if (!s.base) return true;
    // As for one insertion: moving no place the index holds, the run goes into the index whole.
    if (!s.edits.empty() || at < s.base->end_of(ref)) {
      one_by_one = true;
      return true;
    }
    for (auto& o : s.open)
      if (o.loc.spread == ref && o.loc.path.front() >= at) o.loc.path.front() += count;
    s.base->add_walked(ref, at, count, walked);
    for (std::size_t k = 0; k < count && !s.covered.empty(); ++k) s.came_in(*items[at + k], ItemLoc{ref, {at + k}});
    return true;
  });
  // Otherwise each is an edit of its own, in order, as inserting them one after another makes.
  for (std::size_t k = 0; one_by_one && k < count; ++k) inserted(d, ref, {at + k}, *items[at + k]);
}

ItemIndexWriter::IdsBelow ItemIndexWriter::ids_below(const Item& item) {
  IdsBelow out;
  detail::Path rel;
  detail::add_ids(item, rel, out);
  return out;
}

void ItemIndexWriter::changed_in_place(const Document& d, SpreadRef ref, std::vector<std::size_t> at,
                                       const IdsBelow& before, const Item& item) {
  IdsBelow after = ids_below(item);
  if (after == before) return;
  d.item_index.change([&](ItemIndexState& s) {
    if (!s.base) return true;
    detail::sort_by_id(after);
    const ItemLoc loc{ref, at};
    s.add_edit(detail::IndexEdit{ref, std::move(at), detail::IndexEdit::Kind::replaced, std::move(after)});
    if (!s.covered.empty()) s.came_in(item, loc);
    return fold_edits(d, s);
  });
}

void ItemIndexWriter::removed(const Document& d, SpreadRef ref, std::vector<std::size_t> at) {
  d.item_index.change([&](ItemIndexState& s) {
    if (!s.base) return true;
    s.add_edit(detail::IndexEdit{ref, std::move(at), detail::IndexEdit::Kind::removed, {}});
    return fold_edits(d, s);
  });
}

}  // namespace vt::doc
