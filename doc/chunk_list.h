#pragma once
// A sequence kept as a run of shared chunks of elements. A spread holds its items this way because
// every document edit that touches one item copies the spread's list: a copy shares every chunk and
// copies one handle and one start index per chunk, and a change unshares just the chunk it writes,
// so an edit costs a chunk and a handle per chunk, not an element per element. Indexing finds the
// chunk from the start indices (directly while the chunks before it are full); walks go chunk by
// chunk.
//
// Write access through a mutable iterator, `operator[]`, `front` or `back` unshares the chunk it
// reaches when it is dereferenced, so a copy's edits never show in the list it was copied from. A
// reference so obtained is valid until the list is next copied or changed; iterators, as vector's,
// until the list is next changed in size.

#include <algorithm>
#include <compare>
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

template <class T>
class ChunkList {
  template <bool Mut>
  class Iter;

 public:
  using value_type = T;
  using size_type = std::size_t;
  using difference_type = std::ptrdiff_t;
  using reference = T&;
  using const_reference = const T&;
  using iterator = Iter<true>;
  using const_iterator = Iter<false>;
  using reverse_iterator = std::reverse_iterator<iterator>;
  using const_reverse_iterator = std::reverse_iterator<const_iterator>;
  /// Elements a chunk holds before it is split; exposed for tests of the cost of an edit.
  static constexpr std::size_t chunk_entries = 64;

  ChunkList() = default;
  ChunkList(const ChunkList&) = default;
  ChunkList& operator=(const ChunkList&) = default;
  // A moved-from list is empty, its count included.
  ChunkList(ChunkList&& o) noexcept
      : chunks_(std::exchange(o.chunks_, {})), starts_(std::exchange(o.starts_, {})), size_(std::exchange(o.size_, 0)) {}
  ChunkList& operator=(ChunkList&& o) noexcept {
    if (this == &o) return *this;
    chunks_ = std::exchange(o.chunks_, {});
    starts_ = std::exchange(o.starts_, {});
    size_ = std::exchange(o.size_, 0);
    return *this;
  }
  ~ChunkList() = default;
  ChunkList(std::initializer_list<T> init) : ChunkList(init.begin(), init.end()) {}
  template <std::input_iterator It, std::sentinel_for<It> S>
  ChunkList(It first, S last) {
    for (; first != last; ++first) push_back(*first);
  }
  // Implicit so that a list built as a vector can be stored as it was before.
  ChunkList(std::vector<T> v) {  // NOLINT
    for (auto& e : v) push_back(std::move(e));
  }

  [[nodiscard]] std::size_t size() const noexcept { return size_; }
  [[nodiscard]] bool empty() const noexcept { return size_ == 0; }
  void reserve(std::size_t) noexcept {}
  void swap(ChunkList& o) noexcept {
    chunks_.swap(o.chunks_);
    starts_.swap(o.starts_);
    std::swap(size_, o.size_);
  }

  const_iterator begin() const noexcept { return {this, 0, 0, 0}; }
  const_iterator end() const noexcept { return {this, size_, chunks_.size(), 0}; }
  const_iterator cbegin() const noexcept { return begin(); }
  const_iterator cend() const noexcept { return end(); }
  iterator begin() noexcept { return {this, 0, 0, 0}; }
  iterator end() noexcept { return {this, size_, chunks_.size(), 0}; }
  const_reverse_iterator rbegin() const noexcept { return const_reverse_iterator(end()); }
  const_reverse_iterator rend() const noexcept { return const_reverse_iterator(begin()); }
  reverse_iterator rbegin() noexcept { return reverse_iterator(end()); }
  reverse_iterator rend() noexcept { return reverse_iterator(begin()); }

  const T& operator[](std::size_t i) const {
    const auto [c, o] = locate(i);
    return (*chunks_[c])[o];
  }
  T& operator[](std::size_t i) {
    const auto [c, o] = locate(i);
    return chunks_[c].make_mut()[o];
  }
  const T& at(std::size_t i) const {
    VT_CHECK(i < size_, "index past the list");
    return (*this)[i];
  }
  T& at(std::size_t i) {
    VT_CHECK(i < size_, "index past the list");
    return (*this)[i];
  }
  const T& front() const { return (*this)[0]; }
  T& front() { return (*this)[0]; }
  const T& back() const { return chunks_.back()->back(); }
  T& back() { return chunks_.back().make_mut().back(); }

