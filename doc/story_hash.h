#pragma once
// A fingerprint of a story's content, stored in its file link so that an update can tell whether
// the placed text was edited since.

#include <string>

#include "doc/story.h"

namespace vt::doc {

/// The compact JSON array [text, paragraph formats, character runs], each record in its stored
/// form; strings escape only quotes, backslashes and control characters, lower-case hexadecimal.
[[nodiscard]] std::string story_json(const Story& story);
/// 16 lower-case hexadecimal digits: the 64-bit FNV-1a hash of `story_json`. Frames, tables'
/// contents, notes, links and revision do not count.
[[nodiscard]] std::string story_hash(const Story& story);

}  // namespace vt::doc
