#pragma once
// The kerning control and the keyboard steps of type: the pair at the caret ("type.kernPair"),
// manual kerning and tracking nudged by the document's increment ("type.kernStep"), and the point
// size stepped by 2 ("type.sizeUp", "type.sizeDown").

#include "base/json_fwd.h"
#include "engine/engine_error.h"

namespace vt::engine {
class Session;
}

namespace vt::engine::cmd::text {

/// The kerning and tracking limits, in thousandths of an em, both ends included.
inline constexpr double k_min_kerning = -1000.0;
inline constexpr double k_max_kerning = 10000.0;
/// How far one "type.kernStep" moves at most.
inline constexpr double k_max_kern_amount = 11000.0;
/// The kerning increment's range, and what stands in for one that is not a number.
inline constexpr double k_min_kerning_increment = 1.0;
inline constexpr double k_max_kerning_increment = 1000.0;
inline constexpr double k_fallback_kerning_increment = 20.0;
/// The size a step starts from when the selection reports none.
inline constexpr double k_fallback_step_size = 12.0;

/// "type.kernPair": the character before a caret between two characters of a paragraph takes the
/// kerning; anywhere else the value goes through `format_chars`.
CmdResult kern_pair(Session& session, const base::json::Value& params);
/// "type.kernStep": {"kerning"} after a caret, {"tracking"} of the last run after a range, {}
/// when nothing changed.
CmdResult kern_step(Session& session, const base::json::Value& params);
/// "type.sizeUp" (`step` +2) and "type.sizeDown" (−2): the size the selection reports, stepped and
/// clamped to the character size limits, set on all the selected text.
CmdResult step_size(Session& session, const base::json::Value& params, double step);

}  // namespace vt::engine::cmd::text
