// The id index proper: every id's holders in sorted runs, a document spread named by a key that
// stays with it when the spread list is reordered. Runs are immutable and shared by the copies of
// a document; keeping them current merges them as a binary counter does.

#include <algorithm>
#include <atomic>
#include <limits>
#include <numeric>

#include "doc/item_index_state_internal.h"

namespace vt::doc::detail {

// Entries get into the index through take: a build writes one run of the whole document, while
// insertions and re-indexed spreads add small runs that take merges into those before. Entries are
// not erased when their spread is re-indexed or leaves the list. Instead its record gets a higher
// generation or its key loses its place, dead_ counts the stale entries, and merge leaves them out
// of its copy. The spread's record and dead_ must be up to date before take is called, since the
// merge it may start judges entries by them.
std::atomic<std::size_t> g_builds{0};
std::atomic<std::size_t> g_entries_written{0};
std::atomic<std::size_t> g_searches{0};
std::atomic<std::size_t> g_renewals{0};
std::atomic<std::size_t> g_searched{0};
// Counted on every lookup, so kept per thread rather than shared.
thread_local std::size_t g_probes = 0;

std::span<const IndexRun::Entry> IndexRun::entries_of(ItemId id) const {
  // Ids mostly come from a growing counter: most runs lie wholly below the id or above it.
  if (entries.empty() || id.value < entries.front().id || id.value > entries.back().id) return {};
  std::size_t probes = 0;
  const auto [lo, hi] = std::equal_range(entries.begin(), entries.end(), Entry{id.value, 0, 0, {}, 0, 0},
                                         [&](const Entry& a, const Entry& b) { return ++probes, a.id < b.id; });
  g_probes += probes;
  return {lo, hi};
}

// Gallops from the hint instead of bisecting the whole run. From hint 0 it probes indexes 0, 1, 3,
// 7, 15; for an id first held at index 5 it stops at 7 with lo = 4, and the binary search covers
// indexes 4 to 6. The hint becomes that first index, ready for the same or a higher id.
std::span<const IndexRun::Entry> IndexRun::entries_from(ItemId id, std::size_t& hint) const {
  if (entries.empty() || id.value < entries.front().id || id.value > entries.back().id) return {};
  const std::size_t n = entries.size();
  // The hint is usable only when the entry before it is below the id; otherwise the id may start
  // further left, so the search begins again at 0.
  if (hint > n || (hint > 0 && entries[hint - 1].id >= id.value)) hint = 0;
  std::size_t probes = 0;
  // Every entry before `lo` is below the id; the one at `hi` (or the end) is not.
  std::size_t lo = hint;
  std::size_t hi = hint;
  for (std::size_t step = 1; hi < n && (++probes, entries[hi].id < id.value); step *= 2) {
    lo = hi + 1;
    hi = std::min(n, lo + step - 1);
  }
  const auto first = std::lower_bound(entries.begin() + static_cast<std::ptrdiff_t>(lo),
                                      entries.begin() + static_cast<std::ptrdiff_t>(hi), id.value,
                                      [&](const Entry& e, std::uint64_t v) { return ++probes, e.id < v; });
  auto last = first;
  while (last != entries.end() && (++probes, last->id == id.value)) ++last;
  hint = static_cast<std::size_t>(first - entries.begin());
  g_probes += probes;
  return {first, last};
}

std::span<const std::size_t> IndexRun::path_of(const Entry& e) const {
  return std::span(paths).subspan(e.path_begin, e.path_len);
}

// One past the highest top-level place noted for the spread in this run, or 0 when there is none.
std::uint64_t IndexRun::end_of(SpreadRef ref) const {
  const auto at = std::lower_bound(ends.begin(), ends.end(), ref,
                                   [](const auto& e, const SpreadRef& r) { return spread_before(e.first, r); });
  return at != ends.end() && at->first == ref ? at->second : 0;
}

void IndexRun::push(std::uint64_t id, SpreadRef ref, std::span<const std::size_t> head, std::span<const std::size_t> rest,
                    std::uint16_t gen) {
  // The entry has to be made before the two inserts, because paths.size() at this moment is where
  // its path begins.
  entries.push_back(
      {id, ref.index, static_cast<std::uint32_t>(head.size() + rest.size()), ref.kind, gen, paths.size()});
  paths.insert(paths.end(), head.begin(), head.end());
  paths.insert(paths.end(), rest.begin(), rest.end());
}

// Refs must come in spread order, so that equal ones are neighbours and fold into the larger end:
// 5 and then 7 for one spread leaves 7.
void IndexRun::note_end(SpreadRef ref, std::uint64_t end) {
  if (ends.empty() || ends.back().first != ref) ends.emplace_back(ref, end);
  else ends.back().second = std::max(ends.back().second, end);
}

// path serves as a stack and is unchanged on return. Entries come out in walk order, an item
// before its members, so the caller has to sort them by id.
void IndexRun::add(const ItemList& items, SpreadRef ref, std::vector<std::size_t>& path, std::uint16_t gen) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    path.push_back(i);
    push(items[i]->id.value, ref, path, {}, gen);
    add(items[i]->children(), ref, path, gen);
    path.pop_back();
  }
}

