#pragma once
// Justification settings: the word spacing, letter spacing and glyph scaling limits, auto leading,
// single-word justification, the composer, kashidas and Korean line breaks. One drawing serves the
// paragraph style dialog (fields "p." + key over the style's resolved attributes) and the local
// Justification dialog (bare keys over its field "current"). Limits and auto leading are stored as
// fractions and shown as percentages.
//
// The check runs before any of these reach the engine: edited limits must lie in their line's
// range, and a line with an edited limit must read Minimum ≤ Desired ≤ Maximum counting the
// inherited values. Its messages are English and never translated.

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app-ui/dialogs/style/options.h"
#include "base/json.h"
#include "base/translatable.h"
#include "ui/toolkit.h"

namespace vt::app_ui {
class AppCore;
}

namespace vt::app_ui::dialogs::style {

/// One line of the limits: its English label, key stem and allowed percentages.
struct JustifyLimit {
  std::string_view label;
  /// The row's caption, translated where drawn.
  std::string_view caption;
  std::string_view key;
  double lowest = 0.0;
  double highest = 0.0;
};
inline constexpr std::array<JustifyLimit, 3> k_justify_limits{{
    {"Word Spacing", TR_NOOP("Word Spacing:"), "wordSpace", 0.0, 1000.0},
    {"Letter Spacing", TR_NOOP("Letter Spacing:"), "letterSpace", -100.0, 500.0},
    {"Glyph Scaling", TR_NOOP("Glyph Scaling:"), "glyphScale", 50.0, 200.0},
}};
inline constexpr std::array<std::string_view, 3> k_justify_suffixes{"Min", "Desired", "Max"};
/// Inherited and edited values closer than this still count as in order.
inline constexpr double k_justify_order_slack = 1e-9;
inline constexpr float k_justify_field_width = 60.0f;
/// The auto leading an entry is clamped into, in percent.
inline constexpr double k_auto_leading_lowest = 0.0;
inline constexpr double k_auto_leading_highest = 500.0;

/// Every key the local dialog sends when present, in the order sent.
[[nodiscard]] std::span<const std::string_view> justification_keys() noexcept;

/// The stored fraction for an entered auto leading percentage (clamped; not finite gives 120 %).
[[nodiscard]] double auto_leading_value(double percent) noexcept;

/// Draws the settings; `base` is the object a missing field reads from.
void justification(std::string_view language, ui::Context& ctx, Dialog& d, std::string_view prefix,
                   const base::json::Value& base);

/// The first refused line's message, or none.
[[nodiscard]] std::optional<std::string> check_justification(const Dialog& d, std::string_view prefix,
                                                             const base::json::Value& base);
/// The base the paragraph style dialog's values inherit from, out of the active document's styles;
/// null without a document.
[[nodiscard]] base::json::Value paragraph_style_justification_base(const AppCore& app,
                                                                   const Dialog& d);
/// `check_justification` of the paragraph style dialog over that base.
[[nodiscard]] std::optional<std::string> check_paragraph_style_justification(const AppCore& app,
                                                                             const Dialog& d);

/// The "justify" section of the paragraph style dialog.
void add_justification_section(SectionTable& table);
/// The local dialog's body and OK.
void add_justification_dialog(BodyTable& bodies);
void add_justification_confirm(ConfirmTable& confirms);

}  // namespace vt::app_ui::dialogs::style
