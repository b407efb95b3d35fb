/*
 * Declares the two conveyor commands with their labels, parameter descriptions and availability
 * checks, while both are answered by the shared `not_built` handler.
 */
#include "engine/cmd/tool_rows.h"

#include "engine/cmd/readers.h"
#include "engine/cmd/rows.h"

namespace vt::engine::cmd::tool_rows {

// Collecting requires a selection; placing requires only a document.
std::vector<CommandSpec> library() {
  return {
      row(std::nullopt, "conveyor.collect", "Collect", {},
          "{ids? (default: the selection)} — each object onto the Content Collector conveyor → {count}", has_selection,
          not_built, true, false),
      row(std::nullopt, "conveyor.place", "Place", {},
          "{index? (0), spread?, x?, y?, keep?: bool (stay on the conveyor)} — the Content Placer: the collected "
          "object at x/y (top-left)",
          has_doc, not_built, true, true),
  };
}

}  // namespace vt::engine::cmd::tool_rows
