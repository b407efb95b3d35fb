/*
 * Runs another editing command provisionally inside a session interaction, so that a change can be
 * tried again and again and then kept or dropped. The first call opens the interaction under a
 * label, later calls with that label reuse it, and committing or cancelling ends it. Nothing is
 * stored here between calls: the open interaction belongs to the document's state.
 */
#include "base/json.h"

#include <fmt/format.h>

#include "engine/cmd/edit/edit.h"
#include "engine/cmd/readers.h"
#include "engine/session.h"

namespace vt::engine::cmd::edit {
namespace json = base::json;

CmdResult preview(Session& session, const json::Value& params) {
  constexpr std::string_view k_id = "edit.preview";
  // 1. to 4.
  const std::optional<std::string> label = str_param(params, "label");
  if (!label || label->empty()) return std::unexpected(bad(k_id, "missing label"));
  const std::optional<std::string> command = str_param(params, "command");
  if (!command) return std::unexpected(bad(k_id, "missing command"));
  // Looked up before an interaction is opened, so a refused request leaves none behind.
  const CommandSpec* spec = session.registry().find(*command);
  if (!spec || !spec->edits)
    return std::unexpected(bad(k_id, fmt::format("{} is not an edit that can be previewed", *command)));
  const json::Value run_params =
      params.contains("params") && !params["params"].is_null() ? params["params"] : json::Value::object();
  // 5.
  auto found = session.doc();
  if (!found) return std::unexpected(std::move(found.error()));
  const DocState& state = **found;
  const std::uint64_t uid = state.uid;
  // 6. Previews do not nest, whoever opened the one in progress.
  const bool opened = !state.interaction;
  if (opened) {
    if (Outcome begun = session.begin_interaction(*label); !begun) return std::unexpected(std::move(begun.error()));
  } else if (state.interaction->label != *label) {
    // With "Move" open, a call labelled "Scale" ends here, while another "Move" goes on to run its
    // command.
    return std::unexpected(bad(k_id, fmt::format("{} is in progress", state.interaction->label)));
  }
  // 7., 8. The command may have switched documents: the one the preview opened on is cancelled.
  if (Outcome shown = session.preview(*command, run_params); !shown) {
    // If an earlier call opened the interaction, it stays open when this run fails.
    if (opened) session.cancel_interaction_of(uid);
    return std::unexpected(std::move(shown.error()));
  }
  return ok();
}

CmdResult commit_preview(Session& session, const json::Value&) {
  if (Outcome committed = session.commit_interaction(); !committed)
    return std::unexpected(std::move(committed.error()));
  return ok();
}

CmdResult cancel_preview(Session& session, const json::Value&) {
  session.cancel_interaction();
  return ok();
}

}  // namespace vt::engine::cmd::edit
