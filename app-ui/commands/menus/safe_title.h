#pragma once
// The title part of every proposed file name.

#include <string>
#include <string_view>

namespace vt::app_ui::menus::run {

/// The title with path separators ("/" and "\"), NUL and the other control characters (U+0000 to
/// U+001F, U+007F to U+009F), and a leading ".", each replaced by "_", invalid UTF-8 replaced by
/// U+FFFD: whatever a document's title holds, the name built on it stays one file in the folder
/// it is proposed in.
[[nodiscard]] std::string safe_title(std::string_view title);

}  // namespace vt::app_ui::menus::run
