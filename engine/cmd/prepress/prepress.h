#pragma once
// Family "prepress": "ink.separations", the separations of one page's spread measured as JSON.

#include <optional>
#include <vector>

#include "base/json_fwd.h"
#include "engine/command.h"
#include "engine/engine_error.h"

namespace vt::engine::separations {
struct Sheet;
}

namespace vt::engine::cmd::prepress {

/// The family's one declaration.
[[nodiscard]] std::vector<CommandSpec> specs();

/// "ink.separations": refusals in parameter order ("page", "dpi", "inkLimit", "standard", then
/// "flatten" as "file.exportPdf" reads it), then the separations of the page's spread.
[[nodiscard]] CmdResult separations(Session& session, const base::json::Value& params);

/// The command's answer for a sheet, with "overLimit" when a limit in percent is given.
[[nodiscard]] base::json::Value report(const separations::Sheet& sheet, std::optional<float> limit);

}  // namespace vt::engine::cmd::prepress
