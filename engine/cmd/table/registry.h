#pragma once
// The table family: the table and cell style commands, then the table commands.

#include <string_view>
#include <vector>

#include "engine/command.h"

namespace vt::engine::cmd::table::registry {

/// The six table and cell style commands.
[[nodiscard]] std::vector<CommandSpec> style_specs();
/// The 41 table commands.
[[nodiscard]] std::vector<CommandSpec> table_specs();
/// The family's 47 declarations in registry order, a new list on every call.
[[nodiscard]] std::vector<CommandSpec> specs();

}  // namespace vt::engine::cmd::table::registry
