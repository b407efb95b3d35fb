#pragma once
// Family "library": the session's one open object library and the content conveyor. A library
// change is made on a copy, written to its file, and only then taken by the session, so a failed
// write leaves both as they were. The conveyor lives in memory for the session's life.

#include <optional>
#include <string>
#include <vector>

#include "engine/command.h"

namespace vt::engine::cmd::library {

/// None when a library is open, else "no library open".
[[nodiscard]] std::optional<std::string> has_library(const Session& session);

[[nodiscard]] std::vector<CommandSpec> specs();

}  // namespace vt::engine::cmd::library
