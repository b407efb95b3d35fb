#pragma once
// The doors into the story composer. `compose` uses the process-wide font database;
// `compose_story_at` first composes the stories whose frames share the story's spreads (for text
// wrap) and the host stories of its frames anchored in text, then the story among them.
// `compose_contained` is for threads without command rollback (rendering, export): a fault there
// becomes a log record and the empty composition instead of ending the program.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "compose/cache.h"
#include "compose/composed.h"
#include "compose/frame_record.h"
#include "compose/notes.h"
#include "compose/table.h"
#include "compose/wrap_among.h"
#include "doc/ids.h"
#include "doc/story.h"

namespace vt::doc {
struct Document;
}

namespace vt::compose {

[[nodiscard]] ComposedStory compose(const doc::Document& document, const doc::Story& story,
                                    std::span<const FrameSpec> frames, const cache::ComposeOptions& options);

/// `compose_story_at` at depth 0.
[[nodiscard]] ComposedStory compose_story(const doc::Document& document, doc::StoryId id,
                                          const cache::ComposeOptions& options);

/// The story among its neighbours' compositions, its anchored frames placed by their hosts (composed
/// one level deeper) while `depth` is below `cache::k_max_placement_depth` and the options carry no
/// placements. A story the document does not hold gives the empty composition.
[[nodiscard]] ComposedStory compose_story_at(const doc::Document& document, doc::StoryId id,
                                             const cache::ComposeOptions& options, std::uint32_t depth);

/// The marker of the section the page lies in; empty without one.
[[nodiscard]] std::string section_marker(const doc::Document& document, std::uint64_t page);

/// Runs `work`; anything it throws is logged as "panic: <what>" and gives the empty composition of
/// `id`. Only for threads that have no rollback to contain a fault.
[[nodiscard]] ComposedStory compose_contained(doc::StoryId id, const std::function<ComposedStory()>& work);

/// The composer as `compose_among` calls it.
[[nodiscard]] wrap::AmongSeams among_seams();

/// The composition cache's seams filled with the composer, the neighbour search, placements and the
/// running-header and cross-reference indexes (carets from the compositions).
[[nodiscard]] cache::Seams cache_seams();

/// What placing `table` needs of composition: cells composed with the story's options (no lead
/// label, no placements), the footnote room of the story's notes, and which cell objects stand at
/// a custom position.
[[nodiscard]] table::TableServices table_services(const doc::Document& document, const cache::ComposeOptions& options,
                                                  notes::Notes& notes, std::span<const FrameSpec> frames,
                                                  std::span<const std::vector<geom::Rect>> columns,
                                                  const doc::Table& table);

}  // namespace vt::compose
