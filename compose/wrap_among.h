#pragma once
// Text wrap among stories: anchored objects placed in composed frames become exclusions for the
// frames of other stories on their spreads and for the later lines of their own story. A story is
// composed among its neighbours' compositions, then again until its own objects' exclusions settle.
// Neighbours are composed alone, so nothing recurses.

#include <functional>
#include <span>
#include <vector>

#include "base/shared.h"
#include "compose/cache.h"
#include "compose/composed.h"
#include "compose/frame_record.h"
#include "compose/frame_thread.h"
#include "compose/wrap.h"
#include "doc/document.h"
#include "doc/item.h"

namespace vt::compose::wrap {

/// An anchored object placed in a composed frame.
struct Obstacle {
  /// The spread of the frame holding the object.
  doc::SpreadRef spread;
  /// Gathered for the object's own story: it pushes only lines after its mark.
  bool only_after = false;
  /// Text position of the object's mark in its story.
  std::uint64_t anchor = 0;
  base::Shared<doc::Item> item;
  /// The object's parent coordinates to the spread: the frame's transform, then the translation
  /// to the object's place in the frame.
  geom::Affine xf;
};

/// Some anchored object of the story has a wrap and is not hidden.
[[nodiscard]] bool has_wrapping_objects(const doc::Story& story);
/// The obstacles of the story's wrapping objects in its composed frames; `own` marks them for the
/// story itself (only after their marks, inline objects left out).
[[nodiscard]] std::vector<Obstacle> obstacles(const doc::Document& doc, const doc::Story& story,
                                              const FrameList& frames, bool own);
/// One list per frame record, in order: the exclusions of the obstacles on its spread that
/// overlap its text area. None for a frame ignoring wrap, on a path, missing, or scaled to nothing.
[[nodiscard]] std::vector<std::vector<Exclusion>> exclusions(const doc::Document& doc, std::span<const FrameSpec> frames,
                                                             std::span<const Obstacle> obstacles);
/// The frame records with each list appended to its record's exclusions.
[[nodiscard]] std::vector<FrameSpec> with_exclusions(std::span<const FrameSpec> frames,
                                                     std::span<const std::vector<Exclusion>> lists);
/// Two lists agree when they match pairwise in mode, only-after, anchor (where it counts) and
/// bounds within `k_settle`.
inline constexpr double k_settle = 0.01;
[[nodiscard]] bool same_exclusions(std::span<const std::vector<Exclusion>> a, std::span<const std::vector<Exclusion>> b);

/// The spreads of the story's frames in thread order, each once.
[[nodiscard]] std::vector<doc::SpreadRef> story_spreads(const doc::Document& doc, doc::StoryId story);
/// The other stories with wrapping objects that share a spread with the story, by id.
[[nodiscard]] std::vector<doc::StoryId> neighbours(const doc::Document& doc, doc::StoryId story);
/// The other stories on the story's spreads, by id, when the story has wrapping objects; else none.
[[nodiscard]] std::vector<doc::StoryId> wrapped_by(const doc::Document& doc, doc::StoryId story);

/// What `compose_among` calls out to: the frame records (their memo, lent the one of the
/// composition started inside), and the composer, which tests fake until it exists.
struct AmongSeams {
  std::function<std::shared_ptr<const FrameMemo>(const doc::Document&, doc::StoryId, std::span<const cache::Placement>,
                                                 const std::shared_ptr<const FrameMemo>&, WrappingItems*)>
      frame_memo = compose::frame_memo;
  std::function<ComposedStory(const doc::Document&, const doc::Story&, std::span<const FrameSpec>,
                              const cache::ComposeOptions&)>
      compose;
};
/// The passes for the story's own objects: min(max(k + 1, 4), 64) for k wrapping objects that are
/// neither hidden nor inline.
[[nodiscard]] std::size_t own_passes(const doc::Story& story);
/// The story composed among its neighbours' compositions, then recomposed until its own objects'
/// exclusions settle or the passes run out. A missing story gives the empty composition.
[[nodiscard]] ComposedStory compose_among(const AmongSeams& seams, const doc::Document& doc, doc::StoryId story,
                                          const cache::ComposeOptions& options,
                                          std::span<const SharedComposition> neighbours);
/// The cache's seams for composing among neighbours and finding them.
void fill_seams(cache::Seams& seams, AmongSeams among);

}  // namespace vt::compose::wrap
