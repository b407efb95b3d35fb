/*
 * Checks how deeply a document's text is nested and tells whether a command on text or items is
 * available. The check starts a walk at level 0 for each story and fails at the first one too
 * deep.
 */
#include "engine/cmd/style/color.h"

#include <utility>
#include <vector>

#include <fmt/format.h>

#include "doc/document.h"
#include "doc/mark_records.h"
#include "doc/table_grid.h"
#include "engine/cmd/readers.h"
#include "engine/session.h"

namespace vt::engine::cmd::style {

bool check_text_nesting::within(const doc::Story& text, std::size_t depth) {
  std::vector<std::pair<const doc::Story*, std::size_t>> pending{{&text, depth}};
  while (!pending.empty()) {
    // Copied out before the pop, which destroys the entry. The order of the walk does not matter,
    // as one text too deep decides the result.
    const auto [at, level] = pending.back();
    pending.pop_back();
    // Level 32 still passes and level 33 fails.
    if (level > k_max_text_nesting) return false;
    for (const auto& [key, table] : at->tables)
      for (const doc::Cell& cell : table->cells) pending.emplace_back(&cell.text, level + 1);
    for (const auto* notes : {&at->notes, &at->endnotes})
      for (const auto& note : *notes) pending.emplace_back(&note->text, level + 1);
  }
  return true;
}

std::expected<void, EngineError> check_text_nesting(const doc::Document& document, std::string_view id) {
  for (const auto& [sid, story] : *document.stories)
    if (!check_text_nesting::within(*story, 0))
      return std::unexpected(bad(id, fmt::format("story nesting exceeds {} levels", k_max_text_nesting)));
  return {};
}

std::optional<std::string> has_text_or_selection(const Session& session) {
  const DocState* state = session.active();
  if (!state) return "no document open";
  // A text or cell selection is enough by itself; otherwise `has_selection` decides and words the
  // refusal.
  if (state->selection.text || state->selection.cells) return std::nullopt;
  return has_selection(session);
}

}  // namespace vt::engine::cmd::style
