#pragma once
// Placeholders: a field of the data source bound to a run of story text (its token "<<field>>"),
// to a frame that receives an image or a QR code, or to text or a frame that becomes a hyperlink.
//
// `sync_placeholders` runs on every committed edit, keystrokes included. It looks at what the
// placeholders name and nothing else: items by the document's id index, a text token by the few
// bytes of its stored range, and only when a token left its range one pass over that story finds
// every moved token of it at once. A token is followed only when it occurs exactly once.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/json_fwd.h"
#include "doc/document.h"
#include "doc/selection.h"
#include "engine/command.h"

namespace vt::engine::cmd::datamerge {

/// "<<field>>".
[[nodiscard]] std::string token(std::string_view field);

/// A range of a story's text to bind.
struct TextTarget {
  doc::StoryId story;
  std::size_t start = 0;
  std::size_t end = 0;
};
/// "story" with "at" and "end", else the selection's text; none without either.
[[nodiscard]] std::optional<TextTarget> text_target(const base::json::Value& params, const doc::Selection& selection);

/// Moves by `delta` the text anchors of placeholders and hyperlinks in `story` that start at or
/// after `position`, clamped to the offsets' range.
void shift_after(doc::Document& document, doc::StoryId story, std::size_t position, std::int64_t delta);

/// The body of "data.placeholder.add" on the edited copy: {"id"}, or the refusal's text.
[[nodiscard]] std::expected<base::json::Value, std::string> add_placeholder(doc::Document& document,
                                                                            doc::Selection& selection,
                                                                            const base::json::Value& params,
                                                                            const std::string& field);

[[nodiscard]] CmdResult placeholder_add(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult placeholder_remove(Session& session, const base::json::Value& params);

/// Keeps, moves or drops each placeholder so that item anchors name an item, text tokens sit in
/// their range and other text anchors lie inside their story.
void sync_placeholders(doc::Document& document);

namespace for_tests {
/// A moved token is followed even when it occurs more than once (the first occurrence): shows
/// that the duplicate case of the sync's tests can fail.
void follow_duplicates(bool on);
}  // namespace for_tests

}  // namespace vt::engine::cmd::datamerge
