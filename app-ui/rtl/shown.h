#pragma once
// The form a text is handed to the toolkit's own widgets in (buttons, headers, check boxes,
// selectables, combo faces), which draw their bytes left to right as given.

#include <string>
#include <string_view>

#include "ui/toolkit.h"

namespace vt::app_ui::rtl {

/// A text that may hold right-to-left script in display order with its Arabic letters shaped, laid
/// out through the layout cache; anything else unchanged. An identity after "##" is kept as it is.
[[nodiscard]] std::string shown(ui::Context& ctx, std::string_view text);

}  // namespace vt::app_ui::rtl
