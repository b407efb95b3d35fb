/*
 * Finds the story that a story id and a path of table cells lead to, stepping from each story into
 * the nested text of the next cell, with null for a path that leads nowhere.
 */
#include "doc/document.h"
#include "doc/limits.h"
#include "doc/selection.h"

namespace vt::doc {

const Story* Document::text_story(StoryId id, const std::optional<CellAddr>& cell) const {
  // Lends the optional's own value as a one-step path; nothing is copied.
  return cell ? text_story_path(id, std::span(&*cell, 1)) : story(id);
}

Story* Document::text_story_mut(StoryId id, const std::optional<CellAddr>& cell) {
  return cell ? text_story_path_mut(id, std::span(&*cell, 1)) : story_mut(id);
}

const Story* Document::text_story_path(StoryId id, std::span<const CellAddr> path) const {
  // A path exactly at the limit is still followed, and an empty one gives the story itself.
  if (path.size() > limits::k_max_table_depth) return nullptr;
  const Story* s = story(id);
  for (const CellAddr& a : path) {
    if (!s) break;
    s = s->nested_text(a);
  }
  return s;
}

Story* Document::text_story_path_mut(StoryId id, std::span<const CellAddr> path) {
  if (path.size() > limits::k_max_table_depth) return nullptr;
  Story* s = story_mut(id);
  for (const CellAddr& a : path) {
    if (!s) break;
    s = s->nested_text_mut(a);
  }
  return s;
}

}  // namespace vt::doc
