#pragma once
// The session's composition seams filled with the story composer: a composition cache per session,
// stories from it or composed afresh for the smart text reflow and document inspection, and the
// auto-size step. The engine core links no composer; the shell calls this once it makes the session.

#include "engine/seams.h"

#include "base/shared.h"
#include "compose/composed.h"
#include "doc/document.h"
#include "engine/flow_compose.h"

namespace vt::compose::cache {
class Cache;
}

namespace vt::engine {

/// The composer's cache behind a session's cache made by `fill_compose_seams`; null for any other.
[[nodiscard]] compose::cache::Cache* composer_cache(CompositionCache& cache);

/// The story's composition from the session's composer cache, as `Cache::get` shown nowhere gives
/// it; none for any other cache. The last answer is kept with the document value it was asked for:
/// a document value never changes, and the kept handle stops its address being reused, so while
/// the same value is asked about again (a pointer moving over text) the answer is the kept one and
/// the cache's signature checks, which read every frame of the story, are skipped. Interface
/// thread only.
[[nodiscard]] compose::SharedComposition story_composition(CompositionCache& cache,
                                                           const base::Shared<doc::Document>& doc,
                                                           doc::StoryId story);

/// The `story_fits` seam's function (see there) for the story, its first composition taken from the
/// session's composer cache; each composition's cost is added to `counts` when given.
[[nodiscard]] std::function<std::optional<StoryFit>(const doc::Document&)> story_fits(
    CompositionCache& cache, doc::StoryId story, std::shared_ptr<flow::Counts> counts = nullptr);

/// Sets `new_cache`, `cached_story`, `frame_fit`, `compose_story`, `story_fits`, `frame_glyphs` and
/// `autosize`.
void fill_compose_seams(Seams& seams);

}  // namespace vt::engine
