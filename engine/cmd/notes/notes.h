#pragma once
// Family "notes": footnote references in story text and the document's footnote options. The
// footnotes, their marks and their numbering belong to the document; these commands drive them.

#include <cstddef>
#include <vector>

#include "base/json_fwd.h"
#include "doc/ids.h"
#include "doc/selection.h"
#include "engine/command.h"

namespace vt::engine::cmd::notes {

/// "footnote.insert", "footnote.options", "footnote.list", "footnote.setText", "footnote.delete",
/// "footnote.goToReference", in that order.
[[nodiscard]] std::vector<CommandSpec> specs();

/// Keeps the selection valid across deleting `start`..`end` of `story`: a caret or range end of
/// that story's own text past `start` moves back by the deleted length, never before `start`.
void follow_delete(doc::Selection& selection, doc::StoryId story, std::size_t start, std::size_t end);

/// Merges `patch` into `target`: objects on both sides key by key, recursively; any other value
/// of the patch replaces the target's (null too).
void merge(base::json::Value& target, const base::json::Value& patch);

}  // namespace vt::engine::cmd::notes