ItemIndex ItemIndex::build(const Document& d) {
  IndexRun run;
  std::vector<std::size_t> path;
  auto built = std::make_shared<std::vector<std::pair<SpreadRef, std::size_t>>>();
  for (const SpreadRef& ref : d.spread_refs()) {
    const Spread* s = d.spread(ref);
    const std::size_t before = run.entries.size();
    run.add(s->items, ref, path);
    if (!s->items.empty()) run.ends.emplace_back(ref, s->items.size());
    if (run.entries.size() > before) built->emplace_back(ref, run.entries.size() - before);
  }
  // Searches need rising ids; the stable sort keeps holders of the same id in the order the walk
  // met them.
  std::stable_sort(run.entries.begin(), run.entries.end(),
                   [](const IndexRun::Entry& a, const IndexRun::Entry& b) { return a.id < b.id; });
  g_builds.fetch_add(1, std::memory_order_relaxed);
  g_entries_written.fetch_add(run.entries.size(), std::memory_order_relaxed);
  ItemIndex x;
  x.runs_.push_back(std::make_shared<const IndexRun>(std::move(run)));
  x.built_ = std::move(built);
  // After a build a spread's key is its place, so new keys start past the last place.
  x.next_key_ = d.spreads->size();
  return x;
}

SpreadRef ItemIndex::place_of(SpreadRef key) const {
  if (key.is_parent() || !places_) return key;
  return SpreadRef::doc_spread(key.index < places_->size() ? (*places_)[key.index] : k_gone);
}

ItemLoc ItemIndex::loc_of(const IndexRun& r, const IndexRun::Entry& e) const {
  const auto path = r.path_of(e);
  return ItemLoc{place_of(e), {path.begin(), path.end()}};
}

// Places from first on take the key of the old place named in from, or a new key when none is
// named. With three spreads, no keys yet, first = 1 and from = {2, none}, the keys become 0, 2, 3
// and places_ becomes 0, gone, 1, 2: old spread 1 is dropped. An old place may be named once at
// most, or two places would share a key.
void ItemIndex::reorder(std::size_t first, std::size_t old_count, std::size_t now_count,
                        const std::vector<std::optional<std::size_t>>& from) {
  // Keys below the count are their places' while none was moved.
  if (!keys_) next_key_ = std::max<std::uint64_t>(next_key_, old_count);
  std::vector<std::uint64_t> keys(now_count);
  std::vector<bool> taken(old_count, false);
  for (std::size_t k = 0; k < now_count; ++k) {
    if (k < first) {
      keys[k] = key_of(k);
    } else if (const auto j = from[k - first]) {
      keys[k] = key_of(*j);
      taken[*j] = true;
    } else {
      keys[k] = next_key_++;
    }
  }
  for (std::size_t j = first; j < old_count; ++j) {
    if (taken[j]) continue;
    // The generation stays as it is: these entries are stale because their key has no place.
    // Zeroing the count keeps them from being added to dead_ twice.
    const auto rec = record(SpreadRef::doc_spread(key_of(j)));
    dead_ += rec->entries;
    rec->entries = 0;
    rec->end = 0;
  }
  auto places = std::make_shared<std::vector<std::uint64_t>>(next_key_, k_gone);
  for (std::size_t k = 0; k < now_count; ++k) (*places)[keys[k]] = k;
  places_ = std::move(places);
  // keys_ is replaced last, since key_of above has to answer by the old order.
  keys_ = std::make_shared<const std::vector<std::uint64_t>>(std::move(keys));
}

