#pragma once
// A workspace: a docking layout with the remembered place of every closed panel, a version and a
// lock. The panel docking host builds one per docking command from its stored state (version 2,
// unlocked), runs these edits and writes the layout and the memories back. Every edit works on a
// copy that replaces the workspace only when it succeeds, so a refusal leaves it as it was.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/docking/apply.h"
#include "ui/docking/model.h"
#include "ui/docking/places.h"

namespace vt::ui::docking {

/// The newest version of the docking data this code reads; workspaces are made with it.
inline constexpr std::uint32_t k_workspace_version = 2;
/// Most closed-panel memories a workspace holds.
inline constexpr std::size_t k_max_memories = 4096;

using Memory = std::pair<PanelId, Location>;

struct Workspace {
  Layout layout;
  /// Oldest first; at most one per panel, none for a panel in the layout.
  std::vector<Memory> closed;
  std::uint32_t version = k_workspace_version;
  /// Takes the move, float and close permissions of every panel away (but not for `SetNative`).
  bool locked = false;

  /// Newer version, the layout's own error, too many memories, a memory for a panel in the layout
  /// or repeated: the first that holds.
  [[nodiscard]] std::expected<void, DockError> validate() const;
  /// The panels the actions closed that are still closed at the end, in first-closed order; each
  /// gets its newest memory, and a panel back in the layout loses its memory.
  [[nodiscard]] std::expected<std::vector<PanelId>, DockError> apply_all(std::span<const Action> actions,
                                                                         const PermissionFn& permissions);
  [[nodiscard]] std::expected<std::vector<PanelId>, DockError> apply(Action action, const PermissionFn& permissions);
  /// Hides a panel (closing it with a memory), or shows it: activates a panel in the layout, else
  /// restores it along its chain of remembered anchors, else opens it beside `fallback`.
  [[nodiscard]] std::expected<void, DockError> set_visible(std::string_view panel, bool visible,
                                                           const std::optional<PanelId>& fallback,
                                                           const PermissionFn& permissions);

  friend bool operator==(const Workspace&, const Workspace&) = default;
};

/// Where each panel sits, each taken in the layout without the panels after it, so that restoring
/// them in list order rebuilds the layout; a panel whose place cannot be recorded is left out.
[[nodiscard]] std::vector<Memory> close_locations(const Layout& layout, std::span<const PanelId> panels);

namespace detail {
/// The memory of chain entry j once entry j − 1 (`previous`, as it was) has taken its place, or
/// none when the rewriting stops there.
[[nodiscard]] std::optional<Location> anchored_on(const PanelId& previous_panel, const Location& previous,
                                                  const Location& own);
}  // namespace detail

}  // namespace vt::ui::docking