  void push_back(const T& v) { emplace_back(v); }
  void push_back(T&& v) { emplace_back(std::move(v)); }
  template <class... Args>
  T& emplace_back(Args&&... args) {
    if (chunks_.empty() || chunks_.back()->size() >= chunk_entries) {
      Chunk fresh;
      fresh.reserve(chunk_entries);
      starts_.push_back(size_);
      chunks_.emplace_back(std::move(fresh));
    }
    T& added = chunks_.back().make_mut().emplace_back(std::forward<Args>(args)...);
    ++size_;
    return added;
  }
  void pop_back() { erase(end() - 1); }
  void clear() noexcept {
    chunks_.clear();
    starts_.clear();
    size_ = 0;
  }

  /// Inserts before `pos`; the iterator points at the new element.
  iterator insert(const_iterator pos, T v) {
    const std::size_t at = pos.pos_;
    if (at == size_) {
      emplace_back(std::move(v));
      return iter_at(at);
    }
    const auto [c, o] = locate(at);
    Chunk& chunk = chunks_[c].make_mut();
    chunk.insert(chunk.begin() + static_cast<std::ptrdiff_t>(o), std::move(v));
    ++size_;
    split(c);
    return iter_at(at);
  }
  template <std::input_iterator It, std::sentinel_for<It> S>
  iterator insert(const_iterator pos, It first, S last) {
    const std::size_t at = pos.pos_;
    if (at == size_) {
      for (; first != last; ++first) emplace_back(*first);
      return iter_at(at);
    }
    const auto [c, o] = locate(at);
    Chunk& chunk = chunks_[c].make_mut();
    const std::size_t before = chunk.size();
    chunk.insert(chunk.begin() + static_cast<std::ptrdiff_t>(o), first, last);
    size_ += chunk.size() - before;
    split(c);
    return iter_at(at);
  }
  iterator insert(const_iterator pos, std::initializer_list<T> init) { return insert(pos, init.begin(), init.end()); }