void ItemIndex::resized(std::size_t first, std::size_t old_count, std::size_t now_count) {
  if (!keys_) {
    next_key_ = std::max<std::uint64_t>({next_key_, old_count, now_count});
    return;
  }
  // The min keeps the subtraction from wrapping when the list is now shorter than first. With
  // first = 2, growing from 4 to 5 gives from = {2, 3, none}; shrinking from 4 to 3 gives {2}.
  std::vector<std::optional<std::size_t>> from(now_count - std::min(first, now_count));
  for (std::size_t k = first; k < std::min(old_count, now_count); ++k) from[k - first] = k;
  reorder(first, old_count, now_count, from);
}

// Indexes one spread again under the next generation, which makes its former entries stale without
// touching the shared runs. False means no generation is left and nothing was indexed.
bool ItemIndex::renew(const Document& d, SpreadRef place) {
  const SpreadRef ref = key_ref(place);
  // A place past the list: its spread's entries died when it went.
  if (ref.index == k_gone) return true;
  const auto at = record(ref);
  // Wrapping round would reuse a generation and bring stale entries back to life.
  if (at->gen == std::numeric_limits<std::uint16_t>::max()) return false;
  const std::uint16_t gen = ++at->gen;
  IndexRun run;
  std::vector<std::size_t> path;
  const Spread* s = d.spread(place);
  if (s != nullptr) run.add(s->items, ref, path, gen);
  const auto by_id = [](const IndexRun::Entry& a, const IndexRun::Entry& b) { return a.id < b.id; };
  if (!std::is_sorted(run.entries.begin(), run.entries.end(), by_id))
    std::stable_sort(run.entries.begin(), run.entries.end(), by_id);
  dead_ += at->entries;
  at->entries = run.entries.size();
  at->end = s != nullptr ? s->items.size() : 0;
  if (s != nullptr && !s->items.empty()) run.ends.emplace_back(ref, s->items.size());
  take(std::move(run));
  return true;
}

std::size_t ItemIndex::held() const {
  std::size_t total = 0;
  for (const auto& r : runs_) total += r->entries.size();
  return total;
}

// ids must already be in rising order, as the run is not sorted here. Each path is at followed by
// the path below the item: with at = 4, an empty one gives {4} and {0, 2} gives {4, 0, 2}.
void ItemIndex::add(SpreadRef place, std::size_t at, const std::vector<std::pair<std::uint64_t, Path>>& ids) {
  const SpreadRef ref = key_ref(place);
  IndexRun run;
  run.entries.reserve(ids.size());
  const std::size_t head[] = {at};
  const auto rec = record(ref);
  rec->entries += ids.size();
  const std::uint16_t gen = rec->gen;
  for (const auto& [id, rel] : ids) run.push(id, ref, head, rel, gen);
  run.ends.emplace_back(ref, at + 1);
  take(std::move(run));
}

