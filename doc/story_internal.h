#pragma once
// The piece layer under Story: building pieces with their counts, cutting a run of whole
// paragraphs into pieces, and the runs' normal form.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "doc/ids.h"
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

/// Story-local ids new to a set in use, each the one `next_local_id` would give after the ones
/// taken before it: one above the largest first, then upwards, wrapping from 2^64 - 1 to 1 past
/// ids in use. Asking `next_local_id` afresh for each would copy the list each time.
class FreshIds {
 public:
  explicit FreshIds(std::vector<std::uint64_t> used) : listed_(std::move(used)), next_(next_local_id(listed_)) {
    above_ = std::all_of(listed_.begin(), listed_.end(), [&](std::uint64_t k) { return k < next_; });
    if (!above_) used_.insert(listed_.begin(), listed_.end());
  }
  std::uint64_t take() {
    const std::uint64_t id = next_;
    // Above every id in use each number up to the top is free, so the set of ids in use is built
    // only once the top is reached: building it for every insertion cost far more than the rest.
    if (above_ && id < std::numeric_limits<std::uint64_t>::max()) {
      listed_.push_back(id);
      next_ = id + 1;
      return id;
    }
    if (above_) {
      used_.insert(listed_.begin(), listed_.end());
      above_ = false;
    }
    used_.insert(id);
    do {
      next_ = next_ == std::numeric_limits<std::uint64_t>::max() ? 1 : next_ + 1;
    } while (used_.contains(next_));
    return id;
  }

 private:
  std::vector<std::uint64_t> listed_;
  std::uint64_t next_;
  bool above_ = false;
  std::unordered_set<std::uint64_t> used_;
};

/// Why the reader would refuse a story holding the table, or a story's slice pasted into one: too
/// many tables or notes on one path down, or too many JSON levels (story_nesting.cpp). Measured
/// from the receiving story as a document's story.
[[nodiscard]] std::optional<std::string> table_nesting_refusal(const Table& table);
[[nodiscard]] std::optional<std::string> fragment_nesting_refusal(const Story& fragment);

}  // namespace vt::doc::story_detail
