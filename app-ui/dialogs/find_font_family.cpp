// Find/Replace Font's family drop-down is the font menu's, with its previews.

#include "app-ui/dialogs/info_theme_font.h"
#include "app-ui/chrome/font_menu/pickers.h"

namespace vt::app_ui::dialogs {

void connect_find_font() {
  set_find_font_family_combo([](AppCore& app, ui::Context& ctx, std::string_view family,
                                float width) -> std::optional<FamilyChoice> {
    std::optional<panels::font_menu::FontPick> pick = panels::font_menu::font_combo(app, ctx, "find_font_family", family, width);
    if (!pick) return std::nullopt;
    return FamilyChoice{std::move(pick->family), std::move(pick->style)};
  });
}

}  // namespace vt::app_ui::dialogs