// Rebuilds the paths from the depths alone: with at = 7, depths 1, 2, 2, 1 give {7}, {7, 0}, {7,
// 1}, {8}. There must be a depth for each id, starting at 1, not falling below it and growing by
// at most one a step.
void ItemIndex::add_walked(SpreadRef place, std::size_t at, std::size_t count, const ItemIndexWriter::RunIds& walked) {
  const SpreadRef ref = key_ref(place);
  IndexRun run;
  run.entries.reserve(walked.ids.size());
  // An entry's path is as long as its depth.
  run.paths.reserve(std::accumulate(walked.depths.begin(), walked.depths.end(), std::size_t{0}));
  std::vector<std::size_t> path;
  const auto rec = record(ref);
  rec->entries += walked.ids.size();
  const std::uint16_t gen = rec->gen;
  for (std::size_t k = 0; k < walked.ids.size(); ++k) {
    const std::size_t depth = walked.depths[k];
    // Deeper by one: the first member of the item before; otherwise the next at that depth.
    if (path.size() < depth) {
      path.push_back(depth == 1 ? at : 0);
    } else {
      path.resize(depth);
      ++path.back();
    }
    run.push(walked.ids[k].value, ref, path, {}, gen);
  }
  // Ids drawn for the run rise in walk order: most runs are sorted already.
  const auto by_id = [](const IndexRun::Entry& a, const IndexRun::Entry& b) { return a.id < b.id; };
  if (!std::is_sorted(run.entries.begin(), run.entries.end(), by_id))
    std::stable_sort(run.entries.begin(), run.entries.end(), by_id);
  run.ends.emplace_back(ref, at + count);
  take(std::move(run));
}

void ItemIndex::take(IndexRun run) {
  g_entries_written.fetch_add(run.entries.size(), std::memory_order_relaxed);
  // end_of_key answers from the record alone when there is one, so the record must cover the new
  // run as well.
  for (const auto& [ref, end] : run.ends)
    if (auto at = renewed_at(ref); at != renewed_.end() && at->ref == ref) at->end = std::max(at->end, end);
  runs_.push_back(std::make_shared<const IndexRun>(std::move(run)));
  // Goes on until the run before the last is more than k_merge_ratio times as large as the last,
  // which keeps the runs a lookup has to search few.
  while (runs_.size() >= 2 &&
         runs_[runs_.size() - 2]->entries.size() <= k_merge_ratio * runs_.back()->entries.size()) {
    // An empty run (an empty document's build) adds nothing: merged, it would copy the run after it.
    if (const IndexRun& older = *runs_[runs_.size() - 2]; older.entries.empty() && older.ends.empty()) {
      runs_.erase(runs_.end() - 2);
      continue;
    }
    // Merged into a new run, because other copies of the index may share the two old ones.
    auto merged = std::make_shared<const IndexRun>(merge(*runs_[runs_.size() - 2], *runs_.back()));
    g_entries_written.fetch_add(merged->entries.size(), std::memory_order_relaxed);
    runs_.pop_back();
    runs_.back() = std::move(merged);
  }
}

std::vector<ItemLoc> ItemIndex::holders(ItemId id) const {
  std::vector<ItemLoc> out;
  each_entry(id, [&](const IndexRun& r, const IndexRun::Entry& e) { out.push_back(loc_of(r, e)); });
  return out;
}

// Equal ids are ordered by where their spread is now, not by its key, and then by path, where {2}
// comes before {2, 0}: an item before its members.
bool ItemIndex::entry_before(const IndexRun& ra, const IndexRun::Entry& a, const IndexRun& rb,
                             const IndexRun::Entry& b) const {
  if (a.id != b.id) return a.id < b.id;
  const SpreadRef sa = place_of(a);
  const SpreadRef sb = place_of(b);
  if (sa != sb) return spread_before(sa, sb);
  const auto pa = ra.path_of(a);
  const auto pb = rb.path_of(b);
  return std::lexicographical_compare(pa.begin(), pa.end(), pb.begin(), pb.end());
}

std::vector<ItemIndex::Renewed>::iterator ItemIndex::renewed_at(SpreadRef ref) {
  return std::lower_bound(renewed_.begin(), renewed_.end(), ref,
                          [](const Renewed& r, const SpreadRef& x) { return spread_before(r.ref, x); });
}

