/*
 * Inserts, deletes and moves the rows and columns of a table and sets which rows are header and
 * footer. Cells lie row by row in one list with ncols() to a row, so row edits work on one block,
 * while inserting or deleting columns rebuilds the list. Those edits take the merged regions
 * first, adjust that copy, change the grid, and only then write the regions back with set_regions.
 * Moves refuse merges along their axis instead of adjusting them. convert_rows_counts changes
 * nothing: it works out the two counts that set_header_footer takes.
 */
#include <algorithm>

#include "base/numeric.h"
#include "doc/table_grid.h"

namespace vt::doc {

namespace {

// Spans are 32-bit; growth saturates rather than wrapping to a small area.
std::uint32_t grown(std::uint32_t span, std::size_t by) {
  return static_cast<std::uint32_t>(std::min<std::size_t>(std::size_t{span} + by, UINT32_MAX));
}

std::size_t col_limit(std::size_t nrows) {
  // The division rounds down, so rows times columns stays within the cell limit; taking at least
  // one row avoids dividing by zero.
  return std::min(k_max_table_columns, k_max_table_cells / std::max<std::size_t>(nrows, 1));
}

using Handle = CellList::Handle;

// The cell at (r, c), shared, or a default one where a table that fails the check has none.
Handle cell_or_default(const Table& t, std::size_t r, std::size_t c) {
  return t.cell(r, c) != nullptr ? t.cells.handle(r * t.ncols() + c) : Handle();
}

// A blank copy of the cell at (r, c), or a default cell where there is none.
Handle blank_of(const Table& t, std::size_t r, std::size_t c) {
  const Cell* cell = t.cell(r, c);
  return cell != nullptr ? Handle(cell->blank_like()) : Handle();
}

}  // namespace

std::size_t Table::insert_rows(std::size_t at, std::size_t count) {
  const std::size_t nr = nrows();
  const std::size_t limit = row_limit(ncols());
  // A table already past the limit gets 0 here, where the bare subtraction would wrap.
  count = std::min(count, limit > nr ? limit - nr : 0);
  if (count == 0) return 0;
  at = std::min(at, nr);
  // The new rows are modelled on the row they push down, or on the last row when appended: with 3
  // rows, inserting at 1 uses row 1 and at 3 uses row 2.
  const std::size_t model = at < nr ? at : (at == 0 ? 0 : at - 1);
  Row row = rows.empty() ? Row{} : rows[model];
  // Keeps header rows first and footer rows last: a new row between two kinds, below a closing
  // header row or above an opening footer row becomes body. Otherwise it takes the model's kind,
  // so a row inserted inside the header is a header row.
  if (at > 0 && at < nr && rows[at - 1].kind != rows[at].kind) {
    row.kind = RowKind::body;
  } else if (at == nr && row.kind == RowKind::header) {
    row.kind = RowKind::body;
  } else if (at == 0 && row.kind == RowKind::footer) {
    row.kind = RowKind::body;
  }
  // The new rows share one blank cell per column.
  std::vector<Handle> blank;
  blank.reserve(ncols());
  for (std::size_t c = 0; c < ncols(); ++c) blank.push_back(blank_of(*this, model, c));
  // A region covering rows 1 to 3 moves down when rows go in at 0 or 1, grows when they go in at 2
  // or 3, and is left alone at 4.
  auto regs = regions();
  for (Region& g : regs) {
    if (g.row >= at) {
      g.row += count;
    } else if (at < g.row + g.row_span) {
      g.row_span = grown(g.row_span, count);
    }
  }
  rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(at), count, row);
  std::vector<Handle> block;
  block.reserve(count * blank.size());
  for (std::size_t i = 0; i < count; ++i) block.insert(block.end(), blank.begin(), blank.end());
  cells.insert(std::min(at * ncols(), cells.size()), block);
  set_regions(regs);
  return count;
}

std::size_t Table::insert_cols(std::size_t at, std::size_t count, double width) {
  const std::size_t nc = ncols();
  const std::size_t limit = col_limit(nrows());
  count = std::min(count, limit > nc ? limit - nc : 0);
  if (count == 0) return 0;
  at = std::min(at, nc);
  const std::size_t model = at < nc ? at : (at == 0 ? 0 : at - 1);
  auto regs = regions();
  for (Region& g : regs) {
    if (g.col >= at) {
      g.col += count;
    } else if (at < g.col + g.col_span) {
      g.col_span = grown(g.col_span, count);
    }
  }
  CellList out;
  out.reserve(nrows() * (nc + count));
  for (std::size_t r = 0; r < nrows(); ++r) {
    const Handle blank = blank_of(*this, r, model);
    // Runs one step past the last column so that appending finds its place; with 2 columns,
    // inserting at 1 makes a row of cell 0, the blanks, cell 1.
    for (std::size_t c = 0; c <= nc; ++c) {
      if (c == at) out.insert(out.size(), count, blank);
      if (c < nc) out.push_back(cell_or_default(*this, r, c));
    }
  }
  cells = std::move(out);
  // The columns grow only after the cells are rebuilt, because the reads above use ncols() as the
  // row stride and it must match the old list. delete_cols keeps the same order.
  columns.insert(columns.begin() + static_cast<std::ptrdiff_t>(at), count, Column{width});
  set_regions(regs);
  return count;
}

