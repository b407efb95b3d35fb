#pragma once
// The file family: documents made, opened, saved, reverted, recovered, serialised, closed and
// activated, the recent files, snippets and placing.

#include <optional>
#include <string>
#include <vector>

#include "engine/command.h"

namespace vt::engine::cmd::file::registry {

/// The family's 26 declarations in registry order, a new list on every call.
[[nodiscard]] std::vector<CommandSpec> specs();

/// Available while the recent files list holds an entry, else "no recent files".
[[nodiscard]] std::optional<std::string> has_recent(const Session& session);
/// First match: "no document open", "the document has never been saved", "no changes since the
/// last save"; else available.
[[nodiscard]] std::optional<std::string> can_revert(const Session& session);

/// "file.recentFiles" → [{path, name, exists}], most recent first.
[[nodiscard]] CmdResult recent_files(Session& session, const base::json::Value& params);
/// "file.clearRecent".
[[nodiscard]] CmdResult clear_recent(Session& session, const base::json::Value& params);
/// "file.activate" {index}: an index that is not a non-negative integer counts as 0; out of range
/// changes nothing. Always null.
[[nodiscard]] CmdResult activate(Session& session, const base::json::Value& params);

}  // namespace vt::engine::cmd::file::registry
