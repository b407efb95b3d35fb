#include "base/json.h"

#include "engine/cmd/edit/edit.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/rulers.h"
#include "engine/session.h"

namespace vt::engine::cmd::edit {
namespace json = base::json;
namespace {

/// Moves the newest step of `from` onto `to` (a plain append: `to` is neither trimmed nor
/// emptied) and installs its document, keeping the current zero point, and its selection.
CmdResult step(Session& session, std::string_view id, std::string_view key, std::string_view empty, bool undoing) {
  // A preview left open would overwrite what this installs on its next run: it becomes its own step.
  session.commit_for_outside_edit();
  auto found = session.doc();
  if (!found) return std::unexpected(std::move(found.error()));
  DocState& state = **found;
  StepList& from = undoing ? state.history.undo : state.history.redo;
  StepList& to = undoing ? state.history.redo : state.history.undo;
  if (from.empty()) return std::unexpected(bad(id, empty));
  HistoryEntry taken = from.back();
  from.pop_back();
  to.push_back(HistoryEntry{state.selection, taken.label, state.doc});
  rulers::keep_zero_point(*state.doc, taken.doc);
  state.doc = std::move(taken.doc);
  state.selection = std::move(taken.selection);
  state.bump_revision();
  session.typing_format.reset();
  return json::Value{{key, std::move(taken.label)}};
}

}  // namespace

CmdResult undo(Session& session, const json::Value&) {
  return step(session, "edit.undo", "undo", "nothing to undo", true);
}

CmdResult redo(Session& session, const json::Value&) {
  return step(session, "edit.redo", "redo", "nothing to redo", false);
}

}  // namespace vt::engine::cmd::edit
