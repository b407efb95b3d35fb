#pragma once
// The opening fields of the colour picker dialog for the paint being edited, and its opener, which
// the panels, the tools panel and the dialog itself call.

#include <optional>
#include <string_view>

#include "base/json.h"
#include "color/color.h"

namespace vt::doc {
struct Document;
}
namespace vt::app_ui {
class AppCore;
}

namespace vt::app_ui::dialogs {
namespace color_picker {
inline constexpr std::string_view k_dialog = "colorPicker";
}
/// Opens the picker on `name`'s colour in `doc` at full tint for the fill or the stroke, with
/// "text" set to `text`, replacing any open dialog.
void open_color_picker(AppCore& app, const doc::Document& doc, std::string_view name, bool stroke, bool text);
}  // namespace vt::app_ui::dialogs

namespace vt::app_ui::panels::swatches {

/// "target" ("fill" or "stroke") and "hex"; an RGB colour adds "model" "rgb" and "rgb" (each
/// component × 255), a CMYK colour "model" "cmyk" and "cmyk" (× 100), a grey colour "model" "rgb"
/// alone. No colour counts as RGB black. Nothing is rounded.
[[nodiscard]] base::json::Value picker_fields(const std::optional<color::Color>& colour, bool stroke);

}  // namespace vt::app_ui::panels::swatches
