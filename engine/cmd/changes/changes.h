#pragma once
// Family "changes": tracked changes. Insertions and deletions made while "trackChanges" is on are
// marks in the character formats of the runs ("inserted", "deleted"); one change is one marked
// run. These commands switch tracking, list the changes, and accept or reject them one by one or
// all together, in the stories' own texts (texts inside tables and notes keep their marks).
// Recording a deletion is `doc::mark_deleted`, which the text commands call.

#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include "doc/attr_enums.h"
#include "doc/ids.h"
#include "doc/selection.h"
#include "engine/command.h"

namespace vt::doc {
class Story;
}

namespace vt::engine::cmd::changes {

using Range = std::pair<std::size_t, std::size_t>;

/// The byte ranges of the runs that carry exactly `mark`, one per run, the last in the text first.
[[nodiscard]] std::vector<Range> ranges(const doc::Story& story, doc::ChangeMark mark);

/// What resolving a story did: how many changes it held, and the ranges it deleted, highest first
/// (offsets before any deletion).
struct Resolved {
  std::size_t changes = 0;
  std::vector<Range> removed;
};
/// Accepts (deleted text goes, inserted text stays) or rejects (inserted text goes, deleted text
/// comes back) every change of the story, leaving no mark. A story without changes is left alone.
Resolved resolve(doc::Story& story, bool accept);

/// Moves the text selection of `story` through the ranges removed from it, highest first: an
/// offset after a range moves back by its length, one inside it to its start. A selection in
/// another story, or in a table cell or note of this one, is left alone; both offsets end at most
/// at `length`, the story's length after the removals.
void follow_removals(doc::Selection& selection, doc::StoryId story, std::span<const Range> removed,
                     std::size_t length);

/// The family's six declarations in registry order.
[[nodiscard]] std::vector<CommandSpec> specs();

}  // namespace vt::engine::cmd::changes
