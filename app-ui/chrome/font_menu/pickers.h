#pragma once
// The font controls other parts of the interface place in their rows: the family field that opens
// the font menu (returning its pick, or applying it to the text), the style combo of a family, and
// the paragraph style combo. The callers give the values to show; the controls keep nothing.

#include <cstddef>
#include <optional>
#include <string_view>

#include "app-ui/chrome/font_menu/data.h"
#include "ui/toolkit.h"

namespace vt::app_ui {
class AppCore;
}

namespace vt::app_ui::panels::font_menu {

/// A family field under `salt` showing the family's label ("—" when empty) that opens the font
/// menu; the pick, not applied. Two fields in one window need two salts.
[[nodiscard]] std::optional<FontPick> font_combo(AppCore& app, ui::Context& ctx, std::string_view salt,
                                                 std::string_view family, float width);
/// A full-width selectable line of a combo's list showing `text` as text, never as the toolkit's
/// label (style names are the user's), published under it: whether it was clicked.
bool list_line(ui::Context& ctx, std::size_t index, std::string_view text, bool selected);
/// `font_combo` under "font_family" whose pick goes to the text selection (`apply_font`).
void font_family_picker(AppCore& app, ui::Context& ctx, std::string_view family, float width);
/// The family's styles as shown by the database, untranslated; a choice sends "type.char" with
/// "fontStyle" alone.
void font_style_picker(AppCore& app, ui::Context& ctx, std::string_view family, std::string_view style,
                       float width);
/// The document's paragraph styles but "[No Paragraph Style]", translated; the current one with
/// "+" after it when it has overrides. A choice sends "style.paragraph.apply" keeping overrides.
void para_style_picker(AppCore& app, ui::Context& ctx, std::string_view style, bool overrides, float width);

}  // namespace vt::app_ui::panels::font_menu
