#pragma once
// Family "anchored": page items moved into a story's text as anchored objects, their position
// settings, their release back onto a spread where they are shown, and their list.

#include <vector>

#include "engine/command.h"

namespace vt::engine::cmd::anchored {

/// "anchored.insert", "anchored.options", "anchored.release", "anchored.list", in that order.
[[nodiscard]] std::vector<CommandSpec> specs();

}  // namespace vt::engine::cmd::anchored
