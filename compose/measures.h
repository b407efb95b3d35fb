#pragma once
// The measures, filters and orderings that hit testing, caret movement, selection highlights,
// vertical justification and line finishing share, with their fixed tolerances, so that every one
// of those picks the same line, row, glyph or caret stop. Lengths are points in frame coordinates,
// y down.
//
// "Total order" comparisons use `std::strong_order` on double, which gives NaN and the signed
// zeros a place of their own. Ties are broken differently from rule to rule; each function says
// which candidate of equals it keeps.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "geom/point.h"

namespace vt::doc {
struct CharRun;
struct ByteRange;
}  // namespace vt::doc

namespace vt::compose {
struct FrameText;
struct Line;
struct PlacedGlyph;
namespace shape {
struct Glyph;
}
}  // namespace vt::compose

namespace vt::compose::measure {

/// The widening of a line's horizontal extent within which a point of a multi-column frame may hit it.
inline constexpr double k_line_reach = 20.0;
/// Glyphs (and rows across lines) whose y differ by at most this lie on one row.
inline constexpr double k_row_tolerance = 0.25;
/// The margin caret stops and row ends are held to.
inline constexpr double k_caret_margin = 0.01;

/// a < b in the total order of doubles.
[[nodiscard]] bool total_less(double a, double b) noexcept;

/// The quad of one highlighted span: (x0, top), (x1, top), (x1, bottom), (x0, bottom).
[[nodiscard]] std::array<geom::Point, 4> band_quad(double x0, double x1, double top, double bottom) noexcept;
/// Distance from y to the line's band from baseline − ascent to baseline + descent; 0 inside; the
/// positive NaN when any of them is NaN.
[[nodiscard]] double line_dist(const Line& line, double y) noexcept;
/// (min(x, x + advance), max(x, x + advance)).
[[nodiscard]] std::pair<double, double> x_span(const PlacedGlyph& glyph) noexcept;
/// Distance of x from [lo, hi]; 0 inside; the positive NaN when any of them is NaN.
[[nodiscard]] double span_dist(double lo, double hi, double x) noexcept;

/// The line nearest to the point: by `line_dist`, then by the distance from its extent, the first
/// among equals. In a frame of two or more columns only lines whose extent widened by
/// `k_line_reach` holds x qualify; with none qualifying the first line; none without lines.
[[nodiscard]] std::optional<std::size_t> nearest_line(const FrameText& frame, double x, double y);

/// The glyph whose x span is nearest to x (0 inside), the first among equals; none without glyphs.
[[nodiscard]] std::optional<std::size_t> nearest_glyph(std::span<const PlacedGlyph> glyphs, double x);

/// The caret position nearest to x: each glyph of the line with text starting before `limit`
/// offers its start and end; a later position replaces an earlier one only when strictly nearer.
[[nodiscard]] std::optional<std::uint64_t> nearest_caret(const Line& line, std::uint64_t limit,
                                                         double x,
                                                         const std::function<double(std::uint64_t)>& caret_x);

/// A stacked row: its absolute y and horizontal extent.
struct Row {
  double y = 0;
  double x0 = 0;
  double x1 = 0;
  friend bool operator==(const Row&, const Row&) = default;
};

/// Whether two y values lie on one row.
[[nodiscard]] bool same_row(double y0, double y1) noexcept;
/// The rows of the glyphs in glyph order at absolute y (baseline + glyph y): a glyph within
/// `k_row_tolerance` of a row already collected widens that row.
[[nodiscard]] std::vector<Row> rows_of(std::span<const PlacedGlyph> glyphs, double baseline);

/// The row above (`up`) or below the caret at (x, y) whose extent holds x (x0 − 0.01 ≤ x < x1 − 0.01)
/// and which lies more than `k_row_tolerance` away: the nearest; of equals the later moving up, the
/// earlier moving down.
[[nodiscard]] std::optional<std::size_t> adjacent_row(std::span<const Row> rows, bool up, double x, double y);

struct CaretStop {
  std::uint64_t index = 0;
  double x = 0;
  friend bool operator==(const CaretStop&, const CaretStop&) = default;
};

/// The stop one visual step left or right of x (beyond `k_caret_margin`): the nearest by total
/// order; of equals the later moving left, the earlier moving right.
[[nodiscard]] std::optional<std::size_t> visual_step(std::span<const CaretStop> stops, double x, bool left);

/// Whether a text index belongs to the line: its end, or from its start up to its end.
[[nodiscard]] bool on_line(const Line& line, std::uint64_t index) noexcept;
/// The line's caret stops: the starts and ends of its text glyphs and the line's own start and end,
/// sorted, once each, those on the line, each with its caret x.
[[nodiscard]] std::vector<CaretStop> caret_stops(const Line& line, const std::function<double(std::uint64_t)>& caret_x);
/// The line's first glyph that carries text.
[[nodiscard]] std::optional<std::size_t> caret_anchor(const Line& line) noexcept;

/// One highlighted glyph: its row y, its x span and its box.
struct HighlightEntry {
  double y = 0;
  double x0 = 0;
  double x1 = 0;
  double top = 0;
  double bottom = 0;
  friend bool operator==(const HighlightEntry&, const HighlightEntry&) = default;
};

/// Whether a selection [start, end) highlights the glyph: it carries text starting inside.
[[nodiscard]] bool highlighted(const Line& line, const PlacedGlyph& glyph, std::uint64_t start, std::uint64_t end) noexcept;
/// The entries of the line's highlighted glyphs, in glyph order; `extents` gives a glyph's extents
/// above and below its baseline.
[[nodiscard]] std::vector<HighlightEntry> highlight_entries(
    const Line& line, std::uint64_t start, std::uint64_t end,
    const std::function<std::pair<double, double>(const PlacedGlyph&)>& extents);

/// The line with the largest bottom (baseline + descent) by total order, the last among equals.
[[nodiscard]] std::optional<std::size_t> lowest_line(std::span<const Line> lines) noexcept;
/// The largest bottom of the lines of `column` (of all lines when none), starting from `from`.
[[nodiscard]] double column_bottom(std::span<const Line> lines, std::optional<std::uint32_t> column,
                                   double from) noexcept;
/// The smallest footnote top less `separation` over the frame's notes (of `column` only when one
/// is given), starting from `frame_bottom`.
[[nodiscard]] double footnote_top(const FrameText& frame, std::optional<std::uint32_t> column, double separation,
                                  double frame_bottom) noexcept;

/// Each glyph's share of the space a justified line distributes: a word space's weight (its
/// `spacing_unit`) times its room to grow (`amount` ≥ 0) or to shrink; 0 for every other glyph and
/// for an amount that is not a number. `word_space` is (minimum, desired, maximum) as fractions of
/// `spacing_unit`, the breaker's `Spacing::word_space`.
[[nodiscard]] std::vector<double> word_space_share(std::span<const shape::Glyph> glyphs,
                                                   const std::array<double, 3>& word_space, double amount);

/// Whether a language name or tag is English.
[[nodiscard]] bool is_english(std::string_view language);

struct LanguageRange {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::string language;
  friend bool operator==(const LanguageRange&, const LanguageRange&) = default;
};
/// The runs overlapping [start, end) whose language is not English, with their byte ranges.
/// `language_of` resolves a run's language; it is never asked when the paragraph's language is
/// English and every run has style "[None]" and no language or an English one of its own.
[[nodiscard]] std::vector<LanguageRange> foreign_ranges(std::span<const doc::CharRun> runs,
                                                        std::string_view para_language, std::uint64_t start,
                                                        std::uint64_t end,
                                                        const std::function<std::string(const doc::CharRun&)>& language_of);

/// For each paragraph (byte ranges, end mark last), whether tracked changes delete it: its text is
/// empty or lies within one deleted range, and its own end mark or the previous paragraph's is deleted.
[[nodiscard]] std::vector<bool> deleted_paras(std::span<const doc::ByteRange> paras,
                                              std::span<const doc::ByteRange> deleted);

}  // namespace vt::compose::measure
