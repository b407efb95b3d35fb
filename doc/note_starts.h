#pragma once
// The number of the first note of every story at once, from one ordered walk over the stories:
// `Document::footnote_start` and `endnote_start` each walk every story, so asking them story by
// story costs the square of the stories.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "doc/ids.h"

namespace vt::doc {

struct Document;

/// Story ids with the number of each one's first note, ascending by story id.
struct NoteStarts {
  std::vector<std::pair<StoryId, std::uint32_t>> starts;

  /// The number of the story's first note; none for a story without notes of this kind.
  [[nodiscard]] std::optional<std::uint32_t> of(StoryId story) const;
};

/// `Document::footnote_start` of every story holding footnotes.
[[nodiscard]] NoteStarts footnote_starts(const Document& d);
/// `Document::endnote_start` of every story holding endnotes.
[[nodiscard]] NoteStarts endnote_starts(const Document& d);

}  // namespace vt::doc
