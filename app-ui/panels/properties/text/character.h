#pragma once
// The docked Character panel and the Character section of the Properties panel: both read the
// selection's text attributes every frame and turn each edit into one command ("type.char" with
// one attribute, "type.kernPair", "type.bold", "type.italic"). The Variable Font block previews a
// slider drag live and commits it once when the drag ends.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.h"
#include "app-ui/kit/widgets/num_field.h"
#include "fonts/db.h"
#include "ui/toolkit.h"

namespace vt::app_ui {
class AppCore;
}
namespace vt::app_ui::dock {
class BodyTable;
}

namespace vt::app_ui::panels::properties::text {

// [SECTION] The character panel

/// The fonts the active document sees.
[[nodiscard]] fonts::ScopedFonts document_fonts(const AppCore& app);
/// The swatch chooser: the one place where the shared swatch picker replaces this combo box. The
/// family and style choosers are the font menu's pickers (font_menu/pickers.h).
void swatch_combo(AppCore& app, ui::Context& ui, std::string_view id, std::optional<std::string_view> current,
                  const std::function<void(const std::string&)>& chosen);

/// The style switches' bold: a style of at least this weight shows "B" selected.
inline constexpr float k_bold_weight = 650.0f;

/// The axes whose minimum is not above their maximum.
[[nodiscard]] std::vector<fonts::AxisRecord> usable_axes(std::vector<fonts::AxisRecord> axes);
/// Axes narrower than this slide by 0.01 and show 2 decimals; others by 1 and none.
inline constexpr float k_fine_axis_span = 10.0f;
[[nodiscard]] double axis_step(const fonts::AxisRecord& axis) noexcept;
[[nodiscard]] std::uint16_t axis_decimals(const fonts::AxisRecord& axis) noexcept;
/// The base style, a blank, and the pairs "tag:value" in braces, values to 2 decimals with trailing
/// zeros and point dropped: "Regular {wght:650,wdth:87.5}".
[[nodiscard]] std::string variable_font_style(std::string_view base,
                                              std::span<const std::pair<std::string, double>> values);

/// What the Variable Font block did with the sliders in one frame.
struct AxisFlags {
  bool hold = false;
  bool preview = false;
  bool commit = false;
};
enum class AxisAction : std::uint8_t { none, commit, preview, hold };
[[nodiscard]] AxisAction axis_action(AxisFlags f) noexcept;

/// The leading the fields show: points, or the size times the auto-leading factor (1.2 when the
/// factor is not a number), and whether it is automatic.
struct ShownLeading {
  std::optional<double> value;
  bool automatic = false;
  friend bool operator==(const ShownLeading&, const ShownLeading&) = default;
};
[[nodiscard]] ShownLeading shown_leading(const base::json::Value& chars, const base::json::Value& para);

/// The Weight and Offset of an underline ("underline") or strikethrough ("strikethrough"): the
/// attribute, else size / 14 and size × 0.12 or × 0.3, size being 12 when missing.
[[nodiscard]] std::pair<double, double> decoration_defaults(const base::json::Value& chars, std::string_view kind);

/// The index of "chars"."digits" among the digit choices; 0 ("default") for anything else.
[[nodiscard]] std::size_t digits_index(const base::json::Value& chars);
/// "chars"."language", else "English: USA".
[[nodiscard]] std::string language_of(const base::json::Value& chars);

/// A label cell `label_width` × 21 and the field over the rest of the row (at least 40): its value.
std::optional<double> char_field(AppCore& app, ui::Context& ui, std::string_view label, float label_width,
                                 const widgets::NumField& field);

/// The Variable Font block of (family, style); nothing when the face has no usable axes.
void variable_font_axes(AppCore& app, ui::Context& ui, std::string_view family, std::string_view style);
/// The panel's body for one frame.
void character_panel(AppCore& app, ui::Area& area);

// [SECTION] The Properties panel's section

void character_section(AppCore& app, ui::Context& ui);
void character_more(AppCore& app, ui::Context& ui, const base::json::Value& chars, float W);

}  // namespace vt::app_ui::panels::properties::text
