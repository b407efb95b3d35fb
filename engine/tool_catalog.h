#pragma once
// The fixed list of canvas tools, in the groups and order of the tools panel: the authority on which
// tool ids exist. Every text is static.

#include <optional>
#include <span>
#include <string_view>

#include "base/json_fwd.h"

namespace vt::engine {

struct ToolInfo {
  std::string_view id;
  std::string_view label;
  std::string_view icon;
  /// The default shortcut as key text ("V", "Shift+P").
  std::optional<std::string_view> shortcut;
};

/// {"id", "label", "shortcut" (null when none), "icon"}, in that order.
void write_json(base::json::Out& out, const ToolInfo& info);

namespace catalog {

/// The 22 groups in panel order; an empty group stands for a divider.
[[nodiscard]] std::span<const std::span<const ToolInfo>> groups();
/// The tool with exactly this id (case matters), or none. "placeGun" has no entry.
[[nodiscard]] const ToolInfo* tool_info(std::string_view id);
/// The whole catalogue: an array of the groups, each an array of tools.
void write_catalog(base::json::Out& out);

}  // namespace catalog
}  // namespace vt::engine
