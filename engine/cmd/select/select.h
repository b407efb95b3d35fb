#pragma once
// The select family: moving the object selection through a spread's stacking order or among a
// group's members, and rebuilding the outline of page items as another basic shape.
//
// The selection commands change the active state's selection in place and take a new revision,
// never an undo step; each selects exactly one item ("content" off unless stated) and answers
// {"id": n}, or changes nothing and answers null. Items on hidden or locked layers, and hidden or
// locked items, are never in the stacking list and so never "found" there.

#include <cstdint>
#include <expected>
#include <string_view>
#include <vector>

#include "base/json_fwd.h"
#include "doc/document.h"
#include "engine/command.h"
#include "engine/engine_error.h"

namespace vt::engine {
class Session;
}  // namespace vt::engine

namespace vt::engine::cmd::select {

/// The 9 declarations in registry order, a new list on every call.
[[nodiscard]] std::vector<CommandSpec> specs();

// [SECTION] Stacking order (select.cpp)
/// The spread's selectable top-level items from the backmost to the frontmost: layer by layer from
/// the bottom of the layer list up, skipping hidden and locked layers, each layer's items in drawing
/// order without hidden or locked ones. Items on a layer the document lacks are not in it. Empty
/// for a missing spread.
[[nodiscard]] std::vector<doc::ItemId> stacking(const doc::Document& d, doc::SpreadRef spread);

enum class Stacked : std::uint8_t { first_above, next_above, next_below, last_below };
/// The four stacking commands; "no spread" (as "select") in a document without any spread.
[[nodiscard]] CmdResult select_stacked(Session& session, Stacked mode);
/// "select.nextInGroup" (+1) and "select.previousInGroup" (-1): the member behind, or in front of,
/// the first selected one in the group directly holding it, wrapping around.
[[nodiscard]] CmdResult select_sibling(Session& session, int step);
/// The group directly holding the first selected item, or the frame whose graphic is selected.
[[nodiscard]] CmdResult select_container(Session& session, const base::json::Value& params);
/// A group's backmost member, or the graphic inside a frame (the frame with "content" on).
[[nodiscard]] CmdResult select_content(Session& session, const base::json::Value& params);

// [SECTION] Shape conversion (convert_shape.cpp)
/// What "polygon" builds from: the preferences read once per command.
struct PolygonPrefs {
  std::uint32_t sides = 6;
  double inset = 0.0;
};
/// The item's outline rebuilt as `to` on its path's bounds, in its own coordinates; transform,
/// paint and content stay. Refusals are the reasons of "object.convertShape".
[[nodiscard]] std::expected<void, std::string> convert(doc::Item& item, std::string_view to, const PolygonPrefs& polygon);
/// "object.convertShape" → {"changed": n}; all targets or none.
[[nodiscard]] CmdResult convert_shape(Session& session, const base::json::Value& params);

/// The corner radius of the rounded, bevelled and inverse rounded rectangles on a w × h box: the
/// smaller side over 6, held to 1 to 12 pt.
[[nodiscard]] double corner_radius(double w, double h) noexcept;

}  // namespace vt::engine::cmd::select
