#pragma once
// The merge options (stored in the document, overridable for one merge) and the record preview: a
// filled copy of the template shown in its place for the session only, without an undo step, until
// an acting or editing command, a document switch or "data.preview.stop" puts the template back.

#include <optional>
#include <string>

#include "base/json_fwd.h"
#include "doc/data_merge.h"
#include "engine/command.h"

namespace vt::engine::cmd::datamerge {

/// Overwrites each option the parameters hold; the first refusal's text, the rest left unread.
[[nodiscard]] std::optional<std::string> apply_options(doc::MergeOptions& options, const base::json::Value& params);
/// The words and numbers the merge understands.
[[nodiscard]] std::optional<std::string> validate(const doc::MergeOptions& options);

[[nodiscard]] CmdResult options_cmd(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult preview_cmd(Session& session, const base::json::Value& params);
/// The engine ended the preview before it ran: null.
[[nodiscard]] CmdResult preview_stop(Session& session, const base::json::Value& params);

}  // namespace vt::engine::cmd::datamerge
