#pragma once
// The compound-path family: compound paths made and released, the pathfinder's Boolean operations,
// outlines of text and splitting a path, with the operations they share.
//
// Pieces made from a group member stay in that group, beside it, so nothing moves on the page.

#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "base/json_fwd.h"
#include "doc/document.h"
#include "engine/command.h"
#include "engine/engine_error.h"
#include "geom/affine.h"
#include "geom/path.h"

namespace vt::engine::cmd::paths {

/// Largest |coordinate| on the spread the pathfinder combines; farther shapes are refused rather
/// than resolved too coarsely (or not at all) by the Boolean kernel.
inline constexpr double k_max_combine_extent = 1e9;
inline constexpr std::string_view k_cannot_combine = "the shapes are too large or not finite numbers to combine";

/// The family's six declarations in registry order.
[[nodiscard]] std::vector<CommandSpec> specs();

/// The item's spread and its transform into spread coordinates (its enclosing groups' applied
/// after its own); none when the id names no item.
[[nodiscard]] std::optional<std::pair<doc::SpreadRef, geom::Affine>> spread_xf(const doc::Document& document,
                                                                              doc::ItemId id);

/// Turns the subpaths so that those inside an odd number of the others run anticlockwise and the
/// rest clockwise: under the non-zero rule the inner ones become holes. Subpaths without anchors
/// stay as they are.
void orient_holes(geom::PathData& path);

/// The targets among the top-level items of the first target's spread that pass `keep`, back to
/// front; "no such item" when the first target names none.
[[nodiscard]] std::expected<std::vector<doc::ItemId>, EngineError> on_first_spread(
    const doc::Document& document, std::span<const doc::ItemId> ids, const std::function<bool(const doc::Item&)>& keep);
/// The ids as a JSON array.
[[nodiscard]] base::json::Value id_list(std::span<const doc::ItemId> ids);

[[nodiscard]] CmdResult make_compound(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult release_compound(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult create_outlines(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult pathfinder(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult split_path(Session& session, const base::json::Value& params);

}  // namespace vt::engine::cmd::paths
