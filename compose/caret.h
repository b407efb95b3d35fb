#pragma once
// Queries of a finished composition for the text tools and the canvas: the text position under a
// point, the caret of a text position, caret steps through mixed-direction lines and between the
// stacked rows of a line, and the highlight of a selected range. Nothing composes again. Frame
// coordinates, x along the line, y down; text positions are byte offsets into the story.
//
// The same queries answer inside a placed footnote (`find_note`, `note_caret`, `hit_note_with`)
// and inside table cells (`table::cell_caret_with`, `table::hit_cell_with` take `caret_fn` and
// `text_hit_fn`).

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "compose/composed.h"
#include "compose/measures.h"
#include "compose/table.h"
#include "compose/vars.h"
#include "geom/point.h"

namespace vt::compose {

/// Where the caret of a text position stands: its frame and line, x, its baseline and the extents
/// above and below it.
struct CaretPos {
  std::size_t frame = 0;
  std::size_t line = 0;
  double x = 0;
  double baseline = 0;
  double ascent = 0;
  double descent = 0;
  friend bool operator==(const CaretPos&, const CaretPos&) = default;
};

/// The x span of a glyph.
using measure::x_span;

/// Whether another glyph of the line lies on a row more than 0.25 above or below the glyph and
/// overlaps it horizontally (each span's right end pulled in by 0.2).
[[nodiscard]] bool on_stacked_row(std::span<const PlacedGlyph> glyphs, const PlacedGlyph& glyph) noexcept;
/// Whether the point lies in the glyph's box: its span widened by 0.01, and its face's ascent and
/// descent at its vertical scale around its own baseline.
[[nodiscard]] bool glyph_contains(const Line& line, const PlacedGlyph& glyph, double x, double y) noexcept;

/// The caret's x for a text position on the line; positions inside a cluster are interpolated by
/// bytes (from the right in right-to-left glyphs). A position no glyph holds takes the edge of the
/// glyph that follows it in text order, or, past them all, the far edge of the text's last one.
[[nodiscard]] double caret_x(const Line& line, std::uint64_t position) noexcept;
[[nodiscard]] std::vector<measure::CaretStop> caret_stops(const Line& line);

/// The line of the frame nearest to the point (`measure::nearest_line`).
[[nodiscard]] std::optional<std::size_t> hit_line(const FrameText& frame, double x, double y);
/// The text position among candidate glyphs (indexes into the line's glyphs) for x.
[[nodiscard]] std::uint64_t hit_sorted(const Line& line, std::span<const std::size_t> candidates, double x);
/// The caret boundary nearest to the point; none for a frame index out of range.
[[nodiscard]] std::optional<std::uint64_t> hit(const ComposedStory& composition, std::size_t frame, double x,
                                               double y);
/// The position of the character under, or nearest to, the point; none for a frame out of range.
[[nodiscard]] std::optional<std::uint64_t> hit_char(const ComposedStory& composition, std::size_t frame, double x,
                                                    double y);

/// The caret of a text position; none when no line holds it. The end of a soft-wrapped line is
/// the start of the next; the end of a paragraph stays on its last line.
[[nodiscard]] std::optional<CaretPos> caret(const ComposedStory& composition, std::uint64_t position);
/// The frame of `caret`'s line, without placing the caret on it.
[[nodiscard]] std::optional<std::size_t> caret_frame(const ComposedStory& composition, std::uint64_t position) noexcept;
/// The neighbouring caret stop in visual order; none in a line without right-to-left glyphs, where
/// the caller steps logically, and at the line's visual end.
[[nodiscard]] std::optional<std::uint64_t> visual_step(const ComposedStory& composition, std::uint64_t position,
                                                       bool left);
/// The y of the nearest stacked row above or below (x, y) on the line.
[[nodiscard]] std::optional<double> adjacent_row(const Line& line, bool up, double x, double y);

using Quad = std::array<geom::Point, 4>;
/// The highlight of the part of [start, end) on the line; `extend` marks a selection that goes on
/// past the line's end. Nothing when the range does not touch the line.
[[nodiscard]] std::vector<Quad> highlight_quads(const Line& line, std::uint64_t start, std::uint64_t end,
                                                bool extend);

/// `caret` in the shapes the running-header index and the table queries take.
[[nodiscard]] std::optional<vars::Caret> index_caret(const ComposedStory& composition, std::size_t position);
[[nodiscard]] std::optional<table::CellCaret> cell_caret(const ComposedStory& composition, std::uint64_t position);
/// `hit` in the first frame, for cell and note compositions.
[[nodiscard]] std::optional<std::uint64_t> first_frame_hit(const ComposedStory& composition, geom::Point p);

struct FoundNote {
  std::size_t frame = 0;
  const PlacedNote* note = nullptr;
};
/// The first placed note with the footnote id, frames in order.
[[nodiscard]] std::optional<FoundNote> find_note(const ComposedStory& composition, std::uint64_t footnote);
/// The caret of a text index of a placed note, in its host frame's coordinates; at the note's
/// origin, 10 down with extents 9 and 3, when the note's own composition has no caret for it.
[[nodiscard]] std::optional<CaretPos> note_caret(const ComposedStory& composition, std::uint64_t footnote,
                                                 std::uint64_t index);

struct NoteHit {
  std::uint64_t footnote = 0;
  std::uint64_t index = 0;
  friend bool operator==(const NoteHit&, const NoteHit&) = default;
};
/// The note of the frame whose box holds the point, and the index `hit` finds in it at the point
/// relative to the note's origin (0 when it finds none).
[[nodiscard]] std::optional<NoteHit> hit_note_with(const ComposedStory& composition, std::size_t frame,
                                                   const table::TextHitFn& hit, double x, double y);

}  // namespace vt::compose
