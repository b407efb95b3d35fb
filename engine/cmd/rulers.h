#pragma once
// The family "rulers": the ruler zero point (an offset from the ruler origin, saved with the
// document) and its lock. Both commands act without editing: a change takes a new revision and
// makes the document dirty but is no undo step, and undo and redo carry the current zero point
// into the value they restore (`keep_zero_point`).

#include <vector>

#include "base/json_fwd.h"
#include "base/shared.h"
#include "doc/document.h"
#include "engine/command.h"
#include "engine/engine_error.h"

namespace vt::engine::cmd::rulers {

/// {"zeroPoint": [x, y], "locked": boolean}, as stored in the document.
[[nodiscard]] base::json::Value state(const doc::Document& document);

/// "view.zeroPoint": moves ("at", kept on the pasteboard) or resets ("reset": true) the zero point,
/// or with neither reports it.
[[nodiscard]] CmdResult zero_point(Session& session, const base::json::Value& params);
/// "view.lockZeroPoint": sets the lock ("on" when a boolean), else toggles it.
[[nodiscard]] CmdResult lock(Session& session, const base::json::Value& params);

/// Gives `replacing` the zero point and lock of `replaced` when they differ, copying it first when
/// it is shared; otherwise leaves it alone.
void keep_zero_point(const doc::Document& replaced, base::Shared<doc::Document>& replacing);

/// The family's declarations in registry order.
[[nodiscard]] std::vector<CommandSpec> specs();

}  // namespace vt::engine::cmd::rulers
