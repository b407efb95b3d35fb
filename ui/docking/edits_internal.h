#pragma once
// Small helpers the tree edits and the action machinery share: mutable path walks, the zone's axis
// and side, and arithmetic that cannot wrap or swallow a NaN.

#include <cstddef>
#include <utility>
#include <variant>

#include "ui/docking/edits.h"
#include "ui/docking/walk_internal.h"

namespace vt::ui::docking::detail {

/// n − 1, or 0 for 0: list positions are unsigned.
constexpr std::size_t sat_dec(std::size_t n) noexcept { return n == 0 ? 0 : n - 1; }

/// Into [0, 1], a NaN passed on so that validation refuses it rather than a clamp hiding it.
constexpr float unit_clamp(float v) noexcept { return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v; }

constexpr SplitAxis zone_axis(Zone zone) noexcept {
  return zone == Zone::top || zone == Zone::bottom ? SplitAxis::vertical : SplitAxis::horizontal;
}

/// The child an enclosing split holds the leaf in when its divider lies on `zone`'s side of it:
/// `second` for `left` and `top`.
constexpr bool zone_branch(Zone zone) noexcept { return zone == Zone::left || zone == Zone::top; }

inline Node* follow_mut(Node& root, const SplitPath& path) {
  return const_cast<Node*>(follow(std::as_const(root), path));
}

inline Node* tree_of(Layout& layout, TreeRef tree) {
  if (tree.window) return *tree.window < layout.floating.size() ? &layout.floating[*tree.window].root : nullptr;
  return layout.root ? &*layout.root : nullptr;
}

inline const SplitPath& place_path(const Place& place) {
  if (const auto* f = std::get_if<Place::Floating>(&place.kind)) return f->path;
  if (const auto* d = std::get_if<Place::Dock>(&place.kind)) return d->path;
  return std::get<Place::Main>(place.kind).path;
}

/// The main tree, or the window's tree, a place lies in.
inline Node* tree_holding(Layout& layout, const Place& place) {
  if (const auto* f = std::get_if<Place::Floating>(&place.kind)) return tree_of(layout, TreeRef{f->window});
  return tree_of(layout, TreeRef{});
}

inline Node* node_of_mut(Layout& layout, const Place& place) {
  return const_cast<Node*>(std::as_const(layout).node_of(place));
}

}  // namespace vt::ui::docking::detail
