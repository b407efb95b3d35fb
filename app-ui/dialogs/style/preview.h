#pragma once
// The live preview of an edited style: while Preview is ticked in the options dialog of an
// existing style, the style edit runs as a preview inside one engine interaction, so the pages
// recompose with it while the document stays as it was until OK. Every frame brings the preview
// in step with the fields: a change of any field (also back to an earlier value) previews again in
// the same interaction, unticking or a justification error rolls it back. The parameters last
// tried sit in "_previewed", also after a failure, so an unchanged failing edit is not run again
// each frame. A new style is never previewed.

#include "app-ui/dialogs/dialog.h"
#include "base/json.h"

namespace vt::app_ui {
class AppCore;
}

namespace vt::app_ui::dialogs::style {

inline constexpr std::string_view k_style_preview_label = "Style Options";

/// The preview's parameters: "name", "chars", "para" (paragraph dialog), "basedOn" when the field
/// exists (null for the no-style entries), "resetToBase" (paragraph dialog, when set). The new
/// name, the next style and the export tag are left out.
[[nodiscard]] base::json::Value style_preview_params(const Dialog& d);

/// One frame of the preview of the dialog "paragraphStyleOptions" or "characterStyleOptions".
void style_options_preview(AppCore& app, Dialog& d);

}  // namespace vt::app_ui::dialogs::style
