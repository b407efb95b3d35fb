#pragma once
// The character sections of the style dialogs: General (character dialog only), Basic Character
// Formats, Advanced Character Formats, Character Color and OpenType Features. Each is one drawing
// function over `CharFields`, so the paragraph dialog (plain fields), the character dialog
// (tri-state fields, where an attribute can also go back to not set) and the find/change format
// editor draw the same controls. A section only writes dialog fields; confirming is the dialog's.
//
// They live in the panels' library because they place its font menu, swatch rows and digit
// labels; `connect_char_sections` registers them in the dialogs' section tables at start-up.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app-ui/dialogs/style/fields.h"
#include "app-ui/chrome/font_menu/data.h"
#include "base/json.h"
#include "ui/toolkit.h"

namespace vt::doc {
struct CharAttrs;
struct Document;
struct Styles;
}  // namespace vt::doc

namespace vt::app_ui {
class AppCore;
}

namespace vt::app_ui::dialogs::style {

inline constexpr float k_font_field_width = 200.0f;
inline constexpr float k_leading_width = 80.0f;
inline constexpr float k_digits_width = 200.0f;
inline constexpr float k_figure_width = 180.0f;
inline constexpr float k_color_list_height = 220.0f;
inline constexpr float k_set_button_width = 28.0f;
inline constexpr float k_set_button_height = 20.0f;

/// A number row's key, suffix, display scale and range as shown (the stored value is the shown
/// one divided by the scale).
struct CharNumberRow {
  std::string_view key;
  std::string_view suffix;
  double scale = 1.0;
  double lowest = 0.0;
  double highest = 0.0;
};
inline constexpr CharNumberRow k_size_row{"size", " pt", 1.0, 0.1, 1296.0};
inline constexpr CharNumberRow k_tracking_row{"tracking", "", 1.0, -1000.0, 10000.0};
inline constexpr double k_leading_lowest = 0.0;
inline constexpr double k_leading_highest = 5000.0;
inline constexpr CharNumberRow k_hscale_row{"hScale", "%", 100.0, 1.0, 1000.0};
inline constexpr CharNumberRow k_vscale_row{"vScale", "%", 100.0, 1.0, 1000.0};
inline constexpr CharNumberRow k_baseline_row{"baselineShift", " pt", 1.0, -5000.0, 5000.0};
inline constexpr CharNumberRow k_skew_row{"skew", "\u00b0", 1.0, -85.0, 85.0};
inline constexpr CharNumberRow k_fill_tint_row{"fillTint", "%", 100.0, 0.0, 100.0};
inline constexpr CharNumberRow k_stroke_tint_row{"strokeTint", "%", 100.0, 0.0, 100.0};
inline constexpr CharNumberRow k_stroke_weight_row{"strokeWeight", " pt", 1.0, 0.0, 800.0};

/// The OpenType feature boxes: tag and English label, two per row in this order.
struct FeatureBox {
  std::string_view tag;
  std::string_view label;
};
[[nodiscard]] std::span<const FeatureBox> feature_boxes() noexcept;

// [SECTION] What the sections work out, apart from drawing
/// The General section's summary: the displayed based-on name, then "label: value" for each key of
/// the style's own attributes with the "c." fields laid over them (null removes), in byte order of
/// the keys, joined by " + ".
[[nodiscard]] std::string character_style_summary(std::string_view language, const Dialog& d,
                                                  const doc::CharAttrs& own, std::string_view based_on);
/// The edited key of the colour list and of the tint: "stroke"/"strokeTint" when the field
/// "colorTarget" reads "stroke", else "fill"/"fillTint".
[[nodiscard]] bool color_target_is_stroke(const Dialog& d);
/// What choosing swatch `name` stores under a colour key whose value is `current`: the name, or
/// with the tri-state flag null when it is the current one already.
[[nodiscard]] base::json::Value swatch_pick_value(const base::json::Value& current, std::string_view name,
                                                  bool tristate);
/// The string elements of an "otfFeatures" value; anything else reads as an empty list.
[[nodiscard]] std::vector<std::string> feature_list(const base::json::Value& v);
/// A font menu's pick: the family, and the style only when the pick carries one.
void store_font_pick(Dialog& d, const CharFields& fields, const panels::font_menu::FontPick& pick);
/// The "fontStyle" a typed style text stores: the text, or null when it is blank.
[[nodiscard]] base::json::Value typed_font_style(std::string_view text);

// [SECTION] The sections (labels are translated here)
/// The character dialog's General section: Style Name, Based On over `char_based_on_candidates`,
/// the status line and the summary. `own` is the style's own attributes (empty for a new style),
/// `based_on` the name the Based On box shows.
void character_style_general(AppCore& app, ui::Context& ctx, Dialog& d, const doc::Styles& styles,
                             const doc::CharAttrs& own, std::string_view based_on);
void basic_character_formats(AppCore& app, ui::Context& ctx, Dialog& d, const CharFields& fields);
void advanced_character_formats(std::string_view language, ui::Context& ctx, Dialog& d, const CharFields& fields);
void character_color(std::string_view language, ui::Context& ctx, Dialog& d, const CharFields& fields,
                     const doc::Document& doc);
void open_type_features(std::string_view language, ui::Context& ctx, Dialog& d, const CharFields& fields);

/// Registers General and the four format sections for the character dialog, and the four format
/// sections for the paragraph dialog.
void connect_char_sections();

}  // namespace vt::app_ui::dialogs::style
