#pragma once
// Family "linked": stories placed as linked copies of another story of the same document. The
// child remembers its parent and the parent's revision when it last took the parent's content;
// updating copies that content again over the child's own edits.

#include <expected>
#include <vector>

#include "doc/ids.h"
#include "engine/command.h"
#include "engine/engine_error.h"

namespace vt::doc {
struct Document;
}

namespace vt::engine::cmd::linked {

/// The parent's content taken over by the child, which keeps its id, frames and text file link and
/// links to the parent at its current revision. The copied anchored items get fresh ids (a text
/// frame among them a story of its own), so no id repeats in the document. "no story {}" of
/// "story.link" for a missing parent or child.
[[nodiscard]] std::expected<void, EngineError> copy_into(doc::Document& document, doc::StoryId parent,
                                                         doc::StoryId child);

[[nodiscard]] std::vector<CommandSpec> specs();

}  // namespace vt::engine::cmd::linked
