/*
 * Looks each story up read-only first and takes the mutable one only when the flag differs, so an
 * unchanged story keeps its revision.
 */
#include "engine/cmd/text/direction.h"

namespace vt::engine::cmd::text {

void set_story_direction(doc::Document& document, std::span<const doc::StoryId> stories, bool vertical) {
  for (const doc::StoryId id : stories) {
    const doc::Story* story = document.story(id);
    if (!story || story->vertical == vertical) continue;
    doc::Story* changed = document.story_mut(id);
    changed->vertical = vertical;
    ++changed->rev;
  }
}

}  // namespace vt::engine::cmd::text
