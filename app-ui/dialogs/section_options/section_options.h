#pragma once
// Numbering & Section Options: the numbering section starting at the page in view (or a new one
// there) and the document's chapter numbering, edited in one dialog and sent as one
// "layout.numberingOptions", so that both change in one undo step.
//
// The dialog is seeded once when it opens, from the page at the view centre at that moment; it
// does not follow the view while open and sends nothing before OK. Its checks read each number
// through the dialog's one saturating reader, so a text past the 32-bit range fails with the
// field's own message instead of wrapping into a small number; the upper bound and the prefix
// rules are the command's.

#include <expected>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "app-ui/dialogs/bodies.h"
#include "app-ui/dialogs/confirm.h"
#include "app-ui/dialogs/dialog.h"
#include "base/json.h"
#include "ui/ids.h"
#include "ui/toolkit.h"

namespace vt::app_ui {
class AppCore;
}

namespace vt::app_ui::section_options {

inline constexpr std::string_view k_id = "numberingSection";

// [SECTION] Layout constants
inline constexpr float k_row_height = 24.0f;
inline constexpr float k_caption_width = 104.0f;
inline constexpr float k_caption_height = 22.0f;
inline constexpr float k_style_menu_width = 150.0f;
inline constexpr float k_number_width = 84.0f;
inline constexpr float k_marker_width = 130.0f;
/// The section settings sit this far in on the leading side.
inline constexpr float k_indent = 18.0f;
/// The button column and the gap between its two buttons.
inline constexpr float k_actions_width = 104.0f;
inline constexpr float k_actions_gap = 4.0f;

/// A page numbering style the menus offer: its stored name and its label (never translated).
struct Style {
  std::string_view value;
  std::string_view label;
};
/// The eight styles, in menu order.
[[nodiscard]] std::span<const Style> styles() noexcept;
/// The label the closed menu shows for a stored value: the first style's for a missing value, a
/// value that is no style name, or a style the menu does not offer.
[[nodiscard]] std::string_view style_label(const base::json::Value* value) noexcept;

// [SECTION] Opening and confirming
/// Seeds the dialog from the active document at the page in view and opens it through the one
/// opener; nothing opens without an active document.
void open(AppCore& app);
/// The parameters of "layout.numberingOptions", or the first failed check's message: "no page",
/// then the chapter start (when the source is "userDefined"), then the start page number (when a
/// section is applied and "automatic" is off).
[[nodiscard]] std::expected<base::json::Value, std::string> params(const AppCore& app,
                                                                   const Dialog& d);
/// Checks the fields and runs the command through the runner; its result or the failure text.
[[nodiscard]] dialogs::Outcome confirm(AppCore& app, const Dialog& d);

// [SECTION] Drawing
/// The body of one frame, laid out right to left in a right-to-left interface language.
void body(AppCore& app, ui::Context& ctx, Dialog& d, dialogs::BodyArea area);
/// What the dialog's own buttons answer: OK or Cancel clicked in this frame, or neither.
enum class Pressed : int { cancel = 0, ok = 1, none = 2 };
/// OK (the primary button) above Cancel, both `k_actions_width` wide, from the cursor down.
[[nodiscard]] Pressed actions(AppCore& app, ui::Context& ctx);

/// One row over `width` and 24 high: the cells from the leading side.
struct Cell {
  float width = 0.0f;
  std::function<void()> draw;
};
void row(ui::Context& ctx, bool rtl, float width, std::span<const Cell> cells);
/// A caption in a cell 104 × 22 hugging the field after it.
void caption(ui::Context& ctx, bool rtl, std::string_view text);
/// A one-line text edit `width` wide bound to the text field `key`; true when it changed.
bool text(ui::Context& ctx, Dialog& d, std::string_view key, float width);
/// A check box bound to the flag `key`, its label on the trailing side; true when clicked.
bool checkbox(ui::Context& ctx, bool rtl, Dialog& d, std::string_view key, std::string_view label);
/// The width a check box or radio button takes with `label` beside it.
[[nodiscard]] float mark_width(ui::Context& ctx, std::string_view label);
/// The 150-point style menu bound to `key`, its popup identified by ("section_style", key); true
/// when a style was chosen.
bool style_menu(ui::Context& ctx, Dialog& d, std::string_view key);
/// A titled frame over `width`: the title, 6 points lower a frame (1-point outline, corners of 3)
/// with 10 points inside left and right and 8 top and bottom; `contents` gets the inner width.
void group(ui::Context& ctx, bool rtl, float width, std::string_view title,
           const std::function<void(float inner)>& contents);

/// Where the body and the buttons were shown, for tests and scripts: a field's widget by its key
/// (the page radios by "automatic" and "manual", the chapter radios by "chapter:" and their
/// source), a style menu's entry as `ui::dock_id(widget_id(key), value)`, and the two buttons.
[[nodiscard]] ui::WidgetId widget_id(std::string_view key) noexcept;
[[nodiscard]] ui::WidgetId ok_id() noexcept;
[[nodiscard]] ui::WidgetId cancel_id() noexcept;

/// The body and the confirm, registered under "numberingSection".
void add_body(dialogs::BodyTable& table);
void add_confirm(dialogs::ConfirmTable& table);

}  // namespace vt::app_ui::section_options
