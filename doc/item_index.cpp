// The id index behind `Document::find` (see item_lookup.h for what it promises).

#include <algorithm>
#include <atomic>
#include <iterator>
#include <limits>
#include <numeric>

#include "doc/document.h"
#include "doc/item_index_internal.h"
#include "doc/item_settle.h"

namespace vt::doc {

namespace {

// Beyond these the index is not carried further (past the edits, the spreads they reached are
// indexed again; past the others, it is rebuilt): every answer replays the edits, checks the items
// handed out and not given back and may search the changed parts.
constexpr std::size_t k_max_edits = 256;
constexpr std::size_t k_max_whole_spreads = 64;
constexpr std::size_t k_max_open = 64;
constexpr std::size_t k_max_searched_items = 4096;
// The edits a settled index carries on top of it.
constexpr std::size_t k_settled_edits = k_max_edits / 2;

using Path = std::vector<std::size_t>;

// Search order: document spreads before parent spreads, by index, then an item before its members
// and members in list order, which is the lexicographic order of paths.
bool before(const ItemLoc& a, const ItemLoc& b) {
  const auto key = [](const ItemLoc& l) { return std::pair{l.spread.is_parent(), l.spread.index}; };
  if (key(a) != key(b)) return key(a) < key(b);
  return a.path < b.path;
}

bool spread_before(const SpreadRef& a, const SpreadRef& b) {
  return std::pair{a.is_parent(), a.index} < std::pair{b.is_parent(), b.index};
}

bool is_prefix(const Path& prefix, const Path& path) {
  return prefix.size() <= path.size() && std::equal(prefix.begin(), prefix.end(), path.begin());
}

}  // namespace

// An insertion or removal at one place, where the places after it in the same list move by one,
// or an item changed in place, whose own and members' places now hold other ids and nothing moves.
// Outside the unnamed namespace because ItemIndexState, declared in the header, holds a list of them.
struct IndexEdit {
  enum class Kind : std::uint8_t { inserted, removed, replaced };
  SpreadRef spread;
  Path at;
  Kind kind = Kind::removed;
  // The inserted or changed item's ids with their paths below `at`, sorted by id.
  std::vector<std::pair<std::uint64_t, Path>> ids;

  // False when the place was removed or now holds another item's id.
  bool apply(ItemLoc& loc) const {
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
};

namespace {

// Holders of one id keep their search order.
void sort_by_id(std::vector<std::pair<std::uint64_t, Path>>& ids) {
  std::stable_sort(ids.begin(), ids.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
}

void add_ids(const Item& item, Path& rel, std::vector<std::pair<std::uint64_t, Path>>& out) {
  out.emplace_back(item.id.value, rel);
  const auto& members = item.children();
  for (std::size_t i = 0; i < members.size(); ++i) {
    rel.push_back(i);
    add_ids(*members[i], rel, out);
    rel.pop_back();
  }
}

// The item's ids and member counts in search order: equal shapes place the same ids at the same
// paths, so an item handed out for change whose shape stayed moved nothing the index holds.
void add_shape(const Item& item, std::vector<std::uint64_t>& out) {
  const auto& members = item.children();
  out.push_back(item.id.value);
  out.push_back(members.size());
  for (const auto& m : members) add_shape(*m, out);
}

std::vector<std::uint64_t> shape_of(const Item& item) {
  std::vector<std::uint64_t> out;
  add_shape(item, out);
  return out;
}

// Work the index has done in this process, for the tests that bound it per edit.
std::atomic<std::size_t> g_builds{0};
std::atomic<std::size_t> g_entries_written{0};
std::atomic<std::size_t> g_searches{0};
std::atomic<std::size_t> g_renewals{0};
std::atomic<std::size_t> g_searched{0};
// Counted on every lookup, so kept per thread rather than shared.
thread_local std::size_t g_probes = 0;

}  // namespace

// Entries sorted by id, every holder of a repeated id in search order; paths live in one pool so
// that building a run costs no allocation per item. Immutable once made, shared between indexes.
struct IndexRun {
  struct Entry {
    std::uint64_t id;
    std::uint64_t spread;
    std::uint32_t path_len;
    SpreadRef::Kind kind;
    // The spread's indexing this entry belongs to: one of an earlier indexing of it is dead.
    std::uint16_t gen;
    std::size_t path_begin;
  };
  std::vector<Entry> entries;
  std::vector<std::size_t> paths;
  // Per spread, in search order, one past the last top-level place an entry lies in or below.
  std::vector<std::pair<SpreadRef, std::uint64_t>> ends;

