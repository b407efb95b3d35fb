#pragma once
// The Bullets and Numbering section: the list type and level, the bullet (presets, a text field
// and a glyph picker over the Glyphs panel's grid), its font, text after and character style, the
// numbering (list, format, number text, mode and start, restart after a level), the label's
// alignment, the indents and the tab after the label. Which rows show depends on the list type
// (`list_rows`). Every row reads and writes "p." fields only; "bulletGlyphs" and
// "bulletGlyphQuery" are plain fields of the open picker.
//
// It lives in the panels' library because it places the glyph grid and the font menu's family
// list; `connect_bullets_section` registers it in the paragraph style dialog at start-up.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app-ui/dialogs/style/options.h"
#include "app-ui/chrome/font_menu/data.h"
#include "base/json.h"
#include "fonts/db.h"
#include "ui/toolkit.h"

namespace vt::doc {
struct Document;
}

namespace vt::app_ui::dialogs::style {

inline constexpr float k_bullets_height = 340.0f;
inline constexpr float k_bullets_combo_width = 200.0f;
inline constexpr float k_restart_width = 140.0f;
inline constexpr float k_start_at_width = 60.0f;
inline constexpr float k_list_tab_width = 80.0f;
inline constexpr float k_list_text_width = 160.0f;
inline constexpr float k_bullet_field_width = 36.0f;
inline constexpr float k_preset_width = 24.0f;
inline constexpr float k_preset_height = 20.0f;
inline constexpr float k_glyph_block_width = 300.0f;
inline constexpr float k_glyph_grid_height = 160.0f;
inline constexpr std::uint32_t k_list_level_max = 9;
inline constexpr double k_start_at_max = 1'000'000.0;
/// The tab position ticked on over a left indent that is not above 0, in points.
inline constexpr double k_default_list_tab = 18.0;

/// What the section offers besides the fields, built once per frame by the drawing dialog.
struct ListUi {
  std::vector<std::string> char_styles;
  panels::font_menu::FamilyList families;
  fonts::ScopedFonts fonts;
  std::uint32_t scope = 0;
  /// The paragraph's own font, for the glyph picker when no bullet font is set.
  std::string para_family;
  std::string para_style;
  /// The character styles, the font menu's families, the document's fonts and scope.
  [[nodiscard]] static ListUi new_parts(const AppCore& app);
};

/// The preset bullets in order.
[[nodiscard]] std::span<const std::string_view> preset_bullets() noexcept;

/// "listType" as text; "none" when it is not text.
[[nodiscard]] std::string list_type_of(const Dialog& d, const base::json::Value& base);
/// The rows the section shows for a list type, by the key each edits, in order.
[[nodiscard]] std::vector<std::string_view> list_rows(std::string_view list_type);
/// A level as the restart row counts it: 1 for 0 or anything not a whole number, 9 above 9.
[[nodiscard]] std::uint32_t restart_level(const std::optional<base::json::Value>& level);
/// The restart list for `level`: 0 ("Any Previous Level"), then 1 to level − 1.
[[nodiscard]] std::vector<std::uint32_t> restart_choices(std::uint32_t level);
/// A start number as stored: rounded (halves away from zero), limited to 0..1,000,000; not
/// finite gives 1. Limited in double before it becomes unsigned.
[[nodiscard]] std::uint64_t start_at_value(double typed) noexcept;
/// A non-negative whole number in "startAt", else none (continue from the previous number).
[[nodiscard]] std::optional<std::uint64_t> start_number(const std::optional<base::json::Value>& v);
/// What choosing mode entry `picked` stores in "startAt" (none: nothing changes): "Continue from
/// Previous Number" (0) stores null, never 0; "Start At" (1) stores 1 without a start number and
/// keeps the one there.
[[nodiscard]] std::optional<base::json::Value> mode_choice(std::optional<std::uint64_t> start, std::size_t picked);
/// The tab position ticked on over `left_indent`: the indent when finite and above 0, else 18.
[[nodiscard]] double list_tab_on(std::optional<double> left_indent) noexcept;
/// An entered tab position as stored: at least 0; not finite gives 0.
[[nodiscard]] double list_tab_value(double typed) noexcept;
/// A list text as its field shows it: every tab as "^t".
[[nodiscard]] std::string shown_list_text(std::string_view text);
/// The list character style combo's names: "[None]", then every name but "[None]".
[[nodiscard]] std::vector<std::string> list_char_styles(std::span<const std::string> char_styles);
/// The face the glyph picker lists: "bulletFont" with "bulletFontStyle" (else that family's first
/// style, else "Regular"); without a bullet font the paragraph's own family and style.
struct GlyphFace {
  std::string family;
  std::string style;
  friend bool operator==(const GlyphFace&, const GlyphFace&) = default;
};
[[nodiscard]] GlyphFace glyph_face(const Dialog& d, const base::json::Value& base, const ListUi& ui);

// [SECTION] The rows (labels come in English and are translated here)
void bullet_char(std::string_view language, ui::Context& ctx, Dialog& d, const base::json::Value& base,
                 const ListUi& ui);
void bullet_font(std::string_view language, ui::Context& ctx, Dialog& d, const base::json::Value& base,
                 const ListUi& ui);
void list_text(std::string_view language, ui::Context& ctx, Dialog& d, const base::json::Value& base,
               std::string_view english, std::string_view key);
void list_char_style(std::string_view language, ui::Context& ctx, Dialog& d, const base::json::Value& base,
                     std::string_view key, std::span<const std::string> char_styles);
void bullets_and_numbering(std::string_view language, ui::Context& ctx, Dialog& d, const base::json::Value& base,
                           const doc::Document* doc, const ListUi& ui);
/// The section as both dialogs dispatch it: the paragraph's font from the character fields.
void bullets_section(const SectionContext& s);
/// Registers the "bullets" section of the paragraph style dialog.
void connect_bullets_section();

}  // namespace vt::app_ui::dialogs::style
