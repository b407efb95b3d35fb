#pragma once
// The story editor window: one story's text as plain editable text beside its paragraph styles and
// a depth ruler, every edit written back at once with "story.replaceRange".

#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/text_edit.h"
#include "ui/toolkit.h"

namespace vt::compose {
struct ComposedStory;
}

namespace vt::app_ui {
class AppCore;
}  // namespace vt::app_ui

namespace vt::app_ui::story_editor {

inline constexpr float k_style_column = 130.0f;
inline constexpr float k_ruler_column = 34.0f;
inline constexpr float k_mark_gap = 10.0f;
inline constexpr float k_min_size = 8.0f;
inline constexpr float k_max_size = 36.0f;
inline constexpr std::uint32_t k_overset_rgb = 0xE62828;

/// The number of maximal runs of characters that are not Unicode white space.
[[nodiscard]] std::size_t word_count(std::u32string_view text) noexcept;
/// The symbol the editor draws for a story mark (U+E000 to U+E012): "#" for the page numbers and
/// note references, as composition shows them without a page, "◆" for the other marks; any other
/// character is itself.
[[nodiscard]] char32_t mark_symbol(char32_t c) noexcept;

/// Covered vertical intervals of one column, ordered by start and never overlapping.
using Intervals = std::vector<std::pair<double, double>>;
/// Adds [top, bottom] to `covered` and gives how much of it was not covered before; 0 for an empty
/// or non-finite interval.
double cover(Intervals& covered, double top, double bottom);

/// One (line start byte, running depth in points) per composed line, in composition order.
[[nodiscard]] std::vector<std::pair<std::uint64_t, double>> depth_list(const compose::ComposedStory& story);
/// The entries where the depth first reaches each whole multiple of `step`.
[[nodiscard]] std::vector<std::pair<std::uint64_t, double>> depth_ticks(
    std::span<const std::pair<std::uint64_t, double>> depths, double step);
/// For each sorted byte offset, the number of characters that start before it.
[[nodiscard]] std::vector<std::size_t> char_offsets(std::string_view text, std::span<const std::uint64_t> sorted);
/// For each sorted character index, the (top, bottom) of the row holding it; (0, 0) without rows.
[[nodiscard]] std::vector<std::pair<float, float>> start_rows(std::span<const ui::TextRow> rows,
                                                              std::span<const std::size_t> sorted);
/// Marks (position, depth) thinned in order: one within half a pixel of the last kept replaces it,
/// one less than `gap` below it goes.
[[nodiscard]] std::vector<std::pair<float, double>> spaced_marks(std::span<const std::pair<float, double>> marks,
                                                                 float gap = k_mark_gap);
/// The rows that begin paragraphs: the first and every one after a line feed.
[[nodiscard]] std::vector<std::size_t> paragraph_start_offsets(std::span<const ui::TextRow> rows);

/// Draws the window for this frame and writes its edit back.
void show(AppCore& app, ui::Context& ctx);

}  // namespace vt::app_ui::story_editor
