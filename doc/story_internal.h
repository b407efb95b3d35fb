#pragma once
// The piece layer under Story: building pieces with their counts, cutting a run of whole
// paragraphs into pieces, and the runs' normal form.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "doc/story.h"

namespace vt::doc {

struct Story::Loc {
  std::size_t piece = 0;
  std::size_t start = 0;       // the piece's first byte in the story
  std::size_t para_first = 0;  // the index of the piece's first paragraph
};

}  // namespace vt::doc

namespace vt::doc::story_detail {

// A piece grows by edits to `k_piece_max` bytes and is then cut near `k_piece_target`; one that
// shrinks below `k_piece_min` joins a neighbour. A few kilobytes keeps the copy an edit makes small
// while the pointer list a snapshot copies stays short (about 1,300 for 5 MB of text).
inline constexpr std::size_t k_piece_target = 4096;
inline constexpr std::size_t k_piece_max = 8192;
inline constexpr std::size_t k_piece_min = 1024;

/// Fills in the piece's line-feed and mark counts from its text.
void recount_piece(StoryPiece& piece);

/// Cuts whole paragraphs into pieces after line feeds near the target size. `paras` holds one
/// format per paragraph starting in the window; runs cover its text.
[[nodiscard]] std::vector<StoryPiece> cut_pieces(StoryPiece window);

}  // namespace vt::doc::story_detail
