#pragma once
// The object family: the declarations of the commands that create, lock, hide, transform, arrange
// and paint page items, the targeting helpers they share, and the creation commands.
//
// Targets come from `cmd::targets`: ids are not looked up there, so an id naming no item is
// skipped by the change yet counted in {"changed": n}. `set_flag` changes locked items like any
// other; commands that must spare them test `unlocked`.

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_fwd.h"
#include "doc/document.h"
#include "doc/item.h"
#include "engine/command.h"
#include "engine/engine_error.h"
#include "geom/path.h"

namespace vt::engine::cmd::object {

/// The family's 71 declarations in registry order.
[[nodiscard]] std::vector<CommandSpec> specs();

// [SECTION] Targeting and the generic appliers
using ItemChange = std::function<void(doc::Item&)>;

/// One edit applying `change` to every target found anywhere (locks not consulted); the selection
/// emptied when `clear_selection`. {"changed": the number of targets named}.
[[nodiscard]] CmdResult set_flag(Session& session, const base::json::Value& params, const ItemChange& change,
                                 bool clear_selection);
/// One edit applying `change` to every top-level item of every document spread. Null.
[[nodiscard]] CmdResult all_flag(Session& session, const ItemChange& change);
/// No "ids" or "id" key at all, and nothing selected: no items, no text, no cells.
[[nodiscard]] std::expected<bool, EngineError> nothing_targeted(const Session& session,
                                                                const base::json::Value& params);
/// Neither the item nor its layer is locked (an unknown layer counts as unlocked).
[[nodiscard]] bool unlocked(const doc::Document& document, const doc::Item& item);
/// None when some selected item is editable, else the refusal text.
[[nodiscard]] std::optional<std::string> has_editable_selection(const Session& session);
/// Absent for a missing key or null; a non-negative integer; else the error of "object.reorder".
[[nodiscard]] std::expected<std::optional<std::uint64_t>, EngineError> opt_u64(const base::json::Value& params,
                                                                               std::string_view key);

// [SECTION] Lock and visibility
[[nodiscard]] CmdResult lock(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult unlock_all(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult hide(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult show_all(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult set_flags(Session& session, const base::json::Value& params);

// [SECTION] Creation (create.cpp)
[[nodiscard]] CmdResult frame_create(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult line_create(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult frame_grid(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult polygon_settings(Session& session, const base::json::Value& params);

/// A polygon (inset 0) or star of `sides` fitted exactly to the rectangle (x0, y0, x1, y1); a
/// rectangle given right to left or bottom to top mirrors it.
[[nodiscard]] geom::PathData polygon_in(const std::array<double, 4>& rect, std::uint32_t sides, double inset);
/// Paints the item with the document's new-object fill and stroke, each only when its name is
/// "[None]" or a swatch of the document.
void new_object_colors(const doc::Document& document, doc::Item& item);
/// Succeeds for a swatch of exactly that name; else the parameter error naming a near match.
[[nodiscard]] std::expected<void, EngineError> known_swatch(const doc::Document& document, std::string_view name,
                                                            std::string_view command, std::string_view param);

}  // namespace vt::engine::cmd::object
