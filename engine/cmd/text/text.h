#pragma once
// Family "text": placing the caret and selecting, typing and deleting, whole-story edits,
// character and paragraph formatting, the East Asian and OpenType commands and the selection
// query, in one table of 53 rows. The bodies written in the table forward to the module functions
// with fixed values; the argument each passes on is built by the functions below, so what a row
// hands over is checked apart from what the callee does with it.

#include <string>
#include <string_view>
#include <vector>

#include "base/json_fwd.h"
#include "doc/ids.h"
#include "engine/command.h"

namespace vt::engine::cmd::text {

/// The family's 53 declarations in registry order, built afresh on each call.
[[nodiscard]] std::vector<CommandSpec> specs();

// [SECTION] What the forwarding rows pass on
/// "type.char" and "type.para": the value under "attrs" when the parameters have that key
/// (whatever its type), else the parameters themselves.
[[nodiscard]] base::json::Value attrs_arg(const base::json::Value& params);
/// "type.align": {"align": a copy of the parameter, or "left" without one}; nothing else.
[[nodiscard]] base::json::Value align_arg(const base::json::Value& params);
/// "text.selectAt": the "unit" text, unchecked, when it is a string; else "word".
[[nodiscard]] std::string select_unit(const base::json::Value& params);
/// "type.tateChuYoko": the parameter "on" when it is a boolean; else the toggle read from the first
/// target's first character (at a caret, the format typed text would take): on unless that is set
/// to true. A missing document, target or text turns it on.
[[nodiscard]] bool tate_chu_yoko_on(const Session& session, const base::json::Value& params);

// [SECTION] Unit selections at a point (move.cpp)
/// "text.selectWord" and "text.selectAt": the unit under the character at the point, remembered
/// for "text.extendTo".
CmdResult select_at(Session& session, const base::json::Value& params, std::string_view unit);
enum class Bounds { sentence, paragraph, story };
/// "text.selectSentence", "text.selectParagraph", "text.selectStory" at the caret position of the
/// point; refusals name `id`.
CmdResult select_around(Session& session, const base::json::Value& params, std::string_view id, Bounds bounds);

// [SECTION] Story commands (text.cpp)
/// The refusal for a story the document does not hold.
EngineError no_such_story(doc::StoryId id);

CmdResult story_set_direction(Session& session, const base::json::Value& params);
CmdResult story_set_text(Session& session, const base::json::Value& params);
CmdResult story_replace_range(Session& session, const base::json::Value& params);
CmdResult story_get(Session& session, const base::json::Value& params);

}  // namespace vt::engine::cmd::text
