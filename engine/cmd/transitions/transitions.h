#pragma once
// Family "transitions": the page transition of interactive PDF, held by each spread's first page,
// set for pages, one spread or all of them, and listed by spread.

#include <vector>

#include "engine/command.h"

namespace vt::engine::cmd::transitions {

/// The longest transition, in seconds; longer ones are stored as this.
inline constexpr double k_max_duration = 60.0;

std::vector<CommandSpec> specs();

}  // namespace vt::engine::cmd::transitions
