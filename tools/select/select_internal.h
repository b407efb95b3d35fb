#pragma once
// What the selection tool's source files share: command parameters and the move step.

#include <span>
#include <string_view>

#include "base/json.h"
#include "doc/ids.h"
#include "engine/tool.h"
#include "tools/select/select.h"

namespace vt::tools::select {

/// Item ids as a JSON array of plain numbers.
[[nodiscard]] base::json::Value ids_json(std::span<const doc::ItemId> ids);
/// {"ids": [...]}.
[[nodiscard]] base::json::Value select_ids(std::span<const doc::ItemId> ids);
[[nodiscard]] engine::Action execute(std::string_view command, base::json::Value params);
/// The "transform.move" preview of a move drag at the event.
[[nodiscard]] engine::Actions move_step(const engine::ToolContext& ctx, const drag::Moving& m,
                                        const engine::PointerEvent& e);

}  // namespace vt::tools::select
