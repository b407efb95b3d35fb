#pragma once
// File Info, Color Theme and Find/Replace Font: each opens seeded from one engine query and
// changes the document only through its command on OK. File Info remembers the document it was
// opened for and applies the change there even when another one became active meanwhile; Find
// Font keeps a snapshot of the document's fonts that a replacement, an undo or a redo drops.

#include <expected>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app-ui/dialogs/bodies.h"
#include "app-ui/dialogs/confirm.h"
#include "app-ui/dialogs/dialog.h"
#include "base/json.h"
#include "ui/toolkit.h"

namespace vt::app_ui {
class AppCore;
}

namespace vt::app_ui::dialogs {

// [SECTION] File Info

/// The six keys in the order seeding, body and confirm share.
[[nodiscard]] std::span<const std::string_view> file_info_keys() noexcept;
/// The dialog's fields from the answer of "file.info.get" and the id of the document it is for.
[[nodiscard]] base::json::Value file_info_fields(const base::json::Value& info, std::optional<std::uint64_t> uid);
/// Seeds from "file.info.get" run on the session and opens the dialog; nothing without a document.
void open_file_info(AppCore& app);
/// The parameters of "file.info": every key present, the keywords only when edited.
[[nodiscard]] base::json::Value file_info_params(const Dialog& d);
/// Applies the change to the dialog's document, the active one made active again afterwards with
/// its data-merge preview record; a closed document says so in the status line and changes nothing.
[[nodiscard]] std::expected<base::json::Value, std::string> confirm_file_info(AppCore& app, const Dialog& d);

// [SECTION] Color Theme

/// One colour the body shows: its text, and its swatch colour when the text is "#rrggbb".
struct ThemeEntry {
  std::string text;
  std::optional<std::array<std::uint8_t, 3>> rgb;
  friend bool operator==(const ThemeEntry&, const ThemeEntry&) = default;
};
/// The first five texts of "colors" (other entries skipped); nothing when it is no list.
[[nodiscard]] std::vector<ThemeEntry> theme_entries(const base::json::Value& colors);
/// Runs "color.extractTheme" with `params` and opens the dialog with its colours, or an alert with
/// the refusal.
void open_color_theme(AppCore& app, const base::json::Value& params);

// [SECTION] Find/Replace Font

/// What the replacement's family drop-down gives: the family, and the style when a style row was
/// picked.
struct FamilyChoice {
  std::string family;
  std::optional<std::string> style;
};
/// The family drop-down of the replacement: draws it showing `family`; the choice made.
using FamilyCombo = std::optional<FamilyChoice> (*)(AppCore&, ui::Context&, std::string_view family, float width);
/// The font menu's drop-down, given once at start-up; without it a plain list of the families.
void set_find_font_family_combo(FamilyCombo combo);
/// Gives Find/Replace Font the font menu's drop-down (defined beside the font menu).
void connect_find_font();
/// The style kept for a family: `current` when the family has it, else "Regular", else its first
/// style; `current` when it has none.
[[nodiscard]] std::string kept_style(std::string_view current, const std::vector<std::string>& styles);
/// The style the drop-down settles on when `current` is not one of `styles`: the first equal to
/// `selected` ignoring ASCII case, else to "Regular" the same way, else the first; `current` when
/// `styles` is empty or holds it.
[[nodiscard]] std::string settled_style(std::string_view current, std::string_view selected,
                                        const std::vector<std::string>& styles);
/// Replace All: "font.replace", the dialog kept open with its snapshot dropped, or with "error".
[[nodiscard]] Outcome confirm_find_font(AppCore& app, Dialog d);

/// The bodies of "fileInfo", "colorTheme" and "findFont", and the confirm of "findFont".
void add_info_theme_font_bodies(BodyTable& table);
void add_color_theme_body(BodyTable& table);
void add_find_font_body(BodyTable& table);
void add_find_font_confirm(ConfirmTable& table);

}  // namespace vt::app_ui::dialogs