  /// Removes the element at `pos`; the iterator points at the one after it.
  iterator erase(const_iterator pos) { return erase(pos, pos + 1); }
  iterator erase(const_iterator first, const_iterator last) {
    const std::size_t from = first.pos_;
    const std::size_t to = last.pos_;
    VT_CHECK(from <= to && to <= size_, "erase past the list");
    if (from == to) return iter_at(from);
    const auto [c1, o1] = locate(from);
    const auto [c2, o2] = locate(to - 1);
    if (c1 == c2 && !(o1 == 0 && o2 + 1 == chunks_[c1]->size())) {
      Chunk& chunk = chunks_[c1].make_mut();
      chunk.erase(chunk.begin() + static_cast<std::ptrdiff_t>(o1), chunk.begin() + static_cast<std::ptrdiff_t>(o2 + 1));
    } else {
      std::size_t drop_from = c1;
      if (o1 > 0) {
        Chunk& head = chunks_[c1].make_mut();
        head.erase(head.begin() + static_cast<std::ptrdiff_t>(o1), head.end());
        drop_from = c1 + 1;
      }
      std::size_t drop_to = c2 + 1;
      if (o2 + 1 < chunks_[c2]->size()) {
        Chunk& tail = chunks_[c2].make_mut();
        tail.erase(tail.begin(), tail.begin() + static_cast<std::ptrdiff_t>(o2 + 1));
        drop_to = c2;
      }
      chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(drop_from),
                    chunks_.begin() + static_cast<std::ptrdiff_t>(drop_to));
      starts_.erase(starts_.begin() + static_cast<std::ptrdiff_t>(drop_from),
                    starts_.begin() + static_cast<std::ptrdiff_t>(drop_to));
    }
    size_ -= to - from;
    // Mend the seam so that erasures do not leave a trail of slivers, each a handle to copy.
    const std::size_t seam = c1 > 0 ? c1 - 1 : 0;
    for (std::size_t k = seam; k < seam + 2 && k + 1 < chunks_.size();)
      if (!merge(k)) ++k;
    restart(seam);
    return iter_at(from);
  }

  /// Equal elements in the same order; how they fall into chunks does not count.
  friend bool operator==(const ChunkList& a, const ChunkList& b)
    requires requires(const T& x) { x == x; }
  {
    if (a.size_ != b.size_) return false;
    if (a.chunks_.size() == b.chunks_.size() && a.starts_ == b.starts_ &&
        std::equal(a.chunks_.begin(), a.chunks_.end(), b.chunks_.begin(),
                   [](const auto& x, const auto& y) { return x.same_object(y); }))
      return true;
    return std::equal(a.begin(), a.end(), b.begin());
  }

  /// The chunks the elements fall into, for tests of the layout.
  [[nodiscard]] std::size_t chunk_count() const noexcept { return chunks_.size(); }

  /// Whether `pred(index, element)` holds for an element that may differ from what `before` holds
  /// (for any element when there is none), stopping at the first. Passed over: the chunks this list
  /// shares with `before`, wherever they moved, and elements `same` as the one `before` holds at
  /// their index; `pred` may yet see an element `before` holds elsewhere. Walks that remember the
  /// list they last looked at use it to pass over what an edit left alone: a shared chunk is the
  /// very chunk `before` holds, so while the caller keeps `before` it cannot have changed. A chunk in
  /// its old place is matched by its handle and compared with the old one element by element, so an
  /// edit that copied every chunk costs a handle comparison per element; chunks out of place (after
  /// an insertion or removal) are looked up among the old ones.
  template <class Same, class Pred>
  bool any_changed(const ChunkList* before, Same&& same, Pred&& pred) const {
    std::vector<const Chunk*> known;  // `before`'s chunks, sorted, once one is needed
    for (std::size_t c = 0; c < chunks_.size(); ++c) {
      const Chunk& chunk = *chunks_[c];
      const std::size_t start = starts_[c];
      if (before != nullptr) {
        const bool in_place = c < before->chunks_.size() && before->starts_[c] == start;
        if (in_place && chunks_[c].same_object(before->chunks_[c])) continue;
        // The common case after an edit in place: a copy of the old chunk, element for element.
        if (in_place && before->chunks_[c]->size() == chunk.size()) {
          const Chunk& old = *before->chunks_[c];
          for (std::size_t o = 0; o < chunk.size(); ++o)
            if (!same(old[o], chunk[o]) && pred(start + o, chunk[o])) return true;
          continue;
        }
        if (!in_place) {
          if (known.empty()) {
            known.reserve(before->chunks_.size());
            for (const auto& k : before->chunks_) known.push_back(&*k);
            std::sort(known.begin(), known.end(), std::less<>());
          }
          if (std::binary_search(known.begin(), known.end(), &chunk, std::less<>())) continue;
        }
      }
      // `before`'s elements at the same indices, while it has any.
      const bool overlaps = before != nullptr && start < before->size_;
      auto [bc, bo] = overlaps ? before->locate(start) : std::pair<std::size_t, std::size_t>{0, 0};
      for (std::size_t o = 0; o < chunk.size(); ++o) {
        if (overlaps && start + o < before->size_) {
          const bool kept = same((*before->chunks_[bc])[bo], chunk[o]);
          chunk_walk::step_forward(before->chunks_, bc, bo);
          if (kept) continue;
        }
        if (pred(start + o, chunk[o])) return true;
      }
    }
    return false;
  }

 private:
  using Chunk = std::vector<T>;

  template <bool Mut>
  class Iter {
    using List = std::conditional_t<Mut, ChunkList, const ChunkList>;

   public:
    using iterator_category = std::random_access_iterator_tag;
    using iterator_concept = std::random_access_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using reference = std::conditional_t<Mut, T&, const T&>;
    using pointer = std::conditional_t<Mut, T*, const T*>;

    Iter() = default;
    Iter(const Iter&) = default;
    Iter& operator=(const Iter&) = default;
    Iter(const Iter<true>& o) noexcept  // NOLINT: a mutable iterator converts as vector's do
      requires(!Mut)
        : list_(o.list_), pos_(o.pos_), chunk_(o.chunk_), offset_(o.offset_) {}

    reference operator*() const {
      if constexpr (Mut)
        return list_->chunks_[chunk_].make_mut()[offset_];
      else
        return (*list_->chunks_[chunk_])[offset_];
    }
    pointer operator->() const { return &**this; }
    reference operator[](difference_type n) const { return *(*this + n); }
    Iter& operator++() {
      ++pos_;
      chunk_walk::step_forward(list_->chunks_, chunk_, offset_);
      return *this;
    }
    Iter operator++(int) {
      Iter old = *this;
      ++*this;
      return old;
    }
    Iter& operator--() {
      --pos_;
      chunk_walk::step_back(list_->chunks_, chunk_, offset_);
      return *this;
    }
    Iter operator--(int) {
      Iter old = *this;
      --*this;
      return old;
    }
    Iter& operator+=(difference_type n) {
      if (n == 0) return *this;
      const std::size_t to = pos_ + static_cast<std::size_t>(n);
      const auto in_chunk = static_cast<difference_type>(offset_) + n;
      if (chunk_ < list_->chunks_.size() && in_chunk >= 0 &&
          in_chunk < static_cast<difference_type>(list_->chunks_[chunk_]->size())) {
        offset_ = static_cast<std::size_t>(in_chunk);
        pos_ = to;
      } else {
        *this = list_->template iter_at_as<Mut>(to);
      }
      return *this;
    }
    Iter& operator-=(difference_type n) { return *this += -n; }
    friend Iter operator+(Iter it, difference_type n) { return it += n; }
    friend Iter operator+(difference_type n, Iter it) { return it += n; }
    friend Iter operator-(Iter it, difference_type n) { return it -= n; }
    friend difference_type operator-(const Iter& a, const Iter& b) noexcept {
      return static_cast<difference_type>(a.pos_) - static_cast<difference_type>(b.pos_);
    }
    friend bool operator==(const Iter& a, const Iter& b) noexcept { return a.pos_ == b.pos_; }
    friend std::strong_ordering operator<=>(const Iter& a, const Iter& b) noexcept { return a.pos_ <=> b.pos_; }

   private:
    friend class ChunkList;
    friend class Iter<!Mut>;
    Iter(List* list, std::size_t pos, std::size_t chunk, std::size_t offset) noexcept
        : list_(list), pos_(pos), chunk_(chunk), offset_(offset) {}
    List* list_ = nullptr;
    std::size_t pos_ = 0;     // the element's index in the list
    std::size_t chunk_ = 0;   // its chunk (the chunk count at the end)
    std::size_t offset_ = 0;  // its place in the chunk
  };

  // The chunk and place of element `i`, which must exist.
  std::pair<std::size_t, std::size_t> locate(std::size_t i) const {
    VT_CHECK(i < size_, "index past the list");
    // While every chunk before it is full, the chunk follows from the index.
    const std::size_t guess = i / chunk_entries;
    if (guess < starts_.size() && i >= starts_[guess] && i - starts_[guess] < chunks_[guess]->size())
      return {guess, i - starts_[guess]};
    const auto next = std::upper_bound(starts_.begin(), starts_.end(), i);
    const auto c = static_cast<std::size_t>(next - starts_.begin()) - 1;
    return {c, i - starts_[c]};
  }

  template <bool Mut>
  Iter<Mut> iter_at_as(std::size_t i) const {
    using List = std::conditional_t<Mut, ChunkList, const ChunkList>;
    // Only a mutable list hands out mutable iterators, so casting constness back is sound.
    auto* self = const_cast<List*>(this);
    if (i >= size_) return Iter<Mut>(self, size_, chunks_.size(), 0);
    const auto [c, o] = locate(i);
    return Iter<Mut>(self, i, c, o);
  }
  iterator iter_at(std::size_t i) { return iter_at_as<true>(i); }

  // Splits chunk `c` into even parts when it grew past the chunk size, then renumbers.
  void split(std::size_t c) {
    const std::size_t n = chunks_[c]->size();
    if (n > chunk_entries) {
      const std::size_t parts = (n + chunk_entries - 1) / chunk_entries;
      Chunk whole = std::move(chunks_[c].make_mut());
      std::vector<base::Shared<Chunk>> pieces;
      std::size_t from = 0;
      for (std::size_t k = 0; k < parts; ++k) {
        const std::size_t to = n * (k + 1) / parts;
        Chunk piece(std::make_move_iterator(whole.begin() + static_cast<std::ptrdiff_t>(from)),
                    std::make_move_iterator(whole.begin() + static_cast<std::ptrdiff_t>(to)));
        pieces.emplace_back(std::move(piece));
        from = to;
      }
      chunks_[c] = std::move(pieces.front());
      chunks_.insert(chunks_.begin() + static_cast<std::ptrdiff_t>(c + 1), std::make_move_iterator(pieces.begin() + 1),
                     std::make_move_iterator(pieces.end()));
      starts_.insert(starts_.begin() + static_cast<std::ptrdiff_t>(c + 1), parts - 1, 0);
    }
    restart(c);
  }

  // Joins chunk `c` and the next when together they fill at most half a chunk.
  bool merge(std::size_t c) {
    if (chunks_[c]->size() + chunks_[c + 1]->size() > chunk_entries / 2) return false;
    Chunk& into = chunks_[c].make_mut();
    const Chunk& next = *chunks_[c + 1];
    into.insert(into.end(), next.begin(), next.end());
    chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(c + 1));
    starts_.erase(starts_.begin() + static_cast<std::ptrdiff_t>(c + 1));
    return true;
  }

  // Start indices from chunk `c` on, after chunks changed in size.
  void restart(std::size_t c) {
    for (std::size_t k = c; k < chunks_.size(); ++k) starts_[k] = k == 0 ? 0 : starts_[k - 1] + chunks_[k - 1]->size();
  }

  std::vector<base::Shared<Chunk>> chunks_;  // none empty
  std::vector<std::size_t> starts_;          // the index of each chunk's first element
  std::size_t size_ = 0;
};

}  // namespace vt::doc
