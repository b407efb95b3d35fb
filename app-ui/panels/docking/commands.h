#pragma once
// The panel and workspace commands, which the interface runner offers here before anywhere else.
// Almost all of them end in `shared_command`; what is added here is the short aliases menus and
// shortcuts use, the toggles, the Character Styles and Paragraph Styles pair that opens as one
// floating tab group, and the float-only Tabs ruler, which lives outside the docking layout.
//
// An id not handled here (and "window.workspace", which the runner switches itself) answers none,
// and the runner goes on to its other handlers.

#include <array>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "base/json_fwd.h"
#include "ui/docking/model.h"
#include "ui/toolkit.h"

namespace vt::app_ui {
class AppCore;
}

namespace vt::app_ui::panel_docking {

using Outcome = std::expected<base::json::Value, std::string>;

inline constexpr std::string_view k_not_finite_coordinate = "{} must be a finite coordinate";
/// Where the Tabs ruler opens when no position is given.
inline constexpr float k_float_only_x = 400.0f;
inline constexpr float k_float_only_y = 160.0f;
/// Largest magnitude of a float-only window's coordinate.
inline constexpr double k_float_only_limit = 1'000'000.0;

/// The style panels that open together, in this order.
inline constexpr std::array<std::string_view, 2> k_style_pair{"characterStyles", "paragraphStyles"};
/// The pair's window: its size, its inset from the canvas's top right corner, and where it opens
/// when no canvas was laid out.
inline constexpr float k_pair_width = 290.0f;
inline constexpr float k_pair_height = 340.0f;
inline constexpr float k_pair_right_inset = 24.0f;
inline constexpr float k_pair_top_inset = 96.0f;
inline constexpr float k_pair_default_x = 400.0f;
inline constexpr float k_pair_default_y = 140.0f;

/// The answer to the interface command `id`, or none when it is not handled here.
[[nodiscard]] std::optional<Outcome> command(AppCore& app, std::string_view id, const base::json::Value& params);

/// Floats (`dock` off) or docks the float-only panel `panel`: floating records it at the end of
/// the open float-only windows, docking closes its window; answers {"panel", "floating"}.
[[nodiscard]] Outcome float_only_panel(AppCore& app, std::string_view panel, bool dock,
                                       const base::json::Value& params);

/// The pair's window rectangle beside the canvas's top right corner, or at its default place.
[[nodiscard]] ui::docking::Bounds pair_rect(std::optional<ui::Rect> canvas) noexcept;
/// Shows `requested` (one of the pair) with its partner in one floating tab group; none when the
/// ordinary Show Panel applies instead.
[[nodiscard]] std::optional<Outcome> open_floating_group(AppCore& app, std::string_view requested);

}  // namespace vt::app_ui::panel_docking
