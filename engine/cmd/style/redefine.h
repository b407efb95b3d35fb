#pragma once
// Redefining a style from the selection: the formatting the selection shows on top of its style
// becomes part of the style, and the selected text drops the overrides that now match.

#include "base/json_fwd.h"
#include "engine/engine_error.h"

namespace vt::engine {
class Session;
}

namespace vt::engine::cmd::style {

/// Which style "style.paragraph.redefine" and "style.character.redefine" redefine.
enum class RedefineKind { paragraph, character };

/// {name?}: the paragraph form takes the first selected paragraph's overrides and the first
/// selected character's own formatting (never its character style's) into the paragraph style;
/// the character form takes that character's overrides into its character style. "name", given,
/// must be the style the selection uses. Drops the pending typing format on success.
CmdResult redefine(Session& session, const base::json::Value& params, RedefineKind kind);

}  // namespace vt::engine::cmd::style
