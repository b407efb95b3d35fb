#pragma once
// The command "script.run": a command script run as one step of the active document, all or
// nothing.

#include <vector>

#include "base/json_fwd.h"
#include "engine/command.h"
#include "engine/engine_error.h"

namespace vt::engine::cmd::scripts {

[[nodiscard]] std::vector<CommandSpec> specs();
/// {text} → {results, steps}. On success the active document keeps one undo step for the whole
/// script; on failure it is put back as it was, undo and redo lists included.
CmdResult run(Session& session, const base::json::Value& params);

}  // namespace vt::engine::cmd::scripts
