#pragma once
// A table held by a story under a story-local key: rows, columns and row-major cells, each cell with
// a story of its own. A merged area lives in its top-left cell (the owner) as spans; the positions
// it covers keep blank cells of their own, which `owners` resolves to the owner. Cells are shared
// between copies of a table (`CellList`): an edit costs by the cells it writes, plus a handle per
// cell for the copy.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/json_fwd.h"
#include "doc/cell_list.h"
#include "doc/table_cells.h"

namespace vt::doc {

/// A rectangle of grid positions, both ends inclusive.
struct CellRange {
  std::size_t r0 = 0;
  std::size_t c0 = 0;
  std::size_t r1 = 0;
  std::size_t c1 = 0;

  /// The range spanning both corners, given in any order.
  [[nodiscard]] static CellRange make(std::size_t ra, std::size_t ca, std::size_t rb, std::size_t cb);
  [[nodiscard]] static CellRange cell(std::size_t r, std::size_t c) { return {r, c, r, c}; }
  [[nodiscard]] bool contains(std::size_t r, std::size_t c) const { return r0 <= r && r <= r1 && c0 <= c && c <= c1; }
  friend bool operator==(const CellRange&, const CellRange&) = default;
};

/// Written only (query results, selections), never read back.
void write_json(base::json::Out&, const CellRange&);

using GridPos = std::pair<std::size_t, std::size_t>;

/// A merged area: its owner's position and spans as stored.
struct Region {
  std::size_t row = 0;
  std::size_t col = 0;
  std::uint32_t row_span = 1;
  std::uint32_t col_span = 1;
  friend bool operator==(const Region&, const Region&) = default;
};

/// Size bounds of every table built or grown by an operation (tables read from files keep theirs).
inline constexpr std::size_t k_max_table_columns = 1000;
inline constexpr std::size_t k_max_table_rows = 10000;
inline constexpr std::size_t k_max_table_cells = 250000;
inline constexpr double k_min_column_width = 3.0;

/// The (rows, columns) a new table of that size may have.
[[nodiscard]] std::pair<std::size_t, std::size_t> clamped_size(std::size_t rows, std::size_t cols);
/// The most rows a table of `cols` columns may grow to.
[[nodiscard]] std::size_t row_limit(std::size_t cols);

struct Table {
  std::uint64_t id = 0;
  std::vector<Row> rows;
  std::vector<Column> columns;
  CellList cells;
  TableOptions options;
  /// The applied table style; empty for none.
  std::string style;

  /// Default cells in `body` body rows (at least one) between the header and footer rows, cut to
  /// the size limits keeping header rows first, then footer rows, then one body row.
  [[nodiscard]] static Table make(std::uint64_t id, std::size_t body, std::size_t cols, std::size_t header,
                                  std::size_t footer, double width);
  /// One body row per row of texts; texts beyond the size limits are dropped. Line feeds in a text
  /// start new paragraphs in `para`.
  [[nodiscard]] static Table from_strings(std::uint64_t id, const std::vector<std::vector<std::string>>& texts,
                                          const ParaFormat& para, const CharFormat& chars, double width);

  [[nodiscard]] std::size_t nrows() const { return rows.size(); }
  [[nodiscard]] std::size_t ncols() const { return columns.size(); }
  [[nodiscard]] double width() const;
  /// The cell stored at the position, owner or covered; none outside the grid or the cell list.
  [[nodiscard]] const Cell* cell(std::size_t r, std::size_t c) const;
  /// The same cell for change, unshared first (`CellList::mut`).
  [[nodiscard]] Cell* cell_mut(std::size_t r, std::size_t c);

