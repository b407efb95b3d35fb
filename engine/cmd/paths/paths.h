#pragma once
// Shared operations of the compound-path family.

#include <optional>
#include <utility>

#include "doc/document.h"
#include "geom/affine.h"

namespace vt::engine::cmd::paths {

/// The item's spread and its transform into spread coordinates (its enclosing groups' applied
/// after its own); none when the id names no item.
[[nodiscard]] std::optional<std::pair<doc::SpreadRef, geom::Affine>> spread_xf(const doc::Document& document,
                                                                              doc::ItemId id);

}  // namespace vt::engine::cmd::paths
