#pragma once
// Tracked deletion: what typing and deleting do to a story while changes are tracked. Text that
// is itself a tracked insertion goes outright; the rest stays, marked deleted.

#include <cstddef>

#include "doc/story.h"

namespace vt::doc {

/// Over [start, end) (snapped to character boundaries): removes the parts whose "change" is
/// "inserted", last first, then marks what is left "deleted". Answers the range's end after the
/// removals; `start` for an empty range, which changes nothing. Reads only the pieces the range
/// touches.
std::size_t mark_deleted(Story& story, std::size_t start, std::size_t end);

}  // namespace vt::doc
