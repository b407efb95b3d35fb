#pragma once
// Commands that move formatting around instead of setting named attributes: the Eyedropper with
// text selected ("type.pickUpFormat"), the fill and stroke swap ("type.swapFillStroke") and the
// break from a style that keeps the look ("style.breakLink").

#include "base/json_fwd.h"
#include "doc/char_attrs.h"
#include "engine/engine_error.h"

namespace vt::engine {
class Session;
}

namespace vt::engine::cmd::text {

/// The four colour overrides that trade a resolved record's fill and stroke with their tints;
/// nothing else is set.
[[nodiscard]] doc::CharAttrs swapped_colors(const doc::CharProps& resolved);

/// "type.pickUpFormat": {"style", "paragraphStyle"} picked from the character under the point.
CmdResult pick_up_format(Session& session, const base::json::Value& params);
/// "type.swapFillStroke": null.
CmdResult swap_fill_stroke(Session& session, const base::json::Value& params);
/// "style.breakLink": null.
CmdResult break_link(Session& session, const base::json::Value& params);

}  // namespace vt::engine::cmd::text
