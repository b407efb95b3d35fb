#pragma once
// One docking change made by command: `Transaction::begin` takes the current layout and the
// remembered places of closed and floating panels out of the interface state into copies, the
// command edits the copies, and `Transaction::commit` writes both back and repairs the panel
// references the change made stale. Until `commit` nothing is written: a command that fails drops
// its transaction and the interface state stays exactly as it was.
//
// `begin` and `commit` run once a frame during a divider or window drag, so each reads the
// layout and the hidden-panel map once; only the remembered places a command can use are read
// from their stored form.

#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/json_fwd.h"
#include "app-ui/kit/state/nested.h"
#include "ui/docking/model.h"
#include "ui/docking/places.h"
#include "ui/docking/vocabulary.h"
#include "ui/docking/workspace.h"

namespace vt::app_ui {
class AppCore;
}
namespace vt::app_ui::state {
struct UiState;
}

namespace vt::app_ui::panel_docking {

inline constexpr std::string_view k_invalid_saved_layout = "saved panel layout is invalid; reset the workspace first";
/// Levels and groups `window_groups` walks.
inline constexpr std::size_t k_window_group_depth = 64;
inline constexpr std::size_t k_max_window_groups = 4096;

/// A tab group of a floating window as `window_groups` lists it.
struct WindowGroup {
  std::vector<std::string_view> panels;
  std::size_t active = 0;
};
/// The window's tab groups depth first, `first` before `second`: a tab node gives its panels and
/// active index, a stack its entries' panels with index 0, a dock nothing. The views point into
/// the window.
[[nodiscard]] std::vector<WindowGroup> window_groups(const ui::docking::Floating& window);

/// Where a panel sits, to tell whether a focused panel moved: a floating window's index and the
/// index of the panel's group among its `window_groups`, or the main-tree path to the node that
/// holds it and, for a dock, the column and group indices (else 0 and 0).
struct FocusPlace {
  struct Window {
    std::size_t window = 0;
    std::size_t group = 0;
    friend bool operator==(const Window&, const Window&) = default;
  };
  struct Main {
    ui::docking::SplitPath path;
    std::size_t column = 0;
    std::size_t group = 0;
    friend bool operator==(const Main&, const Main&) = default;
  };
  std::variant<Window, Main> kind;
  friend bool operator==(const FocusPlace&, const FocusPlace&) = default;
};
[[nodiscard]] std::optional<FocusPlace> place(const ui::docking::Layout& layout, std::string_view panel);

/// Applies the action under `model_permissions`; the panels it closed, or the error's message. The
/// layout changes only on success.
[[nodiscard]] std::expected<std::vector<ui::docking::PanelId>, std::string> apply(ui::docking::Layout& layout,
                                                                                 ui::docking::Action action);

/// The panels of the layout's floating windows, window by window, then the open float-only
/// windows of `state.floating`.
[[nodiscard]] std::vector<std::string> floating_panels(const ui::docking::Layout& layout, const state::UiState& state);
/// A group of a dock column collapsed to icons holds the panel.
[[nodiscard]] bool in_collapsed_column(const ui::docking::Layout& layout, std::string_view panel);
/// Forgets the flyout panel once it sits in no dock column collapsed to icons of `layout`.
void release_flyout(state::UiState& state, const ui::docking::Layout& layout);
/// The same against the current layout.
void release_flyout(AppCore& app);

/// What returning a floating panel or group to its docked place came to.
enum class DockBack : std::uint8_t { done, not_applicable };
using DockBackOutcome = std::expected<DockBack, std::string>;

class Transaction {
 public:
  /// The current layout with the remembered places of "dockingHidden": entries of exact registry
  /// ids only (others are dropped, and so lost at the next commit), those of closed panels as the
  /// workspace's memories, those of floating panels in `hidden`, those of docked panels dropped.
  /// Fails only on a stored layout `valid` rejects.
  [[nodiscard]] static std::expected<Transaction, std::string> begin(const AppCore& app);

  /// Writes the layout and the merged remembered places back, repairs the focus, current, raise and
  /// flyout references, and answers {"layout", "closed", "floating"}. `closed`: the panels the
  /// command's actions closed; `raised`: a panel to bring forward.
  [[nodiscard]] base::json::Value commit(AppCore& app, const std::vector<ui::docking::PanelId>& closed,
                                         const std::optional<ui::docking::PanelId>& raised) &&;

  /// Returns a floating panel to the docked place remembered for it.
  [[nodiscard]] DockBackOutcome dock_back(std::string_view panel);
  /// Returns the floating tab group holding the panel, as one, to the dock group or column it came
  /// from, with that group's remembered height, minimised flag and column settings.
  [[nodiscard]] DockBackOutcome dock_group_back(std::string_view panel);

  /// Remembers a docked place of a panel about to float, so that docking it returns it there.
  void remember(std::string_view panel, const ui::docking::Location& location);

  ui::docking::Workspace workspace;
  /// The remembered docked places of panels that sit in floating windows.
  state::HiddenPanels hidden;

 private:
  Transaction() = default;
  /// The layout as it was when the transaction began.
  std::shared_ptr<const ui::docking::Layout> before_;
  /// The memories of closed panels as read, with their stored form: written back unchanged.
  std::vector<std::pair<ui::docking::Memory, state::Location>> read_;
};

/// Collapses every dock column to icons (`collapse`) or expands the first one, without a
/// transaction; fails on a stored layout `valid` rejects or on the first refused action.
[[nodiscard]] std::expected<void, std::string> set_iconic(AppCore& app, bool collapse);

}  // namespace vt::app_ui::panel_docking
