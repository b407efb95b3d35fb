#pragma once
// Family "states": multi-state objects, groups whose member i is state i and of which only the
// active state is drawn. Made from the selection (grouped first) or from one group in place, shown
// one state at a time, renamed and released back to a plain group.

#include <vector>

#include "engine/command.h"

namespace vt::engine::cmd::states {

std::vector<CommandSpec> specs();

}  // namespace vt::engine::cmd::states
