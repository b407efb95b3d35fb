#pragma once
// Settings of whole stories ("story.options", "type.storyDirection"), which stories a command
// means, and the query of the formatting at the text selection ("type.selectionAttrs").

#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_fwd.h"
#include "doc/ids.h"
#include "engine/engine_error.h"

namespace vt::doc {
struct Document;
}

namespace vt::engine {
class Session;
}

namespace vt::engine::cmd::text {

struct Target;

// [SECTION] Story options and direction (story.cpp)

/// The stories of the active document's selection, each once: the text selection's, the cell
/// selection's, then those of the selected text frames in selection order. "no active document"
/// without one.
[[nodiscard]] std::expected<std::vector<doc::StoryId>, EngineError> selected_stories(const Session& session);
/// {"opticalMargin", "opticalMarginSize"} common to the stories that exist among `stories`, each
/// null where they differ or when none exists.
[[nodiscard]] base::json::Value story_options_of(const doc::Document& document, std::span<const doc::StoryId> stories);
/// "story.options".
CmdResult story_options(Session& session, const base::json::Value& params);
/// "type.storyDirection".
CmdResult story_direction(Session& session, const base::json::Value& params);

// [SECTION] Selection attributes (attrs.cpp)

/// The characters a one-line excerpt keeps.
inline constexpr std::size_t k_preview_chars = 60;

/// "type.selectionAttrs": what the first target's start resolves to, with its own attributes and
/// override counts; null without a target. Changes nothing.
CmdResult selection_attrs(Session& session, const base::json::Value& params);
/// The stored keys of the paragraph attributes whose resolved values differ across the paragraphs
/// the targets touch, sorted; targets whose text is missing are skipped.
[[nodiscard]] std::vector<std::string> mixed_para_attrs(const doc::Document& document, std::span<const Target> targets);
/// The stored keys of the character attributes whose resolved values differ across the characters
/// of the targets' ranges, sorted; carets and targets whose text is missing add nothing.
[[nodiscard]] std::vector<std::string> mixed_char_attrs(const doc::Document& document, std::span<const Target> targets);
/// `text` on one line: control characters and the anchored-object mark as spaces, leading white
/// space skipped, at most k_preview_chars characters. `text` is UTF-8.
[[nodiscard]] std::string selected_text_preview(std::string_view text);

}  // namespace vt::engine::cmd::text
