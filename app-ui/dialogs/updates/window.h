#pragma once
// The small window an update check the user asked for answers in, and which release pages it may
// send to the browser.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ui/toolkit.h"

namespace vt::app_ui::updates_ui {

/// A release page goes to the browser only over HTTPS (plain HTTP only to this machine).
[[nodiscard]] bool release_page_openable(std::string_view url);

/// What the prompt window reports for this frame.
struct PromptClicks {
  bool ok = false;
  /// The window's own close button.
  bool closed = false;
};

/// The prompt window: title, text (none: no label), then an OK button.
using PromptWindow = std::function<PromptClicks(ui::Context&, std::string_view title,
                                                const std::optional<std::string>& text)>;

/// The prompt window drawn centred in the main window, its title bar's close button and an OK
/// button under the text.
PromptClicks draw_prompt(ui::Context& ctx, std::string_view title, const std::optional<std::string>& text);

}  // namespace vt::app_ui::updates_ui
