#pragma once
// Selecting table cells and moving through them: ranges, rows, columns and whole tables selected,
// Tab and Shift-Tab from cell to cell, Esc between a cell's text and the cell, and one row or
// column moved to another index. The selecting commands change the selection only (a new
// revision, no undo step); moving a row or column is an edit.

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/json_fwd.h"
#include "doc/ids.h"
#include "engine/cmd/text/cells.h"
#include "engine/engine_error.h"
#include "geom/point.h"

namespace vt::engine {
class Session;
}

namespace vt::engine::cmd::table {

// Typing calls these too; they live with the text commands that came first.
using text::one_selected_cell_to_text;
using text::step_cell;

/// "table.select": the target range, widened by `what` ("row", "column", "table"; a menu form
/// passes its own, which wins over the parameter). {"story", "table", "range"}.
[[nodiscard]] CmdResult select(Session& session, const base::json::Value& params, std::optional<std::string_view> what);
/// "table.toggleSelection": a caret or text in a cell selects that cell ({"cell": true}); selected
/// cells select the whole text of the first one ({"cell": false}).
[[nodiscard]] CmdResult toggle_selection(Session& session, const base::json::Value& params);
/// "table.moveRow" (`rows`) and "table.moveColumn": {"from", "to"}; refusals name "table.move".
[[nodiscard]] CmdResult move_rc(Session& session, const base::json::Value& params, bool rows);

/// A table cell under a point of a text frame.
struct CellAt {
  doc::StoryId story;
  std::uint64_t table = 0;
  std::size_t row = 0;
  std::size_t col = 0;
  friend bool operator==(const CellAt&, const CellAt&) = default;
};
/// The cell under the point (spread coordinates) of the text frame `frame`, as composed; none when
/// there is no document, the item is no text frame, or no cell is there.
[[nodiscard]] std::optional<CellAt> cell_at(Session& session, doc::ItemId frame, geom::Point point);

}  // namespace vt::engine::cmd::table
