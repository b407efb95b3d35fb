#pragma once
// Applying docking actions. `Layout::apply_with_permissions` (declared in model.h) validates the
// layout, picks the default anchor of an `Open`, checks the action against the caller's permission
// function, lists the panels it closes, then carries it out on one copy that must pass `validate`
// before it replaces the layout: every action is all-or-nothing without undo logic. `Layout::apply`
// grants everything.
//
// Everything in `detail` works in place and may leave a layout half-changed when it fails; only the
// entry points above (and restoring a closed panel, which passes a predicate that is never true)
// call it, on a copy.

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "ui/docking/edits.h"
#include "ui/docking/model.h"
#include "ui/docking/vocabulary.h"

namespace vt::ui::docking {

using PermissionFn = std::function<Permissions(std::string_view)>;

/// The layout `apply_with_permissions` would make, or its refusal, without a scratch copy of the
/// caller's: the docking surface tries proposed drops this way several times a frame.
[[nodiscard]] std::expected<Layout, DockError> trial_apply(const Layout& layout, Action action,
                                                           const PermissionFn& permissions);

namespace detail {

/// Carries the action out with no permission check and no validation; `fixed` names the fixed
/// panels for edge placements.
[[nodiscard]] std::expected<void, DockError> apply_inner(Layout& layout, Action action, const PanelTest& fixed);

/// Removes one panel from the main tree or else from the first window holding it (a window left
/// empty goes); a stack entry comes back whole, a tab as an open entry with no height.
[[nodiscard]] std::optional<StackEntry> take(Layout& layout, std::string_view panel);
/// Puts a taken panel beside `anchor`.
[[nodiscard]] std::expected<void, DockError> insert(Layout& layout, StackEntry entry, std::string_view anchor,
                                                    const Placement& placement, const PanelTest& fixed);

/// Removes `panel` from the tree under `node`, visiting every branch; splits left with one side are
/// replaced by it. Gives whether anything of the node remains; `removed` receives the entry.
[[nodiscard]] bool remove_node(Node& node, std::string_view panel, std::optional<StackEntry>& removed);
/// Removes `panel` from a tab list, keeping the same tab shown when it stays.
std::optional<PanelId> remove_tab(std::vector<PanelId>& list, std::size_t& active, std::string_view panel);
/// Inserts the entry into the tab leaf or stack holding `anchor` (`Tab` or `Split(center)`).
[[nodiscard]] bool insert_node(Node& root, StackEntry entry, std::string_view anchor, const Placement& placement);
/// Shows `panel`: its tab becomes active, or its stack entry opens.
[[nodiscard]] bool activate(Node& root, std::string_view panel);
[[nodiscard]] StackEntry* stack_entry_mut(Node& root, std::string_view panel);

}  // namespace detail

}  // namespace vt::ui::docking
