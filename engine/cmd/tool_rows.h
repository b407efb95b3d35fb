#pragma once
// Commands the canvas tools already send, declared ahead of their families so that a tool's
// gesture answers "not built yet" rather than "unknown command". Each family replaces its list
// here with its own table when it lands.

#include <vector>

#include "engine/command.h"

namespace vt::engine::cmd::tool_rows {

/// "conveyor.collect", "conveyor.place" (the content conveyor tools).
[[nodiscard]] std::vector<CommandSpec> library();

}  // namespace vt::engine::cmd::tool_rows
