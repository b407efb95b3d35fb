#pragma once
// Family "colorsettings": the command face of the process-wide colour settings. "color.settings"
// reads and changes the working spaces, intent and black-point compensation, "color.loadProfile"
// registers an ICC profile file as a further working space, and "color.convert" converts one
// colour through the active working spaces. None edits a document; the settings live in the
// colour model (color/settings.h) and persist nowhere from here.

#include <cstdint>
#include <vector>

#include "base/json_fwd.h"
#include "engine/command.h"
#include "engine/engine_error.h"

namespace vt::engine::cmd::colorsettings {

/// The most of a profile file "color.loadProfile" reads, as the colour model's own file reader.
inline constexpr std::uint64_t k_max_profile_bytes = std::uint64_t{64} << 20;

/// "color.settings", "color.loadProfile", "color.convert".
[[nodiscard]] std::vector<CommandSpec> specs();

/// Applies the given settings over the active ones, all or nothing → the settings now active with
/// the working-space choices.
[[nodiscard]] CmdResult settings(Session& session, const base::json::Value& params);
/// Registers the profile file at "path" → its {"name", "kind", "builtin"}.
[[nodiscard]] CmdResult load_profile(Session& session, const base::json::Value& params);
/// "color" converted to "to" with the active intent: a stored colour, or {"l", "a", "b",
/// "outOfGamut"} for Lab.
[[nodiscard]] CmdResult convert(Session& session, const base::json::Value& params);

}  // namespace vt::engine::cmd::colorsettings
