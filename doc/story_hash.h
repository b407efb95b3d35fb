#pragma once
// A fingerprint of a story's content, stored in its file link so that an update can tell whether
// the placed text was edited since.

#include <string>

#include "doc/story.h"

namespace vt::doc {

/// 16 lower-case hexadecimal digits: the 64-bit FNV-1a hash of the text, then of each paragraph
/// format and each character run in their compact stored forms, with a separator byte between the
/// parts so that moving a boundary changes the hash. Frames, links and revision do not count.
[[nodiscard]] std::string story_hash(const Story& story);

}  // namespace vt::doc
