#pragma once
// A map from ids to values, sorted by id, kept as shared chunks of entries under shared branches
// of chunk handles. Documents hold their stories (and later their assets) this way because every
// document edit that touches one entry copies the map: a copy shares every branch and copies only
// a handle per branch, and a change unshares just the branch and the chunk it writes, so an edit
// costs a chunk, a branch of handles and a handle per branch, not an entry per entry. Lookups are
// binary searches; new ids come from a growing counter, so insertion mostly appends to the last
// chunk.
//
// Write access through a mutable iterator, `at` or `find` unshares the branch and the chunk it
// reaches when it is dereferenced, so a copy's edits never show in the map it was copied from. A reference so obtained
// is valid until the map is next copied or changed.
//
// Stored as a JSON object whose keys are the ids in decimal, in ascending numeric order.

#include <algorithm>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/fault.h"
#include "base/shared.h"
#include "doc/chunk_walk.h"

namespace vt::doc {

template <class K, class V>
class IdMap {
  template <bool Mut>
  class Iter;

 public:
  using value_type = std::pair<K, V>;
  using iterator = Iter<true>;
  using const_iterator = Iter<false>;
  /// Entries a chunk holds before it is split; exposed for tests of the cost of an edit.
  static constexpr std::size_t chunk_entries = 64;
  /// Chunks a branch holds before it is split; exposed likewise.
  static constexpr std::size_t branch_entries = 32;

  IdMap() = default;
  IdMap(const IdMap&) = default;
  IdMap& operator=(const IdMap&) = default;
  // A moved-from map is empty, its count included.
  IdMap(IdMap&& o) noexcept : branches_(std::exchange(o.branches_, {})), size_(std::exchange(o.size_, 0)) {}
  IdMap& operator=(IdMap&& o) noexcept {
    if (this == &o) return *this;
    branches_ = std::exchange(o.branches_, {});
    size_ = std::exchange(o.size_, 0);
    return *this;
  }
  ~IdMap() = default;
  IdMap(std::initializer_list<value_type> entries) {
    for (const auto& e : entries) insert_or_assign(e.first, e.second);
  }

  [[nodiscard]] std::size_t size() const noexcept { return size_; }
  [[nodiscard]] bool empty() const noexcept { return size_ == 0; }
  const_iterator begin() const noexcept { return {this, {}}; }
  const_iterator end() const noexcept { return {this, end_place()}; }
  iterator begin() noexcept { return {this, {}}; }
  iterator end() noexcept { return {this, end_place()}; }

  [[nodiscard]] const_iterator find(K key) const {
    const Place p = lower(key);
    return holds(p, key) ? const_iterator{this, p} : end();
  }
  [[nodiscard]] iterator find(K key) {
    const Place p = lower(key);
    return holds(p, key) ? iterator{this, p} : end();
  }
  [[nodiscard]] bool contains(K key) const { return find(key) != end(); }
  /// The first entry whose key is not below `key`.
  [[nodiscard]] const_iterator lower_bound(K key) const { return {this, lower(key)}; }
  [[nodiscard]] const V& at(K key) const {
    const auto it = find(key);
    VT_CHECK(it != end(), "id not in the map");
    return it->second;
  }
  [[nodiscard]] V& at(K key) {
    const auto it = find(key);
    VT_CHECK(it != end(), "id not in the map");
    return it->second;
  }

  /// Adds the entry unless the key is present; true when added.
  bool emplace(K key, V value) {
    const Place p = lower(key);
    if (holds(p, key)) return false;
    insert_at(p, key, std::move(value));
    return true;
  }
  void insert_or_assign(K key, V value) {
    const Place p = lower(key);
    if (holds(p, key))
      chunk_mut(p)[p.offset].second = std::move(value);
    else
      insert_at(p, key, std::move(value));
  }
  /// Removes the key's entry; true when there was one.
  bool erase(K key) {
    const Place p = lower(key);
    if (!holds(p, key)) return false;
    if (chunk(p).size() > 1) {
      Chunk& c = chunk_mut(p);
      c.erase(c.begin() + static_cast<std::ptrdiff_t>(p.offset));
    } else if (branches_[p.branch]->chunks.size() > 1) {
      auto& chunks = branches_[p.branch].make_mut().chunks;
      chunks.erase(chunks.begin() + static_cast<std::ptrdiff_t>(p.chunk));
    } else {
      branches_.erase(branches_.begin() + static_cast<std::ptrdiff_t>(p.branch));
    }
    --size_;
    return true;
  }

