#pragma once
// Small controls several text panels share: the kerning drop-down, the language list, the
// half-column number fields, and the typography helpers (composer choice, paragraph field bounds,
// digit labels, the caption font). Each edit is one command through `VellumtroveApp::run`.

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>

#include "app-ui/chrome/controls/text/composer.h"
#include "app-ui/kit/theme/fonts.h"
#include "app-ui/kit/widgets/num_field.h"
#include "base/json.h"
#include "ui/toolkit.h"

namespace vt::app_ui {
class AppCore;
}

namespace vt::app_ui::panels::properties::text {

/// The shortest decimal text that reads back as `v`, with a hyphen-minus and no locale ("12",
/// "-20", "12.5"); "0" for negative zero.
[[nodiscard]] std::string shortest_number(double v);

/// The kerning menu's fixed entries: the English label and the "kind" it sends.
struct KerningEntry {
  std::string_view label;
  std::string_view kind;
};
inline constexpr std::array<KerningEntry, 3> k_kerning_entries{{{"Metrics", "metrics"}, {"Optical", "optical"}, {"0", "none"}}};
/// The manual kerning field's bounds and step, in 1/1000 em.
inline constexpr double k_manual_kerning_min = -1000.0;
inline constexpr double k_manual_kerning_max = 10000.0;
inline constexpr double k_manual_kerning_step = 5.0;

/// What the kerning drop-down shows for a "kerning" value: its English text (a manual value's
/// number untranslated), the fixed entry marked, and the manual value when there is one.
struct KerningShown {
  std::string text;
  std::optional<std::size_t> entry;
  std::optional<double> manual;
  friend bool operator==(const KerningShown&, const KerningShown&) = default;
};
[[nodiscard]] KerningShown kerning_shown(const base::json::Value& kerning);

/// The kerning drop-down `width` wide under `id`; a choice runs "type.kernPair".
void kerning_control(AppCore& app, ui::Context& ui, std::string_view id, const base::json::Value& kerning,
                     float width);

/// The 32 languages of the language list, in menu order, by their English names.
[[nodiscard]] std::span<const std::string_view> languages() noexcept;
inline constexpr std::size_t k_language_count = 32;
/// The language popup's list is at most this high.
inline constexpr float k_language_list_height = 320.0f;
/// The entry equal to `current`, if any.
[[nodiscard]] std::optional<std::size_t> language_index(std::string_view current) noexcept;
/// The list inside an open menu; a click runs "type.char" {"attrs": {"language": name}} and closes
/// the menu.
void language_menu(AppCore& app, ui::Context& ui, std::string_view current);

/// Where a half-column field goes: x 0 or c + 10 of a block at `origin`, the icon 19 × 19 at
/// (x, y + 1), the field at (x + 24, y), c − 24 × 21.
struct HalfCell {
  ui::Rect icon;
  ui::Rect field;
};
[[nodiscard]] HalfCell half_cell(ui::Vec2 origin, bool right, float y, float c) noexcept;
/// The icon and the field of a half column; the field's outcome.
widgets::NumOutcome half_field_or_clear(ui::Context& ui, ui::Vec2 origin, bool right, std::string_view icon,
                                        std::string_view label, widgets::NumField field, float y, float c);
/// The same, a cleared field counting as nothing.
std::optional<double> half_field(ui::Context& ui, ui::Vec2 origin, bool right, std::string_view icon,
                                 std::string_view label, widgets::NumField field, float y, float c);
/// The NumField outcome as the half field reads it.
[[nodiscard]] std::optional<double> new_value_of(widgets::NumOutcome o) noexcept;

/// The widest translated label in the caption font, rounded up.
[[nodiscard]] float caption_width(ui::Context& ui, std::string_view language, std::span<const std::string_view> labels);
/// Records a control at `r` for scripts under `id` while it is wholly in view, replacing an entry of
/// the same id another panel drew this frame.
void record_shown(ui::Context& ui, std::string_view id, ui::Rect r);
/// Shows the field in a child area at `r`, recorded as `record_shown` does.
widgets::NumOutcome show_or_clear(ui::Context& ui, ui::Rect r, std::string_view id, const widgets::NumField& field);

}  // namespace vt::app_ui::panels::properties::text

namespace vt::app_ui::panels::properties::typography {


/// The paragraph length fields' bounds: the lowest by key, the highest for every key.
inline constexpr double k_para_field_max = 10000.0;
inline constexpr double k_para_indent_min = -10000.0;
[[nodiscard]] double para_field_min(std::string_view key) noexcept;

/// One entry of a digits menu: the value sent, the English label and a sample of its digits.
struct DigitChoice {
  std::string_view value;
  std::string_view label;
  std::string_view sample;
};
[[nodiscard]] std::span<const DigitChoice> digit_choices() noexcept;
/// The translated label, or the label, two blanks and the sample.
[[nodiscard]] std::string digit_label(std::string_view language, const DigitChoice& choice);

/// The caption text of the text panels' label columns.
[[nodiscard]] constexpr theme::FontChoice caption_font() noexcept { return {"proportional", 11.5f}; }

/// Opens the docked Typography panel.
void show_typography_panel(AppCore& app);

}  // namespace vt::app_ui::panels::properties::typography
