#pragma once
// The popup of the Properties panel's fill and stroke chips: where the paint goes (the frame or its
// text), the tint, and the document's swatches. One change a frame is sent, a swatch pick winning
// over a tint typed in the same frame. Which of frame and text the fill menus (and, apart, the
// stroke menus) apply to is remembered in the toolkit's memory until the program quits, shared by
// every menu offering the choice.

#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"
#include "ui/response.h"
#include "ui/toolkit.h"

namespace vt::app_ui {
class AppCore;
}
namespace vt::doc {
struct Document;
}

namespace vt::app_ui::panels {

/// The fill (or stroke) tint of the first selected object, 0 to 1; 1 without a document, without a
/// selection or when the object is not found.
[[nodiscard]] float sel_tint(const AppCore& app, bool stroke);

}  // namespace vt::app_ui::panels

namespace vt::app_ui::panels::properties::object {

/// The names one target (fill or stroke) uses.
struct SwatchTarget {
  std::string_view colour_key, tint_key, tint_field, command;
};
[[nodiscard]] const SwatchTarget& swatch_target(bool stroke) noexcept;

/// Whether a menu applies to text: always when forced, else when the selection can take it there
/// and the target's remembered choice is Text.
[[nodiscard]] bool applies_to_text(ui::Context& ctx, bool stroke, bool text_capable, bool forced_text);

/// The tint field's value for a tint: percent, rounded half away from zero.
[[nodiscard]] double tint_percent(double tint) noexcept;

/// The command one frame of the menu sends, or none when nothing was picked or committed.
struct SwatchChange {
  std::string command;
  base::json::Value params;
  friend bool operator==(const SwatchChange&, const SwatchChange&) = default;
};
[[nodiscard]] std::optional<SwatchChange> swatch_change(bool stroke, bool to_text, const std::optional<std::string>& pick,
                                                        std::optional<double> tint);

/// Opens below `chip` on its click and draws while open: the Apply To row (only when
/// `text_capable`), the Tint field, and the swatch list with the current swatch marked. Objects
/// show `current` and `sel_tint`; text shows the text selection's colour and tint (empty and 100%
/// when the query fails).
void swatch_menu(AppCore& app, ui::Context& ctx, const ui::Response& chip, const doc::Document& doc,
                 std::string_view current, bool stroke, bool text_capable, bool forced_text);

}  // namespace vt::app_ui::panels::properties::object
