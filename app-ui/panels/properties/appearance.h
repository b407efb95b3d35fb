#pragma once
// The Appearance section of the Properties panel: the fill and stroke chips, the stroke weight and
// type, the corner size and shape, the opacity field with its popup slider, and the Frame Fitting
// and drop-shadow buttons. Only the opacity slider previews live: a change during a pointer gesture
// is shown through the application's live preview, the release commits it as one undo step, and a
// change made with the keys ends any preview and runs the command.
//
// A preview belongs to the document and selection it began on. Should either change while it runs
// (a selection or a document switch arriving from the control channel, a shortcut), the section
// commits it on the document it ran on before drawing the new target, so that the next preview
// never restores the old selection or runs on another document's interaction.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "app-ui/panels/properties/host.h"
#include "geom/corners.h"
#include "ui/toolkit.h"

namespace vt::app_ui {
class AppCore;
}

namespace vt::app_ui::panels::properties::object {

/// The stroke weight field's presets in points, in menu order.
[[nodiscard]] std::span<const double> weight_presets() noexcept;
inline constexpr double k_max_weight = 800.0;
inline constexpr double k_max_corner = 1000.0;

/// An opacity 0 to 1 as the whole percentage shown: × 100, rounded half away from zero.
[[nodiscard]] double opacity_percent(double opacity) noexcept;
/// The shape a typed corner size goes with: the current one when it is inverse rounded, inset,
/// bevel or fancy, else rounded (so a size typed on square corners rounds them).
[[nodiscard]] geom::CornerShape shape_for_size(geom::CornerShape current) noexcept;

/// What the opacity slider told the section in one frame.
struct OpacityExchange {
  /// The new percentage, when the slider changed.
  std::optional<double> pending;
  /// The change came during a pointer gesture.
  bool pending_in_gesture = false;
  /// The slider was pressed, dragged or released in this frame.
  bool gesture = false;
  /// The popup holding the slider was drawn in this frame.
  bool popup_drawn = false;
};
enum class OpacityStep : std::uint8_t { none, preview, commit, hold, end };
/// What a frame's exchange does: a change in a gesture previews, a change without one ends any
/// preview and commits, a gesture without a change holds the preview, and a drawn popup with
/// neither ends it.
[[nodiscard]] OpacityStep opacity_step(const OpacityExchange& x) noexcept;

inline constexpr float k_slider_length = 130.0f;
inline constexpr float k_slider_rail = 2.0f;
/// The percentage at pointer x over a slider whose rail begins at `x0`: 0 to 100 in whole steps.
[[nodiscard]] double slider_value(float x0, float x) noexcept;
/// The popup's body: the slider at the layout's cursor showing `percent`, its accessible name the
/// translated "Opacity". Writes this frame's change and gesture into `out`.
void opacity_slider(AppCore& app, ui::Context& ctx, double percent, OpacityExchange& out);

/// Commits a running opacity preview whose document or selection is no longer the active one, on
/// the document it ran on, and lets the slider go; forgets a preview ended elsewhere. True when it
/// committed. The section calls it first each frame.
bool settle_opacity_preview(AppCore& app, ui::Context& ctx);

/// The section for one frame; nothing without an open document.
void appearance_section(AppCore& app, ui::Context& ctx, const SelInfo& info);

}  // namespace vt::app_ui::panels::properties::object
