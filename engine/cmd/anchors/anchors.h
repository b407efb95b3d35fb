#pragma once
// The anchor family: adding, deleting and converting anchor points, erasing and smoothing the
// stretch of a path a drag ran along, joining open paths and converting many points at once.
//
// Spread points enter an item through `object::to_inner` (refused for a transform that can't be
// inverted); tolerances in points are compared in the item's coordinates after scaling by
// `object::tolerance_scale`. An item a command removes leaves the selection.

#include <cstddef>
#include <expected>
#include <span>
#include <string_view>
#include <vector>

#include "base/json_fwd.h"
#include "doc/document.h"
#include "doc/item.h"
#include "doc/selection.h"
#include "engine/command.h"
#include "engine/engine_error.h"
#include "geom/path.h"

namespace vt::engine::cmd::anchors {

/// The family's seven declarations in registry order.
[[nodiscard]] std::vector<CommandSpec> specs();

/// An anchor's address: item, subpath (0 unless a non-negative integer) and anchor.
struct AnchorAddress {
  doc::ItemId item;
  std::size_t subpath = 0;
  std::size_t anchor = 0;
};
/// "missing id" or "missing anchor" for command `id`.
[[nodiscard]] std::expected<AnchorAddress, EngineError> anchor_param(const base::json::Value& params,
                                                                     std::string_view id);

/// A rectangle, oval or polygon becomes a path; other kinds stay.
void as_path(doc::Shape& shape);

/// Anchor `i` with automatic smooth handles along the line from its neighbours, each a third of the
/// distance to its own; unchanged when the neighbours coincide.
[[nodiscard]] geom::Anchor smooth_auto(std::span<const geom::Anchor> anchors, std::size_t i, bool closed);

[[nodiscard]] CmdResult add_anchor(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult delete_anchor(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult convert_anchor(Session& session, const base::json::Value& params);
/// "path.smooth" when `smooth`, else "path.erase".
[[nodiscard]] CmdResult erase_or_smooth(Session& session, const base::json::Value& params, bool smooth);
[[nodiscard]] CmdResult join_paths(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult convert_points(Session& session, const base::json::Value& params);

/// Joins the first open subpath of `b` onto that of `a` where their ends are nearest, removes `b`
/// and selects `a`. {"id": a}.
[[nodiscard]] CmdResult join_open_pair(doc::Document& document, doc::Selection& selection, doc::ItemId a,
                                       doc::ItemId b);
/// Closes every open subpath of two or more anchors. {"id", "closed"}.
[[nodiscard]] CmdResult close_open_subpaths(doc::Document& document, doc::ItemId item);

}  // namespace vt::engine::cmd::anchors
