#pragma once
// What the family's two sources share.

#include <cstddef>
#include <string>
#include <vector>

#include "base/json_fwd.h"
#include "doc/story.h"
#include "engine/cmd/variables/variables.h"

namespace vt::engine::cmd::variables {

namespace detail {

/// The story's own instance marks of variable `from` and later, in text order.
[[nodiscard]] std::vector<Instance> own_marks(const doc::Story& story, std::size_t from);
/// Whether the story's own text holds a mark of variable `index` (`exact`) or of it or a later one.
[[nodiscard]] bool any_mark(const doc::Story& story, std::size_t index, bool exact);
/// The same through the texts nested in it, no deeper than `limit`.
[[nodiscard]] bool reaches(const doc::Story& story, std::size_t index, bool exact, std::size_t depth,
                           std::size_t limit);
/// The mark of variable `index` as UTF-8; empty without one.
[[nodiscard]] std::string mark_text(std::size_t index);

}  // namespace detail

CmdResult convert_to_text(Session& session, const base::json::Value& params);
CmdResult convert_all_to_text(Session& session, const base::json::Value& params);

}  // namespace vt::engine::cmd::variables
