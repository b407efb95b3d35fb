#pragma once
// A point on the canvas as a position in a story's text, and the two commands a text tool sends
// for a press and its release: "text.placeCaret" (an empty frame becomes a text frame first) and
// "text.release" (a click leaves the caret at the point; a drag that began in the selected text
// moves or copies that text there). Points are in spread coordinates; offsets are UTF-8 bytes into
// the story, cell or footnote text the hit names.

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <utility>

#include "base/json_fwd.h"
#include "compose/composed.h"
#include "doc/ids.h"
#include "doc/selection.h"
#include "engine/engine_error.h"
#include "geom/point.h"

namespace vt::compose::cache {
class Cache;
}

namespace vt::engine {
class Session;
class CompositionCache;
}  // namespace vt::engine

namespace vt::engine::cmd::text {

/// A point that lies in a composed text frame: the frame's story, the offset, and the table cell
/// or footnote hit (then the offset is into its text).
struct TextHit {
  doc::StoryId story;
  std::size_t offset = 0;
  std::optional<doc::CellAddr> cell;
  friend bool operator==(const TextHit&, const TextHit&) = default;
};

/// One of the composer's hit tests of a frame: `compose::hit` (a caret position) or
/// `compose::hit_char` (the character under the point).
using HitFn = std::optional<std::uint64_t> (*)(const compose::ComposedStory&, std::size_t frame, double x, double y);

/// The composer's cache behind the session's, or null when the session was made without the
/// composer's seams.
[[nodiscard]] compose::cache::Cache* composer_cache(Session& session);

/// The point (spread coordinates) in the text frame `frame` of the active document: mapped through
/// the inverse of the frame's placement (none when that has |det| < 1e-12 or the point is not
/// finite), along the path for type on a path, then into a table cell, a footnote, or the frame's
/// own lines. None when there is no document, the item is no composed text frame, or nothing
/// composes.
[[nodiscard]] std::optional<TextHit> hit_byte_with(Session& session, doc::ItemId frame, HitFn hit, geom::Point p);

/// The story a command means: "story" when it is a non-negative integer, else the text frame
/// "frame" names or, without "frame", the first selected item (none when that is no text frame),
/// else with no selected item the text selection's story. Whether the story exists is not checked.
[[nodiscard]] std::optional<doc::StoryId> story_of(const Session& session, const base::json::Value& params);

/// The [start, end] of the first composed line, frames in order, with start <= offset <= end.
[[nodiscard]] std::optional<std::pair<std::size_t, std::size_t>> line_of(const compose::FrameList& frames,
                                                                        std::size_t offset);

/// The composition of the nested text `cell` names: a placed footnote's or table cell's, else
/// (none, or not placed) the story's own.
[[nodiscard]] std::shared_ptr<const compose::ComposedStory> text_composition(
    const std::shared_ptr<const compose::ComposedStory>& story, const std::optional<doc::CellAddr>& cell);

/// A cell address as the commands report it, {"table", "row", "col"}, or null.
[[nodiscard]] base::json::Value cell_json(const std::optional<doc::CellAddr>& cell);

/// "text.placeCaret" (`extend` false) and "text.extendTo" (true): the shared steps, then the caret
/// placed or, while extending, the focus moved.
CmdResult place(Session& session, const base::json::Value& params, bool extend);
/// "text.release".
CmdResult release(Session& session, const base::json::Value& params);

}  // namespace vt::engine::cmd::text
