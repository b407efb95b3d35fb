#pragma once
// The Change Format box of Find/Change, its one-line summary, and the Change Format Settings
// editor the host draws over the dialog: seven sections over the editor's working fields, the
// character sections reading them through a tri-state `CharFields` on an empty base. The editor's
// OK step is here, once, so that the format it builds and the one the find parameters read agree
// on the member "chars".

#include <string>
#include <string_view>
#include <vector>

#include "app-ui/dialogs/bodies.h"
#include "app-ui/dialogs/dialog.h"
#include "app-ui/dialogs/widgets.h"
#include "base/json.h"
#include "ui/toolkit.h"

namespace vt::doc {
struct Styles;
}

namespace vt::app_ui::dialogs {

inline constexpr float k_change_format_summary_width = 340.0f;
inline constexpr float k_change_format_summary_height = 40.0f;
inline constexpr float k_change_format_button = 22.0f;
inline constexpr float k_change_format_list_height = 380.0f;
inline constexpr float k_change_format_body_width = 440.0f;
inline constexpr float k_format_style_width = 240.0f;

/// The editor's sections in list order.
[[nodiscard]] const std::vector<widgets::Section>& change_format_section_list();
/// The summary of a "changeFormat" value (none: empty): the styles, then each of "chars" in key
/// order, joined by " + ".
[[nodiscard]] std::string change_format_summary(std::string_view language, const base::json::Value* format);
/// The editor's working fields opened on the dialog's "changeFormat": Style Options first.
[[nodiscard]] base::json::Value change_format_fields(const Dialog& d);
/// The change format the editor's OK builds from its working fields; empty when nothing is set.
[[nodiscard]] base::json::Value change_format_built(const Dialog& editor);
/// The editor's outcome written into the find/change dialog: open keeps the working fields in
/// "formatEdit", Cancel drops them, OK drops them and sets (or removes) "changeFormat".
void change_format_finished(Dialog& find_change, Dialog editor, Action outcome);

/// The "Change Format:" label, the summary box and its two buttons.
void change_format_box(std::string_view language, ui::Context& ctx, Dialog& d);
/// The Style Options section: a character and a paragraph style, each "[Any Style]" when absent.
void format_style_options(std::string_view language, ui::Context& ctx, Dialog& editor, const doc::Styles& styles);
/// The editor's body "changeFormat".
void add_change_format_body(BodyTable& table);

}  // namespace vt::app_ui::dialogs
