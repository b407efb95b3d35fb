#pragma once
// Commands on a whole table's options, and the table query every panel and test reads tables with.

#include "base/json_fwd.h"
#include "engine/engine_error.h"

namespace vt::engine {
class Session;
}

namespace vt::engine::cmd::table {

/// "table.get": the table's place, rows, columns, header and footer counts, every owner cell once
/// (row-major), its options, the target range as resolved and its table style.
[[nodiscard]] CmdResult get(Session& session, const base::json::Value& params);

}  // namespace vt::engine::cmd::table
