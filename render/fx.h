#pragma once
// Shared values of the transparency effects. The effects themselves are drawn through the
// renderer's effects hand-off.

#include "doc/item.h"

namespace vt::render::fx {

/// How far an item's drop shadow and outer glow reach beyond its bounds: for an on drop shadow
/// |distance| + 1.6 × |size| + 1, for an on outer glow 1.6 × |size| + 1, the larger, at least 0.
[[nodiscard]] double outset(const doc::Item& item);

}  // namespace vt::render::fx