  /// Takes entries in any order; of repeated keys the last counts.
  [[nodiscard]] static IdMap from_unsorted(std::vector<value_type> entries) {
    std::stable_sort(entries.begin(), entries.end(),
                     [](const value_type& a, const value_type& b) { return a.first < b.first; });
    // Repeats collapse onto the last of each key, in place.
    std::size_t kept = 0;
    for (std::size_t k = 0; k < entries.size(); ++k) {
      if (kept > 0 && entries[kept - 1].first == entries[k].first)
        entries[kept - 1].second = std::move(entries[k].second);
      else if (kept++ != k)
        entries[kept - 1] = std::move(entries[k]);
    }
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(kept), entries.end());
    IdMap m;
    m.size_ = entries.size();
    for (std::size_t from = 0; from < entries.size(); from += chunk_entries) {
      const auto first = entries.begin() + static_cast<std::ptrdiff_t>(from);
      const auto last = entries.begin() + static_cast<std::ptrdiff_t>(std::min(from + chunk_entries, entries.size()));
      if (m.branches_.empty() || m.branches_.back()->chunks.size() == branch_entries) m.branches_.emplace_back();
      m.branches_.back().make_mut().chunks.emplace_back(Chunk(std::make_move_iterator(first), std::make_move_iterator(last)));
    }
    return m;
  }

  /// Equal entries in the same order; how they fall into chunks does not count.
  friend bool operator==(const IdMap& a, const IdMap& b)
    requires requires(const V& x) { x == x; }
  {
    return a.size_ == b.size_ && std::equal(a.begin(), a.end(), b.begin());
  }

  /// The chunks and branches the entries fall into, and how many of this map's branches `o` holds
  /// too, wherever they are: for tests of what a copy and an edit cost.
  [[nodiscard]] std::size_t chunk_count() const noexcept {
    std::size_t n = 0;
    for (const auto& b : branches_) n += b->chunks.size();
    return n;
  }
  [[nodiscard]] std::size_t branch_count() const noexcept { return branches_.size(); }
  [[nodiscard]] std::size_t branches_shared_with(const IdMap& o) const {
    std::vector<const Branch*> theirs;
    for (const auto& b : o.branches_) theirs.push_back(&*b);
    std::sort(theirs.begin(), theirs.end(), std::less<>());
    return static_cast<std::size_t>(std::count_if(branches_.begin(), branches_.end(), [&](const auto& b) {
      return std::binary_search(theirs.begin(), theirs.end(), &*b, std::less<>());
    }));
  }

 private:
  using Chunk = std::vector<value_type>;
  struct Branch {
    std::vector<base::Shared<Chunk>> chunks;  // none empty; keys ascend across them
  };
  // An entry's branch, its chunk in the branch and its place in the chunk.
  using Place = chunk_walk::Place;

  template <bool Mut>
  class Iter {
    using Map = std::conditional_t<Mut, IdMap, const IdMap>;

   public:
    using iterator_category = std::bidirectional_iterator_tag;
    using value_type = IdMap::value_type;
    using difference_type = std::ptrdiff_t;
    using reference = std::conditional_t<Mut, value_type&, const value_type&>;
    using pointer = std::conditional_t<Mut, value_type*, const value_type*>;

    Iter() = default;
    Iter(const Iter<true>& o) noexcept  // NOLINT: a mutable iterator converts as vector's do
      requires(!Mut)
        : map_(o.map_), at_(o.at_) {}

    reference operator*() const {
      if constexpr (Mut)
        return map_->chunk_mut(at_)[at_.offset];
      else
        return map_->chunk(at_)[at_.offset];
    }
    pointer operator->() const { return &**this; }
    Iter& operator++() {
      map_->step_forward(at_);
      return *this;
    }
    Iter operator++(int) {
      Iter old = *this;
      ++*this;
      return old;
    }
    Iter& operator--() {
      map_->step_back(at_);
      return *this;
    }
    Iter operator--(int) {
      Iter old = *this;
      --*this;
      return old;
    }
    friend bool operator==(const Iter& a, const Iter& b) noexcept {
      return a.at_ == b.at_;
    }

