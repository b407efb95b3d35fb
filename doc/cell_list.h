#pragma once
// A table's cells in row-major order, each held shared: copying the list copies one handle per
// cell, and a write through `mut` copies only the cell written, and only while another list (an
// earlier version of the table) or another position still holds it, so no copy ever sees another's
// edits. Read, it is a vector of `const Cell&`; insertion, erasure and rotation move handles, never
// cells. Several positions may hold the very same cell (a new table's default cells are one);
// writing one position parts it from the others.

#include <algorithm>
#include <compare>
#include <cstddef>
#include <iterator>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/fault.h"
#include "base/json_fwd.h"
#include "base/shared.h"
#include "doc/table_cells.h"

namespace vt::doc {

class CellList {
 public:
  using Handle = base::Shared<Cell>;
  using value_type = Cell;
  using size_type = std::size_t;

  /// Random access over the cells, read only.
  class const_iterator {
   public:
    using iterator_concept = std::random_access_iterator_tag;
    using iterator_category = std::random_access_iterator_tag;
    using value_type = Cell;
    using difference_type = std::ptrdiff_t;
    using pointer = const Cell*;
    using reference = const Cell&;

    const_iterator() = default;
    explicit const_iterator(std::vector<Handle>::const_iterator at) : at_(at) {}

    reference operator*() const { return **at_; }
    pointer operator->() const { return &**at_; }
    reference operator[](difference_type n) const { return *at_[n]; }
    const_iterator& operator++() {
      ++at_;
      return *this;
    }
    const_iterator operator++(int) { return const_iterator(at_++); }
    const_iterator& operator--() {
      --at_;
      return *this;
    }
    const_iterator operator--(int) { return const_iterator(at_--); }
    const_iterator& operator+=(difference_type n) {
      at_ += n;
      return *this;
    }
    const_iterator& operator-=(difference_type n) {
      at_ -= n;
      return *this;
    }
    friend const_iterator operator+(const_iterator i, difference_type n) { return i += n; }
    friend const_iterator operator+(difference_type n, const_iterator i) { return i += n; }
    friend const_iterator operator-(const_iterator i, difference_type n) { return i -= n; }
    friend difference_type operator-(const const_iterator& a, const const_iterator& b) { return a.at_ - b.at_; }
    friend bool operator==(const const_iterator&, const const_iterator&) = default;
    friend auto operator<=>(const const_iterator&, const const_iterator&) = default;

    /// The handle at this position: whether two lists hold the same cell is a pointer comparison.
    [[nodiscard]] const Handle& handle() const { return *at_; }

   private:
    std::vector<Handle>::const_iterator at_;
  };
  using iterator = const_iterator;

  CellList() = default;
  /// `n` positions holding one copy of `cell`.
  CellList(std::size_t n, const Cell& cell) { assign(n, cell); }
  explicit CellList(std::vector<Cell> cells) {
    cells_.reserve(cells.size());
    for (Cell& c : cells) cells_.emplace_back(std::move(c));
  }

  [[nodiscard]] std::size_t size() const noexcept { return cells_.size(); }
  [[nodiscard]] bool empty() const noexcept { return cells_.empty(); }
  [[nodiscard]] const Cell& operator[](std::size_t i) const { return *cells_[i]; }
  [[nodiscard]] const Cell& front() const { return *cells_.front(); }
  [[nodiscard]] const Cell& back() const { return *cells_.back(); }
  [[nodiscard]] const_iterator begin() const noexcept { return const_iterator(cells_.begin()); }
  [[nodiscard]] const_iterator end() const noexcept { return const_iterator(cells_.end()); }

  /// The one write access to a cell: copied first while anything else holds it.
  [[nodiscard]] Cell& mut(std::size_t i) {
    VT_CHECK(i < cells_.size(), "cell index past the end of the list");
    return cells_[i].make_mut();
  }

  [[nodiscard]] const Handle& handle(std::size_t i) const { return cells_[i]; }
  [[nodiscard]] std::span<const Handle> handles() const noexcept { return cells_; }
  /// Puts a cell in place of the one at `i` without copying the one it replaces.
  void set(std::size_t i, Handle cell) {
    VT_CHECK(i < cells_.size(), "cell index past the end of the list");
    cells_[i] = std::move(cell);
  }

  void assign(std::size_t n, const Cell& cell) { cells_.assign(n, Handle(cell)); }
  void reserve(std::size_t n) { cells_.reserve(n); }
  void clear() noexcept { cells_.clear(); }
  /// Positions added hold one copy of `cell`.
  void resize(std::size_t n, const Cell& cell = Cell{}) {
    if (n <= cells_.size()) {
      erase(n, cells_.size());
    } else {
      cells_.resize(n, Handle(cell));
    }
  }
  void push_back(Handle cell) { cells_.push_back(std::move(cell)); }
  /// `n` positions holding `cell`, before position `at`.
  void insert(std::size_t at, std::size_t n, const Handle& cell) {
    VT_CHECK(at <= cells_.size(), "cell insertion past the end of the list");
    cells_.insert(cells_.begin() + static_cast<std::ptrdiff_t>(at), n, cell);
  }
  void insert(std::size_t at, std::span<const Handle> cells) {
    VT_CHECK(at <= cells_.size(), "cell insertion past the end of the list");
    cells_.insert(cells_.begin() + static_cast<std::ptrdiff_t>(at), cells.begin(), cells.end());
  }
  /// Positions [first, last).
  void erase(std::size_t first, std::size_t last) {
    VT_CHECK(first <= last && last <= cells_.size(), "cell range past the end of the list");
    cells_.erase(cells_.begin() + static_cast<std::ptrdiff_t>(first),
                 cells_.begin() + static_cast<std::ptrdiff_t>(last));
  }
  /// Positions [middle, last) moved before [first, middle), as `std::rotate`.
  void rotate(std::size_t first, std::size_t middle, std::size_t last) {
    VT_CHECK(first <= middle && middle <= last && last <= cells_.size(), "cell range past the end of the list");
    const auto at = [&](std::size_t i) { return cells_.begin() + static_cast<std::ptrdiff_t>(i); };
    std::rotate(at(first), at(middle), at(last));
  }

  /// Calls `change(Cell&)` once on every distinct cell, unsharing it; positions that held one cell
  /// hold its one changed copy. Only for changes that depend on the cell alone, never on where it
  /// stands (a change that numbers cells or hands out ids goes position by position through `mut`).
  template <class Change>
  void for_each_mut(Change&& change) {
    std::unordered_map<const Cell*, std::size_t> first_at;
    for (std::size_t i = 0; i < cells_.size(); ++i) {
      // The cell is alive while an unvisited position holds it, so its address names it.
      const auto [it, fresh] = first_at.try_emplace(&*cells_[i], i);
      if (fresh) {
        change(cells_[i].make_mut());
      } else {
        cells_[i] = cells_[it->second];
      }
    }
  }

  /// How many distinct cell objects the list holds.
  [[nodiscard]] std::size_t distinct() const;

  /// Cell by cell, passing over cells both lists hold.
  friend bool operator==(const CellList&, const CellList&) = default;

 private:
  std::vector<Handle> cells_;
};

/// The stored form is the array of cells, as a vector of cells writes it.
void write_json(base::json::Out&, const CellList&);
base::json::Status read_json(const base::json::Value&, CellList&);

}  // namespace vt::doc
