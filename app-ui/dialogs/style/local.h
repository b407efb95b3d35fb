#pragma once
// The local paragraph dialog "paragraphLocal": one section of the paragraph style dialog drawn on
// the selection's current formatting ("current") rather than a style's. The edits are the same
// "p." fields; the host's OK sends them as one "type.para".

#include <string_view>

#include "app-ui/dialogs/bodies.h"
#include "app-ui/dialogs/dialog.h"
#include "ui/toolkit.h"

namespace vt::app_ui {
class AppCore;
}

namespace vt::app_ui::dialogs::style {

inline constexpr float k_local_min_width = 480.0f;

/// What the dialog shows for a "section": the paragraph section drawn and, for borders and
/// shading, the switch row with which of its two labels is selected.
struct LocalSection {
  std::string_view body;
  bool switcher = false;
  bool border_selected = false;
  bool shading_selected = false;
};
[[nodiscard]] LocalSection local_section(std::string_view section);

void paragraph_local(AppCore& app, ui::Context& ctx, Dialog& d);
void add_local_body(BodyTable& table);

}  // namespace vt::app_ui::dialogs::style