   private:
    friend class IdMap;
    friend class Iter<!Mut>;
    Iter(Map* map, Place at) noexcept : map_(map), at_(at) {}
    Map* map_ = nullptr;
    Place at_;
  };

  Place end_place() const noexcept { return {branches_.size(), 0, 0}; }
  const Chunk& chunk(const Place& p) const { return *branches_[p.branch]->chunks[p.chunk]; }
  // Unshares the branch and the chunk the place is in.
  Chunk& chunk_mut(const Place& p) { return branches_[p.branch].make_mut().chunks[p.chunk].make_mut(); }
  bool holds(const Place& p, K key) const { return p.branch < branches_.size() && chunk(p)[p.offset].first == key; }

  void step_forward(Place& p) const { chunk_walk::step_forward(branches_, p); }
  void step_back(Place& p) const { chunk_walk::step_back(branches_, p); }

  static K last_key(const base::Shared<Chunk>& c) { return c->back().first; }
  static K last_key(const base::Shared<Branch>& b) { return last_key(b->chunks.back()); }

  // The place of the first entry not below `key`; the end when there is none.
  Place lower(K key) const {
    const auto below = [&](const auto& h) { return last_key(h) < key; };
    const auto b = std::partition_point(branches_.begin(), branches_.end(), below);
    if (b == branches_.end()) return end_place();
    const auto& chunks = (*b)->chunks;
    const auto c = std::partition_point(chunks.begin(), chunks.end(), below);
    const auto i = std::lower_bound((*c)->begin(), (*c)->end(), key, [](const value_type& e, K k) { return e.first < k; });
    return {static_cast<std::size_t>(b - branches_.begin()), static_cast<std::size_t>(c - chunks.begin()),
            static_cast<std::size_t>(i - (*c)->begin())};
  }

  // Inserts before the entry at `p`, or after everything at the end.
  void insert_at(Place p, K key, V value) {
    if (p.branch == branches_.size()) {
      // Past every key: append to the last chunk, or start one when it is full, and a branch
      // when that is full too. The value goes into its chunk first, so that a throwing allocation
      // leaves no empty chunk or branch behind.
      if (branches_.empty() || branches_.back()->chunks.back()->size() >= chunk_entries) {
        base::Shared<Chunk> fresh(Chunk{value_type{key, std::move(value)}});
        if (branches_.empty() || branches_.back()->chunks.size() >= branch_entries)
          branches_.emplace_back(Branch{{std::move(fresh)}});
        else
          branches_.back().make_mut().chunks.push_back(std::move(fresh));
        ++size_;
        return;
      }
      p = {branches_.size() - 1, branches_.back()->chunks.size() - 1, branches_.back()->chunks.back()->size()};
    }
    Branch& branch = branches_[p.branch].make_mut();
    Chunk& chunk = branch.chunks[p.chunk].make_mut();
    chunk.insert(chunk.begin() + static_cast<std::ptrdiff_t>(p.offset), value_type{key, std::move(value)});
    ++size_;
    if (chunk.size() > chunk_entries) {
      const auto half = chunk.begin() + static_cast<std::ptrdiff_t>(chunk.size() / 2);
      Chunk right(std::make_move_iterator(half), std::make_move_iterator(chunk.end()));
      chunk.erase(half, chunk.end());
      branch.chunks.insert(branch.chunks.begin() + static_cast<std::ptrdiff_t>(p.chunk + 1),
                           base::Shared<Chunk>(std::move(right)));
    }
    if (branch.chunks.size() > branch_entries) {
      const auto half = branch.chunks.begin() + static_cast<std::ptrdiff_t>(branch.chunks.size() / 2);
      Branch right{{std::make_move_iterator(half), std::make_move_iterator(branch.chunks.end())}};
      branch.chunks.erase(half, branch.chunks.end());
      branches_.insert(branches_.begin() + static_cast<std::ptrdiff_t>(p.branch + 1), base::Shared<Branch>(std::move(right)));
    }
  }

  std::vector<base::Shared<Branch>> branches_;  // none empty
  std::size_t size_ = 0;
};

}  // namespace vt::doc