// Makes the record on first need. Until then the spread has only its entries from the build, since
// add, add_walked and renew all come through here, so the count in built_ is complete. The
// iterator is good until the next record is inserted.
std::vector<ItemIndex::Renewed>::iterator ItemIndex::record(SpreadRef ref) {
  auto at = renewed_at(ref);
  if (at != renewed_.end() && at->ref == ref) return at;
  std::size_t entries = 0;
  const auto& built = *built_;
  const auto b = std::lower_bound(built.begin(), built.end(), ref,
                                  [](const auto& e, const SpreadRef& x) { return spread_before(e.first, x); });
  if (b != built.end() && b->first == ref) entries = b->second;
  const std::uint64_t end = end_of_key(ref);
  return renewed_.insert(renewed_at(ref), Renewed{ref, 0, end, entries});
}

const ItemIndex::Renewed* ItemIndex::renewed(SpreadRef ref) const {
  if (renewed_.empty()) return nullptr;
  const auto at = std::lower_bound(renewed_.begin(), renewed_.end(), ref,
                                   [](const Renewed& r, const SpreadRef& x) { return spread_before(r.ref, x); });
  return at != renewed_.end() && at->ref == ref ? &*at : nullptr;
}

std::uint16_t ItemIndex::gen_of(SpreadRef ref) const {
  const Renewed* r = renewed(ref);
  return r != nullptr ? r->gen : 0;
}

// While nothing is stale, the dead_ test spares lookups the search for the record.
bool ItemIndex::live(const IndexRun::Entry& e) const {
  return dead_ == 0 || (e.gen == gen_of(IndexRun::spread_of(e)) && place_of(e).index != k_gone);
}

std::uint64_t ItemIndex::end_of_key(SpreadRef ref) const {
  if (const Renewed* r = renewed(ref)) return r->end;
  std::uint64_t end = 0;
  for (const auto& r : runs_) end = std::max(end, r->end_of(ref));
  return end;
}

std::uint64_t ItemIndex::key_of(std::uint64_t place) const {
  if (!keys_) return place;
  return place < keys_->size() ? (*keys_)[place] : k_gone;
}

SpreadRef ItemIndex::key_ref(SpreadRef place) const {
  return place.is_parent() ? place : SpreadRef::doc_spread(key_of(place.index));
}

IndexRun ItemIndex::merge(const IndexRun& a, const IndexRun& b) {
  IndexRun out;
  out.entries.reserve(a.entries.size() + b.entries.size());
  out.paths.reserve(a.paths.size() + b.paths.size());
  const auto copy = [&](const IndexRun& r, const IndexRun::Entry& e) {
    if (!live(e)) {
      // The count has to match the stale entries exactly: were it to reach 0 early, live would let
      // the rest through.
      --dead_;
      return;
    }
    out.push(e.id, IndexRun::spread_of(e), r.path_of(e), {}, e.gen);
  };
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.entries.size() && j < b.entries.size()) {
    if (entry_before(b, b.entries[j], a, a.entries[i])) copy(b, b.entries[j++]);
    else copy(a, a.entries[i++]);
  }
  for (; i < a.entries.size(); ++i) copy(a, a.entries[i]);
  for (; j < b.entries.size(); ++j) copy(b, b.entries[j]);
  std::size_t k = 0;
  // When both runs have an end for a ref, b's is noted right after a's, on the next pass or in the
  // last loop, and note_end folds the two.
  for (const auto& [ref, end] : a.ends) {
    for (; k < b.ends.size() && spread_before(b.ends[k].first, ref); ++k) out.note_end(b.ends[k].first, b.ends[k].second);
    out.note_end(ref, end);
  }
  for (; k < b.ends.size(); ++k) out.note_end(b.ends[k].first, b.ends[k].second);
  return out;
}

}  // namespace vt::doc::detail
