#pragma once
// A map from ids to values, sorted by id, kept as a run of shared chunks of entries. Documents hold
// their stories (and later their assets) this way because every document edit that touches one
// entry copies the map: a copy shares every chunk and copies only the handles, and a change
// unshares just the chunk it writes, so an edit costs a chunk and a handle per chunk, not an entry
// per entry. Lookups are binary searches; new ids come from a growing counter, so insertion mostly
// appends to the last chunk.
//
// Write access through a mutable iterator, `at` or `find` unshares the chunk it reaches when it is
// dereferenced, so a copy's edits never show in the map it was copied from. A reference so obtained
// is valid until the map is next copied or changed.
//
// Stored as a JSON object whose keys are the ids in decimal, in ascending numeric order.

#include <algorithm>
#include <cstddef>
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

  IdMap() = default;
  IdMap(const IdMap&) = default;
  IdMap& operator=(const IdMap&) = default;
  // A moved-from map is empty, its count included.
  IdMap(IdMap&& o) noexcept : chunks_(std::move(o.chunks_)), size_(std::exchange(o.size_, 0)) { o.chunks_.clear(); }
  IdMap& operator=(IdMap&& o) noexcept {
    if (this == &o) return *this;
    chunks_ = std::move(o.chunks_);
    o.chunks_.clear();
    size_ = std::exchange(o.size_, 0);
    return *this;
  }
  ~IdMap() = default;
  IdMap(std::initializer_list<value_type> entries) {
    for (const auto& e : entries) insert_or_assign(e.first, e.second);
  }

  [[nodiscard]] std::size_t size() const noexcept { return size_; }
  [[nodiscard]] bool empty() const noexcept { return size_ == 0; }
  const_iterator begin() const noexcept { return {this, 0, 0}; }
  const_iterator end() const noexcept { return {this, chunks_.size(), 0}; }
  iterator begin() noexcept { return {this, 0, 0}; }
  iterator end() noexcept { return {this, chunks_.size(), 0}; }

  [[nodiscard]] const_iterator find(K key) const {
    const auto [c, i] = lower(key);
    return c < chunks_.size() && (*chunks_[c])[i].first == key ? const_iterator{this, c, i} : end();
  }
  [[nodiscard]] iterator find(K key) {
    const auto [c, i] = lower(key);
    return c < chunks_.size() && (*chunks_[c])[i].first == key ? iterator{this, c, i} : end();
  }
  [[nodiscard]] bool contains(K key) const { return find(key) != end(); }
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
    const auto [c, i] = lower(key);
    if (c < chunks_.size() && (*chunks_[c])[i].first == key) return false;
    insert_at(c, i, key, std::move(value));
    return true;
  }
  void insert_or_assign(K key, V value) {
    const auto [c, i] = lower(key);
    if (c < chunks_.size() && (*chunks_[c])[i].first == key)
      chunks_[c].make_mut()[i].second = std::move(value);
    else
      insert_at(c, i, key, std::move(value));
  }
  /// Removes the key's entry; true when there was one.
  bool erase(K key) {
    const auto [c, i] = lower(key);
    if (c == chunks_.size() || (*chunks_[c])[i].first != key) return false;
    if (chunks_[c]->size() == 1) {
      chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(c));
    } else {
      Chunk& chunk = chunks_[c].make_mut();
      chunk.erase(chunk.begin() + static_cast<std::ptrdiff_t>(i));
    }
    --size_;
    return true;
  }

  /// Takes entries in any order; of repeated keys the last counts.
  [[nodiscard]] static IdMap from_unsorted(std::vector<value_type> entries) {
    std::stable_sort(entries.begin(), entries.end(),
                     [](const value_type& a, const value_type& b) { return a.first < b.first; });
    IdMap m;
    Chunk chunk;
    for (auto& e : entries) {
      if (!chunk.empty() && chunk.back().first == e.first) {
        chunk.back().second = std::move(e.second);
        continue;
      }
      if (chunk.empty() && !m.chunks_.empty() && m.chunks_.back()->back().first == e.first) {
        m.chunks_.back().make_mut().back().second = std::move(e.second);
        continue;
      }
      chunk.push_back(std::move(e));
      ++m.size_;
      if (chunk.size() == chunk_entries) m.chunks_.emplace_back(std::exchange(chunk, {}));
    }
    if (!chunk.empty()) m.chunks_.emplace_back(std::move(chunk));
    return m;
  }

  /// Equal entries in the same order; how they fall into chunks does not count.
  friend bool operator==(const IdMap& a, const IdMap& b)
    requires requires(const V& x) { x == x; }
  {
    return a.size_ == b.size_ && std::equal(a.begin(), a.end(), b.begin());
  }

 private:
  using Chunk = std::vector<value_type>;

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
        : map_(o.map_), chunk_(o.chunk_), index_(o.index_) {}

    reference operator*() const {
      if constexpr (Mut)
        return map_->chunks_[chunk_].make_mut()[index_];
      else
        return (*map_->chunks_[chunk_])[index_];
    }
    pointer operator->() const { return &**this; }
    Iter& operator++() {
      chunk_walk::step_forward(map_->chunks_, chunk_, index_);
      return *this;
    }
    Iter operator++(int) {
      Iter old = *this;
      ++*this;
      return old;
    }
    Iter& operator--() {
      chunk_walk::step_back(map_->chunks_, chunk_, index_);
      return *this;
    }
    Iter operator--(int) {
      Iter old = *this;
      --*this;
      return old;
    }
    friend bool operator==(const Iter& a, const Iter& b) noexcept {
      return a.chunk_ == b.chunk_ && a.index_ == b.index_;
    }

   private:
    friend class IdMap;
    friend class Iter<!Mut>;
    Iter(Map* map, std::size_t chunk, std::size_t index) noexcept : map_(map), chunk_(chunk), index_(index) {}
    Map* map_ = nullptr;
    std::size_t chunk_ = 0;
    std::size_t index_ = 0;
  };

  // The chunk and place of the first entry not below `key`; (chunks, 0) when there is none.
  std::pair<std::size_t, std::size_t> lower(K key) const {
    const auto c = std::partition_point(chunks_.begin(), chunks_.end(),
                                        [&](const base::Shared<Chunk>& ch) { return ch->back().first < key; });
    if (c == chunks_.end()) return {chunks_.size(), 0};
    const auto i = std::lower_bound((*c)->begin(), (*c)->end(), key,
                                    [](const value_type& e, K k) { return e.first < k; });
    return {static_cast<std::size_t>(c - chunks_.begin()), static_cast<std::size_t>(i - (*c)->begin())};
  }

  // Inserts before place `i` of chunk `c`, or after everything when `c` is past the last chunk.
  void insert_at(std::size_t c, std::size_t i, K key, V value) {
    ++size_;
    if (c == chunks_.size()) {
      // Past every key: append to the last chunk, or start one when it is full.
      if (chunks_.empty() || chunks_.back()->size() >= chunk_entries) {
        chunks_.emplace_back(Chunk{value_type{key, std::move(value)}});
        return;
      }
      c = chunks_.size() - 1;
      i = chunks_.back()->size();
    }
    Chunk& chunk = chunks_[c].make_mut();
    chunk.insert(chunk.begin() + static_cast<std::ptrdiff_t>(i), value_type{key, std::move(value)});
    if (chunk.size() <= chunk_entries) return;
    const auto half = chunk.begin() + static_cast<std::ptrdiff_t>(chunk.size() / 2);
    Chunk right(std::make_move_iterator(half), std::make_move_iterator(chunk.end()));
    chunk.erase(half, chunk.end());
    chunks_.insert(chunks_.begin() + static_cast<std::ptrdiff_t>(c + 1), base::Shared<Chunk>(std::move(right)));
  }

  std::vector<base::Shared<Chunk>> chunks_;  // none empty; keys ascend across them
  std::size_t size_ = 0;
};

}  // namespace vt::doc
