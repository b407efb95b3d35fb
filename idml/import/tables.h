#pragma once
// A story's `Table` element as the document's table, sized within the cell budget that all tables
// of one import share (`Importer::table`, importer.h).

#include <cstddef>
#include <cstdint>
#include <optional>

namespace vt::idml::import {

/// The tables reported one by one when read smaller than they claim; the next gets a summary.
inline constexpr std::uint64_t k_cut_tables_reported = 19;
/// What the table commands take: row heights from 0, column widths from 3, both at most 10,000
/// points; insets are kept within the widest column.
inline constexpr double k_max_row_height = 10000.0;
inline constexpr double k_max_column_width = 10000.0;
inline constexpr double k_max_cell_inset = 10000.0;

struct TableSize {
  std::size_t rows = 1;
  std::size_t cols = 1;
  /// Made smaller to fit the rest of the import's budget (not only a table's own limits).
  bool budget_cut = false;
};

/// The size a table of `rows` × `cols` (each at least 1) is read at once `used` cells of the
/// import's budget are spent; none when the budget is spent.
[[nodiscard]] std::optional<TableSize> budgeted_size(std::size_t rows, std::size_t cols, std::uint64_t used);

}  // namespace vt::idml::import
