#pragma once
// Hyphenation settings, drawn by one function for the paragraph style dialog (fields "p." + key
// over the style's resolved attributes) and for the local Hyphenation dialog (bare keys over its
// field "current"), which also previews them live on the selected paragraphs inside one engine
// interaction. Entered numbers are clamped into their row's range when stored, never refused.
// The User Dictionary dialog lists the document's hyphenation exceptions, asked afresh every
// frame, and adds and removes them through engine commands.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "app-ui/dialogs/style/options.h"
#include "base/json.h"
#include "base/translatable.h"
#include "geom/units.h"
#include "ui/toolkit.h"

namespace vt::app_ui {
class AppCore;
}

namespace vt::app_ui::dialogs::style {

/// One counted row: its caption, key, range and unit word.
struct HyphCount {
  std::string_view caption;
  std::string_view key;
  std::uint64_t lowest = 0;
  std::uint64_t highest = 0;
  std::string_view unit;
};
inline constexpr std::array<HyphCount, 4> k_hyph_counts{{
    {TR_NOOP("Words with at Least:"), "hyphMinWord", 1, 25, TR_NOOP("letters")},
    {TR_NOOP("After First:"), "hyphAfterFirst", 1, 15, TR_NOOP("letters")},
    {TR_NOOP("Before Last:"), "hyphBeforeLast", 1, 15, TR_NOOP("letters")},
    {TR_NOOP("Hyphen Limit:"), "hyphLimit", 0, 25, TR_NOOP("hyphens")},
}};
/// The hyphenation zone in points, and what a value that is not finite becomes.
inline constexpr double k_hyph_zone_highest = 8640.0;
inline constexpr double k_hyph_zone_fallback = 36.0;
/// The weight slider's steps (0 = better spacing, 10 = fewer hyphens) and its middle.
inline constexpr int k_hyph_weight_steps = 10;
inline constexpr int k_hyph_weight_unset = 5;
inline constexpr float k_hyph_slider_width = 180.0f;
inline constexpr float k_hyph_tick_height = 16.0f;
inline constexpr float k_hyph_field_width = 60.0f;
inline constexpr float k_user_word_width = 200.0f;
inline constexpr float k_user_list_height = 180.0f;

inline constexpr std::string_view k_hyph_preview_label = "Hyphenation";

/// The ten keys, in the order the dialog sends them.
[[nodiscard]] std::span<const std::string_view> hyphenation_keys() noexcept;

/// The stored count of row `key` for an entered `v`: rounded halves away from zero, clamped.
[[nodiscard]] std::uint64_t hyph_count_value(const HyphCount& row, double v) noexcept;
/// The stored zone for an entered length in points.
[[nodiscard]] double hyph_zone_value(double points) noexcept;
/// The slider step shown for a stored weight (the middle step for a value that is not a number).
[[nodiscard]] int hyph_weight_step(const base::json::Value& weight) noexcept;

/// Draws the settings; `unit` is the zone field's unit.
void hyphenation(std::string_view language, ui::Context& ctx, Dialog& d, std::string_view prefix,
                 const base::json::Value& base, geom::Unit unit);
/// For each of the ten keys, the dialog field of exactly that name when present (nulls included).
[[nodiscard]] base::json::Value hyphenation_edits(const Dialog& d);
/// One frame of the local dialog's preview of "type.para" with {"attrs": the edits}.
void hyphenation_preview(AppCore& app, Dialog& d);
/// The Add button: the field "word" trimmed, sent unless blank; cleared once the engine took it, else
/// the error in the status line.
void add_user_word(AppCore& app, Dialog& d);
/// The document's exceptions in the engine's order; empty when the query fails.
[[nodiscard]] base::json::Value user_words(AppCore& app);
/// The User Dictionary dialog's body.
void user_dictionary(AppCore& app, ui::Context& ctx, Dialog& d);

/// The "hyph" section of the paragraph style dialog.
void add_hyphenation_section(SectionTable& table);
/// The bodies and OK of "hyphenation" and "userDictionary".
void add_hyphenation_dialogs(BodyTable& bodies);
void add_hyphenation_confirms(ConfirmTable& confirms);

}  // namespace vt::app_ui::dialogs::style
