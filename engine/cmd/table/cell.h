#pragma once
// Reading cell strokes and the edges they go on: the swatch and bounded-number readers, a partial
// stroke (`StrokeEdit`) and the choice of a range's edges (`EdgeSel`).

#include <array>
#include <cstddef>
#include <expected>
#include <initializer_list>
#include <optional>
#include <span>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json_fwd.h"
#include "doc/document.h"
#include "doc/table_grid.h"
#include "doc/table_styles.h"
#include "engine/engine_error.h"

namespace vt::engine {
class Session;
}

namespace vt::engine::cmd::table {

/// The first of `keys` present and not null, which must name a swatch of the document or be
/// "[None]"; none when no key is given.
[[nodiscard]] std::expected<std::optional<std::string>, EngineError> swatch_in(
    const doc::Document& document, const base::json::Value& params, std::initializer_list<std::string_view> keys,
    std::string_view id);
/// A finite number from 0 to `max`; none when absent or null.
[[nodiscard]] std::expected<std::optional<double>, EngineError> num_in(const base::json::Value& params,
                                                                       std::string_view key, std::string_view id,
                                                                       double max);

/// The heaviest stroke a cell or table border takes, in points.
inline constexpr double k_max_stroke_weight = doc::k_max_cell_stroke_weight;

/// A partial stroke; `default_dashes` when the type was the plain "dashed", whose pattern then
/// follows the weight.
struct StrokeEdit {
  doc::CellStrokeAttrs attrs;
  bool default_dashes = false;

  [[nodiscard]] static std::expected<StrokeEdit, EngineError> parse(const doc::Document& document,
                                                                    const base::json::Value& value,
                                                                    std::string_view id);
  [[nodiscard]] doc::CellStroke apply(doc::CellStroke stroke) const;
  friend bool operator==(const StrokeEdit&, const StrokeEdit&) = default;
};

/// The edges of a cell range a stroke goes on: its outer sides and the lines between its rows
/// and between its columns.
struct EdgeSel {
  bool top = false;
  bool left = false;
  bool bottom = false;
  bool right = false;
  bool inner_horizontal = false;
  bool inner_vertical = false;

  /// Absent or null: every edge.
  [[nodiscard]] static std::expected<EdgeSel, EngineError> parse(const base::json::Value* value, std::string_view id);
  /// Which of the cell's sides (top, left, bottom, right as drawn) the choice takes, for the cell
  /// at (row, col) with its spans inside `range`.
  [[nodiscard]] std::array<bool, 4> sides(const doc::CellRange& range, std::size_t row, std::size_t col,
                                          std::uint32_t row_span, std::uint32_t col_span, bool right_to_left) const;
  friend bool operator==(const EdgeSel&, const EdgeSel&) = default;
};

/// The firstBaseline and firstBaselineMin parameters, each none when absent or null.
[[nodiscard]] std::expected<std::pair<std::optional<doc::FirstBaseline>, std::optional<double>>, EngineError>
first_baseline_params(const base::json::Value& params, std::string_view id);
/// "insets": a number gives all four sides, an array of four each in turn (what is not a number
/// counts as 0); negative insets are raised to 0. Absent, null or anything else sets none.
[[nodiscard]] std::optional<std::array<double, 4>> insets_param(const base::json::Value& params);
/// The greatest first-baseline minimum, in points.
inline constexpr double k_max_first_baseline_min = 8640.0;

/// A stroke edit and the edges of the target range it goes on.
struct CellStrokeEdit {
  StrokeEdit stroke;
  EdgeSel edges;
  friend bool operator==(const CellStrokeEdit&, const CellStrokeEdit&) = default;
};

/// Sides of the cells of a cell range, each (row, column, side) once: what one stroke edit read or
/// wrote. Its size follows the range, never the table.
class RangeSides {
 public:
  explicit RangeSides(const doc::CellRange& range);
  [[nodiscard]] bool contains(std::size_t row, std::size_t col, std::size_t side) const;
  void insert(std::size_t row, std::size_t col, std::size_t side);

 private:
  [[nodiscard]] std::optional<std::size_t> index(std::size_t row, std::size_t col, std::size_t side) const;
  doc::CellRange range_;
  std::vector<bool> set_;
};

/// "table.setCell": fill, tint, insets, vertical justification, first baseline, rotation, text and
/// the strokes of chosen edges of the target cells, all read before anything changes. Null.
[[nodiscard]] CmdResult set_cell(Session& session, const base::json::Value& params);

/// Where an edited outer side of `range` (expanded to whole merged cells) meets a plain cell
/// outside it, the side is copied onto that cell's side of the same line (stroke, defined and
/// override flags, priority), so both record what is drawn. Merged cells on either side are left
/// alone: the priority decides there. Nothing without an edit.
void mirror_edited_cell_edges(doc::Table& table, const doc::CellRange& range, std::size_t rows, std::size_t cols,
                              bool right_to_left, const std::optional<CellStrokeEdit>& edit,
                              const RangeSides& edited, std::span<const doc::GridPos> owners);

// [SECTION] Strokes as drawn
/// The priority one command's new strokes take: one more than the greatest in the table (1 for
/// none or only negative ones). At the largest value the positive priorities are first renumbered
/// 1, 2, 3 … in their order, which keeps every side's winner.
[[nodiscard]] std::int32_t next_cell_stroke_priority(doc::Table& table);
/// The stroke drawn on the side of the cell at (row, col); none where the table has no cell.
[[nodiscard]] std::optional<doc::CellStroke> drawn_side(const doc::Table& table, std::span<const doc::GridPos> owners,
                                                        std::size_t row, std::size_t col, std::size_t side);

/// "table.getCellStroke": the strokes drawn on the chosen edges of the target cells, each shared
/// line once, and their fill; a value that differs between them is null.
[[nodiscard]] CmdResult get_cell_stroke(Session& session, const base::json::Value& params);

}  // namespace vt::engine::cmd::table
