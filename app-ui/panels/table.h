#pragma once
// The docked Table panel: the table holding the insertion point or the cell selection, read each
// frame from "table.get" (kept across frames while the document and selection stay the same, so a
// long table is asked once a revision), with its cell type, moves, styles, sizing, cell text,
// editing buttons and options. Every control sends one command, collected while drawing and sent
// after the last control (the last drawn wins); the panel keeps no document state.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "ui/toolkit.h"

namespace vt::app_ui {
class AppCore;
}
namespace vt::app_ui::dock {
class BodyTable;
}

namespace vt::app_ui::panels::table {

/// Rows or columns the engine inserts in one call at the most.
inline constexpr double k_max_inserted = 1000.0;
/// What an inset shows and pads with when the cell gives none.
inline constexpr double k_default_inset = 4.0;

/// What the panel reads of "table.get": pointers into the answer, which must outlive it.
struct Description {
  std::size_t rows = 0, cols = 0;
  /// The first row and column of the selected range.
  std::size_t r0 = 0, c0 = 0;
  /// Sent back as the "table" parameter, as it came.
  const base::json::Value* table = nullptr;
  /// The cell at (r0, c0), or null.
  const base::json::Value* cell = nullptr;
  std::string style = "[Basic Table]";
  std::string cell_style = "[None]";
  std::optional<double> row_height, col_width;
  bool exactly = false;
  std::string vj;
  /// The numbers of the cell's "insets", or four times 4 when it has no list.
  std::vector<double> insets{k_default_inset, k_default_inset, k_default_inset, k_default_inset};
  bool right_to_left = false, alt_rows = false, repeat_header = true;
  std::optional<double> header_rows, footer_rows;
};
[[nodiscard]] Description describe(const base::json::Value& got);

/// One control's command.
struct Command {
  std::string id;
  base::json::Value params;
  /// A failure goes to the status line as "Table: …".
  bool reported = false;
  friend bool operator==(const Command&, const Command&) = default;
};

/// The count a typed Rows or Columns value asks for: rounded half away from zero, kept within 1
/// and `now` + 1,000 before it becomes an integer (not-a-number gives 1).
[[nodiscard]] std::size_t count_entered(double v, std::size_t now) noexcept;
/// The command a typed row (`rows` true) or column count sends to a table of `now`: rows inserted
/// below the last or the last ones deleted; none when the count stays or the table has none.
[[nodiscard]] std::optional<Command> count_command(bool rows, const base::json::Value& table, std::size_t now,
                                                   double v);
/// A typed header or footer row count: truncated, within 0 and the row count.
[[nodiscard]] std::size_t edge_rows_entered(double v, std::size_t rows) noexcept;
/// The four insets after inset `i` was typed as `v`: the cell's list padded with 4 (never 0) and
/// cut to four, then `i` set to `v` (not below 0; not-a-number gives 0).
[[nodiscard]] std::array<double, 4> insets_after(const std::vector<double>& insets, std::size_t i, double v);

struct Moves {
  bool up = false, down = false, left = false, right = false;
  friend bool operator==(const Moves&, const Moves&) = default;
};
/// Which moves stay inside the table.
[[nodiscard]] Moves moves(const Description& d) noexcept;

/// The panel "table" for one frame.
void show(AppCore& app, ui::Area& area);
void add_body(dock::BodyTable& bodies);

}  // namespace vt::app_ui::panels::table
