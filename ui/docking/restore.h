#pragma once
// Putting a closed panel back where it belonged (`Layout::restore`, declared in model.h): into its
// old floating window's place or a new window at the old rectangle, into the empty main tree, into
// its old dock column or a new dock on the old side, beside the same sibling subtree with the old
// split size, or beside the remembered anchor; then with its old split size and stack state. The
// work is done on one copy that must pass `validate` before it replaces the layout.
//
// The building blocks in `detail` edit in place and may leave a layout half-changed; only
// `Layout::restore` calls them, on its copy.

#include <string_view>
#include <vector>

#include "ui/docking/model.h"
#include "ui/docking/places.h"
#include "ui/docking/vocabulary.h"

namespace vt::ui::docking {

/// Most sibling ids a location may name (more: `limit_exceeded`).
inline constexpr std::size_t k_max_sibling = 4096;

namespace detail {

/// Replaces the first subtree (main tree, then each window's; pre-order, `first` before `second`)
/// whose panels are exactly `sibling` by a split of a new tab leaf [panel] and it, the leaf on
/// `zone`'s side, at `size` (an even split when absent). Whether one was found.
[[nodiscard]] bool restore_around_subtree(Layout& layout, std::string_view panel, const std::vector<PanelId>& sibling,
                                          Zone zone, std::optional<SplitSize> size);
/// Sets `size` on the first split (main tree, then each window's; a split's own children before its
/// descendants, `first` before `second`) with a child that is a tab leaf holding only `panel`.
[[nodiscard]] bool restore_parent_size(Layout& layout, std::string_view panel, SplitSize size);
/// Turns every tab leaf holding only `panel` into a one-entry stack, open, with no height.
void restore_stack_kind(Layout& layout, std::string_view panel);

}  // namespace detail

}  // namespace vt::ui::docking
