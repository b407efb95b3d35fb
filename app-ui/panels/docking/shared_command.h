#pragma once
// The one entry of every docking command given as JSON (the panel and workspace commands, the
// panel menus, the surface's gestures as "window.panel.layout", the control channel): the
// parameters are checked and their panel names turned into registry ids, the command is read,
// the workspace commands are handed to the interface's own, and every other command becomes
// docking actions run in one `Transaction`, so that it changes the layout completely or not at
// all.
//
// Parameters are outside input: names pass through `normalize`, and every action must name exact
// ids (or "canvas") and split paths of at most `k_max_action_path` steps before it is applied.

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "base/json_fwd.h"
#include "ui/docking/float_space.h"
#include "ui/docking/model.h"
#include "ui/docking/vocabulary.h"

namespace vt::app_ui {
class AppCore;
}

namespace vt::app_ui::panel_docking {

inline constexpr std::string_view k_params_not_object = "params must be an object";
inline constexpr std::string_view k_unregistered_panel = "{} must name a registered panel";
inline constexpr std::string_view k_zone_needs_anchor =
    "zone needs an anchor: dock beside a panel with anchor, or in a new dock column with side (Start or End)";
inline constexpr std::string_view k_no_new_window =
    "Move Panel to New Window is not available: a floating panel has its own window on the desktop and stays in the "
    "page on the web";
inline constexpr std::string_view k_no_lock = "Lock Workspace is not available in Pellam Layout";
inline constexpr std::string_view k_bad_action_names =
    "docking action contains an unknown panel or an excessive split path";
/// Steps a split path of an action may have.
inline constexpr std::size_t k_max_action_path = 64;
/// Points the window's top gives up to an app bar in the title-bar area.
inline constexpr float k_title_bar_app_bar = 28.0f;
/// The placement space without a running toolkit.
inline constexpr float k_headless_width = 1400.0f;
inline constexpr float k_headless_height = 900.0f;

/// Runs the docking command `id` on `params` (null counts as {}); its answer, or its failure text.
[[nodiscard]] std::expected<base::json::Value, std::string> shared_command(AppCore& app, std::string_view id,
                                                                           const base::json::Value& params);

/// The parameters as the command reader takes them: "onto" as "anchor" (a given "anchor" wins),
/// "panel", "anchor", "target" and "before" (unless null) as registry ids, "command" set to `id`.
[[nodiscard]] std::expected<base::json::Value, std::string> prepared(std::string_view id,
                                                                     const base::json::Value& params);

/// Every panel the action names is "canvas" or an exact registry id, and its split path is short
/// enough.
[[nodiscard]] bool names_known(const ui::docking::Action& action);

/// Where new floating windows go: the float space the surface recorded in this frame's toolkit,
/// else the window's content (below an app bar in the title-bar area), else 1400 by 900 without a
/// toolkit; with every registered panel's floating size.
[[nodiscard]] ui::docking::FloatSpace float_space(const AppCore& app);

/// The anchor a panel shown afresh goes beside: the first panel other than it and the canvas of
/// the expanded dock columns, then of the collapsed ones (column, group, tab order), then of the
/// main tree; none when there is none.
[[nodiscard]] std::optional<ui::docking::PanelId> first_dock_panel(const ui::docking::Layout& layout,
                                                                   std::string_view panel);

}  // namespace vt::app_ui::panel_docking