  [[nodiscard]] std::span<const Entry> entries_of(ItemId id) const {
    // Ids mostly come from a growing counter: most runs lie wholly below the id or above it.
    if (entries.empty() || id.value < entries.front().id || id.value > entries.back().id) return {};
    std::size_t probes = 0;
    const auto [lo, hi] = std::equal_range(entries.begin(), entries.end(), Entry{id.value, 0, 0, {}, 0, 0},
                                           [&](const Entry& a, const Entry& b) { return ++probes, a.id < b.id; });
    g_probes += probes;
    return {lo, hi};
  }

  // `entries_of` searched forward from `hint`, where the id asked before it began: ids asked in
  // rising order read the run in order, a few entries each, rather than halving all of it. A hint
  // past an entry of the id or above it starts the search over.
  [[nodiscard]] std::span<const Entry> entries_from(ItemId id, std::size_t& hint) const {
    if (entries.empty() || id.value < entries.front().id || id.value > entries.back().id) return {};
    const std::size_t n = entries.size();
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

  [[nodiscard]] std::span<const std::size_t> path_of(const Entry& e) const {
    return std::span(paths).subspan(e.path_begin, e.path_len);
  }

  [[nodiscard]] static SpreadRef spread_of(const Entry& e) { return {e.kind, e.spread}; }

  [[nodiscard]] std::uint64_t end_of(SpreadRef ref) const {
    const auto at = std::lower_bound(ends.begin(), ends.end(), ref,
                                     [](const auto& e, const SpreadRef& r) { return spread_before(e.first, r); });
    return at != ends.end() && at->first == ref ? at->second : 0;
  }

  void push(std::uint64_t id, SpreadRef ref, std::span<const std::size_t> head, std::span<const std::size_t> rest,
            std::uint16_t gen = 0) {
    entries.push_back(
        {id, ref.index, static_cast<std::uint32_t>(head.size() + rest.size()), ref.kind, gen, paths.size()});
    paths.insert(paths.end(), head.begin(), head.end());
    paths.insert(paths.end(), rest.begin(), rest.end());
  }

  void note_end(SpreadRef ref, std::uint64_t end) {
    if (ends.empty() || ends.back().first != ref) ends.emplace_back(ref, end);
    else ends.back().second = std::max(ends.back().second, end);
  }

  // Walks the spread lists in search order, so that a stable sort by id leaves holders in it too.
  void add(const ItemList& items, SpreadRef ref, std::vector<std::size_t>& path, std::uint16_t gen = 0) {
    for (std::size_t i = 0; i < items.size(); ++i) {
      path.push_back(i);
      push(items[i]->id.value, ref, path, {}, gen);
      add(items[i]->children(), ref, path, gen);
      path.pop_back();
    }
  }
};

// An older run is merged with the newer one after it while it is at most this many times as large:
// runs then halve in size from the oldest on, so there are at most log2 of the entries of them, and
// each entry is rewritten at most that often.
constexpr std::size_t k_merge_ratio = 1;

// Every id's holders over several runs, each run from a build or a batch of insertions that moved
// no place the index already held. Adding a run merges it with the runs before it no larger than
// itself, so that keeping the index current costs per inserted entry a logarithmic amount of
// copying however large the document is.
class ItemIndex {
 public:
  static ItemIndex build(const Document& d) {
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
    std::stable_sort(run.entries.begin(), run.entries.end(),
                     [](const IndexRun::Entry& a, const IndexRun::Entry& b) { return a.id < b.id; });
    g_builds.fetch_add(1, std::memory_order_relaxed);
    g_entries_written.fetch_add(run.entries.size(), std::memory_order_relaxed);
    ItemIndex x;
    x.runs_.push_back(std::make_shared<const IndexRun>(std::move(run)));
    x.built_ = std::move(built);
    x.next_key_ = d.spreads->size();
    return x;
  }

