#pragma once
// A sequence kept as small shared chunks of elements under shared branches of chunk handles. A
// spread holds its items this way because every document edit that touches one item copies the
// spread's list: a copy shares every branch and copies one handle and one start index per branch,
// and a change unshares just the branch and the chunk it writes. Chunks are small so that a command
// touching items scattered over the whole list (one in every chunk) copies a few elements per item
// rather than a large chunk each; branches keep the handles a copy of the list takes few. Indexing
// finds the branch and the chunk from the start indices (directly while those before are full);
// walks go chunk by chunk.
//
// Walking a list reads it, mutable or not: `begin` and `end` give read-only iterators, so a
// range-for copies nothing. Write access is asked for: `begin_mut`, `end_mut` and `all_mut` give
// iterators that unshare the branch and the chunk they reach when dereferenced, as do the
// non-const `operator[]`, `front` and `back`, so a copy's edits never show in the list it was
// copied from. A reference so obtained is valid until the list is next copied or changed;
// iterators, as vector's, until the list is next changed in size.
//
// A chunk holds its elements in place, so a copied chunk is one allocation with its count.
//
// A list also knows what it was copied from and which branches it changed since, so that a walk
// against that earlier version (an edit's list against the one before the edit) looks into the
// branches changed rather than comparing every branch handle.

#include <algorithm>
#include <atomic>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/fault.h"
#include "base/shared.h"
#include "doc/chunk_walk.h"

namespace vt::doc {

namespace chunk_detail {

/// A name no list contents had before, never 0: each thread takes a block of names from a shared
/// counter, so that naming the contents after every change costs no atomic operation.
inline std::uint64_t fresh_version() noexcept {
  static std::atomic<std::uint64_t> taken{0};
  constexpr std::uint64_t block = std::uint64_t{1} << 16;
  thread_local std::uint64_t next = 0;
  thread_local std::uint64_t last = 0;
  if (next == last) {
    next = taken.fetch_add(block, std::memory_order_relaxed) + 1;
    last = next + block - 1;
  }
  return next++;
}

/// Branches `any_changed` has looked into in this process, over all lists.
inline std::atomic<std::size_t> g_branches_walked{0};

/// At most `N` elements, held in place: a shared chunk is then a single allocation together with
/// its reference count, and copying one copies its elements and nothing else.
template <class T, std::size_t N>
class InlineRun {
 public:
  InlineRun() noexcept {}  // NOLINT: the elements are made one by one
  // Delegating, so that a throwing element copy destroys the ones already made.
  InlineRun(const InlineRun& o) : InlineRun() { append(o.begin(), o.end()); }
  template <class It>
  InlineRun(It first, It last) : InlineRun() {
    append(first, last);
  }
  InlineRun(InlineRun&& o) noexcept(std::is_nothrow_move_constructible_v<T>) : InlineRun() {
    append(std::make_move_iterator(o.begin()), std::make_move_iterator(o.end()));
    o.clear();
  }
  InlineRun& operator=(const InlineRun& o) {
    if (this != &o) {
      clear();
      append(o.begin(), o.end());
    }
    return *this;
  }
  InlineRun& operator=(InlineRun&& o) noexcept(std::is_nothrow_move_constructible_v<T>) {
    if (this != &o) {
      clear();
      append(std::make_move_iterator(o.begin()), std::make_move_iterator(o.end()));
      o.clear();
    }
    return *this;
  }
  ~InlineRun() { clear(); }

  [[nodiscard]] std::size_t size() const noexcept { return size_; }
  T* begin() noexcept { return items_; }
  T* end() noexcept { return items_ + size_; }
  const T* begin() const noexcept { return items_; }
  const T* end() const noexcept { return items_ + size_; }
  T& operator[](std::size_t i) noexcept { return items_[i]; }
  const T& operator[](std::size_t i) const noexcept { return items_[i]; }
  T& back() noexcept { return items_[size_ - 1]; }
  const T& back() const noexcept { return items_[size_ - 1]; }

