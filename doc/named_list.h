#pragma once
// A chunked list of records with a `name` field, found by name through an index kept up by appends.

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <compare>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "doc/chunk_list.h"

namespace vt::doc {

/// Hashes a name for lookups by any string type.
struct NameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

/// A list of named records (styles, swatches) held as a `ChunkList`, so that a copy (every edit's
/// document keeps the list it had before) shares the elements and a change copies only the chunk
/// it writes. Every access for change (a non-const member, a non-const iterator, assignment) raises
/// its revision, so that results worked out from one revision can tell, by construction, that they
/// no longer hold. Read through a const reference it is a plain sequence; `items()` walks it
/// without unsharing anything.
///
/// `find` answers the first position of a name through an index of the names, so that a command
/// making one record after another looks each name up in constant time rather than walking the
/// list. The index is runs of shared, never changed tables over consecutive positions, each run at
/// most half the one before it: appending adds a run of one and merges runs of equal length, and a
/// copy shares the runs. A table holds each position with its name's hash, sorted, and a hit is
/// checked against the record's name, so merging moves plain numbers and hashes nothing again. Any
/// other access for change may rename or move a record, so it drops the index; `find` then walks
/// the list, and the next append indexes it again.
template <class T, class Hash = NameHash>
class NamedList {
 public:
  using value_type = T;
  using List = ChunkList<T>;
  using iterator = typename List::iterator;
  using const_iterator = typename List::const_iterator;

  NamedList() = default;
  NamedList(std::initializer_list<T> items) : items_(items) {}
  explicit NamedList(std::vector<T> items) : items_(std::move(items)) {}
  explicit NamedList(List items) : items_(std::move(items)) {}
  NamedList(const NamedList&) = default;
  NamedList(NamedList&& o) noexcept
      : items_(std::move(o.items_)), rev_(o.rev_), indexed_(std::exchange(o.indexed_, false)), runs_(std::move(o.runs_)) {
    o.runs_.clear();
  }
  NamedList& operator=(const NamedList& o) {
    if (this == &o) return *this;
    items_ = o.items_;
    indexed_ = o.indexed_;
    runs_ = o.runs_;
    ++rev_;
    return *this;
  }
  NamedList& operator=(NamedList&& o) noexcept {
    if (this == &o) return *this;
    items_ = std::move(o.items_);
    indexed_ = std::exchange(o.indexed_, false);
    runs_ = std::move(o.runs_);
    o.runs_.clear();
    ++rev_;
    return *this;
  }
  NamedList& operator=(std::vector<T> items) {
    items_ = List(std::move(items));
    drop_index();
    ++rev_;
    return *this;
  }
  NamedList& operator=(std::initializer_list<T> items) {
    items_ = List(items);
    drop_index();
    ++rev_;
    return *this;
  }
  ~NamedList() = default;

  [[nodiscard]] std::uint64_t revision() const { return rev_; }
  [[nodiscard]] const List& items() const { return items_; }

  [[nodiscard]] std::size_t size() const { return items_.size(); }
  [[nodiscard]] bool empty() const { return items_.empty(); }
  [[nodiscard]] const_iterator begin() const { return items_.begin(); }
  [[nodiscard]] const_iterator end() const { return items_.end(); }
  [[nodiscard]] const T& operator[](std::size_t i) const { return items_[i]; }
  [[nodiscard]] const T& front() const { return items_.front(); }
  [[nodiscard]] const T& back() const { return items_.back(); }
  [[nodiscard]] const T& at(std::size_t i) const { return items_.at(i); }

  /// The position of the first style named `name`, or none.
  [[nodiscard]] std::optional<std::size_t> find(std::string_view name) const {
    if (indexed_) {
      const std::size_t hash = Hash{}(name);
      // Runs lie in the order of their positions and a run's entries of one hash in theirs, so the
      // first that names `name` is its first position.
      for (const auto& run : runs_)
        for (auto it = std::ranges::lower_bound(run->entries, hash, {}, &Entry::hash);
             it != run->entries.end() && it->hash == hash; ++it)
          if (items_[it->at].name == name) return it->at;
      return std::nullopt;
    }
    for (auto it = items_.begin(); it != items_.end(); ++it)
      if (it->name == name) return static_cast<std::size_t>(it - items_.begin());
    return std::nullopt;
  }

