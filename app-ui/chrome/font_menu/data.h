#pragma once
// What every font control shares: the fonts the active document sees, the families in menu order,
// how a family and a style are shown, the style that goes with a family picked alone, and the one
// way a pick reaches the text ("type.char"). None of these keeps state of its own except the menu
// order, which every visible font field asks for each frame: it is remembered under everything
// that decides it (the database, the scope and its document set, the English-names preference and
// the database's generation), so a change to any of them is a miss.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fonts/db.h"
#include "fonts/group.h"

namespace vt::app_ui {
class AppCore;
}

namespace vt::app_ui::panels::font_menu {

/// A font menu's choice: the family's own name, and the style when a style row was picked.
struct FontPick {
  std::string family;
  std::optional<std::string> style;
  friend bool operator==(const FontPick&, const FontPick&) = default;
};

using FamilyList = std::shared_ptr<const std::vector<fonts::FamilyInfo>>;

/// The active document's font scope; 0 without a document.
[[nodiscard]] std::uint32_t font_scope(const AppCore& app);
/// The global database seen through the active document's scope; make a fresh one when needed.
[[nodiscard]] fonts::ScopedFonts fonts(const AppCore& app);
/// `showFontNamesInEnglish` as the preferences hold it now.
[[nodiscard]] bool english_names(const AppCore& app);

/// Families whose name begins with "." left out, the rest sorted with `sort_for_menu`.
[[nodiscard]] std::vector<fonts::FamilyInfo> menu_order(std::vector<fonts::FamilyInfo> families, bool english);
/// The menu's families for these fonts, remembered (see the header comment).
[[nodiscard]] FamilyList font_menu(const fonts::ScopedFonts& fonts, std::uint32_t scope, bool english);
[[nodiscard]] FamilyList font_menu(const AppCore& app);
/// How often `font_menu` worked the list out afresh since the program started.
[[nodiscard]] std::uint64_t font_menu_builds();

/// The label of the entry whose own name is `family` exactly; `family` itself when none is.
[[nodiscard]] std::string font_label(const std::vector<fonts::FamilyInfo>& families, std::string_view family,
                                     bool english);
[[nodiscard]] std::string font_label(const AppCore& app, const std::vector<fonts::FamilyInfo>& families,
                                     std::string_view family);
/// "—" for the empty name; the text after the first "{" (closing braces at its end dropped,
/// trimmed) in parentheses; any other name unchanged.
[[nodiscard]] std::string style_shown(std::string_view style);
/// The pick's style when it has one, unchecked; else "Regular" when `styles` holds it, else the
/// first of them, else the empty text.
[[nodiscard]] std::string pick_style(const FontPick& pick, const std::vector<std::string>& styles);
[[nodiscard]] std::string pick_style(const AppCore& app, const FontPick& pick);
/// Runs "type.char" with both "fontFamily" and "fontStyle" (from `pick_style`) through the
/// object's runner, which reports a failure on the status line.
void apply_font(AppCore& app, const FontPick& pick);

}  // namespace vt::app_ui::panels::font_menu
