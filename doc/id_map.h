#pragma once
// A map from ids to values kept as one vector sorted by id. Documents hold their stories (and
// later their assets) this way because a document copy that edits one entry must copy the map, and
// copying one vector of shared handles is many times cheaper than copying a node per entry. Lookups
// are binary searches; new ids come from a growing counter, so insertion mostly appends.
//
// Stored as a JSON object whose keys are the ids in decimal, in ascending numeric order.

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "base/fault.h"

namespace vt::doc {

template <class K, class V>
class IdMap {
 public:
  using value_type = std::pair<K, V>;
  using iterator = typename std::vector<value_type>::iterator;
  using const_iterator = typename std::vector<value_type>::const_iterator;

  IdMap() = default;
  IdMap(std::initializer_list<value_type> entries) {
    for (const auto& e : entries) insert_or_assign(e.first, e.second);
  }

  [[nodiscard]] std::size_t size() const noexcept { return entries_.size(); }
  [[nodiscard]] bool empty() const noexcept { return entries_.empty(); }
  const_iterator begin() const noexcept { return entries_.begin(); }
  const_iterator end() const noexcept { return entries_.end(); }
  iterator begin() noexcept { return entries_.begin(); }
  iterator end() noexcept { return entries_.end(); }

  [[nodiscard]] const_iterator find(K key) const {
    const auto it = lower(key);
    return it != entries_.end() && it->first == key ? it : entries_.end();
  }
  [[nodiscard]] iterator find(K key) {
    const auto it = lower(key);
    return it != entries_.end() && it->first == key ? it : entries_.end();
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
    const auto it = lower(key);
    if (it != entries_.end() && it->first == key) return false;
    entries_.insert(it, value_type{key, std::move(value)});
    return true;
  }
  void insert_or_assign(K key, V value) {
    const auto it = lower(key);
    if (it != entries_.end() && it->first == key)
      it->second = std::move(value);
    else
      entries_.insert(it, value_type{key, std::move(value)});
  }
  /// Removes the key's entry; true when there was one.
  bool erase(K key) {
    const auto it = find(key);
    if (it == end()) return false;
    entries_.erase(it);
    return true;
  }

  /// Takes entries in any order; of repeated keys the last counts.
  [[nodiscard]] static IdMap from_unsorted(std::vector<value_type> entries) {
    std::stable_sort(entries.begin(), entries.end(),
                     [](const value_type& a, const value_type& b) { return a.first < b.first; });
    IdMap m;
    for (auto& e : entries) {
      if (!m.entries_.empty() && m.entries_.back().first == e.first)
        m.entries_.back().second = std::move(e.second);
      else
        m.entries_.push_back(std::move(e));
    }
    return m;
  }

  friend bool operator==(const IdMap&, const IdMap&) = default;

 private:
  const_iterator lower(K key) const {
    return std::lower_bound(entries_.begin(), entries_.end(), key,
                            [](const value_type& e, K k) { return e.first < k; });
  }
  iterator lower(K key) {
    return std::lower_bound(entries_.begin(), entries_.end(), key,
                            [](const value_type& e, K k) { return e.first < k; });
  }

  std::vector<value_type> entries_;
};

}  // namespace vt::doc
