#include "doc/table_grid.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "base/json.h"
#include "base/numeric.h"
#include "doc/limits.h"

namespace vt::doc {

namespace json = base::json;

CellRange CellRange::make(std::size_t ra, std::size_t ca, std::size_t rb, std::size_t cb) {
  return {std::min(ra, rb), std::min(ca, cb), std::max(ra, rb), std::max(ca, cb)};
}

void write_json(json::Out& o, const CellRange& r) {
  o.begin_object();
  o.key("r0");
  o.unsigned_integer(r.r0);
  o.key("c0");
  o.unsigned_integer(r.c0);
  o.key("r1");
  o.unsigned_integer(r.r1);
  o.key("c1");
  o.unsigned_integer(r.c1);
  o.end_object();
}

std::size_t row_limit(std::size_t cols) {
  return std::min(k_max_table_cells / std::clamp<std::size_t>(cols, 1, k_max_table_columns), k_max_table_rows);
}

std::pair<std::size_t, std::size_t> clamped_size(std::size_t rows, std::size_t cols) {
  const std::size_t c = std::clamp<std::size_t>(cols, 1, k_max_table_columns);
  const std::size_t r = rows == 0 ? 1 : std::min(rows, row_limit(c));
  return {r, c};
}

Table Table::make(std::uint64_t id, std::size_t body, std::size_t cols, std::size_t header, std::size_t footer,
                  double width) {
  const std::size_t c = std::clamp<std::size_t>(cols, 1, k_max_table_columns);
  const std::size_t total = std::min(
      base::saturating_add(base::saturating_add(std::max<std::size_t>(body, 1), header), footer), row_limit(c));
  const std::size_t head = std::min(header, total - 1);
  const std::size_t rest = total - head;
  const std::size_t foot = std::min(footer, rest - 1);
  const std::size_t mid = rest - foot;

  Table t;
  t.id = id;
  t.rows.reserve(total);
  const auto add_rows = [&](std::size_t n, RowKind kind) {
    Row r;
    r.kind = kind;
    t.rows.insert(t.rows.end(), n, r);
  };
  add_rows(head, RowKind::header);
  add_rows(mid, RowKind::body);
  add_rows(foot, RowKind::footer);
  const double w = width / static_cast<double>(c);
  t.columns.assign(c, Column{std::isnan(w) ? k_min_column_width : std::max(w, k_min_column_width)});
  t.cells.assign(total * c, Cell{});
  return t;
}

Table Table::from_strings(std::uint64_t id, const std::vector<std::vector<std::string>>& texts, const ParaFormat& para,
                          const CharFormat& chars, double width) {
  if (texts.empty()) return make(id, 1, 1, 0, 0, width);
  std::size_t widest = 1;
  for (const auto& row : texts) widest = std::max(widest, row.size());
  Table t = make(id, texts.size(), widest, 0, 0, width);
  const std::size_t nr = std::min(texts.size(), t.nrows());
  for (std::size_t r = 0; r < nr; ++r) {
    const std::size_t nc = std::min(texts[r].size(), t.ncols());
    for (std::size_t c = 0; c < nc; ++c)
      t.cells.mut(r * t.ncols() + c).text = Story::with_text(StoryId{0}, texts[r][c], para, chars);
  }
  return t;
}

double Table::width() const {
  double w = 0.0;
  for (const Column& c : columns) w += c.width;
  return w;
}

const Cell* Table::cell(std::size_t r, std::size_t c) const {
  if (r >= nrows() || c >= ncols()) return nullptr;
  const std::size_t i = r * ncols() + c;
  return i < cells.size() ? &cells[i] : nullptr;
}

Cell* Table::cell_mut(std::size_t r, std::size_t c) {
  if (cell(r, c) == nullptr) return nullptr;
  return &cells.mut(r * ncols() + c);
}

namespace {

// Walks the merged areas that stand, in row-major order over the cells before index `stop`: a
// cell spanning more than one position whose own position no earlier standing area covers.
// `area(row, col, cell, row_end, col_end)` gets each with its ends cut to the grid and stops the
// walk by answering true. Reads the cells' spans once each and keeps one row number per column
// (the last row a standing area covers there), so it allocates nothing the size of the table.
template <class Area>
void standing_areas(const Table& t, std::size_t stop, Area&& area) {
  const std::size_t nr = t.nrows();
  const std::size_t nc = t.ncols();
  constexpr std::size_t k_none = std::numeric_limits<std::size_t>::max();
  std::vector<std::size_t> reach;
  const std::size_t known = std::min({stop, t.cells.size(), nr * nc});
  std::size_t i = 0;
  for (std::size_t r = 0; r < nr && i < known; ++r) {
    for (std::size_t c = 0; c < nc && i < known; ++c, ++i) {
      const Cell& cell = t.cells[i];
      if (cell.row_span <= 1 && cell.col_span <= 1) continue;
      // Covered by an area met earlier: that area was met in an earlier row or further left.
      if (!reach.empty() && reach[c] != k_none && reach[c] >= r) continue;
      const std::size_t r_end = std::min<std::size_t>(r + std::max<std::uint32_t>(cell.row_span, 1), nr);
      const std::size_t c_end = std::min<std::size_t>(c + std::max<std::uint32_t>(cell.col_span, 1), nc);
      if (area(r, c, cell, r_end, c_end)) return;
      if (reach.empty()) reach.assign(nc, k_none);
      // Standing areas of one row never share a column, so these writes add up to the cells.
      for (std::size_t x = c; x < c_end; ++x) reach[x] = reach[x] == k_none ? r_end - 1 : std::max(reach[x], r_end - 1);
    }
  }
}

}  // namespace

std::vector<GridPos> Table::owners() const {
  const std::size_t nr = nrows();
  const std::size_t nc = ncols();
  std::vector<GridPos> out;
  out.reserve(nr * nc);
  for (std::size_t r = 0; r < nr; ++r)
    for (std::size_t c = 0; c < nc; ++c) out.emplace_back(r, c);
  // Positions without a cell (a table that fails the check) stay their own owners.
  standing_areas(*this, out.size(), [&](std::size_t r0, std::size_t c0, const Cell&, std::size_t r_end,
                                         std::size_t c_end) {
    for (std::size_t r = r0; r < r_end; ++r) {
      for (std::size_t c = c0; c < c_end; ++c) {
        GridPos& slot = out[r * nc + c];
        // Claimed by an earlier owner: the first claim stands.
        if (slot == GridPos{r, c}) slot = {r0, c0};
      }
    }
    return false;
  });
  return out;
}

GridPos Table::owner(std::size_t r, std::size_t c) const {
  if (r >= nrows() || c >= ncols()) return {r, c};
  // The first standing area covering the position, as `owners` gives it, met before the position.
  GridPos found{r, c};
  standing_areas(*this, r * ncols() + c, [&](std::size_t r0, std::size_t c0, const Cell&, std::size_t r_end,
                                             std::size_t c_end) {
    if (r >= r_end || c < c0 || c >= c_end) return false;
    found = {r0, c0};
    return true;
  });
  return found;
}

std::vector<Region> Table::regions() const {
  std::vector<Region> out;
  standing_areas(*this, cells.size(), [&](std::size_t r, std::size_t c, const Cell& cell, std::size_t, std::size_t) {
    out.push_back({r, c, cell.row_span, cell.col_span});
    return false;
  });
  return out;
}

void Table::set_regions(const std::vector<Region>& list) {
  using Spans = std::pair<std::uint32_t, std::uint32_t>;
  // The spans each owner ends with, the last region naming it winning; a cell is written only
  // when its spans change, so that an edit unshares the cells it moves and no others.
  std::vector<std::pair<std::size_t, Spans>> wanted;
  wanted.reserve(list.size());
  for (const Region& g : list) {
    if (g.row_span == 0 || g.col_span == 0 || cell(g.row, g.col) == nullptr) continue;
    wanted.push_back({g.row * ncols() + g.col, {g.row_span, g.col_span}});
  }
  std::ranges::stable_sort(wanted, {}, &std::pair<std::size_t, Spans>::first);
  auto next = wanted.begin();
  for (std::size_t i = 0; i < cells.size(); ++i) {
    Spans spans{1, 1};
    for (; next != wanted.end() && next->first == i; ++next) spans = next->second;
    const Cell& c = cells[i];
    if (c.row_span == spans.first && c.col_span == spans.second) continue;
    Cell& w = cells.mut(i);
    w.row_span = spans.first;
    w.col_span = spans.second;
  }
}

std::size_t Table::header_rows() const {
  std::size_t n = 0;
  while (n < rows.size() && rows[n].kind == RowKind::header) ++n;
  return n;
}

std::size_t Table::footer_rows() const {
  std::size_t n = 0;
  while (n < rows.size() && rows[rows.size() - 1 - n].kind == RowKind::footer) ++n;
  return n;
}

std::pair<std::size_t, std::size_t> Table::body_rows() const {
  const std::size_t head = header_rows();
  // An all-header table must not count its rows twice.
  const std::size_t foot = std::min(footer_rows(), nrows() - head);
  return {head, nrows() - foot};
}

std::optional<std::string> Table::check() const {
  const std::size_t nr = nrows();
  const std::size_t nc = ncols();
  if (nr == 0 || nc == 0) return fmt::format("table {}: no rows or columns", id);
  if (cells.size() != nr * nc) return fmt::format("table {}: {} cells for {}\u00d7{}", id, cells.size(), nr, nc);
  const auto [b0, b1] = body_rows();
  for (std::size_t r = b0; r < b1; ++r) {
    if (rows[r].kind != RowKind::body) return fmt::format("table {}: header/footer rows out of order", id);
  }
  std::vector<bool> covered(nr * nc, false);
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const std::size_t r = i / nc;
    const std::size_t c = i % nc;
    const Cell& cell = cells[i];
    if (cell.row_span == 0 || cell.col_span == 0) return fmt::format("table {}: zero span at {},{}", id, r, c);
    if (cell.row_span == 1 && cell.col_span == 1) continue;
    if (r + cell.row_span > nr || c + cell.col_span > nc) {
      return fmt::format("table {}: span out of bounds at {},{}", id, r, c);
    }
    for (std::size_t y = r; y < r + cell.row_span; ++y) {
      for (std::size_t x = c; x < c + cell.col_span; ++x) {
        if (covered[y * nc + x]) return fmt::format("table {}: overlapping merged cells at {},{}", id, y, x);
        covered[y * nc + x] = true;
      }
    }
  }
  for (const Cell& cell : cells) {
    if (auto bad = cell.text.check()) return bad;
  }
  return std::nullopt;
}

