#pragma once
// Family "pdflayers": which optional-content layers of a placed PDF an item shows. The item keeps
// only the names it hides and whether it sets its layers itself; drawing and output apply them.

#include <optional>
#include <vector>

#include "doc/asset.h"
#include "doc/ids.h"
#include "engine/command.h"

namespace vt::engine::cmd::pdflayers {

/// The PDF bytes the item of the active document shows, or none when it shows no placed PDF.
[[nodiscard]] std::optional<base::Shared<doc::Bytes>> placed_pdf(const Session& session, doc::ItemId id);

[[nodiscard]] std::vector<CommandSpec> specs();

}  // namespace vt::engine::cmd::pdflayers
