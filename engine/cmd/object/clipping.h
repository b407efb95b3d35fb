#pragma once
// The clipping path record a placed graphic brings from an imported or stored document: reported,
// removed, or shown inverted or with its inside edges. These commands never make a record.
//
// Not yet: tracing a graphic into a frame outline ("object.clippingPath"). It needs the placed
// file decoded to pixels, which the image decoder above the engine does; no seam carries it here.

#include "base/json_fwd.h"
#include "engine/command.h"

namespace vt::engine::cmd::object {

[[nodiscard]] CmdResult clipping_path_options(Session& session, const base::json::Value& params);

}  // namespace vt::engine::cmd::object