  [[nodiscard]] List& mut() { return (drop_index(), ++rev_, items_); }
  /// Each element reached through these is unshared when dereferenced.
  [[nodiscard]] iterator begin() { return mut().begin_mut(); }
  [[nodiscard]] iterator end() { return mut().end_mut(); }
  [[nodiscard]] T& operator[](std::size_t i) { return mut()[i]; }
  [[nodiscard]] T& front() { return mut().front(); }
  [[nodiscard]] T& back() { return mut().back(); }
  void push_back(T item) { emplace_back(std::move(item)); }
  template <class... A>
  T& emplace_back(A&&... args) {
    ++rev_;
    T& added = items_.emplace_back(std::forward<A>(args)...);
    index_last();
    return added;
  }
  iterator insert(const_iterator at, T item) { return mut().insert(at, std::move(item)); }
  /// Records put at the end join the index as appends do.
  template <std::input_iterator It, std::sentinel_for<It> S>
  iterator insert(const_iterator at, It first, S last) {
    const auto n = static_cast<std::ptrdiff_t>(items_.size());
    if (at - items_.begin() < n) return mut().insert(at, first, last);
    for (; first != last; ++first) emplace_back(*first);
    return items_.begin_mut() + n;
  }
  void pop_back() { mut().pop_back(); }
  iterator erase(const_iterator at) { return mut().erase(at); }
  iterator erase(const_iterator from, const_iterator to) { return mut().erase(from, to); }
  /// Removes the records `pred` holds for, answering how many went.
  template <class Pred>
  std::size_t erase_if(Pred pred) {
    return mut().erase_if(std::move(pred));
  }
  /// The list as a range for change, as `ChunkList::all_mut`.
  [[nodiscard]] typename List::MutRange all_mut() { return mut().all_mut(); }
  [[nodiscard]] iterator begin_mut() { return mut().begin_mut(); }
  [[nodiscard]] iterator end_mut() { return mut().end_mut(); }
  void clear() { mut().clear(); }

  /// The runs of the name index, for tests of its upkeep; 0 without an index.
  [[nodiscard]] std::size_t indexed_runs() const { return indexed_ ? runs_.size() : 0; }

  friend bool operator==(const NamedList& a, const NamedList& b) { return a.items_ == b.items_; }

 private:
  struct Entry {
    std::size_t hash = 0;
    std::size_t at = 0;
    friend auto operator<=>(const Entry&, const Entry&) = default;
  };
  struct Run {
    std::vector<Entry> entries;  // sorted
  };

  void drop_index() {
    indexed_ = false;
    runs_.clear();
  }
  // The element just appended joins the index, which the whole list joins first when there is none.
  void index_last() {
    if (!indexed_) {
      runs_.clear();
      auto whole = std::make_shared<Run>();
      whole->entries.reserve(items_.size());
      for (auto it = items_.begin(); it != items_.end(); ++it)
        whole->entries.push_back({Hash{}(it->name), static_cast<std::size_t>(it - items_.begin())});
      std::ranges::sort(whole->entries);
      runs_.push_back(std::move(whole));
      indexed_ = true;
      return;
    }
    auto one = std::make_shared<Run>();
    one->entries.push_back({Hash{}(items_.back().name), items_.size() - 1});
    runs_.push_back(std::move(one));
    // Runs of equal length merge, so that at most a logarithm of the length of runs remain and each
    // position is merged a logarithm of times.
    while (runs_.size() >= 2 && runs_[runs_.size() - 2]->entries.size() <= runs_.back()->entries.size()) {
      const Run& earlier = *runs_[runs_.size() - 2];
      const Run& later = *runs_.back();
      auto merged = std::make_shared<Run>();
      merged->entries.resize(earlier.entries.size() + later.entries.size());
      std::ranges::merge(earlier.entries, later.entries, merged->entries.begin());
      runs_.pop_back();
      runs_.back() = std::move(merged);
    }
  }

  List items_;
  std::uint64_t rev_ = 0;
  bool indexed_ = false;
  std::vector<std::shared_ptr<const Run>> runs_;
};

}  // namespace vt::doc
