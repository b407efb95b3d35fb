#pragma once
// The recovery commands of the file family: "file.recovery.list", "file.recovery.save" and
// "file.recovery.open". Their bodies are crash recovery's own (engine/recovery); here is the folder
// parameter: "dir" under the file-access policy, else the session's recovery folder.

#include "base/json_fwd.h"
#include "engine/command.h"

namespace vt::engine::cmd::file::recovery {

/// {dir?} → [{path, saved, title, uid}], ascending by uid.
[[nodiscard]] CmdResult list(Session& session, const base::json::Value& params);
/// {dir?} → {saved}.
[[nodiscard]] CmdResult save(Session& session, const base::json::Value& params);
/// {dir?} → {opened: [index]}.
[[nodiscard]] CmdResult open(Session& session, const base::json::Value& params);

}  // namespace vt::engine::cmd::file::recovery
