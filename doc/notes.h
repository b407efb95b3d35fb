#pragma once
// Footnote and endnote numbering across a document's stories, and the state of continued lists at
// a story's start, all ordered by one key: the page of a story's first text frame, then its id.
//
// Nothing here is cached: the numbering functions on `Document` (notes.cpp, endnotes.cpp) walk
// every story and find the page of each story's first frame anew on each call, so they always
// answer for the document as it stands.

#include <compare>
#include <cstdint>
#include <limits>

#include "doc/ids.h"

namespace vt::doc {

/// Where a story stands among the document's stories for note numbering and continued lists.
struct StoryOrderKey {
  /// The document-wide index of the page holding the story's first frame; the largest value when
  /// the story has no frame on a document spread, so such stories come last.
  std::uint64_t page = std::numeric_limits<std::uint64_t>::max();
  StoryId story;

  friend auto operator<=>(const StoryOrderKey& a, const StoryOrderKey& b) {
    if (auto c = a.page <=> b.page; c != 0) return c;
    return a.story.value <=> b.story.value;
  }
  friend bool operator==(const StoryOrderKey&, const StoryOrderKey&) = default;
};

}  // namespace vt::doc
