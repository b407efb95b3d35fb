#pragma once
// The id index's parts, shared by its files: the sorted runs of entries (item_index_runs.cpp), what
// happened on top of them in one document copy (item_index_state.cpp), the handle and what the
// accessors report (item_index.cpp), and the lookups (item_index_find.cpp). For doc/ only.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "doc/document.h"
#include "doc/item_index_internal.h"

namespace vt::doc {

namespace detail {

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
inline bool before(const ItemLoc& a, const ItemLoc& b) {
  const auto key = [](const ItemLoc& l) { return std::pair{l.spread.is_parent(), l.spread.index}; };
  if (key(a) != key(b)) return key(a) < key(b);
  return a.path < b.path;
}

inline bool spread_before(const SpreadRef& a, const SpreadRef& b) {
  return std::pair{a.is_parent(), a.index} < std::pair{b.is_parent(), b.index};
}

inline bool is_prefix(const Path& prefix, const Path& path) {
  return prefix.size() <= path.size() && std::equal(prefix.begin(), prefix.end(), path.begin());
}

// Holders of one id keep their search order.
void sort_by_id(std::vector<std::pair<std::uint64_t, Path>>& ids);
void add_ids(const Item& item, Path& rel, std::vector<std::pair<std::uint64_t, Path>>& out);
// The item's ids and member counts in search order: equal shapes place the same ids at the same
// paths, so an item handed out for change whose shape stayed moved nothing the index holds.
[[nodiscard]] std::vector<std::uint64_t> shape_of(const Item& item);

// Work the index has done in this process, for the tests that bound it per edit.
extern std::atomic<std::size_t> g_builds;
extern std::atomic<std::size_t> g_entries_written;
extern std::atomic<std::size_t> g_searches;
extern std::atomic<std::size_t> g_renewals;
extern std::atomic<std::size_t> g_searched;
// Counted on every lookup, so kept per thread rather than shared.
extern thread_local std::size_t g_probes;

// An insertion or removal at one place, where the places after it in the same list move by one,
// or an item changed in place, whose own and members' places now hold other ids and nothing moves.
struct IndexEdit {
  enum class Kind : std::uint8_t { inserted, removed, replaced };
  SpreadRef spread;
  Path at;
  Kind kind = Kind::removed;
  // The inserted or changed item's ids with their paths below `at`, sorted by id.
  std::vector<std::pair<std::uint64_t, Path>> ids;

  // False when the place was removed or now holds another item's id.
  bool apply(ItemLoc& loc) const;
};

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

  [[nodiscard]] std::span<const Entry> entries_of(ItemId id) const;

  // `entries_of` searched forward from `hint`, where the id asked before it began: ids asked in
  // rising order read the run in order, a few entries each, rather than halving all of it. A hint
  // past an entry of the id or above it starts the search over.
  [[nodiscard]] std::span<const Entry> entries_from(ItemId id, std::size_t& hint) const;

  [[nodiscard]] std::span<const std::size_t> path_of(const Entry& e) const;

  [[nodiscard]] static SpreadRef spread_of(const Entry& e) { return {e.kind, e.spread}; }

  [[nodiscard]] std::uint64_t end_of(SpreadRef ref) const;

  void push(std::uint64_t id, SpreadRef ref, std::span<const std::size_t> head, std::span<const std::size_t> rest,
            std::uint16_t gen = 0);

  void note_end(SpreadRef ref, std::uint64_t end);

  // Walks the spread lists in search order, so that a stable sort by id leaves holders in it too.
  void add(const ItemList& items, SpreadRef ref, std::vector<std::size_t>& path, std::uint16_t gen = 0);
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
  static ItemIndex build(const Document& d);

  // Where the spread an entry names stands now: entries name a document spread by a key, which is
  // its place when built and stays with the spread when the spread list is reordered.
  [[nodiscard]] SpreadRef place_of(SpreadRef key) const;
  [[nodiscard]] SpreadRef place_of(const IndexRun::Entry& e) const { return place_of(IndexRun::spread_of(e)); }
  [[nodiscard]] ItemLoc loc_of(const IndexRun& r, const IndexRun::Entry& e) const;

  // The document spreads from `first` on, of `old_count` before, now `now_count`, of which those
  // with `from[k - first]` are the very spreads that stood at that place before, their entries
  // kept; the others are new to the index, and the spreads none took up are gone.
  void reorder(std::size_t first, std::size_t old_count, std::size_t now_count,
               const std::vector<std::optional<std::size_t>>& from);

