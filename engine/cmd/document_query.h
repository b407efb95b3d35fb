#pragma once
// Read-only views of the session for automation and tests: a summary of the active document, the
// open documents, the undo history, the tool catalogue, tool switching and the project's links.

#include <vector>

#include "base/json_fwd.h"
#include "engine/command.h"
#include "engine/engine_error.h"

namespace vt::doc {
struct Item;
}

namespace vt::engine::cmd::inspect {

[[nodiscard]] std::vector<CommandSpec> specs();
/// "document.inspect". Stories are composed through the session's composition cache; without a
/// composer (the seam answers none) a story's "overset" and "lines" are null.
CmdResult inspect(Session& session, const base::json::Value& params);
/// One page item, its members nested to any depth.
[[nodiscard]] base::json::Value item_json(const doc::Item& item);

}  // namespace vt::engine::cmd::inspect
