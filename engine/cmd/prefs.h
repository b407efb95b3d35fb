#pragma once
// The family "prefs": the application preferences ("prefs.set"), the active document's settings
// ("document.preferences") and its transparency blend space, with the merge rule the first two
// share. Changing the application preferences is no undo step.

#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/json_fwd.h"
#include "engine/command.h"
#include "engine/engine_error.h"

namespace vt::engine::cmd::prefs {

/// The settings keys "document.preferences" accepts, in order.
[[nodiscard]] std::span<const std::string_view> document_keys();

/// Applies `patch` to `current`, key by key in the patch's (byte) order, and one level into objects
/// both sides hold. Unless both are objects the result is `current`. A key `current` lacks, or one
/// outside `allowed` when it is given, fails with "unknown preference {}"; an inner key a non-empty
/// inner object lacks fails with "unknown preference {}.{}". `current` itself is never changed.
[[nodiscard]] std::expected<base::json::Value, EngineError> merge(
    std::string_view id, const base::json::Value& current, const base::json::Value& patch,
    std::optional<std::span<const std::string_view>> allowed);

[[nodiscard]] CmdResult set(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult document_preferences(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult transparency_blend_space(Session& session, const base::json::Value& params);

/// The family's declarations in registry order.
[[nodiscard]] std::vector<CommandSpec> specs();

}  // namespace vt::engine::cmd::prefs
