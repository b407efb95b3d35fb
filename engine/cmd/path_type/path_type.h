#pragma once
// Family "path_type": type on a path. "type.onPath" gives an empty path, line or shape a new story
// that runs along its outline; "type.pathOptions" moves the start and end brackets (distances in
// points along the item's own path, kept on it), flips the text, aligns it, or takes it off the
// path again. How text is set along the path is the composer's.

#include <expected>
#include <optional>
#include <vector>

#include "base/json_fwd.h"
#include "doc/text_frame.h"
#include "engine/command.h"
#include "engine/engine_error.h"

namespace vt::doc {
struct Item;
}

namespace vt::engine {
class Session;
}

namespace vt::engine::cmd::path_type {

/// An end bracket this close to the path's length, or past it, is the path's end (none).
inline constexpr double k_end_snap = 0.01;

/// "align" by its stored name; none when absent; any other value is refused for `id`.
[[nodiscard]] std::expected<std::optional<doc::PathAlign>, EngineError> align_param(const base::json::Value& params,
                                                                                    std::string_view id);
/// The arc length of the item's own path, in points.
[[nodiscard]] double path_length(const doc::Item& item);
/// Lays "start", "end" and "flip" of `params` over `type` on a path of length `length`: start kept
/// within 0..length, an end near the length none, and a start past the end meeting it (the end
/// moves when this call gave it, else the start). Refuses an "end" neither null nor a number.
[[nodiscard]] std::expected<void, std::string> set_brackets(doc::PathType& type, const base::json::Value& params,
                                                            double length);

/// "type.onPath": {"story": id}.
CmdResult on_path(Session& session, const base::json::Value& params);
/// "type.pathOptions": the settings after the change, or {"deleted": true}.
CmdResult path_options(Session& session, const base::json::Value& params);

/// The family's two declarations in registry order.
[[nodiscard]] std::vector<CommandSpec> specs();

}  // namespace vt::engine::cmd::path_type
