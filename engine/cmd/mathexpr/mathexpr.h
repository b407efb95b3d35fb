#pragma once
// The mathexpr family: "math.insert" typesets an expression of the math notation into an SVG
// picture kept as a document asset and shown in a graphic frame, inline at the text insertion
// point or as a frame on a spread, or typesets an existing equation again in place; "math.svg"
// typesets without placing. An equation is a rectangle frame named "Math" whose alternative text
// holds the expression, so editing can start again from it.

#include <string_view>
#include <vector>

#include "base/json_fwd.h"
#include "doc/document.h"
#include "doc/item.h"
#include "engine/command.h"

namespace vt::engine::cmd::mathexpr {

/// "math.insert" holds the size to this range; "math.svg" too, so that no picture is unbounded.
inline constexpr double k_min_size = 2;
inline constexpr double k_max_size = 400;
/// A frame placed past this far from the spread's origin, either way, is refused.
inline constexpr double k_max_extent = 1'000'000;

/// The 2 declarations, a new list on every call.
[[nodiscard]] std::vector<CommandSpec> specs();

/// A new equation item on `layer` at (x, y) whose content shows the typeset picture; its asset is
/// added to the document (an identical one is shared).
[[nodiscard]] doc::Item math_item(doc::Document& d, std::string_view latex, doc::LayerId layer, double size,
                                  double x, double y);

/// An item "math.insert" may edit: one whose content is unassigned, or a graphic of an equation's
/// picture.
[[nodiscard]] bool is_equation(const doc::Document& d, const doc::Item& item);

}  // namespace vt::engine::cmd::mathexpr
