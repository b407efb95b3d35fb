#pragma once
// Stories of an IDML package: the walk of a story's ranges, content, breaks, notes, anchors,
// references, variables, tracked changes and anchored objects into a `StoryBuilder`, and the
// story assembled from it (`Importer::story_with_para`, importer.h).

#include <cstdint>
#include <optional>
#include <string_view>

#include "doc/story.h"
#include "idml/import/report.h"

namespace vt::idml::import {

/// Text anchor ids are drawn from 1 up to this: the ids below story 1's first own id.
inline constexpr std::uint64_t k_anchor_ids = (std::uint64_t{1} << 24) - 1;

/// The character of an "ACE" processing instruction's data, none for data that names none.
[[nodiscard]] std::optional<char32_t> ace_char(std::string_view data);

/// The story once it passes its check: as it is; else without its tables, with a report entry;
/// else as its plain text (one run, the default format in every paragraph), with a second entry.
/// `label` names the story in the entries.
[[nodiscard]] doc::Story checked_story(doc::Story story, std::string_view label, Report& report);

}  // namespace vt::idml::import