std::string Table::plain_text() const {
  std::string out;
  for (std::size_t r = 0; r < nrows(); ++r) {
    if (r > 0) out += '\n';
    for (std::size_t c = 0; c < ncols(); ++c) {
      if (c > 0) out += '\t';
      if (const Cell* cell = this->cell(r, c)) {
        std::string t = cell->text.text();
        std::replace(t.begin(), t.end(), '\n', ' ');
        out += t;
      }
    }
  }
  return out;
}

std::vector<GridPos> Table::selected_owners(const CellRange& range) const {
  if (range.r0 >= nrows() || range.c0 >= ncols() || range.r0 > range.r1 || range.c0 > range.c1) return {};
  const std::size_t r1 = std::min(range.r1, nrows() - 1);
  const std::size_t c1 = std::min(range.c1, ncols() - 1);
  const auto own = owners();
  std::vector<GridPos> found;
  found.reserve((r1 - range.r0 + 1) * (c1 - range.c0 + 1));
  for (std::size_t r = range.r0; r <= r1; ++r) {
    for (std::size_t c = range.c0; c <= c1; ++c) found.push_back(own[r * ncols() + c]);
  }
  // Without merged cells the walk meets the owners in order already.
  if (!std::ranges::is_sorted(found)) std::ranges::sort(found);
  found.erase(std::unique(found.begin(), found.end()), found.end());
  return found;
}

// [SECTION] Stored form

namespace {

const json::Record<Table>& table_schema() {
  static const auto s = json::Record<Table>("Table")
                            .field("id", &Table::id, json::required)
                            .field("rows", &Table::rows, json::required)
                            .field("columns", &Table::columns, json::required)
                            .field("cells", &Table::cells, json::required)
                            .field("options", &Table::options)
                            .field("style", &Table::style, json::omit_default);
  return s;
}

// How many tables the reader is inside on this thread.
thread_local std::size_t t_table_depth = 0;

}  // namespace

void write_json(json::Out& o, const Table& t) { table_schema().write(o, t); }

json::Status read_json(const json::Value& v, Table& out) {
  if (t_table_depth >= limits::k_max_table_depth) {
    return std::unexpected(json::Error{fmt::format("tables nested deeper than {}", limits::k_max_table_depth)});
  }
  ++t_table_depth;
  Table t;
  auto st = table_schema().read(v, t);
  --t_table_depth;
  if (st) out = std::move(t);
  return st;
}

}  // namespace vt::doc