  // The document spreads from `first` on changed as a whole, `old_count` before and `now_count`
  // now: the places both have keep their keys, and new places take new ones.
  void resized(std::size_t first, std::size_t old_count, std::size_t now_count);

  // One past the last top-level place of the spread that any entry lies in or below.
  [[nodiscard]] std::uint64_t end_of(SpreadRef place) const { return end_of_key(key_ref(place)); }

  // The spread indexed afresh from the document as it now is, its earlier entries left dead in
  // their runs: what one edit changed costs by that spread rather than by the document. False
  // when the spread was renewed too often for its entries to say which indexing they belong to.
  bool renew(const Document& d, SpreadRef place);

  // Dead entries outnumber the live ones: a build from the document costs no more than they do.
  [[nodiscard]] bool mostly_dead() const { return 2 * dead_ > held(); }

  [[nodiscard]] std::size_t held() const;

  // `ids` (sorted by id, paths below `at`) placed at the top-level place `at` of the spread.
  void add(SpreadRef place, std::size_t at, const std::vector<std::pair<std::uint64_t, Path>>& ids);

  // `count` items from the top-level place `at` on, with their members, as one run: their ids in
  // walk order with their depths give each entry's path.
  void add_walked(SpreadRef place, std::size_t at, std::size_t count, const ItemIndexWriter::RunIds& walked);

  // A run of entries placed where no entry of the index lies, merged as the binary counter goes.
  void take(IndexRun run);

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

  [[nodiscard]] std::vector<ItemLoc> holders(ItemId id) const;

  // Entries by id, then holders of one id in search order.
  [[nodiscard]] bool entry_before(const IndexRun& ra, const IndexRun::Entry& a, const IndexRun& rb,
                                  const IndexRun::Entry& b) const;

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

  [[nodiscard]] std::vector<Renewed>::iterator renewed_at(SpreadRef ref);

  // The spread's record, made from what the build saw of it when it has none.
  std::vector<Renewed>::iterator record(SpreadRef ref);

  [[nodiscard]] const Renewed* renewed(SpreadRef ref) const;

  [[nodiscard]] std::uint16_t gen_of(SpreadRef ref) const;

  // A gone spread's entries were counted dead when it went.
  [[nodiscard]] bool live(const IndexRun::Entry& e) const;

  [[nodiscard]] std::uint64_t end_of_key(SpreadRef ref) const;

  [[nodiscard]] std::uint64_t key_of(std::uint64_t place) const;
  [[nodiscard]] SpreadRef key_ref(SpreadRef place) const;

  // The live entries of both in order; the dead ones are dropped here.
  IndexRun merge(const IndexRun& a, const IndexRun& b);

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

}  // namespace detail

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
  std::optional<detail::ItemIndex> base;
  std::vector<detail::IndexEdit> edits;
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

  void note_lists(const Document& d);

  [[nodiscard]] bool describes(const Document& d) const;

  // Nothing happened on top of the index, so its holders are the answer once they check out.
  [[nodiscard]] bool untouched() const { return !everything && edits.empty() && whole.empty() && open.empty(); }

  [[nodiscard]] bool in_whole(SpreadRef ref) const;

  [[nodiscard]] bool changed(const ItemLoc& loc) const;

  // Where the index and the edits since put the id, in search order.
  [[nodiscard]] std::vector<ItemLoc> candidates(ItemId id) const;

  // The holders of the id among the parts handed out for change.
  [[nodiscard]] std::vector<ItemLoc> search_changed(const Document& d, ItemId id) const;

  [[nodiscard]] bool search_is_small(const Document& d) const;

  // None in the outer optional: the index cannot answer and must be rebuilt.
  [[nodiscard]] std::optional<std::optional<ItemLoc>> answer(const Document& d, ItemId id) const;

  // Whether a part handed out for change holds places at or before `loc` in search order; any
  // part for none.
  [[nodiscard]] bool changed_ahead(const ItemLoc* loc) const;

  void mark_whole(SpreadRef ref);

  // The items out that `item`, now at `loc`, brings back into the document are tested one by one
  // again.
  void came_in(const Item& item, const ItemLoc& loc);

  // Too many items out to test one by one: their spreads count as changed as a whole.
  void watch(Open o);

  // An insertion or removal moves the open items after it, and a removed one needs no more care.
  // Members changed in place may have moved an open item out of its place: its spread is searched.
  void add_edit(detail::IndexEdit e);
};

}  // namespace vt::doc
