#pragma once
// Tables of stories: the slot grid read from the table's cell strand, cells at their anchor slots,
// spans derived from the anchors and widths, and a cell's or a table's effective value through its
// cell format, cell styles, the table style's regions and the table-style chain.
//
// The grid is read before the header's row and column counts fill anything, so a header cannot ask
// for more rows or widths than the grid's bytes hold; a format's repeat count is capped by what the
// record can hold.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "indd/attrs.h"
#include "indd/model/story.h"
#include "indd/record.h"

namespace vt::indd::model::table {

/// One grid slot while the grid is read.
struct Position {
  enum class Kind : std::uint8_t { text = 0, graphic = 1, covered = 2 };
  std::optional<double> layout_width;
  std::optional<std::size_t> format;
  std::optional<std::uint32_t> graphic_item;
  std::uint32_t value = 0;
  Kind kind = Kind::covered;
};

struct CellGrid {
  std::vector<std::vector<Position>> rows;
  std::vector<CellFormat> formats;
};

/// A table or cell style as its object stores it: the style and what it gives, kept apart in the
/// document.
struct StyleObject {
  TableStyle style;
  StyleValues values;
};

/// A style of a chain with what it gives.
struct StyleRef {
  const TableStyle* style = nullptr;
  const StyleValues* values = nullptr;  ///< null when the style gives nothing
};

/// A lookup view over the document's table and cell styles and their values; the maps outlive it.
class TableStyles {
 public:
  using Styles = std::map<std::uint32_t, TableStyle>;
  using Values = std::map<std::uint32_t, StyleValues>;
  TableStyles(const Styles& tables, const Values& table_values, const Styles& cells, const Values& cell_values);
  /// The table styles to consult for that choice, nearest first, the root last; each once.
  [[nodiscard]] std::vector<StyleRef> table_chain(std::optional<std::uint32_t> uid) const;
  /// The first value of the code along the cell style's chain.
  [[nodiscard]] const attrs::Value* cell_style_value(std::uint32_t uid, std::uint32_t code) const;
  /// "[No table style]", built in and without a parent; none when the document has none.
  [[nodiscard]] std::optional<StyleRef> root() const { return root_; }

 private:
  const Styles* tables_;
  const Values* table_values_;
  const Styles* cells_;
  const Values* cell_values_;
  std::optional<StyleRef> root_;
};

/// Row and column spans of every cell, from the anchors, layout widths, insets and column widths.
void resolve_spans(Table& table, const TableStyles& styles);
/// The table's own value, else the first along its style chain.
[[nodiscard]] const attrs::Value* value(const Table& table, std::uint32_t code, const TableStyles& styles);
/// The cell's effective value at its own column span.
[[nodiscard]] const attrs::Value* cell_value(const Table& table, const Cell& cell, std::uint32_t code,
                                             const TableStyles& styles);
/// The cell's effective value as if it spanned `span` columns.
[[nodiscard]] const attrs::Value* cell_value_at(const Table& table, const Cell& cell, std::size_t span,
                                                std::uint32_t code, const TableStyles& styles);

struct EdgeFormats {
  std::vector<std::optional<std::size_t>> left, right, top, bottom;
};
/// The formats of the slots along the cell's four edges.
[[nodiscard]] EdgeFormats edge_formats(const Table& table, const Cell& cell);

/// Row or column groups: (count, attributes) per group.
[[nodiscard]] Result<std::vector<std::pair<std::uint32_t, attrs::Attrs>>> groups(object::Encoding e,
                                                                                 std::span<const std::uint8_t> chunk,
                                                                                 audit::Recorder* recorder = nullptr);
struct RawRecord {
  std::uint32_t code = 0;
  std::vector<std::span<const std::uint8_t>> strings;
};
[[nodiscard]] Result<std::vector<RawRecord>> raw_attrs(object::Cursor& c, std::size_t count);
/// The width stored with an anchor slot; none on any short read.
[[nodiscard]] std::optional<double> layout_width(object::Encoding e, std::span<const std::uint8_t> bytes);
/// An F64, I32 or U16 value as f64.
[[nodiscard]] std::optional<double> f64_attr(const attrs::Attrs& a, std::uint32_t code);
[[nodiscard]] std::vector<Cell> cells_from_grid(const std::vector<std::vector<Position>>& grid);

}  // namespace vt::indd::model::table
