#pragma once
// The small CJK sections: tate-chu-yoko (horizontal characters in a vertical line), auto
// tate-chu-yoko (paragraph attributes, paragraph dialog only), warichu (inline split lines, its
// size stored as the percentage itself) and shatai (slanted glyphs, magnification likewise).

#include <cstdint>
#include <string_view>

#include "app-ui/dialogs/dialog.h"
#include "app-ui/dialogs/style/fields.h"
#include "base/json.h"
#include "ui/toolkit.h"

namespace vt::app_ui::dialogs::style_cjk {

inline constexpr std::uint64_t k_auto_tcy_max = 10;
inline constexpr std::uint64_t k_warichu_lines_min = 2;
inline constexpr std::uint64_t k_warichu_lines_max = 16;
inline constexpr std::uint64_t k_warichu_break_max = 100;
inline constexpr double k_shatai_angle_max = 180.0;

void tate_chu_yoko(std::string_view language, ui::Context& ctx, Dialog& d, const style::CharFields& fields);
void auto_tate_chu_yoko(std::string_view language, ui::Context& ctx, Dialog& d, const base::json::Value& para_base);
void warichu(std::string_view language, ui::Context& ctx, Dialog& d, const style::CharFields& fields);
void shatai(std::string_view language, ui::Context& ctx, Dialog& d, const style::CharFields& fields);

}  // namespace vt::app_ui::dialogs::style_cjk