namespace {

// The regions after deleting [first, end) along one axis; `move_owner` copies an owner cell that
// the range deletes onto the first position after it, which becomes the owner once the range is gone.
template <class Pos, class Span, class MoveOwner>
std::vector<Region> regions_after_delete(std::vector<Region> regs, std::size_t first, std::size_t end, Pos pos,
                                         Span span, MoveOwner move_owner) {
  std::vector<Region> out;
  const std::size_t count = end - first;
  for (Region g : regs) {
    std::size_t& s = g.*pos;
    std::uint32_t& k = g.*span;
    const std::size_t stop = s + k;
    if (s < first) {
      // Takes off only the part inside the range: a region at 1 with span 4 loses 2 when [2, 4)
      // goes, and one that ends by 2 loses nothing.
      k -= static_cast<std::uint32_t>(std::min(end, stop) > first ? std::min(end, stop) - first : 0);
    } else if (s >= end) {
      s -= count;
    } else if (stop > end) {
      // Called before s and k change, since they refer into g and the callback needs the old
      // position. When [1, 4) is deleted, a region at 2 with span 4 ends up at 1 with span 2.
      move_owner(g);
      k = static_cast<std::uint32_t>(stop - end);
      s = first;
    } else {
      continue;
    }
    out.push_back(g);
  }
  return out;
}

// The range [first, first + count) cut to n positions, never taking the last.
std::pair<std::size_t, std::size_t> deletion(std::size_t first, std::size_t count, std::size_t n) {
  const std::size_t f = std::min(first, n);
  // One position stays: from 3 rows, first 0 and count 5 give [0, 2). Cutting the count to n - f
  // before adding also keeps the sum from overflowing.
  const std::size_t k = std::min({count, n - f, n == 0 ? 0 : n - 1});
  return {f, f + k};
}

}  // namespace

void Table::delete_rows(std::size_t first, std::size_t count) {
  const auto [f, end] = deletion(first, count, nrows());
  if (f == end) return;
  const auto regs = regions_after_delete(regions(), f, end, &Region::row, &Region::row_span, [&](const Region& g) {
    // Uses the old numbering: row `end` survives and becomes row f after the erase, which is where
    // the region then starts. The owner must still be in place to be copied, so this runs before
    // anything is erased.
    if (cell(end, g.col) != nullptr) cells.set(end * ncols() + g.col, cell_or_default(*this, g.row, g.col));
  });
  rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(f), rows.begin() + static_cast<std::ptrdiff_t>(end));
  cells.erase(std::min(f * ncols(), cells.size()), std::min(end * ncols(), cells.size()));
  set_regions(regs);
}

void Table::delete_cols(std::size_t first, std::size_t count) {
  const std::size_t nc = ncols();
  const auto [f, end] = deletion(first, count, nc);
  if (f == end) return;
  const auto regs = regions_after_delete(regions(), f, end, &Region::col, &Region::col_span, [&](const Region& g) {
    if (cell(g.row, end) != nullptr) cells.set(g.row * nc + end, cell_or_default(*this, g.row, g.col));
  });
  CellList out;
  out.reserve(nrows() * (nc - (end - f)));
  for (std::size_t r = 0; r < nrows(); ++r) {
    for (std::size_t c = 0; c < nc; ++c) {
      if (c < f || c >= end) out.push_back(cell_or_default(*this, r, c));
    }
  }
  cells = std::move(out);
  columns.erase(columns.begin() + static_cast<std::ptrdiff_t>(f), columns.begin() + static_cast<std::ptrdiff_t>(end));
  set_regions(regs);
}

namespace {

// Moves the line `from` (of `width` elements from `first`) to line `to`, the others keeping their
// order, through `rotate(first, middle, last)` on element indices.
template <class Rotate>
void move_within(Rotate rotate, std::size_t first, std::size_t from, std::size_t to, std::size_t width) {
  const auto at = [&](std::size_t i) { return first + i * width; };
  // Moving 1 to 3 in A B C D gives A C D B, and moving 3 to 1 gives A D B C; equal positions
  // change nothing.
  if (from < to) {
    rotate(at(from), at(from + 1), at(to + 1));
  } else if (to < from) {
    rotate(at(to), at(from), at(from + 1));
  }
}

// The same for a vector of rows or columns.
template <class T>
auto rotate_in(std::vector<T>& v) {
  return [&v](std::size_t a, std::size_t b, std::size_t c) {
    const auto at = [&](std::size_t i) { return v.begin() + static_cast<std::ptrdiff_t>(i); };
    std::rotate(at(a), at(b), at(c));
  };
}

}  // namespace

