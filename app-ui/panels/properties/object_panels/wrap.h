#pragma once
// The docked Text Wrap panel: the modes, Invert, the four offsets with one link flag for every
// selection, the side the text wraps to and the contour type of a placed graphic. Unlike the
// Properties section, each edit sends the first selected object's mode with it, so a mixed
// selection takes the first object's mode. The Invert box is a free function the control bar
// draws too.

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "app-ui/panels/properties/host.h"
#include "base/json.h"
#include "ui/toolkit.h"

namespace vt::app_ui {
class AppCore;
}

namespace vt::app_ui::panels::properties::object_panels {

/// The link flag's key in the toolkit's memory, one for every selection.
inline constexpr std::string_view k_wrap_linked_key = "wrap_offsets_linked";

struct WrapChoice {
  std::string_view value, label;
};
/// The six wrap sides, all choosable.
[[nodiscard]] std::span<const WrapChoice> wrap_sides() noexcept;
/// The contour types offered, and those shown but not offered.
[[nodiscard]] std::span<const WrapChoice> contour_types() noexcept;
[[nodiscard]] std::span<const WrapChoice> shown_contour_types() noexcept;

/// The link state: the stored one, else whether every offset is within 1e-9 of the top one;
/// linked while the offsets are unknown.
[[nodiscard]] bool panel_linked(std::optional<bool> stored, const std::optional<std::array<double, 4>>& offsets) noexcept;
/// "object.textWrap" for `v` committed into side `index`: the current offsets with that side (every
/// side when linked) replaced, sent with the current mode.
[[nodiscard]] base::json::Value offset_command(std::string_view mode, const std::array<double, 4>& offsets,
                                               std::size_t index, double v, bool linked);
/// The label shown for `current`: its entry's among the choosable, then the shown-only entries,
/// else `current` itself. English.
[[nodiscard]] std::string_view shown_label(std::span<const WrapChoice> choosable, std::span<const WrapChoice> shown,
                                           std::string_view current) noexcept;

/// The themed "Invert" box of the first selected object, enabled while its mode is not "none"; a
/// toggle runs "object.textWrap" with {"mode": that mode, "invert": b}. Answers whether it ran.
bool invert_box(AppCore& app, ui::Context& ctx, const std::optional<SelInfo>& info);
/// The caption and a 170-wide combo of the choosable entries showing `current`; a choice runs
/// "object.textWrap" with {key: value} alone.
void wrap_combo(AppCore& app, ui::Context& ctx, std::string_view caption,
                std::span<const WrapChoice> choosable, std::span<const WrapChoice> shown, std::string_view current,
                std::string_view id, std::string_view key);
/// The panel for one frame: the body of the panel "textWrap".
void wrap_panel(AppCore& app, ui::Area& area);

}  // namespace vt::app_ui::panels::properties::object_panels
