#pragma once
// Whole tables made and unmade in a story: created at the insertion point, converted from the
// selected paragraphs and back, and deleted with their paragraph. Conversions move the text as
// slices, so notes, anchored frames, index and cross-reference marks and text anchors travel with
// their records, formatting and ids.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "base/json_fwd.h"
#include "doc/story.h"
#include "doc/table_cells.h"
#include "engine/engine_error.h"

namespace vt::engine {
class Session;
}

namespace vt::engine::cmd::table {

[[nodiscard]] CmdResult insert(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult convert_from_text(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult convert_to_text(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult delete_table(Session& session, const base::json::Value& params);

// [SECTION] Grid edits (structure_grid.cpp): rows, columns, merged areas and row kinds of an
// existing table, each one change of the table inside `edit_table`.

/// Which way a command inserts: fixed by a menu form, or read from `where`.
enum class Side { from_params, before, after };

/// {"rows": the row count after, "inserted": rows added}; up to `count` rows above or below the
/// target rows, cut to the table's limits (none fit: refused). The selection stays on its cells.
[[nodiscard]] CmdResult insert_row(Session& session, const base::json::Value& params, Side side);
/// {"columns": the column count after, "inserted"}; left and right are visual, so they swap in a right-to-left
/// table. A given width is held to 3 to 10,000 pt.
[[nodiscard]] CmdResult insert_col(Session& session, const base::json::Value& params, Side side);
/// The target's rows (columns); all of them delete the table as "table.delete" does (null).
[[nodiscard]] CmdResult delete_rows(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult delete_cols(Session& session, const base::json::Value& params);
/// The target range grown over the merged areas it touches becomes one cell; the caret goes to
/// its start.
[[nodiscard]] CmdResult merge(Session& session, const base::json::Value& params);
/// Every merged area touching the target range falls apart.
[[nodiscard]] CmdResult unmerge(Session& session, const base::json::Value& params);
/// Every target cell becomes two, one above the other (`into_rows`) or side by side.
[[nodiscard]] CmdResult split(Session& session, const base::json::Value& params, bool into_rows);
/// The target rows to `kind`: {"headerRows", "footerRows"} after.
[[nodiscard]] CmdResult convert_rows(Session& session, const base::json::Value& params, doc::RowKind kind);
/// Nothing when converting the selected rows (or the caret's) to `kind` would succeed, else why not.
[[nodiscard]] std::optional<std::string> can_convert_rows(const Session& session, doc::RowKind kind);

/// The offset of the mark of the table with the key: in the first paragraph naming the key, none
/// when that paragraph lost its mark or no paragraph names it. Reads only the piece holding it.
[[nodiscard]] std::optional<std::size_t> table_mark(const doc::Story& story, std::uint64_t key);

}  // namespace vt::engine::cmd::table
