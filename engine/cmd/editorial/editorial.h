#pragma once
// Family "editorial": editorial notes, comments tied to a mark in a story's main text, each with an
// author and a plain text of its own that is not part of the story's text.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "base/json_fwd.h"
#include "doc/ids.h"
#include "doc/selection.h"
#include "engine/command.h"
#include "engine/engine_error.h"

namespace vt::doc {
class Story;
}

namespace vt::engine::cmd::editorial {

/// "note.new", "note.convertFromText", "note.edit", "note.delete", "note.convertToText",
/// "note.split", "note.list", "note.previous", "note.next", in that order.
[[nodiscard]] std::vector<CommandSpec> specs();

/// A text selection in a story's main text (not a cell's or a note's) with some text selected.
[[nodiscard]] std::optional<std::string> has_text_range(const Session& session);
[[nodiscard]] std::optional<std::string> has_previous(const Session& session);
[[nodiscard]] std::optional<std::string> has_next(const Session& session);

struct NoteRef {
  doc::StoryId story;
  std::uint64_t id = 0;
};
/// "story" and "id", refused under the id "note".
[[nodiscard]] std::expected<NoteRef, EngineError> target(const base::json::Value& params);

/// The offset of the mark of the first note with the id; none without one.
[[nodiscard]] std::optional<std::size_t> anchor(const doc::Story& story, std::uint64_t id);

struct Neighbor {
  std::size_t at = 0;
  std::uint64_t id = 0;
};
/// The note whose mark starts at or after the end of `start`..`end` (forwards), or the last whose
/// mark ends before `start` (backwards); never past the story's ends.
[[nodiscard]] std::optional<Neighbor> neighbor(const doc::Story& story, std::size_t start, std::size_t end,
                                               bool forwards);

/// Keeps a selection in the story's main text in step with `start`..`end` replaced by
/// `new_length` bytes.
void follow_replace(doc::Selection& selection, doc::StoryId story, std::size_t start, std::size_t end,
                    std::size_t new_length);

/// Note text from outside the story: line ends normalised, and the story's private-use characters
/// (U+E000 to U+E1FF) left out, since converted to text they would become marks.
[[nodiscard]] std::string note_text(std::string_view text);

}  // namespace vt::engine::cmd::editorial
