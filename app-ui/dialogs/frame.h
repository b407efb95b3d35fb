#pragma once
// The dialog frame: the one open dialog drawn every frame as a centred modal window that its title
// row drags, the body of its kind in a scroll area, and the row of buttons; then the one-shot
// requests bodies leave in the fields, the find/change dialog's nested Change Format dialog, and
// the action of the frame (cancel or confirm).
//
// The frame works on the dialog moved out of the application for the frame and moved back after
// the window: nothing reads `app.dialog` while it draws, and the copy replaces whatever was put
// there meanwhile. Busy (a popup of the dialog's own above it, the nested dialog, and for Enter a
// multi-line field being typed in) is decided at the frame's start: a key that closes a list or
// ends a line in this frame neither confirms nor cancels.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app-ui/dialogs/dialog.h"
#include "ui/toolkit.h"

namespace vt::app_ui {

class AppCore;
}

namespace vt::app_ui::dialogs {

/// The toolkit name of the dialog's modal window, also its drag placement's identity.
[[nodiscard]] std::string window_name(std::string_view id);
/// The window of the nested Change Format dialog.
inline constexpr std::string_view k_change_format_window = "change_format_settings";

/// The dialog's title, translated (see the title table of the frame).
[[nodiscard]] std::string title(const AppCore& app, const Dialog& dialog);
/// Every dialog kind the title table names (a "cmd:" kind takes its command's label instead).
[[nodiscard]] std::vector<std::string_view> titled_ids();
/// The widest the window may be for dialog kind `id`, in points.
[[nodiscard]] float width_limit(std::string_view id) noexcept;
/// Points the window is at least as wide as (or its limit, when that is narrower).
inline constexpr float k_min_width = 380.0f;

/// The labels of the bottom row, in English: OK, Cancel (none for an alert) and a third button.
struct Buttons {
  std::string ok;
  std::optional<std::string> cancel;
  std::optional<std::string> third;
  friend bool operator==(const Buttons&, const Buttons&) = default;
};
/// The buttons of dialog kind `id`, translated.
[[nodiscard]] Buttons buttons(const AppCore& app, std::string_view id);

/// Whether the frame keeps Enter and Escape from acting in this frame.
struct Busy {
  /// A popup of the dialog (a combo list, a menu) or its nested dialog is open: neither key acts.
  bool popup = false;
  /// A multi-line field holds the keyboard: Enter makes a new line, Escape still cancels.
  bool typing_lines = false;
};

/// Where the dialog window of kind `id` was shown in the last pass, in points; none when it was not.
[[nodiscard]] std::optional<ui::Rect> window_rect(ui::Context& ctx, std::string_view id);

/// Draws the open dialog for one frame and carries out its action.
void show(AppCore& app, ui::Context& ctx);
/// Confirms the open dialog and puts an error that neither reached the status line nor the
/// reopened dialog's "status" into the status line.
void confirm_from_frame(AppCore& app);

}  // namespace vt::app_ui::dialogs
