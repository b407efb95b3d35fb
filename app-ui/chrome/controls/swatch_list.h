#pragma once
// The small swatch choosers other panels and dialogs embed wherever a colour is picked by name: a
// scrolling list of every swatch (hidden ones included) for popups and menus, the inline picker
// (a chip button opening that list), and the dialog combo box of the visible swatches with an
// optional "Text Color" entry. None keeps state of its own; swatch names are drawn as plain text,
// never used as labels or identities, so any name draws and clicks like any other.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "ui/response.h"
#include "ui/toolkit.h"

namespace vt::doc {
struct Document;
}
namespace vt::app_ui {
class AppCore;
}

namespace vt::app_ui::panels {

inline constexpr float k_swatch_list_min_width = 200.0f;
inline constexpr float k_swatch_list_max_width = 360.0f;
inline constexpr float k_swatch_list_max_height = 320.0f;
inline constexpr float k_swatch_menu_row_height = 22.0f;
/// Room beside the widest name: the chip column and the right margin.
inline constexpr float k_swatch_list_name_room = 28.0f + 10.0f;

/// The list's width for its widest name and the full width of its scroll bar, in points.
[[nodiscard]] float swatch_list_width(float widest_name, float scroll_bar) noexcept;
/// The name of the swatch clicked in this frame (which also closes the popup holding the list).
std::optional<std::string> swatch_list(ui::Context& ctx, const doc::Document& doc, std::string_view current);
/// One row `width` × 22 of the list: chip and name; true when clicked with the primary button.
bool swatch_menu_row(ui::Context& ctx, const doc::Document& doc, std::string_view name, std::string_view current,
                     float width);

using SwatchAction = std::function<void(AppCore&, const std::string& name)>;
/// A 30 × 18 chip button of `current` (grey without one) that opens the swatch list in a popup; a
/// pick runs `action` once after the popup was drawn. `id` keeps two pickers of one panel apart.
/// Nothing is drawn and none returned without an active document.
std::optional<ui::Response> swatch_picker(AppCore& app, ui::Context& ctx, std::string_view id,
                                          std::optional<std::string_view> current, const SwatchAction& action);

// The picker's actions, one per use.
/// "type.char" with {"attrs": {"fill": name}}.
[[nodiscard]] SwatchAction text_fill_action();
/// "type.char" with {"attrs": {prefix + "Color": name}} ("underline", "strikethrough").
[[nodiscard]] SwatchAction text_attribute_colour_action(std::string prefix);
/// "object.stroke" with {"swatch": name}, or with {"gapSwatch": name}.
[[nodiscard]] SwatchAction stroke_action();
[[nodiscard]] SwatchAction gap_action();
/// "object.fill" with {"swatch": name} (the control bar's fill).
[[nodiscard]] SwatchAction fill_action();
/// `apply_swatch` on the stroke without a tint (the text stroke).
[[nodiscard]] SwatchAction text_stroke_action();
/// No command: the name goes into `*field`, which must outlive the frame.
[[nodiscard]] SwatchAction store_action(std::string* field);

}  // namespace vt::app_ui::panels

namespace vt::app_ui::dialogs {

/// The value a dialog's colour field holds while it follows the text colour.
inline constexpr std::string_view k_text_color = "Text Color";

/// A combo box for a dialog's swatch field: the visible swatches in document order, after an entry
/// for "Text Color" under `alternative` when one is given. Answers the value chosen in this frame.
/// The closed face's text stands at its right in a right-to-left interface.
std::optional<std::string> swatch_menu_with(ui::Context& ctx, const doc::Document& doc,
                                            std::pair<std::string_view, std::string_view> id,
                                            std::string_view current, std::optional<std::string_view> alternative,
                                            float width, bool right_to_left);
std::optional<std::string> swatch_menu(ui::Context& ctx, const doc::Document& doc,
                                       std::pair<std::string_view, std::string_view> id, std::string_view current,
                                       float width, bool right_to_left);

}  // namespace vt::app_ui::dialogs
