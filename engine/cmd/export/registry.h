#pragma once
// The export family: PDF, EPUB (reflowable and fixed layout), booklets, HTML, PowerPoint and text.

#include <vector>

#include "engine/command.h"

namespace vt::engine::cmd::export_::registry {

/// The family's 8 declarations in registry order, a new list on every call.
[[nodiscard]] std::vector<CommandSpec> specs();

}  // namespace vt::engine::cmd::export_::registry
