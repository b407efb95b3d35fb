#pragma once
// The docked Effects panel: the first selected item's blend mode and opacity, a summary line, its
// drop shadow with the shadow's main settings, the group transparency switches (enabled for a
// group only) and the fx menu opening the Effects dialog at one of its sections. Values are read
// from the document each frame; one change a frame is sent after the last control, the last one
// drawn winning.
//
// The Effects dialog is reached through `effects_dialog::open`, a seam its own module fills with
// `set_opener`; until then the menu's entries put "Effects: not built yet" on the status line.

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "color/blend.h"
#include "ui/toolkit.h"

namespace vt::app_ui {
class VellumtroveApp;
}

namespace vt::app_ui::effects_dialog {

using Opener = std::function<void(VellumtroveApp&, std::string_view section)>;
/// Installs the dialog's opener; an empty one puts the seam back.
void set_opener(Opener opener);
/// Opens the Effects dialog for the selected objects at `section` ("transparency", "dropShadow",
/// …) through the installed opener.
void open(VellumtroveApp& app, std::string_view section);

}  // namespace vt::app_ui::effects_dialog

namespace vt::app_ui::panels::properties::object_panels {

/// The sixteen blend modes in menu order.
[[nodiscard]] std::span<const color::BlendMode> blend_menu() noexcept;

struct EffectsEntry {
  std::string_view key, label;
};
/// The fx menu's entries in order: the Effects dialog's section key and the English label.
[[nodiscard]] std::span<const EffectsEntry> effects_menu() noexcept;

/// The summary's heading: "Group:" for a group, else "Object:".
[[nodiscard]] std::string_view summary_heading(bool group) noexcept;
/// The summary's text: the (translated) blend label, a blank and the opacity as a whole percent.
[[nodiscard]] std::string summary_text(std::string_view blend_label, double opacity);
/// The "opacity" an entered percentage sends: v / 100 clamped to 0..1.
[[nodiscard]] double entered_opacity(double percent) noexcept;

/// The panel for one frame: the body of the panel "effects".
void effects_panel(VellumtroveApp& app, ui::Area& area);

}  // namespace vt::app_ui::panels::properties::object_panels
