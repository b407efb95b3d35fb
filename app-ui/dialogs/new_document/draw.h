#pragma once
// The New Document dialog drawn: the wide form (preset column beside the details) from 700 points
// of room and the narrow one below it, the intent tabs, the preset cards with their page
// thumbnails, the detail cells with the arrowed fields, the edge groups and the save-preset popup.
// The drawing keeps no state of its own: every widget reads and writes the dialog's fields through
// the model. Tabs, cards and the two columns record their rectangles under the ids below, so a
// test or a script can find them.

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "app-ui/dialogs/bodies.h"
#include "app-ui/dialogs/new_document/model.h"
#include "doc/new_document.h"
#include "geom/units.h"
#include "ui/focus.h"
#include "ui/toolkit.h"

namespace vt::app_ui::new_document {

// [SECTION] Geometry

/// From this much room across, the cards stand beside the details.
inline constexpr float k_breakpoint = 700.0f;
inline constexpr float k_detail_width = 300.0f;
inline constexpr float k_detail_content = 288.0f;
inline constexpr float k_column_gap = 16.0f;
inline constexpr float k_min_preset_column = 156.0f;
inline constexpr float k_max_preset_height = 560.0f;
inline constexpr float k_tab_height = 34.0f;
inline constexpr float k_card_width = 132.0f;
inline constexpr float k_card_height = 150.0f;
inline constexpr float k_thumb_box = 72.0f;
inline constexpr float k_thumb_centre = 56.0f;
inline constexpr float k_cell_width = 124.0f;
inline constexpr float k_cell_height = 48.0f;
inline constexpr float k_spin_width = 116.0f;
inline constexpr float k_spin_height = 24.0f;
inline constexpr float k_arrow_strip = 18.0f;
/// The thumbnail's width-to-height ratio stays within these, so a 1 × 216 in page still shows.
inline constexpr double k_min_ratio = 0.2;
inline constexpr double k_max_ratio = 5.0;

/// The breakpoint in force: `k_breakpoint`, unless VELLUMTROVE_TEST_NEW_DOCUMENT_BREAKPOINT gives
/// another positive number of points (read once), which the window tests use to show that their
/// screenshots depend on it.
[[nodiscard]] float breakpoint() noexcept;
/// Whether `width` points of room take the two-column form.
[[nodiscard]] inline bool wide(float width) noexcept { return width >= breakpoint(); }

/// The page of a thumbnail within its 72 × 72 box (offsets from the box's top left): the ratio of
/// `width` to `height` clamped to 0.2..5 (1 when the height is not above 0), fitted and centred.
[[nodiscard]] ui::Rect thumbnail_page(double width, double height) noexcept;
/// The folded corner's size: 0.24 of the page's shorter side, within 5..14 points.
[[nodiscard]] float fold_size(ui::Rect page) noexcept;

/// `text` with its "{}" placeholders replaced by `values` in order; what a value brings in is never
/// read as a placeholder (a preset name may hold "{}").
[[nodiscard]] std::string in_order(std::string text, std::initializer_list<std::string_view> values);

/// A card's size line: both lengths in `unit`, the suffix written once when it starts with a blank
/// and ends both texts.
[[nodiscard]] std::string size_text(double width, double height, geom::Unit unit);

/// `ui::upper_case` against the glyphs of the semibold interface face.
[[nodiscard]] std::string heading(ui::Context& ctx, std::string_view text);

/// Whether landscape is marked: both sides read and the width is greater.
[[nodiscard]] bool landscape(const Dialog& d);

// [SECTION] Recorded rectangles

[[nodiscard]] ui::WidgetId tab_id(std::string_view tab) noexcept;
[[nodiscard]] ui::WidgetId card_id(std::size_t index) noexcept;
/// The delete button of saved card `index`, shown while the card is selected or hovered.
[[nodiscard]] ui::WidgetId delete_id(std::size_t index) noexcept;
[[nodiscard]] ui::WidgetId details_id() noexcept;
[[nodiscard]] ui::WidgetId presets_id() noexcept;
[[nodiscard]] ui::WidgetId spin_arrow_id(std::string_view key, int direction) noexcept;
[[nodiscard]] ui::WidgetId save_name_id() noexcept;

// [SECTION] Drawing

/// The whole body; true when a card was double-clicked (the host then confirms in this frame).
bool body(AppCore& app, ui::Context& ctx, Dialog& d, float width, float height);
/// The tab strip across `width`.
void tabs(AppCore& app, ui::Context& ctx, Dialog& d, float width);
/// The heading and the card grid of the selected tab; true on a double-click.
bool presets(AppCore& app, ui::Context& ctx, Dialog& d, float width);
/// The detail column, `width` wide.
void details(AppCore& app, ui::Context& ctx, Dialog& d, float width);
/// A field with arrows `width` wide at the cursor; true when the field was written.
bool spin(ui::Context& ctx, Dialog& d, std::string_view key, Kind kind, float width, double minimum, bool rtl);
/// The steps the bare Up and Down keys ask of a field holding the focus (Up +1, Down −1 each),
/// the keys taken from the frame's input; 0 when it is not focused.
[[nodiscard]] int focused_step(ui::Context& ctx, bool focused);

/// The body registered under "newDocument".
void draw_body(AppCore& app, ui::Context& ctx, Dialog& d, dialogs::BodyArea area, dialogs::Action& action);
void add_body(dialogs::BodyTable& table);

}  // namespace vt::app_ui::new_document
