#pragma once
// The docked Effects panel: the first selected item's blend mode and opacity, a summary line, its
// drop shadow with the shadow's main settings, the group transparency switches (enabled for a
// group only) and the fx menu opening the Effects dialog at one of its sections. Values are read
// from the document each frame; one change a frame is sent after the last control, the last one
// drawn winning.

#include <span>
#include <string>
#include <string_view>

#include "app-ui/kit/dialog/effects_pages.h"
#include "color/blend.h"
#include "ui/toolkit.h"

namespace vt::app_ui {
class AppCore;
}

namespace vt::app_ui::panels::properties::object_panels {

/// The sixteen blend modes in menu order.
[[nodiscard]] std::span<const color::BlendMode> blend_menu() noexcept;

/// The fx menu's entries are the Effects dialog's pages in order: identifier and English label.
using EffectsEntry = effects_dialog::Page;
[[nodiscard]] std::span<const EffectsEntry> effects_menu() noexcept;

/// The summary's heading: "Group:" for a group, else "Object:".
[[nodiscard]] std::string_view summary_heading(bool group) noexcept;
/// The summary's text: the (translated) blend label, a blank and the opacity as a whole percent.
[[nodiscard]] std::string summary_text(std::string_view blend_label, double opacity);
/// The "opacity" an entered percentage sends: v / 100 clamped to 0..1.
[[nodiscard]] double entered_opacity(double percent) noexcept;

/// The panel for one frame: the body of the panel "effects".
void effects_panel(AppCore& app, ui::Area& area);

}  // namespace vt::app_ui::panels::properties::object_panels
