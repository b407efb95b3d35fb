#pragma once
// Story direction shared by the commands that make or change text frames.

#include <span>

#include "doc/document.h"

namespace vt::engine::cmd::text {

/// Sets each listed story's vertical flag, raising the revision of each story it changes; ids
/// naming no story are skipped.
void set_story_direction(doc::Document& document, std::span<const doc::StoryId> stories, bool vertical);

}  // namespace vt::engine::cmd::text
