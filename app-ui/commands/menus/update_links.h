#pragma once
// Updating links: reloading modified graphics and linked text files with "links.update", asking
// first in "updateLink" when a text file would replace edits made to its story in the layout. The
// menu's Update Link, the Links panel's Update button and the question's OK all come here.

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"

namespace vt::app_ui {
class AppCore;
}

namespace vt::app_ui::panels::properties::links {

using Outcome = std::expected<base::json::Value, std::string>;

/// The rows of "links.list", run directly on the session; an empty array when it fails or does not
/// answer an array.
[[nodiscard]] base::json::Value listed_links(AppCore& app);

/// The names of the rows that `target` would update and that lose layout edits: edited and exactly
/// "modified", every such row for a target naming neither a story nor an asset, the rows of its
/// story for a story, none for an asset. In list order.
[[nodiscard]] std::vector<std::string> replaced_edits(const base::json::Value& rows, const base::json::Value& target);

/// Opens "updateLink" (fields "target" and "files") when `replaced_edits` names any file, else
/// updates at once.
void update_links(AppCore& app, const base::json::Value& target);
/// "links.update" through the runner; on success the first warning, when there is one, becomes the
/// status line. The command's result or error.
Outcome run_update_links(AppCore& app, base::json::Value params);

/// A link command through the runner, or "`{id}` is not built yet" in the status line (and as the
/// error) while the engine has no such command.
Outcome run_link_command(AppCore& app, std::string_view id, base::json::Value params);

}  // namespace vt::app_ui::panels::properties::links
