#include <algorithm>
#include <limits>

#include "doc/table_grid.h"

namespace vt::doc {

namespace {

std::uint32_t span_of(std::size_t n) {
  return static_cast<std::uint32_t>(std::min<std::size_t>(n, std::numeric_limits<std::uint32_t>::max()));
}

std::uint32_t grown(std::uint32_t span) { return span == std::numeric_limits<std::uint32_t>::max() ? span : span + 1; }

// One axis of the grid, so that splitting into rows and into columns is written once: `pos` and
// `span` run along the split, `cross` and `cross_span` across it.
struct Axis {
  std::size_t Region::*pos;
  std::uint32_t Region::*span;
  std::size_t Region::*cross;
  std::uint32_t Region::*cross_span;

  [[nodiscard]] Region make(std::size_t at, std::size_t across, std::uint32_t along_span,
                            std::uint32_t across_span) const {
    Region g;
    g.*pos = at;
    g.*cross = across;
    g.*span = along_span;
    g.*cross_span = across_span;
    return g;
  }
};

constexpr Axis k_rows{&Region::row, &Region::row_span, &Region::col, &Region::col_span};
constexpr Axis k_cols{&Region::col, &Region::col_span, &Region::row, &Region::row_span};

// The owner's area as a region, 1 × 1 where its cell is missing.
Region area_at(const Table& t, std::size_t r, std::size_t c) {
  const Cell* cell = t.cell(r, c);
  return {r, c, cell != nullptr ? cell->row_span : 1u, cell != nullptr ? cell->col_span : 1u};
}

// Divides the owner's area along the axis after its first `h` positions.
void halve(Table& t, const Region& area, std::uint32_t h, const Axis& ax) {
  auto regs = t.regions();
  std::erase_if(regs, [&](const Region& g) { return g.row == area.row && g.col == area.col; });
  const std::size_t at = area.*ax.pos;
  const std::size_t across = area.*ax.cross;
  regs.push_back(ax.make(at, across, h, area.*ax.cross_span));
  regs.push_back(ax.make(at + h, across, area.*ax.span - h, area.*ax.cross_span));
  t.set_regions(regs);
}

// After a line was inserted just past `area` along the axis: every other cell of the area's line
// reaches over both lines, so only the split cell is divided.
void cover_new_line(Table& t, const Region& area, const Axis& ax, std::size_t across_count) {
  const std::size_t at = area.*ax.pos;
  const std::size_t c0 = area.*ax.cross;
  const std::size_t c1 = c0 + area.*ax.cross_span;
  auto regs = t.regions();
  std::vector<bool> covered(across_count, false);
  for (const Region& g : regs) {
    if (g.*ax.pos <= at && at < g.*ax.pos + g.*ax.span) {
      const std::size_t end = std::min<std::size_t>(g.*ax.cross + g.*ax.cross_span, across_count);
      for (std::size_t x = g.*ax.cross; x < end; ++x) covered[x] = true;
    }
  }
  for (Region& g : regs) {
    const bool ends_here = g.*ax.pos + g.*ax.span - 1 == at;
    const bool holds_cell = g.*ax.cross <= c0 && c0 < g.*ax.cross + g.*ax.cross_span;
    if (ends_here && !holds_cell) g.*ax.span = grown(g.*ax.span);
  }
  for (std::size_t x = 0; x < across_count; ++x) {
    if ((x < c0 || x >= c1) && !covered[x]) regs.push_back(ax.make(at, x, 2, 1));
  }
  if (area.*ax.cross_span > 1) regs.push_back(ax.make(at + 1, c0, 1, area.*ax.cross_span));
  t.set_regions(regs);
}

// Adds the line after a 1-wide owner and divides only that cell; false when the table may not grow.
bool split_single(Table& t, const Region& area, bool into_rows) {
  if (into_rows) {
    const Row noted = t.rows[area.row];
    if (t.insert_rows(area.row + 1, 1) == 0) return false;
    Row& below = t.rows[area.row + 1];
    t.rows[area.row].height = below.height = noted.height / 2;
    below.mode = noted.mode;
    below.kind = noted.kind;
    cover_new_line(t, area, k_rows, t.ncols());
  } else {
    const double half = t.columns[area.col].width / 2;
    if (t.insert_cols(area.col + 1, 1, half) == 0) return false;
    t.columns[area.col].width = half;
    cover_new_line(t, area, k_cols, t.nrows());
  }
  return true;
}

// Halves a wider area, else adds a line; false only when the table may not grow.
bool split_owner(Table& t, const Region& area, bool into_rows) {
  const std::uint32_t s = into_rows ? area.row_span : area.col_span;
  if (s <= 1) return split_single(t, area, into_rows);
  halve(t, area, s - s / 2, into_rows ? k_rows : k_cols);
  return true;
}

}  // namespace

CellRange Table::expand_range(const CellRange& range) const {
  const auto regs = regions();
  CellRange cur = range;
  for (;;) {
    CellRange next = cur;
    for (const Region& g : regs) {
      const std::size_t gr1 = g.row + g.row_span - 1;
      const std::size_t gc1 = g.col + g.col_span - 1;
      if (g.row > cur.r1 || cur.r0 > gr1 || g.col > cur.c1 || cur.c0 > gc1) continue;
      next = {std::min(next.r0, g.row), std::min(next.c0, g.col), std::max(next.r1, gr1), std::max(next.c1, gc1)};
    }
    if (next == cur) return cur;
    cur = next;
  }
}

std::expected<void, std::string> Table::merge(const CellRange& range) {
  // 1. An inverted range is refused too: it would otherwise store a wrapped-around span.
  if (range.r0 > range.r1 || range.c0 > range.c1 || range.r1 >= nrows() || range.c1 >= ncols() ||
      cells.size() != nrows() * ncols()) {
    return std::unexpected("cell range out of bounds");
  }
  // 2. Whole areas only.
  const CellRange g = expand_range(range);
  if (g.r0 == g.r1 && g.c0 == g.c1) return {};
  // 3. Every other owner becomes a blank copy of itself, giving up a text that is not empty.
  const auto own = owners();
  std::vector<Story> texts;
  for (std::size_t r = g.r0; r <= g.r1; ++r) {
    for (std::size_t c = g.c0; c <= g.c1; ++c) {
      if ((r == g.r0 && c == g.c0) || own[r * ncols() + c] != GridPos{r, c}) continue;
      const std::size_t i = r * ncols() + c;
      if (!cells[i].text.is_empty()) texts.push_back(cells[i].text);
      cells.set(i, cells[i].blank_like());
    }
  }
  // 4. The texts follow the top-left one as paragraphs of their own.
  if (!texts.empty()) {
    Story& head = cells.mut(g.r0 * ncols() + g.c0).text;
    for (Story& t : texts) head.append_story(std::move(t));
  }
  // 5. One area over the grown range replaces the areas inside it.
  auto regs = regions();
  std::erase_if(regs, [&](const Region& x) { return g.contains(x.row, x.col); });
  regs.push_back({g.r0, g.c0, span_of(g.r1 - g.r0 + 1), span_of(g.c1 - g.c0 + 1)});
  set_regions(regs);
  return {};
}

void Table::unmerge(std::size_t r, std::size_t c) {
  const GridPos o = r < nrows() && c < ncols() ? owner(r, c) : GridPos{r, c};
  auto regs = regions();
  std::erase_if(regs, [&](const Region& x) { return x.row == o.first && x.col == o.second; });
  set_regions(regs);
}

void Table::split_cell(std::size_t r, std::size_t c, bool into_rows) {
  if (r >= nrows() || c >= ncols()) return;
  const auto [R, C] = owner(r, c);
  split_owner(*this, area_at(*this, R, C), into_rows);
}

std::expected<void, std::string> Table::split_cells(const CellRange& range, bool into_rows) {
  // 1. The range.
  if (range.r0 > range.r1 || range.c0 > range.c1 || range.r1 >= nrows() || range.c1 >= ncols()) {
    return std::unexpected("cell range out of bounds");
  }
  // 2 and 3. The plan: every owner once, row by row, with the boundary halving a wider area.
  struct Entry {
    std::size_t row = 0;
    std::size_t col = 0;
    std::optional<std::size_t> boundary;
  };
  std::vector<Entry> plan;
  for (const auto& [R, C] : selected_owners(range)) {
    const Cell* cell = this->cell(R, C);
    if (cell == nullptr) return std::unexpected("missing split cell");
    const std::uint32_t s = into_rows ? cell->row_span : cell->col_span;
    Entry e{R, C, std::nullopt};
    if (s >= 2) {
      const std::size_t base = into_rows ? R : C;
      const std::size_t h = s - s / 2;
      if (base > std::numeric_limits<std::size_t>::max() - h) return std::unexpected("invalid split boundary");
      e.boundary = base + h;
    }
    plan.push_back(e);
  }
  // 4. Carried out in plan order, later entries following the lines each step adds.
  for (std::size_t i = 0; i < plan.size(); ++i) {
    const Entry e = plan[i];
    const Cell* cell = this->cell(e.row, e.col);
    if (cell == nullptr) return std::unexpected("missing split cell");
    Cell blank = cell->blank_like();
    blank.graphic.reset();
    const std::size_t base = into_rows ? e.row : e.col;
    const std::size_t lines = into_rows ? nrows() : ncols();
    const Region area = area_at(*this, e.row, e.col);
    const std::uint32_t span = into_rows ? area.row_span : area.col_span;
    if (e.boundary) {
      if (*e.boundary <= base || *e.boundary - base >= span) return std::unexpected("invalid split boundary");
      halve(*this, area, static_cast<std::uint32_t>(*e.boundary - base), into_rows ? k_rows : k_cols);
    } else if (!split_owner(*this, area, into_rows)) {
      // The second part would otherwise overwrite the next cell, text and all.
      return std::unexpected("the table can't grow any further");
    }
    const Cell& first = *this->cell(e.row, e.col);
    const std::size_t r2 = into_rows ? e.row + first.row_span : e.row;
    const std::size_t c2 = into_rows ? e.col : e.col + first.col_span;
    const Cell* second = this->cell(r2, c2);
    if (second == nullptr) return std::unexpected("missing split half");
    blank.row_span = second->row_span;
    blank.col_span = second->col_span;
    // Replaced whole, so the cell it replaces is never copied.
    cells.set(r2 * ncols() + c2, std::move(blank));
    const std::size_t added = (into_rows ? nrows() : ncols()) - lines;
    if (added == 0) continue;
    for (std::size_t j = i + 1; j < plan.size(); ++j) {
      Entry& later = plan[j];
      std::size_t& at = into_rows ? later.row : later.col;
      if (at > base) at += added;
      if (later.boundary && *later.boundary > base) *later.boundary += added;
    }
  }
  return {};
}

}  // namespace vt::doc
