#pragma once
// Family "interactive": the document's hyperlinks (made from the selected text or items, or from
// named ids, which are not checked: the export leaves out a link whose source is gone) and its
// top-level PDF bookmarks, addressed by position. Addresses are kept exactly as typed; the export
// refuses script schemes.

#include <optional>
#include <vector>

#include "base/json_fwd.h"
#include "doc/hyperlink.h"
#include "engine/command.h"
#include "engine/engine_error.h"

namespace vt::engine {
class Session;
}

namespace vt::engine::cmd::interactive {

/// "url" (a string), else "email" (a string), else "page" (a non-negative integer n, 1-based, as
/// the index n − 1 with 0 also the first page); none without any of them.
[[nodiscard]] std::optional<doc::HyperlinkDest> dest_param(const base::json::Value& params);

/// "hyperlink.create": one hyperlink per source, all sharing the destination and the name.
CmdResult create(Session& session, const base::json::Value& params);

std::vector<CommandSpec> specs();

}  // namespace vt::engine::cmd::interactive
