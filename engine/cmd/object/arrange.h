#pragma once
// Where page items stand: the stacking order ("object.arrange" and its menu forms, "object.reorder"),
// grouping and ungrouping, and moving items to another layer.
//
// A spread's top-level items, and a group's members, form one list each, backmost first; every
// item names its own layer, so the items of several layers stand interleaved in one list.

#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/json_fwd.h"
#include "doc/document.h"
#include "doc/item.h"
#include "engine/engine_error.h"

namespace vt::engine {
class Session;
}

namespace vt::engine::cmd::object {

/// What a grouping takes: members that are siblings of one list.
struct GroupPlan {
  doc::SpreadRef spread;
  /// Empty for top-level members.
  std::vector<std::size_t> parent;
  /// Positions in the parent list, ascending, no repeats.
  std::vector<std::size_t> indices;
};

/// The plan of grouping the distinct items of `ids`, or the reason they cannot be grouped.
[[nodiscard]] std::expected<GroupPlan, std::string> group_plan(const doc::Document& document,
                                                               std::span<const doc::ItemId> ids);
/// The availability of "object.group": a selection that `group_plan` accepts.
[[nodiscard]] std::optional<std::string> can_group(const Session& session);
/// The list the path leads to (the spread's, or a group's members), unshared on the way; none when
/// a step is out of range or not a group.
[[nodiscard]] doc::ItemList* siblings_mut(doc::Document& document, doc::SpreadRef spread,
                                          std::span<const std::size_t> parent);
/// Gives the item and its descendants, down to 64 levels below `depth` 0, the layer.
void set_layer_deep(doc::Item& item, doc::LayerId layer, std::size_t depth);

[[nodiscard]] CmdResult arrange(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult bring_to_front(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult bring_forward(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult send_backward(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult send_to_back(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult group(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult ungroup(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult set_layer(Session& session, const base::json::Value& params);
/// Checks everything on the active document first and makes no edit when nothing would move.
[[nodiscard]] CmdResult reorder(Session& session, const base::json::Value& params);

}  // namespace vt::engine::cmd::object
