#pragma once
// The panel menu behind the three-line button of every tab group's header, and the "Dock Panel"
// entry of the surface's own tab menu for floating panels. The menu holds no docking logic: it
// decides which entries to offer, enabled or not, with which parameters, and each entry runs one
// panel command through the runner. A failure goes to the status line; the menu closes in every
// case. Each frame the menu reads the current layout afresh; it keeps nothing itself.

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/json_fwd.h"
#include "ui/docking/model.h"
#include "ui/toolkit.h"

namespace vt::app_ui {
class AppCore;
}

namespace vt::app_ui::panel_docking {

/// Most points the "Group with" list stands high before it scrolls.
inline constexpr float k_group_with_height = 360.0f;
/// Nodes the "Minimize" check walks of the main tree.
inline constexpr std::size_t k_minimize_walk = 8192;

/// What a panel menu draws into: the toolkit's open popup, or a stand-in.
class MenuBody {
 public:
  virtual ~MenuBody() = default;
  virtual void separator() = 0;
  /// A row showing `label`; true when chosen in this pass (never while disabled).
  [[nodiscard]] virtual bool entry(std::string_view label, bool enabled) = 0;
  /// A sub-menu title inside a menu, else a menu button; `contents` draws its body while it is open.
  virtual void sub_menu(std::string_view id, std::string_view label, const std::function<void()>& contents) = 0;
  /// One row per label in an area at most `max_height` high that scrolls past it; the index chosen
  /// in this pass.
  [[nodiscard]] virtual std::optional<std::size_t> list(std::span<const std::string> labels, float max_height) = 0;
  /// Closes the whole chain of open menus.
  virtual void close() = 0;
};

/// Runs the command, puts its failure on the status line and closes the menu.
void run_entry(AppCore& app, MenuBody& menu, std::string_view id, base::json::Value params);

/// The panel is an open entry of a collapsible stack of the main tree, found within the first
/// `k_minimize_walk` nodes of a depth-first walk that does not enter tab groups and docks.
[[nodiscard]] bool open_stack_entry(const ui::docking::Layout& layout, std::string_view panel);

/// The entries for the panel named `panel`: Close, Close Tab Group, Minimize, Collapse to Icons,
/// Float Panel, Dock Panel and Group with; nothing for an unknown name.
void three_line_menu(AppCore& app, MenuBody& menu, std::string_view panel);
/// "Dock Panel", only while a floating window of the current layout holds `panel`.
void dock_panel_item(AppCore& app, MenuBody& menu, std::string_view panel);
/// The "Group with" body: every other registered panel by its translated title; choosing one shows
/// it, then moves `panel` into its group.
void panel_menu(AppCore& app, MenuBody& menu, std::string_view panel);

/// The toolkit's popup under `button` for the panel, opened by `clicked`, drawing the panel's own
/// entries (`own`, when it has any) and then `three_line_menu`.
void three_line_button(AppCore& app, ui::Context& ctx, std::string_view panel, ui::Rect button, bool clicked,
                       const std::function<void(AppCore&, ui::Area&)>* own = nullptr);
/// `dock_panel_item` into the toolkit's menu being drawn.
void dock_panel_entry(AppCore& app, ui::Context& ctx, std::string_view panel);

}  // namespace vt::app_ui::panel_docking
