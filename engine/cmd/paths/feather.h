#pragma once
// The Gradient Feather tool's command: switches the gradient feather of the targets on and sets
// its direction from an angle or from a drag on the spread.

#include "base/json_fwd.h"
#include "engine/engine_error.h"

namespace vt::engine {
class Session;
}

namespace vt::engine::cmd::paths {

/// {"changed": the number of targets}; locked items are changed too.
[[nodiscard]] CmdResult gradient_feather(Session& session, const base::json::Value& params);

}  // namespace vt::engine::cmd::paths
