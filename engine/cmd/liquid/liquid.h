#pragma once
// Family "liquid": what a page's objects do when the page changes size (the page's liquid rule,
// each object's pins and resize switches, the page's liquid guides), and alternate layouts, a
// resized copy of every page whose objects follow those rules.

#include <cstddef>
#include <expected>
#include <span>
#include <string_view>
#include <vector>

#include "base/json_fwd.h"
#include "doc/document.h"
#include "engine/command.h"
#include "engine/engine_error.h"
#include "geom/rect.h"

namespace vt::engine::cmd::liquid {

/// An object without liquid settings of its own behaves as if it had these.
inline constexpr doc::ObjectLiquid k_default_object{.resize_width = true, .resize_height = true};

/// "rule" for command `id`: absent is off; a name outside the six is refused.
[[nodiscard]] std::expected<doc::LiquidRule, EngineError> rule_param(const base::json::Value& params,
                                                                     std::string_view id);

/// Moves and resizes the objects of page `page` of the spread by the page's rule, the page having
/// had the bounds `old` (spread coordinates) before it was resized. Skips what it cannot handle.
void apply(doc::Document& document, doc::SpreadRef spread, std::size_t page, const geom::Rect& old);

/// The indices (in the spread's item list) of the objects page `page` owns while its bounds are
/// `old`: those whose centre lies over it, the outer pages taking the pasteboard beside them.
[[nodiscard]] std::vector<std::size_t> owned(const doc::Spread& spread, std::size_t page, const geom::Rect& old);

/// `apply` to the objects at `items` alone, found by `owned` before any page of the spread moved
/// anything, so that an object one page's rule carries over another page is not moved again.
void apply_to(doc::Document& document, doc::SpreadRef spread, std::size_t page, const geom::Rect& old,
              std::span<const std::size_t> items);

std::vector<CommandSpec> specs();

}  // namespace vt::engine::cmd::liquid
