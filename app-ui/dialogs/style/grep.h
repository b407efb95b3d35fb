#pragma once
// The GREP Style section: rows that apply a character style to every match of a pattern, stored
// as a whole in "p.grepStyles" whenever a row changes (the paragraph style dialog and the local
// paragraph dialog use the same field). Each pattern is compiled with the composer's own GREP
// compiler so that one that does not compile shows red with its message; it is still stored as
// typed, since the style commands decide on OK.
//
// A frame asks for each row's error twice, so `grep_error` remembers the answers of the last
// `k_grep_memo_size` pattern texts: a pattern compiles once per change of its text, not per frame.
// The answer depends on the text alone, so a remembered one is never stale.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app-ui/dialogs/style/options.h"
#include "base/json.h"
#include "ui/painter.h"
#include "ui/toolkit.h"

namespace vt::app_ui::dialogs::style {

inline constexpr float k_grep_style_width = 110.0f;
inline constexpr float k_grep_pattern_width = 150.0f;
inline constexpr float k_grep_error_size = 11.0f;
inline constexpr ui::Premul k_grep_error_colour{240, 90, 90, 255};
/// One or more digits: the pattern of a new row.
inline constexpr std::string_view k_new_grep_pattern = "\\d+";
inline constexpr std::string_view k_bad_grep = "bad GREP: ";
/// Pattern texts whose answers `grep_error` keeps.
inline constexpr std::size_t k_grep_memo_size = 256;

/// The compiler's message for a pattern that does not compile, beginning with "bad GREP: "; none
/// for the empty pattern and for one that compiles. Compiles every time.
[[nodiscard]] std::optional<std::string> grep_error_fresh(std::string_view pattern);
/// `grep_error_fresh`, remembered by pattern text.
[[nodiscard]] std::optional<std::string> grep_error(std::string_view pattern);
/// How many patterns `grep_error` compiled since the program started.
[[nodiscard]] std::uint64_t grep_compiles() noexcept;

/// The rows: the JSON array "p.grepStyles", else the base's "grepStyles"; anything else is empty.
[[nodiscard]] base::json::Value grep_rows(const Dialog& d, const base::json::Value& base);
/// A new row: "\d+" with the second character style name (the first after "[None]"), or the empty
/// name when there are fewer than two.
[[nodiscard]] base::json::Value new_grep_row(std::span<const std::string> char_styles);
/// A row member as text; missing or not text reads as empty.
[[nodiscard]] std::string row_text(const base::json::Value& row, std::string_view key);

using GrepErrorOf = std::optional<std::string> (*)(std::string_view);
/// Draws the section over `base` (the paragraph's attributes); writes "p.grepStyles" when a row
/// changed. `error_of` is how each pattern's error is found.
void grep_styles(std::string_view language, ui::Context& ctx, Dialog& d, const base::json::Value& base,
                 std::span<const std::string> char_styles, GrepErrorOf error_of = grep_error);
/// The section as both dialogs dispatch it.
void grep_section(const SectionContext& s);
/// The "grep" section of the paragraph style dialog.
void add_grep_section(SectionTable& table);

}  // namespace vt::app_ui::dialogs::style
