#pragma once
// Caret movement and selection by text units: "text.move" (arrow keys with their word, line and
// story forms), the unit selections at a point ("text.selectWord", "text.selectAt", sentence,
// paragraph, story), the unit growth of "text.extendTo", "text.select" by offsets and
// "text.exitToFrame". All of it is session state: the selection, the typing format, the press flag
// and the remembered unit change and the document state's revision is bumped; the document is not
// touched and no undo step is recorded.

#include <cstddef>
#include <optional>
#include <string_view>

#include "base/json_fwd.h"
#include "compose/composed.h"
#include "doc/ids.h"
#include "doc/selection.h"
#include "engine/cmd/text/caret.h"
#include "engine/cmd/text/steps.h"
#include "engine/engine_error.h"

namespace vt::engine {
class Session;
}

namespace vt::engine::cmd::text {

/// The unit ("word", "line", "paragraph", "story") around the offset in the addressed text; a
/// paragraph with its line feed, a line as composed. Refused under `id` for another name:
/// "unknown unit `{}` (word, line, paragraph or story)"; "no such story {}" for a missing text.
[[nodiscard]] std::expected<TextRange, EngineError> unit_at(Session& session, doc::StoryId story,
                                                        const std::optional<doc::CellAddr>& cell, std::size_t offset,
                                                        std::string_view unit, std::string_view id);

/// The caret one line up or down at the caret's x, across rows stacked in one line and across
/// frames; none at the first or last line or without a caret position.
[[nodiscard]] std::optional<std::size_t> vertical(const compose::ComposedStory& composition, std::size_t offset,
                                                  bool up);

/// "text.move": {"pos": the new focus}.
CmdResult move_caret(Session& session, const base::json::Value& params);
/// "text.select": null.
CmdResult select_text(Session& session, const base::json::Value& params);
/// "text.exitToFrame": null.
CmdResult exit_to_frame(Session& session, const base::json::Value& params);
/// What "text.extendTo" does after its hit: growth by units from the remembered unit, the drag
/// pending in the selected text, a rectangle of table cells, or the focus moved to the hit.
CmdResult extend_selection(Session& session, const base::json::Value& params, doc::ItemId frame, const TextHit& hit);

}  // namespace vt::engine::cmd::text