  template <class... Args>
  T& emplace_back(Args&&... args) {
    VT_CHECK(size_ < N, "a chunk past its capacity");
    T* made = std::construct_at(items_ + size_, std::forward<Args>(args)...);
    ++size_;
    return *made;
  }
  template <class It>
  void append(It first, It last) {
    for (; first != last; ++first) emplace_back(*first);
  }
  /// `v` before the element at `at`; the run must have room.
  void insert(std::size_t at, T v) {
    emplace_back(std::move(v));
    std::rotate(begin() + at, end() - 1, end());
  }
  void erase(std::size_t from, std::size_t to) {
    std::move(begin() + to, end(), begin() + from);
    const std::size_t kept = size_ - (to - from);
    while (size_ > kept) std::destroy_at(items_ + --size_);
  }
  void clear() noexcept {
    while (size_ > 0) std::destroy_at(items_ + --size_);
  }

 private:
  union {
    T items_[N];
  };
  std::size_t size_ = 0;
};

}  // namespace chunk_detail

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
  static constexpr std::size_t chunk_entries = 8;
  /// Chunks a branch holds before it is split; exposed likewise.
  static constexpr std::size_t branch_entries = 32;

  ChunkList() = default;
  // A copy holds what the original holds, and remembers it as what it was copied from.
  ChunkList(const ChunkList& o)
      : branches_(o.branches_), starts_(o.starts_), size_(o.size_), version_(o.version_), origin_(o.version_) {}
  ChunkList& operator=(const ChunkList& o) {
    if (this == &o) return *this;
    branches_ = o.branches_;
    starts_ = o.starts_;
    size_ = o.size_;
    version_ = o.version_;
    origin_ = o.version_;
    touched_from_ = touched_to_ = 0;
    return *this;
  }
  // A moved-from list is empty, its count included.
  ChunkList(ChunkList&& o) noexcept
      : branches_(std::exchange(o.branches_, {})),
        starts_(std::exchange(o.starts_, {})),
        size_(std::exchange(o.size_, 0)),
        version_(std::exchange(o.version_, 0)),
        origin_(std::exchange(o.origin_, 0)),
        touched_from_(std::exchange(o.touched_from_, 0)),
        touched_to_(std::exchange(o.touched_to_, 0)) {}
  ChunkList& operator=(ChunkList&& o) noexcept {
    if (this == &o) return *this;
    branches_ = std::exchange(o.branches_, {});
    starts_ = std::exchange(o.starts_, {});
    size_ = std::exchange(o.size_, 0);
    version_ = std::exchange(o.version_, 0);
    origin_ = std::exchange(o.origin_, 0);
    touched_from_ = std::exchange(o.touched_from_, 0);
    touched_to_ = std::exchange(o.touched_to_, 0);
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
    branches_.swap(o.branches_);
    starts_.swap(o.starts_);
    std::swap(size_, o.size_);
    std::swap(version_, o.version_);
    std::swap(origin_, o.origin_);
    std::swap(touched_from_, o.touched_from_);
    std::swap(touched_to_, o.touched_to_);
  }

  // Read-only on a mutable list too: a walk that only reads must not unshare what it passes.
  const_iterator begin() const noexcept { return {this, 0, {}}; }
  const_iterator end() const noexcept { return {this, size_, end_place()}; }
  const_iterator cbegin() const noexcept { return begin(); }
  const_iterator cend() const noexcept { return end(); }
  const_reverse_iterator rbegin() const noexcept { return const_reverse_iterator(end()); }
  const_reverse_iterator rend() const noexcept { return const_reverse_iterator(begin()); }
  /// Iterators for change: each element reached is unshared when dereferenced.
  iterator begin_mut() noexcept { return {this, 0, {}}; }
  iterator end_mut() noexcept { return {this, size_, end_place()}; }
  /// The list as a range for change, for a range-for that writes.
  struct MutRange {
    iterator first, last;
    iterator begin() const noexcept { return first; }
    iterator end() const noexcept { return last; }
  };
  MutRange all_mut() noexcept { return {begin_mut(), end_mut()}; }

