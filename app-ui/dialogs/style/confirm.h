#pragma once
// OK in the style options dialogs: the fields turned into engine commands run one after another
// through the application's runner, each its own undo step. The paragraph dialog creates or edits
// the style, applies a new one to the text selection when asked and stores its export tag; a
// failure stops the chain, names the step that failed and leaves the commands already run in
// place. After the create or edit succeeded the dialog edits the style by the name the engine
// reported, so OK again after a later failure never creates a second style.

#include <expected>
#include <optional>
#include <string>

#include "app-ui/dialogs/confirm.h"
#include "app-ui/dialogs/dialog.h"
#include "base/json.h"

namespace vt::app_ui {
class AppCore;
}

namespace vt::app_ui::dialogs::style {

/// The attribute objects built from the fields in name order: "p." fields into "para" (a
/// "p.attr.member" field into the attribute's object), "c." fields into "chars".
[[nodiscard]] base::json::Value para_attrs_of(const Dialog& d);
[[nodiscard]] base::json::Value char_attrs_of(const Dialog& d);

/// The parameters of "style.paragraph.create" (a new style) or "style.paragraph.edit".
[[nodiscard]] base::json::Value paragraph_style_params(const Dialog& d);
/// The parameters of "style.character.create" or "style.character.edit".
[[nodiscard]] base::json::Value character_style_params(const Dialog& d);

/// Runs the chain; the result of the last command, or the error text. Writes "new", "name",
/// "rename" after the create or edit, "section" on some errors.
[[nodiscard]] std::expected<base::json::Value, std::string> confirm_paragraph_style_options(AppCore& app,
                                                                                           Dialog& d);
[[nodiscard]] std::expected<base::json::Value, std::string> confirm_character_style_options(AppCore& app,
                                                                                           Dialog& d);

void add_confirms(ConfirmTable& table);

}  // namespace vt::app_ui::dialogs::style
