#pragma once
// Building and editing a path point by point ("path.create", "path.appendAnchor", "path.setAnchor",
// "path.reverse", "path.close", "path.moveAnchors") and the operations the path families share:
// reading an anchor, the lock check of path edits, bringing spread points into an item, and
// putting a new piece beside an item in the list that holds it.
//
// Points given in spread coordinates enter an item through the inverse of its spread transform;
// an edit that needs it refuses, changing nothing, when that transform's determinant is below
// 1e-12 in magnitude, and every edit refuses a result that leaves the finite numbers.

#include <expected>
#include <optional>
#include <span>
#include <string_view>

#include "base/json_fwd.h"
#include "doc/document.h"
#include "doc/item.h"
#include "engine/engine_error.h"
#include "geom/affine.h"
#include "geom/path.h"

namespace vt::engine {
class Session;
}

namespace vt::engine::cmd::object {

/// An anchor from {"p": [x, y], "in"?: [x, y], "out"?: [x, y]}; a missing or malformed handle lies
/// on the point, and the anchor is smooth when either handle lies more than 1e-9 from it. None
/// without a readable "p".
[[nodiscard]] std::optional<geom::Anchor> anchor_from(const base::json::Value& value);

/// Succeeds when neither the item nor any group enclosing it, nor the layer of any of them, is
/// locked; "the path is locked" for command `id`, or "no such item" when the id names none.
[[nodiscard]] std::expected<void, EngineError> path_editable(const doc::Document& document, doc::ItemId item,
                                                             std::string_view id);

/// From spread coordinates into the item's own: the inverse of its spread transform. "no such item"
/// when the id names none; the refusal of command `id` when the transform can't be inverted.
[[nodiscard]] std::expected<geom::Affine, EngineError> to_inner(const doc::Document& document, doc::ItemId item,
                                                                std::string_view id);

/// Distances in the item's coordinates for a tolerance in points: √|det| of `inner`, at least 1e-9.
[[nodiscard]] double tolerance_scale(const geom::Affine& inner);

/// Puts `item` into the list holding the item at `at` (its spread's top-level list or its enclosing
/// group's members) at `position`, or at the front without one.
[[nodiscard]] std::expected<void, EngineError> insert_beside(doc::Document& document, const doc::ItemLoc& at,
                                                             doc::Item item, std::optional<std::size_t> position);

[[nodiscard]] CmdResult path_create(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult path_append(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult path_set_anchor(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult path_reverse(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult path_close(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult path_move_anchors(Session& session, const base::json::Value& params);

}  // namespace vt::engine::cmd::object
