#pragma once
// The session's composition seams filled with the story composer: a composition cache per session,
// stories from it or composed afresh for the smart text reflow and document inspection, and the
// auto-size step. The engine core links no composer; the shell calls this once it makes the session.

#include "engine/seams.h"

namespace vt::compose::cache {
class Cache;
}

namespace vt::engine {

/// The composer's cache behind a session's cache made by `fill_compose_seams`; null for any other.
[[nodiscard]] compose::cache::Cache* composer_cache(CompositionCache& cache);

/// Sets `new_cache`, `cached_story`, `frame_fit`, `compose_story`, `frame_glyphs` and `autosize`.
void fill_compose_seams(Seams& seams);

}  // namespace vt::engine
