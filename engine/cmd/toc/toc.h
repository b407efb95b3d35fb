#pragma once
// Family "toc": the table of contents, a story of its own generated from the paragraphs of chosen
// styles in freshly composed stories, rewritten in place on update, with its PDF bookmarks.

#include <optional>
#include <string>
#include <vector>

#include "engine/command.h"

namespace vt::engine::cmd::toc {

/// None when the active document has a table of contents whose story exists, else the reason.
[[nodiscard]] std::optional<std::string> has_toc(const Session& session);

/// "toc.generate", "toc.update".
[[nodiscard]] std::vector<CommandSpec> specs();

}  // namespace vt::engine::cmd::toc
