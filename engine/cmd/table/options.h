#pragma once
// Commands on a whole table's options, and the table query every panel and test reads tables with.

#include <expected>
#include <optional>

#include "base/json_fwd.h"
#include "doc/table_cells.h"
#include "engine/engine_error.h"

namespace vt::engine {
class Session;
}

namespace vt::engine::cmd::table {

/// "table.options": direction, border, spaces, header and footer rows and their repeats, and the
/// alternating fills. {"options": the table's options after the change}.
[[nodiscard]] CmdResult options(Session& session, const base::json::Value& params);
/// Alternating fills from their parameter: null gives none, anything else the default pattern with
/// the members given; counts saturate at 2^32 - 1 and tints are held to 0 to 1.
[[nodiscard]] std::optional<doc::AltFills> parse_alt(const base::json::Value& value);
/// `fills` with the members of the object `value` laid over it, read as `parse_alt` reads them.
[[nodiscard]] doc::AltFills read_alt(const base::json::Value& value, doc::AltFills fills);

/// "table.get": the table's place, rows, columns, header and footer counts, every owner cell once
/// (row-major), its options, the target range as resolved and its table style. `write_get` writes
/// it without building the tree, which for a table of 250,000 cells costs far more than the text.
[[nodiscard]] CmdResult get(Session& session, const base::json::Value& params);
[[nodiscard]] std::expected<void, EngineError> write_get(Session& session, const base::json::Value& params,
                                                         base::json::Out& out);

}  // namespace vt::engine::cmd::table
