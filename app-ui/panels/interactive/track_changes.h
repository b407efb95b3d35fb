#pragma once
// The docked Track Changes panel: tracking in every story switched on or off, the tracked
// insertions and deletions from "changes.list", each shown in its story, accepted or rejected, and
// all of them at once. It keeps no state of its own.

#include <cstddef>
#include <string>
#include <string_view>

#include "ui/toolkit.h"

namespace vt::app_ui {
class AppCore;
}
namespace vt::app_ui::dock {
class BodyTable;
}

namespace vt::app_ui::panels::interactive {

/// Characters (scalar values) of a change's text its label shows at most.
inline constexpr std::size_t k_change_chars = 40;
/// The list's scrolling area is at most this tall; each row is this tall.
inline constexpr float k_list_height = 260.0f;
inline constexpr float k_change_row = 22.0f;

/// The quoted part of a change's label: the first 40 characters, each line feed shown as "¶".
[[nodiscard]] std::string change_excerpt(std::string_view text);

void track_changes(AppCore& app, ui::Area& area);
void add_track_changes_body(dock::BodyTable& bodies);

}  // namespace vt::app_ui::panels::interactive
