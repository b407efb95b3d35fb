#pragma once
// Row heights and column widths: set, distributed, and moved by dragging a border. Row heights read
// from the layout come from the story's composition as it stands before the change; a row the
// composer has not placed keeps its stored height for a border drag, and is refused where an even
// spread of the laid-out heights is asked for.

#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/json_fwd.h"
#include "doc/table_grid.h"
#include "engine/engine_error.h"

namespace vt::compose {
struct ComposedStory;
}

namespace vt::engine {
class Session;
}

namespace vt::engine::cmd::table {

/// The narrowest and widest track a width or a dragged border makes, in points.
inline constexpr double k_min_track = 3.0;
inline constexpr double k_max_track = 10000.0;
/// The tallest row "table.setRowHeight" sets; its lowest is 0.
inline constexpr double k_max_row_height = 10000.0;

/// "table.setRowHeight": height (0 to 10,000 pt) and/or mode of the target rows. Null.
[[nodiscard]] CmdResult set_row_height(Session& session, const base::json::Value& params);
/// "table.setColumnWidth": the target columns 3 to 10,000 pt wide. Null.
[[nodiscard]] CmdResult set_col_width(Session& session, const base::json::Value& params);
/// "table.distributeColumns": the target columns share their total width evenly. Null.
[[nodiscard]] CmdResult distribute_cols(Session& session, const base::json::Value& params);
/// "table.resizeBorder": {"axis", "index", "size"}, rows measured in the session's composition.
[[nodiscard]] CmdResult resize_border(Session& session, const base::json::Value& params);
/// "table.distributeRows": {"rows", "height"}, rows measured in the session's composition.
[[nodiscard]] CmdResult distribute_rows(Session& session, const base::json::Value& params);

/// The two layout-reading commands on a composition given by the caller (null: none composed).
[[nodiscard]] CmdResult resize_border_on(Session& session, const base::json::Value& params,
                                         const compose::ComposedStory* composed);
[[nodiscard]] CmdResult distribute_rows_on(Session& session, const base::json::Value& params,
                                           const compose::ComposedStory* composed);

/// The change of the track `current` wide: `delta` when it is a number, else `size` − `current`.
/// Refusals of `id`: "`delta` or `size` required", "`delta`/`size` must be a finite number".
[[nodiscard]] std::expected<double, EngineError> border_delta(const base::json::Value& params, double current,
                                                              std::string_view id);
/// The tracks after moving the border after `index` by `change`: alone (3 to 10,000 pt), against the
/// next track (`keep`, an inner border: the pair keeps its total, both at least 3 pt) or scaling every
/// track (`keep`, the last border). None when the result would not be finite or the tracks give no
/// scale (a total, smallest or largest that is not positive).
[[nodiscard]] std::optional<std::vector<double>> resize_track(std::span<const double> tracks, std::size_t index,
                                                              bool keep, double change);

/// The tallest placed rectangle of the row among the table's fragments in every composed frame,
/// leaving out cells spanning rows, cells the table lacks and heights that are not positive and
/// finite; the stored height when none is left (and without a composition).
[[nodiscard]] double composed_row_height(const compose::ComposedStory* composed, const doc::Table& table,
                                         std::size_t row);
/// `composed_row_height` of every row in one walk over the fragments.
[[nodiscard]] std::vector<double> composed_row_heights(const compose::ComposedStory* composed,
                                                       const doc::Table& table);

}  // namespace vt::engine::cmd::table