  const T& operator[](std::size_t i) const { return element(locate(i)); }
  T& operator[](std::size_t i) {
    const Place p = locate(i);
    return chunk_mut(p)[p.offset];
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
  const T& back() const { return branches_.back()->chunks.back()->back(); }
  T& back() { return branch_mut(branches_.size() - 1).chunks.back().make_mut().back(); }

  void push_back(const T& v) { emplace_back(v); }
  void push_back(T&& v) { emplace_back(std::move(v)); }
  template <class... Args>
  T& emplace_back(Args&&... args) {
    if (branches_.empty() || branches_.back()->chunks.back()->size() >= chunk_entries) {
      // The element first, so that a throwing constructor leaves no empty chunk behind; made in the
      // chunk's own storage, so the chunk is never moved.
      base::Shared<Chunk> fresh;
      fresh.make_mut().emplace_back(std::forward<Args>(args)...);
      if (branches_.empty() || branches_.back()->chunks.size() >= branch_entries) {
        starts_.push_back(size_);
        branches_.emplace_back(Branch{});
      }
      Branch& last = branch_mut(branches_.size() - 1);
      last.starts.push_back(last.size);
      last.chunks.push_back(std::move(fresh));
      ++last.size;
      ++size_;
      return last.chunks.back().make_mut().back();
    }
    Branch& last = branch_mut(branches_.size() - 1);
    T& added = last.chunks.back().make_mut().emplace_back(std::forward<Args>(args)...);
    ++last.size;
    ++size_;
    return added;
  }
  void pop_back() { erase(end() - 1); }
  void clear() noexcept {
    branches_.clear();
    starts_.clear();
    size_ = 0;
    version_ = chunk_detail::fresh_version();
    origin_ = 0;
    touched_from_ = touched_to_ = 0;
  }

  /// Inserts before `pos`; the iterator points at the new element.
  iterator insert(const_iterator pos, T v) {
    const std::size_t at = pos.pos_;
    if (at == size_) {
      emplace_back(std::move(v));
      return iter_at(at);
    }
    const Place p = locate(at);
    Chunk& chunk = chunk_mut(p);
    if (chunk.size() < chunk_entries) {
      chunk.insert(p.offset, std::move(v));
    } else {
      std::vector<T> run;
      run.push_back(std::move(v));
      spill(p, std::move(run));
    }
    ++size_;
    split(p.branch, p.chunk);
    return iter_at(at);
  }
  template <std::input_iterator It, std::sentinel_for<It> S>
  iterator insert(const_iterator pos, It first, S last) {
    const std::size_t at = pos.pos_;
    if (at == size_) {
      for (; first != last; ++first) emplace_back(*first);
      return iter_at(at);
    }
    std::vector<T> run(first, last);
    if (run.empty()) return iter_at(at);
    const Place p = locate(at);
    Chunk& chunk = chunk_mut(p);
    const std::size_t added = run.size();
    if (chunk.size() + added <= chunk_entries) {
      for (std::size_t k = 0; k < added; ++k) chunk.insert(p.offset + k, std::move(run[k]));
    } else {
      spill(p, std::move(run));
    }
    size_ += added;
    split(p.branch, p.chunk);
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
    const Place p1 = locate(from);
    const Place p2 = locate(to - 1);
    const std::size_t seam_chunk = chunks_before(p1.branch) + p1.chunk;
    const std::size_t tail_size = branches_[p2.branch]->chunks[p2.chunk]->size();
    if (p1.branch == p2.branch && p1.chunk == p2.chunk && !(p1.offset == 0 && p2.offset + 1 == tail_size)) {
      chunk_mut(p1).erase(p1.offset, p2.offset + 1);
      branch_mut(p1.branch).restart(p1.chunk);
    } else {
      // Whole chunks go; the chunks the stretch begins and ends in part keep the rest. The end
      // first, so that the places of the beginning hold.
      std::size_t drop_to = p2.chunk + 1;
      if (p2.offset + 1 < tail_size) {
        chunk_mut(p2).erase(0, p2.offset + 1);
        drop_to = p2.chunk;
      }
      std::size_t drop_from = p1.chunk;
      if (p1.offset > 0) {
        Chunk& head = chunk_mut(p1);
        head.erase(p1.offset, head.size());
        drop_from = p1.chunk + 1;
      }
      if (p1.branch == p2.branch) {
        drop_chunks(p1.branch, drop_from, drop_to);
      } else {
        drop_chunks(p2.branch, 0, drop_to);
        drop_chunks(p1.branch, drop_from, branches_[p1.branch]->chunks.size());
        drop_branches(p1.branch + 1, p2.branch);
      }
      // An emptied branch goes, the end's first so that the beginning's index holds.
      if (p1.branch + 1 < branches_.size() && p1.branch != p2.branch && branches_[p1.branch + 1]->chunks.empty())
        drop_branches(p1.branch + 1, p1.branch + 2);
      if (branches_[p1.branch]->chunks.empty()) drop_branches(p1.branch, p1.branch + 1);
    }
    size_ -= to - from;
    restart(p1.branch);
    // Mend the seam so that erasures do not leave a trail of slivers, each a handle to copy.
    const std::size_t seam = seam_chunk > 0 ? seam_chunk - 1 : 0;
    for (std::size_t k = seam; k < seam + 2;)
      if (!merge_chunks(k)) ++k;
    mend_branches(seam);
    return iter_at(from);
  }

  /// Removes the elements `pred` holds for, keeping the order of the rest, and answers how many
  /// went; the chunks without any stay shared.
  template <class Pred>
  std::size_t erase_if(Pred pred) {
    std::size_t gone = 0;
    for (std::size_t i = 0; i < size_;) {
      if (pred(std::as_const(*this)[i])) {
        erase(begin() + static_cast<difference_type>(i));
        ++gone;
      } else {
        ++i;
      }
    }
    return gone;
  }

  /// Equal elements in the same order; how they fall into chunks does not count.
  friend bool operator==(const ChunkList& a, const ChunkList& b)
    requires requires(const T& x) { x == x; }
  {
    if (a.size_ != b.size_) return false;
    if (a.branches_.size() == b.branches_.size() && a.starts_ == b.starts_ &&
        std::equal(a.branches_.begin(), a.branches_.end(), b.branches_.begin(),
                   [](const auto& x, const auto& y) { return x.same_object(y); }))
      return true;
    return std::equal(a.begin(), a.end(), b.begin());
  }

  /// A name for the contents: two lists of one nonzero name hold the very same elements in the
  /// same places (one is the other or a copy of it, neither changed since), known without looking
  /// at them. Different names may yet hold the same elements. Kept instead of a copy of the list, it
  /// leaves the list's chunks unshared, so its next change copies nothing.
  [[nodiscard]] std::uint64_t version() const noexcept { return version_; }

  /// Branches `any_changed` has looked into, over all lists of the process, for tests of the cost
  /// of a walk.
  [[nodiscard]] static std::size_t branches_walked() noexcept {
    return chunk_detail::g_branches_walked.load(std::memory_order_relaxed);
  }

  /// The chunks and branches the elements fall into, for tests of the layout.
  [[nodiscard]] std::size_t chunk_count() const noexcept { return chunks_before(branches_.size()); }
  [[nodiscard]] std::size_t branch_count() const noexcept { return branches_.size(); }

  /// Whether `pred(index, element)` holds for an element that may differ from what `before` holds
  /// (for any element when there is none), stopping at the first. Passed over: the branches this
  /// list shares with `before`, wherever they moved; the chunks it shares with `before` at the same
  /// index, or, in a branch of its own, with `before`'s branches beside it; and elements `same` as
  /// the one `before` holds at their index. `pred` may yet see an element `before` holds elsewhere.
  /// Walks that remember the list they last looked at use it to pass over what an edit left alone:
  /// a shared chunk is the very chunk `before` holds, so while the caller keeps `before` it cannot
  /// have changed. A chunk that starts where one of `before`'s does is matched by its handle and
  /// compared with that one element by element, so an edit that copied every chunk costs a handle
  /// comparison per element; other chunks (after an insertion or removal) are looked up among the
  /// old ones nearby. When `before` holds what this list was copied from, unchanged since, only the
  /// branches this list changed after the copy are looked into.
  template <class Same, class Pred>
  bool any_changed(const ChunkList* before, Same&& same, Pred&& pred) const {
    std::size_t first = 0;
    std::size_t last = branches_.size();
    if (before != nullptr && before->version_ != 0) {
      // The same contents, or the contents copied: the branches not changed since are the very
      // branches `before` holds, moved at most.
      if (before->version_ == version_) return false;
      if (before->version_ == origin_) {
        first = std::min(touched_from_, last);
        last = std::min(touched_to_, last);
      }
    }
    chunk_detail::g_branches_walked.fetch_add(last - first, std::memory_order_relaxed);
    std::vector<const Branch*> known;  // `before`'s branches, sorted, once one is needed
    // A copy of the old chunk, element for element: the common case after an edit in place.
    const auto copy_differs = [&](const Chunk& old, const Chunk& chunk, std::size_t start) {
      for (std::size_t o = 0; o < chunk.size(); ++o)
        if (!same(old[o], chunk[o]) && pred(start + o, chunk[o])) return true;
      return false;
    };
    for (std::size_t b = first; b < last; ++b) {
      const Branch& branch = *branches_[b];
      const Branch* old_branch = nullptr;  // `before`'s branch that starts where this one does
      if (before != nullptr) {
        const bool in_place = b < before->branches_.size() && before->starts_[b] == starts_[b];
        if (in_place && branches_[b].same_object(before->branches_[b])) continue;
        if (in_place) {
          old_branch = &*before->branches_[b];
        } else {
          if (known.empty()) {
            known.reserve(before->branches_.size());
            for (const auto& k : before->branches_) known.push_back(&*k);
            std::sort(known.begin(), known.end(), std::less<>());
          }
          if (std::binary_search(known.begin(), known.end(), &branch, std::less<>())) continue;
        }
      }
      // Chunks laid out as the old branch's, as after edits in place: matched by handle alone.
      if (old_branch != nullptr && old_branch->size == branch.size && old_branch->starts == branch.starts) {
        for (std::size_t c = 0; c < branch.chunks.size(); ++c)
          if (!branch.chunks[c].same_object(old_branch->chunks[c]) &&
              copy_differs(*old_branch->chunks[c], *branch.chunks[c], starts_[b] + branch.starts[c]))
            return true;
        continue;
      }
      std::vector<const Chunk*> near;  // the chunks of `before`'s branches beside this one, sorted
      for (std::size_t c = 0; c < branch.chunks.size(); ++c) {
        const Chunk& chunk = *branch.chunks[c];
        const std::size_t start = starts_[b] + branch.starts[c];
        if (before != nullptr) {
          const Chunk* old = old_branch != nullptr && c < old_branch->chunks.size() && old_branch->starts[c] == branch.starts[c]
                                 ? &*old_branch->chunks[c]
                                 : before->chunk_starting_at(start);
          if (old == &chunk) continue;
          if (old != nullptr && old->size() == chunk.size()) {
            if (copy_differs(*old, chunk, start)) return true;
            continue;
          }
          if (old == nullptr) {
            if (near.empty()) near = before->chunks_near(b);
            if (std::binary_search(near.begin(), near.end(), &chunk, std::less<>())) continue;
          }
        }
        // `before`'s elements at the same indices, while it has any.
        const bool overlaps = before != nullptr && start < before->size_;
        Place at = overlaps ? before->locate(start) : Place{};
        for (std::size_t o = 0; o < chunk.size(); ++o) {
          if (overlaps && start + o < before->size_) {
            const bool kept = same(before->element(at), chunk[o]);
            before->step_forward(at);
            if (kept) continue;
          }
          if (pred(start + o, chunk[o])) return true;
        }
      }
    }
    return false;
  }

 private:
  using Chunk = chunk_detail::InlineRun<T, chunk_entries>;
  struct Branch {
    std::vector<base::Shared<Chunk>> chunks;  // none empty
    std::vector<std::size_t> starts;          // each chunk's first element, counted in the branch
    std::size_t size = 0;

    // Start indices from chunk `c` on, and the size, after chunks changed in size or number.
    void restart(std::size_t c) {
      starts.resize(chunks.size());
      for (std::size_t k = c; k < chunks.size(); ++k) starts[k] = k == 0 ? 0 : starts[k - 1] + chunks[k - 1]->size();
      size = chunks.empty() ? 0 : starts.back() + chunks.back()->size();
    }
  };
  // An element's branch, its chunk in the branch and its place in the chunk.
  using Place = chunk_walk::Place;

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
        : list_(o.list_), pos_(o.pos_), at_(o.at_) {}

    reference operator*() const {
      if constexpr (Mut)
        return list_->chunk_mut(at_)[at_.offset];
      else
        return list_->element(at_);
    }
    pointer operator->() const { return &**this; }
    reference operator[](difference_type n) const { return *(*this + n); }
    Iter& operator++() {
      ++pos_;
      list_->step_forward(at_);
      return *this;
    }
    Iter operator++(int) {
      Iter old = *this;
      ++*this;
      return old;
    }
    Iter& operator--() {
      --pos_;
      list_->step_back(at_);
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
      const auto in_chunk = static_cast<difference_type>(at_.offset) + n;
      if (at_.branch < list_->branches_.size() && in_chunk >= 0 &&
          in_chunk < static_cast<difference_type>(list_->branches_[at_.branch]->chunks[at_.chunk]->size())) {
        at_.offset = static_cast<std::size_t>(in_chunk);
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
    Iter(List* list, std::size_t pos, Place at) noexcept : list_(list), pos_(pos), at_(at) {}
    List* list_ = nullptr;
    std::size_t pos_ = 0;  // the element's index in the list
    Place at_;
  };

  // The part (branch or chunk) holding index `i`, guessed first as if every part before it held
  // `full` elements.
  template <class SizeOf>
  static std::size_t part_of(const std::vector<std::size_t>& starts, std::size_t i, std::size_t full, SizeOf size_of) {
    const std::size_t guess = i / full;
    if (guess < starts.size() && i >= starts[guess] && i - starts[guess] < size_of(guess)) return guess;
    const auto next = std::upper_bound(starts.begin(), starts.end(), i);
    return static_cast<std::size_t>(next - starts.begin()) - 1;
  }

  // Where element `i`, which must exist, lives.
  Place locate(std::size_t i) const {
    VT_CHECK(i < size_, "index past the list");
    const std::size_t b =
        part_of(starts_, i, chunk_entries * branch_entries, [&](std::size_t k) { return branches_[k]->size; });
    const Branch& branch = *branches_[b];
    const std::size_t in_branch = i - starts_[b];
    const std::size_t c =
        part_of(branch.starts, in_branch, chunk_entries, [&](std::size_t k) { return branch.chunks[k]->size(); });
    return {b, c, in_branch - branch.starts[c]};
  }
  Place end_place() const noexcept { return {branches_.size(), 0, 0}; }
  const T& element(const Place& p) const { return (*branches_[p.branch]->chunks[p.chunk])[p.offset]; }
  Chunk& chunk_mut(const Place& p) { return branch_mut(p.branch).chunks[p.chunk].make_mut(); }

  // Every change goes through these: the contents get a new name, and the branches changed are
  // noted as one range in current indices. Branches `[from, to)` became `[from, now)`: the ones
  // after them moved by the difference and are unchanged, so the range follows them.
  void note_replaced(std::size_t from, std::size_t to, std::size_t now) noexcept {
    version_ = chunk_detail::fresh_version();
    if (touched_from_ == touched_to_) {
      touched_from_ = from;
      touched_to_ = now;
      return;
    }
    const std::size_t end = touched_to_ >= to ? touched_to_ - to + now : (touched_to_ <= from ? touched_to_ : now);
    touched_from_ = std::min(touched_from_, from);
    touched_to_ = std::max(end, now);
  }
  Branch& branch_mut(std::size_t b) {
    note_replaced(b, b + 1, b + 1);
    return branches_[b].make_mut();
  }

  void step_forward(Place& p) const { chunk_walk::step_forward(branches_, p); }
  void step_back(Place& p) const { chunk_walk::step_back(branches_, p); }

  template <bool Mut>
  Iter<Mut> iter_at_as(std::size_t i) const {
    using List = std::conditional_t<Mut, ChunkList, const ChunkList>;
    // Only a mutable list hands out mutable iterators, so casting constness back is sound.
    auto* self = const_cast<List*>(this);
    if (i >= size_) return Iter<Mut>(self, size_, end_place());
    return Iter<Mut>(self, i, locate(i));
  }
  iterator iter_at(std::size_t i) { return iter_at_as<true>(i); }

  // The chunk that starts at index `i`, if one does.
  const Chunk* chunk_starting_at(std::size_t i) const {
    if (i >= size_) return nullptr;
    const Place p = locate(i);
    return p.offset == 0 ? &*branches_[p.branch]->chunks[p.chunk] : nullptr;
  }
  // The chunks of the branches at `b` and beside it, sorted.
  std::vector<const Chunk*> chunks_near(std::size_t b) const {
    std::vector<const Chunk*> near;
    for (std::size_t k = b > 0 ? b - 1 : 0; k < b + 2 && k < branches_.size(); ++k)
      for (const auto& c : branches_[k]->chunks) near.push_back(&*c);
    std::sort(near.begin(), near.end(), std::less<>());
    return near;
  }
  std::size_t chunks_before(std::size_t b) const noexcept {
    std::size_t n = 0;
    for (std::size_t k = 0; k < b; ++k) n += branches_[k]->chunks.size();
    return n;
  }

  // `whole` cut into even parts of at most `most` elements each.
  template <class Part, class V>
  static std::vector<Part> even_parts(V whole, std::size_t most) {
    const std::size_t n = whole.size();
    const std::size_t parts = (n + most - 1) / most;
    std::vector<Part> out;
    out.reserve(parts);
    std::size_t from = 0;
    for (std::size_t k = 0; k < parts; ++k) {
      const std::size_t to = n * (k + 1) / parts;
      out.emplace_back(std::make_move_iterator(whole.begin() + static_cast<std::ptrdiff_t>(from)),
                       std::make_move_iterator(whole.begin() + static_cast<std::ptrdiff_t>(to)));
      from = to;
    }
    return out;
  }

  // Puts `run` before the element at `p` when its chunk, already unshared, lacks the room: the
  // chunk's elements and the run are cut into even chunks in its place. The caller counts the size
  // and splits the branch.
  void spill(const Place& p, std::vector<T> run) {
    Branch& branch = branch_mut(p.branch);
    Chunk& chunk = branch.chunks[p.chunk].make_mut();
    std::vector<T> whole;
    whole.reserve(chunk.size() + run.size());
    const auto moved = [](auto it) { return std::make_move_iterator(it); };
    whole.insert(whole.end(), moved(chunk.begin()), moved(chunk.begin() + p.offset));
    whole.insert(whole.end(), moved(run.begin()), moved(run.end()));
    whole.insert(whole.end(), moved(chunk.begin() + p.offset), moved(chunk.end()));
    std::vector<Chunk> pieces = even_parts<Chunk>(std::move(whole), chunk_entries);
    branch.chunks[p.chunk] = std::move(pieces.front());
    branch.chunks.insert(branch.chunks.begin() + static_cast<std::ptrdiff_t>(p.chunk + 1), moved(pieces.begin() + 1),
                         moved(pieces.end()));
  }

  // Renumbers branch `b` from chunk `c` on after an insertion there, and splits it into even parts
  // when it holds too many chunks.
  void split(std::size_t b, std::size_t c) {
    Branch& branch = branch_mut(b);
    branch.restart(c);
    if (branch.chunks.size() > branch_entries) {
      auto parts = even_parts<decltype(branch.chunks)>(std::move(branch.chunks), branch_entries);
      std::vector<base::Shared<Branch>> pieces;
      for (auto& part : parts) {
        Branch piece{std::move(part), {}, 0};
        piece.restart(0);
        pieces.emplace_back(std::move(piece));
      }
      branches_[b] = std::move(pieces.front());
      branches_.insert(branches_.begin() + static_cast<std::ptrdiff_t>(b + 1), std::make_move_iterator(pieces.begin() + 1),
                       std::make_move_iterator(pieces.end()));
      starts_.insert(starts_.begin() + static_cast<std::ptrdiff_t>(b + 1), parts.size() - 1, 0);
      note_replaced(b, b + 1, b + parts.size());
    }
    restart(b);
  }

  void drop_chunks(std::size_t b, std::size_t from, std::size_t to) {
    Branch& branch = branch_mut(b);
    branch.chunks.erase(branch.chunks.begin() + static_cast<std::ptrdiff_t>(from),
                        branch.chunks.begin() + static_cast<std::ptrdiff_t>(to));
    branch.restart(0);
  }
  void drop_branches(std::size_t from, std::size_t to) {
    branches_.erase(branches_.begin() + static_cast<std::ptrdiff_t>(from), branches_.begin() + static_cast<std::ptrdiff_t>(to));
    starts_.erase(starts_.begin() + static_cast<std::ptrdiff_t>(from), starts_.begin() + static_cast<std::ptrdiff_t>(to));
    note_replaced(from, to, from);
  }

  // The branch and the place in it of chunk `k`, counted over the whole list; none past the end.
  std::optional<std::pair<std::size_t, std::size_t>> nth_chunk(std::size_t k) const {
    for (std::size_t b = 0; b < branches_.size(); ++b) {
      if (k < branches_[b]->chunks.size()) return std::pair{b, k};
      k -= branches_[b]->chunks.size();
    }
    return std::nullopt;
  }

  // Joins chunk `k` (counted over the whole list) and the next, across a branch boundary too, when
  // together they fill at most half a chunk.
  bool merge_chunks(std::size_t k) {
    const auto here = nth_chunk(k);
    const auto next = nth_chunk(k + 1);
    if (!here || !next) return false;
    const auto [b, c] = *here;
    const auto [nb, nc] = *next;
    const Chunk& after = *branches_[nb]->chunks[nc];
    if (branches_[b]->chunks[c]->size() + after.size() > chunk_entries / 2) return false;
    const base::Shared<Chunk> held = branches_[nb]->chunks[nc];  // `after`, while it is dropped
    chunk_mut({b, c, 0}).append(held->begin(), held->end());
    branch_mut(b).restart(c);
    drop_chunks(nb, nc, nc + 1);
    if (branches_[nb]->chunks.empty()) drop_branches(nb, nb + 1);
    restart(b);
    return true;
  }

  // Joins the branches around chunk `k` (counted over the whole list) while two together hold at
  // most half a branch.
  void mend_branches(std::size_t k) {
    const auto here = nth_chunk(k);
    const std::size_t b = here ? here->first : (branches_.empty() ? 0 : branches_.size() - 1);
    for (std::size_t j = b > 0 ? b - 1 : 0; j < b + 1 && j + 1 < branches_.size();) {
      if (branches_[j]->chunks.size() + branches_[j + 1]->chunks.size() > branch_entries / 2) {
        ++j;
        continue;
      }
      const base::Shared<Branch> next = branches_[j + 1];
      Branch& into = branch_mut(j);
      into.chunks.insert(into.chunks.end(), next->chunks.begin(), next->chunks.end());
      into.restart(0);
      drop_branches(j + 1, j + 2);
      restart(j);
    }
  }

  // Start indices from branch `b` on, after branches changed in size or number.
  void restart(std::size_t b) {
    for (std::size_t k = b; k < branches_.size(); ++k)
      starts_[k] = k == 0 ? 0 : starts_[k - 1] + branches_[k - 1]->size;
  }

  std::vector<base::Shared<Branch>> branches_;  // none empty
  std::vector<std::size_t> starts_;             // the index of each branch's first element
  std::size_t size_ = 0;
  // The name of the contents, shared by copies that hold them unchanged; 0 for none.
  std::uint64_t version_ = 0;
  // The name of the contents this list was last copied from, and the branches changed since.
  std::uint64_t origin_ = 0;
  std::size_t touched_from_ = 0;
  std::size_t touched_to_ = 0;
};

}  // namespace vt::doc
