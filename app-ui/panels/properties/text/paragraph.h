#pragma once
// The docked Paragraph panel with its panel menu, the Properties panel's Paragraph and Bullets and
// Numbering sections, and its Text Style section and text quick actions. All of them read the
// selection's text attributes every frame and turn each edit into one command; the pure rules
// below are what the drawing reads, so tests can hold them against the documented tables.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "ui/toolkit.h"

namespace vt::app_ui {
class AppCore;
}

namespace vt::app_ui::panels::properties::text {

// [SECTION] Alignment

/// One alignment button: the name sent and the icon, in enumeration order.
struct AlignButton {
  std::string_view name;
  std::string_view icon;
};
inline constexpr std::size_t k_align_count = 9;
[[nodiscard]] std::span<const AlignButton, k_align_count> align_buttons() noexcept;
/// The index of "para"."align" among the buttons; 0 ("left") when absent or unreadable.
[[nodiscard]] std::size_t align_index(const base::json::Value& para) noexcept;
/// The English tooltip of button `i`.
[[nodiscard]] std::string_view align_label(std::size_t i);

/// The panel's alignment buttons: width (W − 24 − 16) / 9 within [16, 24], and each one's x from the
/// row's left, with 8 more before the fourth and the eighth.
inline constexpr float k_panel_align_min = 16.0f;
inline constexpr float k_panel_align_max = 24.0f;
inline constexpr float k_panel_align_group_gap = 8.0f;
struct PanelAlignRow {
  float width = 0.0f;
  std::array<float, k_align_count> x{};
};
[[nodiscard]] PanelAlignRow panel_align_row(float W) noexcept;

/// The section's spread row: slot W / 9, buttons at most 23 wide, and after each the rest of the
/// slot rounded to the nearest 1/32 point.
inline constexpr float k_section_align_max = 23.0f;
inline constexpr float k_advance_grain = 32.0f;
struct SectionAlignRow {
  float width = 0.0f;
  float advance = 0.0f;
};
[[nodiscard]] SectionAlignRow section_align_row(float W) noexcept;

// [SECTION] Values sent

/// A drop-cap entry as the count sent: the integer part, at least 0, at most `max`.
inline constexpr std::uint32_t k_drop_cap_lines_max = 25;
inline constexpr std::uint32_t k_drop_cap_chars_max = 150;
[[nodiscard]] std::uint32_t drop_cap_count(double entered, std::uint32_t max) noexcept;
/// A length entered for `key`, within `para_field_min` of the key and the paragraph fields' highest.
[[nodiscard]] double para_length(std::string_view key, double entered) noexcept;
/// Whether "gridAlign" aligns lines to the grid ("allLines" or "firstLineOnly").
[[nodiscard]] bool on_grid(const base::json::Value& para);
/// The alignment sent with a change of direction: left and right swap, an unreadable one becomes
/// right, every other stays.
[[nodiscard]] std::string_view flipped_align(const base::json::Value& para);

// [SECTION] The panel menu

struct ParaMenuEntry {
  enum class Mark : std::uint8_t { none, unchecked, checked };
  /// English; empty for a separator.
  std::string_view label;
  Mark mark = Mark::none;
  bool enabled = true;
  /// The attributes sent with "type.para", null for none.
  base::json::Value change;
  /// The command carried out through the menu activation path, empty for none.
  std::string_view command;
  [[nodiscard]] bool separator() const noexcept { return label.empty(); }
  friend bool operator==(const ParaMenuEntry&, const ParaMenuEntry&) = default;
};
/// The 19 entries and 4 separators of the menu for a "para" object, top to bottom.
[[nodiscard]] std::vector<ParaMenuEntry> paragraph_menu_entries(const base::json::Value& para);
/// The text of an entry: "✓ " or three blanks before a checkable entry's translated label.
[[nodiscard]] std::string menu_entry_text(std::string_view language, const ParaMenuEntry& entry);

/// The panel's body for one frame.
void paragraph_panel(AppCore& app, ui::Area& area);
/// The open menu's entries for one frame; the chosen entry is carried out after the last.
void paragraph_panel_menu(AppCore& app, ui::Context& ui, const base::json::Value& para);

// [SECTION] The Properties panel's sections

void paragraph_section(AppCore& app, ui::Context& ui);
/// The row of the grid toggle and Hyphenate among the section's further fields.
void paragraph_more(AppCore& app, ui::Context& ui, const base::json::Value& para);
void bullets_section(AppCore& app, ui::Context& ui);

/// What the style drop-down shows: the current name ("" or "[None]" when the attributes hold
/// none) and whether "+" marks local overrides (paragraph styles only).
struct StyleShown {
  std::string current;
  bool overridden = false;
  friend bool operator==(const StyleShown&, const StyleShown&) = default;
};
[[nodiscard]] StyleShown style_shown(const base::json::Value& attrs, bool character);
/// The names the drop-down lists: the document's paragraph styles without "[No Paragraph Style]",
/// or all its character styles, in stored order.
[[nodiscard]] std::vector<std::string> listed_styles(const AppCore& app, bool character);
/// The drop-down's list is at most this high.
inline constexpr float k_style_list_height = 320.0f;

void text_style_section(AppCore& app, ui::Context& ui);
void quick_actions_text(AppCore& app, ui::Context& ui);

}  // namespace vt::app_ui::panels::properties::text
