#pragma once
// The part of the table reconciliation that deletion runs before it changes the text.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "doc/story.h"

namespace vt::doc::story_detail {

struct JoinKeys {
  /// The key the joined paragraph keeps.
  std::optional<std::uint64_t> key;
  /// Where the joined paragraphs' table marks will lie once the range is gone.
  std::vector<TableKeep> keep;
};

/// For a deletion of the snapped range [p, q) that starts in paragraph `u` and removes `j` > 0 line
/// feeds: the first paragraph's table mark before p, then the last paragraph's mark after q, each
/// with its paragraph's key.
[[nodiscard]] JoinKeys join_keys(const Story& story, std::size_t p, std::size_t q, std::size_t u, std::size_t j);

}  // namespace vt::doc::story_detail