  // Where the spread an entry names stands now: entries name a document spread by a key, which is
  // its place when built and stays with the spread when the spread list is reordered.
  [[nodiscard]] SpreadRef place_of(SpreadRef key) const {
    if (key.is_parent() || !places_) return key;
    return SpreadRef::doc_spread(key.index < places_->size() ? (*places_)[key.index] : k_gone);
  }
  [[nodiscard]] SpreadRef place_of(const IndexRun::Entry& e) const { return place_of(IndexRun::spread_of(e)); }
  [[nodiscard]] ItemLoc loc_of(const IndexRun& r, const IndexRun::Entry& e) const {
    const auto path = r.path_of(e);
    return ItemLoc{place_of(e), {path.begin(), path.end()}};
  }

  // The document spreads from `first` on, of `old_count` before, now `now_count`, of which those
  // with `from[k - first]` are the very spreads that stood at that place before, their entries
  // kept; the others are new to the index, and the spreads none took up are gone.
  void reorder(std::size_t first, std::size_t old_count, std::size_t now_count,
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
      const auto rec = record(SpreadRef::doc_spread(key_of(j)));
      dead_ += rec->entries;
      rec->entries = 0;
      rec->end = 0;
    }
    auto places = std::make_shared<std::vector<std::uint64_t>>(next_key_, k_gone);
    for (std::size_t k = 0; k < now_count; ++k) (*places)[keys[k]] = k;
    places_ = std::move(places);
    keys_ = std::make_shared<const std::vector<std::uint64_t>>(std::move(keys));
  }

  // The document spreads from `first` on changed as a whole, `old_count` before and `now_count`
  // now: the places both have keep their keys, and new places take new ones.
  void resized(std::size_t first, std::size_t old_count, std::size_t now_count) {
    if (!keys_) {
      next_key_ = std::max<std::uint64_t>({next_key_, old_count, now_count});
      return;
    }
    std::vector<std::optional<std::size_t>> from(now_count - std::min(first, now_count));
    for (std::size_t k = first; k < std::min(old_count, now_count); ++k) from[k - first] = k;
    reorder(first, old_count, now_count, from);
  }

  // One past the last top-level place of the spread that any entry lies in or below.
  [[nodiscard]] std::uint64_t end_of(SpreadRef place) const { return end_of_key(key_ref(place)); }

