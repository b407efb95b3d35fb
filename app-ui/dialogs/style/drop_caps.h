#pragma once
// The Drop Caps and Nested Styles section: the drop cap's lines, characters and character style,
// its two check boxes, the nested styles (a character style through or up to the count-th
// delimiter) and the nested line styles (a character style over the first lines). Everything is
// written to "p." fields, each list as a whole whenever one of its rows changed; the dialog's OK
// sends them. The local paragraph dialog draws the same section under the same fields.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app-ui/dialogs/style/options.h"
#include "base/json.h"
#include "ui/toolkit.h"

namespace vt::app_ui::dialogs::style {

inline constexpr std::uint32_t k_drop_cap_lines_max = 25;
inline constexpr std::uint32_t k_drop_cap_chars_max = 150;
inline constexpr std::uint32_t k_nested_count_min = 1;
inline constexpr std::uint32_t k_nested_count_max = 999;
inline constexpr float k_drop_cap_field_width = 60.0f;
inline constexpr float k_drop_cap_style_width = 160.0f;
inline constexpr float k_nested_style_width = 110.0f;
inline constexpr float k_nested_through_width = 70.0f;
inline constexpr float k_nested_until_width = 100.0f;
inline constexpr float k_nested_chars_width = 40.0f;
inline constexpr float k_line_style_width = 130.0f;
inline constexpr float k_nested_count_width = 50.0f;
/// The characters a new "chars" delimiter starts with.
inline constexpr std::string_view k_default_delimiter_chars = ":";

/// The delimiter kinds in menu order.
[[nodiscard]] std::span<const std::string_view> nested_until_kinds() noexcept;

/// A drop cap entry as stored: cut toward zero and limited to 0..`highest`; negative or not
/// finite gives 0.
[[nodiscard]] std::uint32_t drop_cap_value(double typed, std::uint32_t highest) noexcept;
/// A count as stored: rounded, limited to 1..999 in double before it becomes unsigned; not finite
/// gives 1.
[[nodiscard]] std::uint32_t nested_count_value(double typed) noexcept;

/// A nested style row's members as shown: "through" unless the member is exactly false; the
/// count (1 when missing or not a number); the delimiter kind ("words" when missing or unknown);
/// the style ("[None]" when missing; a line style row shows empty text instead).
[[nodiscard]] bool nested_through(const base::json::Value& row);
[[nodiscard]] std::uint32_t nested_count(const base::json::Value& row, std::string_view key);
[[nodiscard]] std::string nested_until_kind(const base::json::Value& row);
[[nodiscard]] std::string nested_style_of(const base::json::Value& row, std::string_view missing);
/// What choosing a delimiter kind stores: {"kind": kind}, with "chars": ":" for "chars".
[[nodiscard]] base::json::Value until_value(std::string_view kind);
/// The closed label of the delimiter combo: the translated kind, followed by ":" when the
/// language puts the category word first.
[[nodiscard]] std::string until_label(std::string_view language, std::string_view kind);
/// The labels around a line style's count: before it ("lines:" or "for") and after it ("line",
/// "lines" or nothing when the category word comes first).
struct LineCountLabels {
  std::string before;
  std::string after;
  friend bool operator==(const LineCountLabels&, const LineCountLabels&) = default;
};
[[nodiscard]] LineCountLabels line_count_labels(std::string_view language, std::uint32_t lines);

/// New rows with the second character style name, or empty text when there are fewer than two.
[[nodiscard]] base::json::Value new_nested_style(std::span<const std::string> char_styles);
[[nodiscard]] base::json::Value new_nested_line_style(std::span<const std::string> char_styles);
/// A list field ("p." + key, else the base's member) as an array; anything else is empty.
[[nodiscard]] base::json::Value nested_list(const Dialog& d, const base::json::Value& base, std::string_view key);

/// What a row reports after drawing.
struct RowEdit {
  bool changed = false;
  bool remove = false;
};
/// One row of each list (the style combo, then the row's own controls and its "×").
RowEdit nested_style_rows(std::string_view language, ui::Context& ctx, base::json::Value& row, std::size_t index,
                          std::span<const std::string> char_styles);
RowEdit nested_line_style_rows(std::string_view language, ui::Context& ctx, base::json::Value& row,
                               std::size_t index, std::span<const std::string> char_styles);
/// A nested style row's count field; true when it stored a new count.
bool nested_style_row(ui::Context& ctx, base::json::Value& row, std::string_view key);

/// The grid of the three drop cap rows.
void drop_cap_fields(std::string_view language, ui::Context& ctx, Dialog& d, const base::json::Value& base,
                     std::span<const std::string> char_styles);
void drop_caps_and_nested_styles(std::string_view language, ui::Context& ctx, Dialog& d,
                                 const base::json::Value& base, std::span<const std::string> char_styles);
/// The section as both dialogs dispatch it.
void drop_caps_section(const SectionContext& s);
/// The "nested" section of the paragraph style dialog.
void add_drop_caps_section(SectionTable& table);

}  // namespace vt::app_ui::dialogs::style
