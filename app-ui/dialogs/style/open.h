#pragma once
// The openers of the paragraph and character style options dialogs, used by the menus and the
// style panels. Each replaces the open dialog (cancelling it as Cancel would) and only seeds
// fields; the dialog bodies work out everything else every frame.

#include <string>
#include <string_view>

#include "base/json.h"

namespace vt::doc {
struct Styles;
}

namespace vt::app_ui {
class AppCore;
}

namespace vt::app_ui::dialogs::style {

/// The first "Paragraph Style n" (or "Character Style n"), n = 1, 2, …, that no style of the kind has.
[[nodiscard]] std::string free_style_name(const doc::Styles& styles, bool paragraph);

/// The fields a new style starts with: "new", "rename" and, from `attrs` (the result of
/// "type.selectionAttrs", null without a text selection), the attributes that differ from the
/// defaults (paragraph) or the text's own character overrides (character), with "apply".
[[nodiscard]] base::json::Value new_style_fields(const doc::Styles& styles, bool paragraph,
                                                 const base::json::Value& attrs);

/// A new paragraph (or character) style seeded from the text selection; nothing without a document.
void open_new_style(AppCore& app, bool paragraph);
/// The options of the named style; nothing for "[No Paragraph Style]" and "[None]".
void open_style_options(AppCore& app, bool paragraph, std::string_view name);

}  // namespace vt::app_ui::dialogs::style