  // The spread indexed afresh from the document as it now is, its earlier entries left dead in
  // their runs: what one edit changed costs by that spread rather than by the document. False
  // when the spread was renewed too often for its entries to say which indexing they belong to.
  bool renew(const Document& d, SpreadRef place) {
    const SpreadRef ref = key_ref(place);
    // A place past the list: its spread's entries died when it went.
    if (ref.index == k_gone) return true;
    const auto at = record(ref);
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

  // Dead entries outnumber the live ones: a build from the document costs no more than they do.
  [[nodiscard]] bool mostly_dead() const { return 2 * dead_ > held(); }

  [[nodiscard]] std::size_t held() const {
    std::size_t total = 0;
    for (const auto& r : runs_) total += r->entries.size();
    return total;
  }

  // `ids` (sorted by id, paths below `at`) placed at the top-level place `at` of the spread.
  void add(SpreadRef place, std::size_t at, const std::vector<std::pair<std::uint64_t, Path>>& ids) {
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

  // `count` items from the top-level place `at` on, with their members, as one run: their ids in
  // walk order with their depths give each entry's path.
  void add_walked(SpreadRef place, std::size_t at, std::size_t count, const ItemIndexWriter::RunIds& walked) {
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

  // A run of entries placed where no entry of the index lies, merged as the binary counter goes.
  void take(IndexRun run) {
    g_entries_written.fetch_add(run.entries.size(), std::memory_order_relaxed);
    for (const auto& [ref, end] : run.ends)
      if (auto at = renewed_at(ref); at != renewed_.end() && at->ref == ref) at->end = std::max(at->end, end);
    runs_.push_back(std::make_shared<const IndexRun>(std::move(run)));
    while (runs_.size() >= 2 &&
           runs_[runs_.size() - 2]->entries.size() <= k_merge_ratio * runs_.back()->entries.size()) {
      // An empty run (an empty document's build) adds nothing: merged, it would copy the run after it.
      if (const IndexRun& older = *runs_[runs_.size() - 2]; older.entries.empty() && older.ends.empty()) {
        runs_.erase(runs_.end() - 2);
        continue;
      }
      auto merged = std::make_shared<const IndexRun>(merge(*runs_[runs_.size() - 2], *runs_.back()));
      g_entries_written.fetch_add(merged->entries.size(), std::memory_order_relaxed);
      runs_.pop_back();
      runs_.back() = std::move(merged);
    }
  }

  [[nodiscard]] std::size_t run_count() const { return runs_.size(); }

  // `f(run, entry)` for every entry of the id, run by run.
  template <class F>
  void each_entry(ItemId id, F&& f) const {
    for (const auto& r : runs_)
      for (const IndexRun::Entry& e : r->entries_of(id))
        if (live(e)) f(*r, e);
  }

  // `each_entry` with one search hint per run (`IndexRun::entries_from`), sized to the runs.
  template <class F>
  void each_entry_from(ItemId id, std::vector<std::size_t>& hints, F&& f) const {
    if (hints.size() != runs_.size()) hints.resize(runs_.size(), 0);
    for (std::size_t k = 0; k < runs_.size(); ++k)
      for (const IndexRun::Entry& e : runs_[k]->entries_from(id, hints[k]))
        if (live(e)) f(*runs_[k], e);
  }

  [[nodiscard]] std::vector<ItemLoc> holders(ItemId id) const {
    std::vector<ItemLoc> out;
    each_entry(id, [&](const IndexRun& r, const IndexRun::Entry& e) { out.push_back(loc_of(r, e)); });
    return out;
  }

  // Entries by id, then holders of one id in search order.
  [[nodiscard]] bool entry_before(const IndexRun& ra, const IndexRun::Entry& a, const IndexRun& rb,
                                  const IndexRun::Entry& b) const {
    if (a.id != b.id) return a.id < b.id;
    const SpreadRef sa = place_of(a);
    const SpreadRef sb = place_of(b);
    if (sa != sb) return spread_before(sa, sb);
    const auto pa = ra.path_of(a);
    const auto pb = rb.path_of(b);
    return std::lexicographical_compare(pa.begin(), pa.end(), pb.begin(), pb.end());
  }

 private:
  // A spread indexed afresh or added to since the build, with the indexing its live entries belong
  // to (0: the build's), one past the last top-level place they lie in or below, and how many of
  // them the runs hold.
  struct Renewed {
    SpreadRef ref;
    std::uint16_t gen = 0;
    std::uint64_t end = 0;
    std::size_t entries = 0;
  };

  [[nodiscard]] std::vector<Renewed>::iterator renewed_at(SpreadRef ref) {
    return std::lower_bound(renewed_.begin(), renewed_.end(), ref,
                            [](const Renewed& r, const SpreadRef& x) { return spread_before(r.ref, x); });
  }

  // The spread's record, made from what the build saw of it when it has none.
  std::vector<Renewed>::iterator record(SpreadRef ref) {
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

  [[nodiscard]] const Renewed* renewed(SpreadRef ref) const {
    if (renewed_.empty()) return nullptr;
    const auto at = std::lower_bound(renewed_.begin(), renewed_.end(), ref,
                                     [](const Renewed& r, const SpreadRef& x) { return spread_before(r.ref, x); });
    return at != renewed_.end() && at->ref == ref ? &*at : nullptr;
  }

  [[nodiscard]] std::uint16_t gen_of(SpreadRef ref) const {
    const Renewed* r = renewed(ref);
    return r != nullptr ? r->gen : 0;
  }

  // A gone spread's entries were counted dead when it went.
  [[nodiscard]] bool live(const IndexRun::Entry& e) const {
    return dead_ == 0 || (e.gen == gen_of(IndexRun::spread_of(e)) && place_of(e).index != k_gone);
  }

  [[nodiscard]] std::uint64_t end_of_key(SpreadRef ref) const {
    if (const Renewed* r = renewed(ref)) return r->end;
    std::uint64_t end = 0;
    for (const auto& r : runs_) end = std::max(end, r->end_of(ref));
    return end;
  }

  [[nodiscard]] std::uint64_t key_of(std::uint64_t place) const {
    if (!keys_) return place;
    return place < keys_->size() ? (*keys_)[place] : k_gone;
  }
  [[nodiscard]] SpreadRef key_ref(SpreadRef place) const {
    return place.is_parent() ? place : SpreadRef::doc_spread(key_of(place.index));
  }

  // The live entries of both in order; the dead ones are dropped here.
  IndexRun merge(const IndexRun& a, const IndexRun& b) {
    IndexRun out;
    out.entries.reserve(a.entries.size() + b.entries.size());
    out.paths.reserve(a.paths.size() + b.paths.size());
    const auto copy = [&](const IndexRun& r, const IndexRun::Entry& e) {
      if (!live(e)) {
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
    for (const auto& [ref, end] : a.ends) {
      for (; k < b.ends.size() && spread_before(b.ends[k].first, ref); ++k) out.note_end(b.ends[k].first, b.ends[k].second);
      out.note_end(ref, end);
    }
    for (; k < b.ends.size(); ++k) out.note_end(b.ends[k].first, b.ends[k].second);
    return out;
  }

  // Oldest first; never empty once built.
  std::vector<std::shared_ptr<const IndexRun>> runs_;
  // In search order; empty for an index as built.
  std::vector<Renewed> renewed_;
  // Per spread in search order, the entries the build wrote; shared by the copies.
  std::shared_ptr<const std::vector<std::pair<SpreadRef, std::size_t>>> built_;
  // The dead entries the runs hold.
  std::size_t dead_ = 0;
  // The place of each document spread key, `k_gone` for a spread no longer there, and the key of
  // each place; both null while every key is its place.
  static constexpr std::uint64_t k_gone = std::numeric_limits<std::uint64_t>::max();
  std::shared_ptr<const std::vector<std::uint64_t>> places_, keys_;
  // Keys are never used twice, so that a gone spread's entries never name a spread again.
  std::uint64_t next_key_ = 0;
};

// One document copy's view: the shared index, what happened since, and the spread lists it was
// told about (a list replaced behind the accessors' back is noticed by its address and length).
struct ItemIndexState {
  // An item handed out for change and not yet given back, at its current place, with its shape
  // when it was handed out.
  struct Open {
    ItemLoc loc;
    std::vector<std::uint64_t> shape;
    std::uint64_t serial = 0;
    // Found again by its address when the index is rebuilt while it is out.
    const Item* item = nullptr;
  };
  std::optional<ItemIndex> base;
  std::vector<IndexEdit> edits;
  // Spreads handed out whole for change, in search order.
  std::vector<SpreadRef> whole;
  // The names (`ChunkList::version`) of the item lists of spreads `spread_mut` handed out whole, as
  // they were then: a spread whose list still holds the very same items (a guide or a page setting
  // changed) needs no indexing again.
  std::vector<std::pair<SpreadRef, std::uint64_t>> whole_before;
  std::vector<Open> open;
  // Items out that lookups do not test one by one: in the spreads handed out whole, which they
  // search anyway, or taken out of the document. Found again by their address when one comes back
  // in through an insertion or a change in place, or when the index is rebuilt.
  std::vector<Open> covered;
  // `forget_item_index` was called: anything may have changed anywhere.
  bool everything = false;
  const SpreadList* doc_list = nullptr;
  const SpreadList* parent_list = nullptr;
  std::size_t doc_count = 0;
  std::size_t parent_count = 0;

  void note_lists(const Document& d) {
    doc_list = &*d.spreads;
    parent_list = &*d.parents;
    doc_count = d.spreads->size();
    parent_count = d.parents->size();
  }

  [[nodiscard]] bool describes(const Document& d) const {
    return base && doc_list == &*d.spreads && parent_list == &*d.parents && doc_count == d.spreads->size() &&
           parent_count == d.parents->size();
  }

  // Nothing happened on top of the index, so its holders are the answer once they check out.
  [[nodiscard]] bool untouched() const { return !everything && edits.empty() && whole.empty() && open.empty(); }

  [[nodiscard]] bool in_whole(SpreadRef ref) const {
    return std::binary_search(whole.begin(), whole.end(), ref, spread_before);
  }

  [[nodiscard]] bool changed(const ItemLoc& loc) const {
    if (everything || in_whole(loc.spread)) return true;
    return std::any_of(open.begin(), open.end(),
                       [&](const Open& o) { return o.loc.spread == loc.spread && is_prefix(o.loc.path, loc.path); });
  }

  // Where the index and the edits since put the id, in search order.
  [[nodiscard]] std::vector<ItemLoc> candidates(ItemId id) const {
    std::vector<ItemLoc> out;
    const auto replay = [&](ItemLoc loc, std::size_t from) {
      for (std::size_t k = from; k < edits.size(); ++k)
        if (!edits[k].apply(loc)) return;
      out.push_back(std::move(loc));
    };
    for (ItemLoc& loc : base->holders(id)) replay(std::move(loc), 0);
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

  // The holders of the id among the parts handed out for change.
  [[nodiscard]] std::vector<ItemLoc> search_changed(const Document& d, ItemId id) const {
    g_searches.fetch_add(1, std::memory_order_relaxed);
    std::vector<ItemLoc> out;
    std::size_t walked = open.size();
    for (const SpreadRef& ref : whole) {
      Path path;
      const Spread* s = d.spread(ref);
      if (s != nullptr) walked += s->items.size();
      if (s != nullptr && find_in(s->items, id, path)) out.push_back({ref, path});
    }
    g_searched.fetch_add(walked, std::memory_order_relaxed);
    for (const Open& o : open) {
      const Item* at = d.item_at(o.loc);
      if (at == nullptr) continue;  // moved inside a spread searched whole
      Path path = o.loc.path;
      if (at->id == id || find_in(at->children(), id, path)) out.push_back({o.loc.spread, path});
    }
    return out;
  }

  [[nodiscard]] bool search_is_small(const Document& d) const {
    std::size_t n = 0;
    for (const SpreadRef& ref : whole)
      if (const Spread* s = d.spread(ref)) n += s->items.size();
    return n <= k_max_searched_items;
  }

  // None in the outer optional: the index cannot answer and must be rebuilt.
  [[nodiscard]] std::optional<std::optional<ItemLoc>> answer(const Document& d, ItemId id) const {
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
    const auto best = std::min_element(found.begin(), found.end(), before);
    if (everything || lost || changed_ahead(found.empty() ? nullptr : &*best)) {
      if (everything || !search_is_small(d)) return std::nullopt;
      for (ItemLoc& loc : search_changed(d, id)) found.push_back(std::move(loc));
    }
    if (found.empty()) return std::optional<ItemLoc>{};
    return *std::min_element(found.begin(), found.end(), before);
  }

  // Whether a part handed out for change holds places at or before `loc` in search order; any
  // part for none.
  [[nodiscard]] bool changed_ahead(const ItemLoc* loc) const {
    if (loc == nullptr) return !whole.empty() || !open.empty();
    for (const SpreadRef& ref : whole)
      if (ref == loc->spread || spread_before(ref, loc->spread)) return true;
    for (const Open& o : open)
      if (o.loc.spread == loc->spread ? !before(*loc, o.loc) : spread_before(o.loc.spread, loc->spread)) return true;
    return false;
  }

  void mark_whole(SpreadRef ref) {
    const auto at = std::lower_bound(whole.begin(), whole.end(), ref, spread_before);
    if (at == whole.end() || *at != ref) whole.insert(at, ref);
    for (Open& o : open)
      if (o.loc.spread == ref) covered.push_back(std::move(o));
    std::erase_if(open, [&](const Open& o) { return o.loc.spread == ref; });
  }

  // The items out that `item`, now at `loc`, brings back into the document are tested one by one
  // again.
  void came_in(const Item& item, const ItemLoc& loc) {
    const auto back = std::find_if(covered.begin(), covered.end(), [&](const Open& o) { return o.item == &item; });
    if (back != covered.end()) {
      Open o = std::move(*back);
      covered.erase(back);
      watch({loc, shape_of(item), o.serial, &item});
    }
    ItemLoc at = loc;
    const auto& members = item.children();
    for (std::size_t i = 0; i < members.size() && !covered.empty(); ++i) {
      at.path.push_back(i);
      came_in(*members[i], at);
      at.path.pop_back();
    }
  }

  // Too many items out to test one by one: their spreads count as changed as a whole.
  void watch(Open o) {
    if (in_whole(o.loc.spread)) {
      covered.push_back(std::move(o));
      return;
    }
    open.push_back(std::move(o));
    if (open.size() <= k_max_open) return;
    std::vector<SpreadRef> spreads;
    for (const Open& e : open) spreads.push_back(e.loc.spread);
    for (const SpreadRef ref : spreads) mark_whole(ref);
  }

  // An insertion or removal moves the open items after it, and a removed one needs no more care.
  // Members changed in place may have moved an open item out of its place: its spread is searched.
  void add_edit(IndexEdit e) {
    if (e.kind != IndexEdit::Kind::replaced) {
      std::vector<Open> still;
      for (Open& o : open) (e.apply(o.loc) ? still : covered).push_back(std::move(o));
      open = std::move(still);
    } else {
      std::vector<SpreadRef> lost;
      for (const Open& o : open)
        if (o.loc.spread == e.spread && o.loc.path.size() > e.at.size() && is_prefix(e.at, o.loc.path))
          lost.push_back(o.loc.spread);
      for (const SpreadRef ref : lost) mark_whole(ref);
    }
    edits.push_back(std::move(e));
  }
};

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
  if (std::any_of(s.edits.begin(), s.edits.end(), [&](const IndexEdit& e) { return on_or_after(e.spread, first); }) ||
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
  if (fresh.size() > k_max_whole_spreads) return false;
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
    if (end - first > k_max_whole_spreads) return false;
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
    s.watch({loc, shape_of(item), serial, &item});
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
  if (s.edits.size() <= k_max_edits) return true;
  if (s.everything || !s.describes(d)) return false;
  std::vector<SpreadRef> reached;
  for (const IndexEdit& e : s.edits) reached.push_back(e.spread);
  std::sort(reached.begin(), reached.end(), spread_before);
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
  g_renewals.fetch_add(1, std::memory_order_relaxed);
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
    if (shape_of(*item) == done.shape) return true;
    IndexEdit e{done.loc.spread, done.loc.path, IndexEdit::Kind::replaced, ids_below(*item)};
    sort_by_id(e.ids);
    s.add_edit(std::move(e));
    if (!s.covered.empty()) s.came_in(*item, done.loc);
    return fold_edits(d, s);
  });
}

void ItemIndexWriter::inserted(const Document& d, SpreadRef ref, std::vector<std::size_t> at, const Item& item) {
  d.item_index.change([&](ItemIndexState& s) {
    if (!s.base) return true;
    IndexEdit e{ref, std::move(at), IndexEdit::Kind::inserted, ids_below(item)};
    sort_by_id(e.ids);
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
  Path rel;
  add_ids(item, rel, out);
  return out;
}

void ItemIndexWriter::changed_in_place(const Document& d, SpreadRef ref, std::vector<std::size_t> at,
                                       const IdsBelow& before, const Item& item) {
  IdsBelow after = ids_below(item);
  if (after == before) return;
  d.item_index.change([&](ItemIndexState& s) {
    if (!s.base) return true;
    sort_by_id(after);
    const ItemLoc loc{ref, at};
    s.add_edit(IndexEdit{ref, std::move(at), IndexEdit::Kind::replaced, std::move(after)});
    if (!s.covered.empty()) s.came_in(item, loc);
    return fold_edits(d, s);
  });
}

void ItemIndexWriter::removed(const Document& d, SpreadRef ref, std::vector<std::size_t> at) {
  d.item_index.change([&](ItemIndexState& s) {
    if (!s.base) return true;
    s.add_edit(IndexEdit{ref, std::move(at), IndexEdit::Kind::removed, {}});
    return fold_edits(d, s);
  });
}

namespace {

// The first holder of the id in search order for an untouched state, provided every holder is
// where the index says: `wrong` when one is not, and the full answer must decide.
struct FirstHolder {
  bool wrong = false;
  const IndexRun* run = nullptr;
  const IndexRun::Entry* entry = nullptr;
  const Item* item = nullptr;
};

// With `hints`, the entries are searched from where the id asked before was found.
FirstHolder first_holder(const Document& d, const ItemIndex& x, ItemId id, std::vector<std::size_t>* hints = nullptr) {
  FirstHolder out;
  const auto take = [&](const IndexRun& r, const IndexRun::Entry& e) {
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

void find_open(const ItemList& items, SpreadRef ref, Path& path, const std::vector<ItemIndexState::Open>& open,
               std::vector<ItemIndexState::Open>& out) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    path.push_back(i);
    for (const auto& o : open)
      if (o.item == &items[i].get()) out.push_back({{ref, path}, shape_of(*o.item), o.serial, o.item});
    find_open(items[i]->children(), ref, path, open, out);
    path.pop_back();
  }
}

// The items handed out and not given back where they now are, as a fresh index needs them: one
// no longer in the document is left alone.
std::vector<ItemIndexState::Open> found_again(const Document& d, const std::vector<ItemIndexState::Open>& open) {
  std::vector<ItemIndexState::Open> out;
  if (open.empty()) return out;
  Path path;
  for (const SpreadRef& ref : d.spread_refs()) find_open(d.spread(ref)->items, ref, path, open, out);
  return out;
}

// The answer of `ItemIndexState::answer` for an untouched state, without gathering candidates.
// None in the outer optional when the full answer must decide.
std::optional<std::optional<ItemLoc>> untouched_answer(const Document& d, const ItemIndex& x, ItemId id) {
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
  fresh->base = ItemIndex::build(d);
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
  for (const IndexEdit& e : s.edits) edited.push_back(e.spread);
  std::sort(edited.begin(), edited.end(), spread_before);
  edited.erase(std::unique(edited.begin(), edited.end()), edited.end());
  std::vector<SpreadRef> changed = edited;
  for (const SpreadRef& ref : s.whole)
    if (std::binary_search(edited.begin(), edited.end(), ref, spread_before) || !same_items(d, s, ref))
      changed.push_back(ref);
  std::sort(changed.begin(), changed.end(), spread_before);
  changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
  if (changed.size() > k_max_whole_spreads) return nullptr;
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
             s->edits.size() <= k_settled_edits))
    return;
  if (auto fresh = renewed(d, *s)) {
    g_renewals.fetch_add(1, std::memory_order_relaxed);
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
  return {g_builds.load(std::memory_order_relaxed), g_entries_written.load(std::memory_order_relaxed),
          g_searches.load(std::memory_order_relaxed), g_probes, g_renewals.load(std::memory_order_relaxed),
          g_searched.load(std::memory_order_relaxed)};
}

std::size_t ItemIndexWriter::runs(const Document& d) {
  const auto s = d.item_index.get();
  return s && s->describes(d) ? s->base->run_count() : 0;
}

std::optional<ItemLoc> Document::find(ItemId id) const { return ItemIndexWriter::find(*this, id); }

void settle_item_index(const Document& d) { ItemIndexWriter::settle(d); }

}  // namespace vt::doc
