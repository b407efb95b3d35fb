#pragma once
// The control bar below the app bar: one fixed-height strip whose single row scrolls sideways and
// holds the controls of the mode the tool and the selection call for this frame. Nothing of the
// selection is kept between frames; the text mode's character/paragraph choice is the only state,
// in the toolkit's per-widget memory.
//
// The small widgets here are shared with panels: `icon_field` (an icon before a number field),
// `text_toggle` (a letter toggle) and `swatch_field` (a swatch drop-down of a document).

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app-ui/kit/widgets/num_field.h"
#include "ui/toolkit.h"

namespace vt::doc {
struct Document;
}
namespace vt::app_ui {
class AppCore;
}  // namespace vt::app_ui

namespace vt::app_ui::chrome {

// [SECTION] Model

inline constexpr float k_control_bar_height = 59.0f;
inline constexpr float k_control_bar_margin_x = 8.0f;
inline constexpr float k_control_bar_margin_top = 5.0f;
inline constexpr float k_control_bar_margin_bottom = 3.0f;
/// The separator between groups: its area, and how far its line stops short of either end.
inline constexpr float k_separator_width = 9.0f;
inline constexpr float k_separator_height = 46.0f;
inline constexpr float k_separator_inset = 4.0f;

enum class BarMode : std::uint8_t { text, page, object };
/// The Type tools give text, the Page tool page; any other tool text exactly while the selection
/// holds a caret or text range, else object.
[[nodiscard]] BarMode bar_mode(std::string_view tool_id, bool text_selected) noexcept;
/// The mode for the active document's tool and selection.
[[nodiscard]] BarMode bar_mode(const AppCore& app);

// [SECTION] Drawing

/// The bar for this frame at the top of `area`, which loses its band.
void control_bar(AppCore& app, ui::Area& area);
/// What the page and the object modes draw into the row; each draws nothing until its controls
/// are set here.
using ModeDraw = std::function<void(AppCore&, ui::Context&)>;
void set_page_mode(ModeDraw draw);
void set_object_mode(ModeDraw draw);

/// A group separator: 9 × 46 with a vertical line of the divider token through its centre.
void group_separator(ui::Context& ui);
/// A two-row group: a left-aligned block, 3 points between rows, each row a left-to-right line
/// `group` fills with its row index (0, then 1).
void rows(ui::Context& ui, const std::function<void(int row)>& group);
/// A 24 × 20 letter toggle (the "small-caps" label paints that icon); a struck label has a line
/// through its middle. True on the frame it is clicked.
bool text_toggle(ui::Context& ui, std::string_view label, bool strike, bool selected, std::string_view tooltip);
/// An 18 × 18 icon labelling the field that follows it with a spinner: the committed value.
std::optional<double> icon_field(ui::Context& ui, std::string_view icon, std::string_view tooltip,
                                 widgets::NumField field);
/// A `width` × 21 drop-down showing `name`'s chip and text, whose popup lists the document's
/// swatches: the name picked in this frame.
std::optional<std::string> swatch_field(ui::Context& ui, const doc::Document& document, std::string_view name,
                                        std::string_view tooltip, float width);


}  // namespace vt::app_ui::chrome
