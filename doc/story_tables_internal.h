#pragma once
// The table reconciliation as the text edits run it, the part of it deletion runs before it
// changes the text, and the table mark lookup both share with the story insertion.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "doc/story.h"

namespace vt::doc::story_detail {

struct JoinKeys {
  /// The key the joined paragraph keeps.
  std::optional<std::uint64_t> key;
  /// Where the joined paragraphs' table marks will lie once the range is gone.
  std::vector<TableKeep> keep;
};

/// The edits' reconciliation. A story without tables holds no keys (the check refuses one that
/// does, and no edit makes a key up), so typing into the common story costs nothing here.
inline void reconcile_tables(Story& story, std::span<const TableKeep> keep = {}) {
  if (!story.tables.empty()) story.fix_tables_with(keep);
}

/// The first table mark in [from, to) of the story, if any.
[[nodiscard]] std::optional<std::size_t> first_table_mark(const Story& story, std::size_t from, std::size_t to);

/// For a deletion of the snapped range [p, q) that starts in paragraph `u` and removes `j` > 0 line
/// feeds: the first paragraph's table mark before p, then the last paragraph's mark after q, each
/// with its paragraph's key.
[[nodiscard]] JoinKeys join_keys(const Story& story, std::size_t p, std::size_t q, std::size_t u, std::size_t j);

}  // namespace vt::doc::story_detail
