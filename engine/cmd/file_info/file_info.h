#pragma once
// Family "file_info": the document's descriptive file information, read ("file.info.get") and
// edited ("file.info"). An edit that changes nothing records no undo step.

#include <vector>

#include "base/json_fwd.h"
#include "doc/file_info.h"
#include "engine/command.h"
#include "engine/engine_error.h"

namespace vt::engine::cmd::file_info {

/// The family's two declarations, "file.info" then "file.info.get".
[[nodiscard]] std::vector<CommandSpec> specs();

/// All six keys, the texts as strings and the keywords as an array of strings.
[[nodiscard]] base::json::Value to_json(const doc::FileInfo& info);

/// "file.info": the given fields replace the stored ones, examined in key order; the first refused
/// member refuses the whole request. → the file information after the command.
[[nodiscard]] CmdResult file_info(Session& session, const base::json::Value& params);
/// "file.info.get".
[[nodiscard]] CmdResult file_info_get(Session& session, const base::json::Value& params);

}  // namespace vt::engine::cmd::file_info