std::expected<void, std::string> Table::move_row(std::size_t from, std::size_t to) {
  if (from >= nrows() || to >= nrows()) return std::unexpected("no such row");
  // Looks at the whole table, so a merge away from the moved row also blocks the move.
  for (const Region& g : regions()) {
    if (g.row_span > 1) return std::unexpected("unmerge cells that span rows first");
  }
  if (rows[from].kind != rows[to].kind) return std::unexpected("header and footer rows must stay first and last");
  // Checked before the first rotation, so a failure leaves rows and cells as they were and the
  // indices stay within the list.
  if (cells.size() != nrows() * ncols()) return std::unexpected("no such row");
  const auto rotate_cells = [this](std::size_t a, std::size_t b, std::size_t c) { cells.rotate(a, b, c); };
  move_within(rotate_in(rows), 0, from, to, 1);
  move_within(rotate_cells, 0, from, to, ncols());
  return {};
}

std::expected<void, std::string> Table::move_col(std::size_t from, std::size_t to) {
  if (from >= ncols() || to >= ncols()) return std::unexpected("no such column");
  for (const Region& g : regions()) {
    if (g.col_span > 1) return std::unexpected("unmerge cells that span columns first");
  }
  if (cells.size() != nrows() * ncols()) return std::unexpected("no such column");
  const auto rotate_cells = [this](std::size_t a, std::size_t b, std::size_t c) { cells.rotate(a, b, c); };
  move_within(rotate_in(columns), 0, from, to, 1);
  // A column is not contiguous in the list, so each row rotates its own cells one element wide,
  // where move_row shifts a whole row of cells at once.
  for (std::size_t r = 0; r < nrows(); ++r) move_within(rotate_cells, r * ncols(), from, to, 1);
  return {};
}

void Table::set_header_footer(std::size_t header, std::size_t footer) {
  const std::size_t nr = nrows();
  if (nr == 0) return;
  const std::size_t h = std::min(header, nr - 1);
  // The header is served first and at least one row stays body: with 5 rows, header 2 and footer 4
  // give 2 header, 1 body and 2 footer rows.
  const std::size_t f = std::min(footer, nr - 1 - h);
  for (std::size_t r = 0; r < nr; ++r) {
    rows[r].kind = r < h ? RowKind::header : (r >= nr - f ? RowKind::footer : RowKind::body);
  }
}

std::expected<std::pair<std::size_t, std::size_t>, std::string> Table::convert_rows_counts(std::size_t a,
                                                                                          std::size_t b,
                                                                                          RowKind kind) const {
  const std::size_t nr = nrows();
  const std::size_t lo = std::min(a, b);
  const std::size_t hi = std::max(a, b);
  if (hi >= nr) return std::unexpected("row out of range");
  const std::size_t head = header_rows();
  const std::size_t foot = std::min(footer_rows(), nr - head);
  const std::size_t fs = nr - foot;
  std::size_t h2 = head;
  std::size_t f2 = foot;
  constexpr const char* k_next_to_body = "select the header or footer rows next to the body";
  switch (kind) {
    case RowKind::header:
      // In a table of 6 rows with 1 header and 1 footer row, selecting rows 1 to 2 gives 3 header
      // rows. The maximum below keeps the present count when the selection lies within the header,
      // which then fails as no change.
      if (lo > head) return std::unexpected("select rows at the top of the table or right after its header rows");
      if (hi >= fs) return std::unexpected("footer rows can't become header rows");
      h2 = std::max(head, hi + 1);
      break;
    case RowKind::footer:
      if (hi + 1 < fs) return std::unexpected("select rows at the bottom of the table or right before its footer rows");
      if (lo < head) return std::unexpected("header rows can't become footer rows");
      f2 = std::max(foot, nr - lo);
      break;
    case RowKind::body:
      // Header rows are given up from lo to the last one: with 3 of them, selecting 1 to 2 leaves
      // 1, while selecting only 0 is refused because header rows would remain below a body row.
      // The footer test follows independently, so one selection can shrink both.
      if (lo < head) {
        if (hi + 1 < head) return std::unexpected(k_next_to_body);
        h2 = lo;
      }
      if (hi >= fs) {
        if (lo > fs) return std::unexpected(k_next_to_body);
        f2 = nr - 1 - hi;
      }
      break;
  }
  if (h2 == head && f2 == foot) return std::unexpected("the rows already are of that kind");
  if (h2 + f2 >= nr) return std::unexpected("a table keeps at least one body row");
  if (ncols() > 0) {
    const auto own = owners();
    // A boundary at the table's edge (no footer rows left) has nothing below it to cross.
    const auto crosses = [&](std::size_t row) {
      if (row >= nr) return false;
      for (std::size_t c = 0; c < ncols(); ++c) {
        // An owner in an earlier row means that a merged cell reaches across the line above this
        // row.
        if (own[row * ncols() + c].first < row) return true;
      }
      return false;
    };
    // Only a boundary that moves is tested; nr - f2 is the first row of the new footer.
    if ((h2 != head && crosses(h2)) || (f2 != foot && crosses(nr - f2))) {
      return std::unexpected("unmerge the cells that span header, body and footer rows first");
    }
  }
  return std::pair{h2, f2};
}

}  // namespace vt::doc