  /// For every position in row-major order, the covering cell. Spans are cut at the grid's edge
  /// and a position claimed by an earlier owner stays with it; positions without a cell in the
  /// list map to themselves.
  [[nodiscard]] std::vector<GridPos> owners() const;
  /// One position's owner; the position itself beyond the grid.
  [[nodiscard]] GridPos owner(std::size_t r, std::size_t c) const;
  [[nodiscard]] std::vector<Region> regions() const;
  /// Every cell's spans reset to 1 × 1, then each region with non-zero spans and an owner inside
  /// the grid applied as given; `check` reports what does not fit. Only cells whose spans change
  /// are written.
  void set_regions(const std::vector<Region>& regions);

  [[nodiscard]] std::size_t header_rows() const;
  [[nodiscard]] std::size_t footer_rows() const;
  /// Half-open row range between the header and footer rows.
  [[nodiscard]] std::pair<std::size_t, std::size_t> body_rows() const;

  /// Nothing when the grid and every cell's story are sound, else the first failure's text.
  [[nodiscard]] std::optional<std::string> check() const;
  /// Rows by line feeds, cells by tabs, line feeds inside a cell as spaces; one field per position.
  [[nodiscard]] std::string plain_text() const;
  /// The owners covering the range (cut to the grid), in row-major order, each once.
  [[nodiscard]] std::vector<GridPos> selected_owners(const CellRange& range) const;

  // [SECTION] Row and column edits (table_edit.cpp). Merged areas follow every edit, so a table
  // that passed `check` before passes it after. Insertions never grow a table past the size
  // limits: the count is cut to what fits and the number inserted returned.
  /// New rows copy the model row (the one at `at`, or the last) with blank copies of its cells;
  /// between two kinds of row they are body rows.
  std::size_t insert_rows(std::size_t at, std::size_t count);
  std::size_t insert_cols(std::size_t at, std::size_t count, double width);
  /// Cut to the table; the last row (column) is never deleted. An area whose owner is deleted but
  /// that reaches past the range moves its owner's cell to the first kept position.
  void delete_rows(std::size_t first, std::size_t count);
  void delete_cols(std::size_t first, std::size_t count);
  [[nodiscard]] std::expected<void, std::string> move_row(std::size_t from, std::size_t to);
  [[nodiscard]] std::expected<void, std::string> move_col(std::size_t from, std::size_t to);
  /// Header rows served first; at least one body row remains.
  void set_header_footer(std::size_t header, std::size_t footer);
  /// The (header, footer) counts that turn the rows between `a` and `b` into `kind`; changes nothing.
  [[nodiscard]] std::expected<std::pair<std::size_t, std::size_t>, std::string> convert_rows_counts(
      std::size_t a, std::size_t b, RowKind kind) const;

  // [SECTION] Merging and splitting (table_merge.cpp). Each step rebuilds the merged areas once,
  // so a table that passed `check` before passes it after.
  /// The smallest range holding `range` and, for every merged area it touches, that whole area.
  [[nodiscard]] CellRange expand_range(const CellRange& range) const;
  /// One cell over the grown range: the other owners become blank copies of themselves and their
  /// texts, in reading order, are joined to the top-left cell's with everything marked in them.
  /// Refused, changing nothing, for a range that is inverted or reaches past the grid.
  [[nodiscard]] std::expected<void, std::string> merge(const CellRange& range);
  /// Ends the merged area covering the position; its owner keeps the joined text.
  void unmerge(std::size_t r, std::size_t c);
  /// Halves the owner's area, or adds a row (a column) so that only that cell is divided; nothing
  /// outside the grid or when the table may not grow.
  void split_cell(std::size_t r, std::size_t c, bool into_rows);
  /// Splits every owner of the range; the second parts are blank copies of their cells without the
  /// graphic. A failure part-way leaves the table part split.
  [[nodiscard]] std::expected<void, std::string> split_cells(const CellRange& range, bool into_rows);

  friend bool operator==(const Table&, const Table&) = default;
};

/// Tables nest inside cell stories; reading refuses nesting deeper than `limits::k_max_table_depth`.
void write_json(base::json::Out&, const Table&);
base::json::Status read_json(const base::json::Value&, Table&);

}  // namespace vt::doc
