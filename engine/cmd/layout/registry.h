#pragma once
// The page layout family: pages and spreads, parent pages, margins and columns, document setup and
// page size, numbering and sections, and layers.

#include <string_view>
#include <vector>

#include "engine/command.h"

namespace vt::engine::cmd::layout::registry {

/// The family's 30 declarations in registry order, a new list on every call.
[[nodiscard]] std::vector<CommandSpec> specs();

}  // namespace vt::engine::cmd::layout::registry
