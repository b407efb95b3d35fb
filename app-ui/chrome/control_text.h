#pragma once
// The control bar's text mode: the character and the paragraph groups over one answer of the
// selection query a frame. The model reads that answer into what each control shows (a value of
// another JSON type, or one that differs over the selection, counting as absent) and turns every
// edit into its command; the drawing lays the groups out and runs those commands through
// `AppCore::run`, reading the new state on the next frame.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "app-ui/kit/widgets/num_field.h"
#include "base/json.h"
#include "geom/units.h"
#include "ui/toolkit.h"

namespace vt::app_ui {
class AppCore;
}

namespace vt::app_ui::chrome {

// [SECTION] Model

/// How a number field's committed value becomes its command.
enum class Sends : std::uint8_t {
  /// "type.char" with the value.
  chars,
  /// "type.char" with the percentage divided by 100.
  percent,
  /// "type.char" with {"kind": "points", "value": v}.
  leading,
  /// A pending "type.para" edit in points.
  para,
  /// A pending "type.para" edit of a whole non-negative count.
  count,
};

/// One number field of the groups.
struct NumberRow {
  std::string_view icon, tooltip, salt, key;
  /// A measure in the document's unit; else a number with the suffix and decimals.
  bool measure = false;
  std::string_view suffix;
  std::uint16_t decimals = 0;
  float width = 84.0f;
  std::span<const double> presets;
  std::optional<double> step;
  double min = 0.0, max = 0.0;
  Sends sends = Sends::chars;
};
inline constexpr std::size_t k_number_rows = 15;
/// Size, leading, tracking, vertical and horizontal scale, baseline shift, skew, the four indents,
/// space before and after, the drop cap lines and characters.
[[nodiscard]] std::span<const NumberRow, k_number_rows> number_rows() noexcept;
[[nodiscard]] const NumberRow& number_row(std::string_view key);

/// What the controls show, read from one "type.selectionAttrs" answer.
struct TextShown {
  std::string family, style;
  /// By key of the number rows, in the row's own terms (scales as percentages to one decimal; the
  /// leading as shown, automatic in parentheses).
  std::array<std::optional<double>, k_number_rows> numbers{};
  bool auto_leading = true;
  base::json::Value kerning;
  std::string capitalization = "normal", position = "normal";
  bool underline = false, strikethrough = false;
  std::string language = "English: USA";
  std::string character_style = "[None]";
  std::string align = "left";
  bool shading_on = false, border_on = false;
  std::string shading_color = "[Black]", border_color = "[Black]";
  bool hyphenate = true, grid = false;
  std::string paragraph_style;
  bool overrides = false;

  [[nodiscard]] std::optional<double> number(std::string_view key) const;
};
/// The shown values of an answer; none (a failed query) shows every empty and default state.
[[nodiscard]] TextShown read_shown(const std::optional<base::json::Value>& attrs);

/// The field of a row showing its value: kind, width, spinner, presets, step and range; the
/// leading's salt and parentheses follow whether it is automatic.
[[nodiscard]] widgets::NumField number_field(const NumberRow& row, const TextShown& shown, geom::Unit unit);

/// A command and its parameters.
struct Command {
  std::string id;
  base::json::Value params;
  friend bool operator==(const Command&, const Command&) = default;
};

// The edits the groups report, one a group a frame.
struct CharEdit {
  base::json::Value attrs;
};
struct AlignEdit {
  std::string value;
};
struct ParaNumberEdit {
  std::string key;
  double value = 0.0;
  bool count = false;
};
struct ListEdit {
  std::string id;
  bool on = false;
};
struct ParaEdit {
  base::json::Value attrs;
};
struct BordersEdit {
  std::string tab;
};
using PendingEdit = std::variant<CharEdit, AlignEdit, ParaNumberEdit, ListEdit, ParaEdit, BordersEdit>;
[[nodiscard]] Command command_of(const PendingEdit& edit);
/// A row's committed value as its edit.
[[nodiscard]] PendingEdit edit_of(const NumberRow& row, double value);

/// One of the six case, position and line toggles.
struct ToggleRow {
  std::string_view label;
  bool strike = false;
  std::string_view tooltip, key, value;
};
[[nodiscard]] std::span<const ToggleRow, 6> toggle_rows() noexcept;
[[nodiscard]] bool toggle_selected(const ToggleRow& row, const TextShown& shown);
/// The one-member object a click reports.
[[nodiscard]] base::json::Value toggle_object(const ToggleRow& row, const TextShown& shown);

struct AlignRow {
  std::string_view icon, value, tooltip;
};
[[nodiscard]] std::span<const AlignRow, 9> align_rows() noexcept;

/// The label column of the shading group: the wider label in the 11.5-point interface font, plus 28.
inline constexpr float k_shading_label_room = 28.0f;

// [SECTION] Drawing

/// The text mode's content in the bar's row.
void control_text(AppCore& app, ui::Context& ui);
/// The sub-mode under "ctl_text_para_mode": true for the paragraph controls.
[[nodiscard]] bool paragraph_mode(ui::Context& ui);

}  // namespace vt::app_ui::chrome
