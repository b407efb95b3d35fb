/*
 * Finds documents by view id, and matches the story editor's target against the session's active
 * document.
 */
#include "app-ui/kit/app_core.h"

#include <algorithm>

namespace vt::app_ui {

std::optional<std::size_t> document_index(const engine::Session& session, std::uint64_t document) {
  // Kept in one local so that `it`, `begin` and `end` belong to the same range.
  const auto docs = session.documents();
  const auto it = std::ranges::find_if(docs, [&](const auto& d) { return d->view_id == document; });
  if (it == docs.end()) return std::nullopt;
  return static_cast<std::size_t>(it - docs.begin());
}

}  // namespace vt::app_ui

namespace vt::app_ui::story_editor {

bool visible(const AppCore& app) {
  const engine::DocState* active = app.session.active();
  // The null check must precede `view_id`; an editor set on an inactive document counts as not
  // visible.
  return app.story_editor.shown && active && active->view_id == app.story_editor.document;
}

}  // namespace vt::app_ui::story_editor
